// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regularfile.h"

#include "platform/widepath_win.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

// Reads exactly `size` bytes; a file that ends early or, when all of it is
// wanted, goes on beyond them has changed since its size was taken.
RegularFileRead readAll(HANDLE file, char* target, std::uint64_t size, bool whole, RegularFileRead result)
{
    std::uint64_t done = 0;
    for (;;) {
        char probe;
        const bool filling = done < size;
        if (!filling && !whole)
            return result;
        const std::uint64_t left = size - done;
        // ReadFile counts in a DWORD, so a large file is read in pieces of at most 1 GiB: 2.5 GiB
        // takes requests of 1, 1 and 0.5 GiB. Once the target is full, a single byte is requested
        // as a probe.
        const DWORD chunk = filling ? static_cast<DWORD>(left < 0x40000000u ? left : 0x40000000u) : 1;
        DWORD got = 0;
        if (!::ReadFile(file, filling ? target + done : &probe, chunk, &got, nullptr)) {
            result.refusal = ReadRefusal::ReadFailed;
            result.systemError = static_cast<int>(::GetLastError());
            return result;
        }
        // The probe met the end of the file where the size put it. An empty file gets here on the
        // first pass, with `target` untouched.
        if (!filling && got == 0)
            return result;
        // No bytes while filling means the file became shorter; a byte from the probe means it
        // grew. systemError stays 0 to mark this case.
        if (got == 0 || !filling) {
            result.refusal = ReadRefusal::ReadFailed;
            return result;
        }
        done += got;
    }
}

} // namespace

RegularFileRead readRegularFile(const std::string& path, std::uint64_t sizeLimit, const ReadBuffer& buffer,
                                std::uint64_t readLimit)
{
    RegularFileRead result;
    const HANDLE file =
        ::CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved first, because the attribute query may replace the last error. CreateFileW opens
        // no directory without FILE_FLAG_BACKUP_SEMANTICS, so the attributes tell a directory from
        // other failures.
        result.systemError = static_cast<int>(::GetLastError());
        const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
        result.refusal = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                             ? ReadRefusal::NotRegularFile
                             : ReadRefusal::CannotOpen;
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    // Pipes and consoles are not disk files and are turned away before a size is asked for.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        result.refusal = ReadRefusal::NotRegularFile;
    } else if (!::GetFileInformationByHandle(file, &information) || !::GetFileSizeEx(file, &size)) {
        result.refusal = ReadRefusal::ReadFailed;
        result.systemError = static_cast<int>(::GetLastError());
    } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.refusal = ReadRefusal::NotRegularFile;
    } else {
        result.size = static_cast<std::uint64_t>(size.QuadPart);
        if (result.size > sizeLimit)
            result.refusal = ReadRefusal::TooLarge;
        else {
            // For a 10-byte file and a readLimit of 4, `wanted` is 4 and `whole` is false: reading
            // stops after 4 bytes without a probe, and result.size stays 10.
            const std::uint64_t wanted = result.size < readLimit ? result.size : readLimit;
            result = readAll(file, buffer(static_cast<std::size_t>(wanted)), wanted, wanted == result.size,
                             result);
        }
    }
    ::CloseHandle(file);
    return result;
}

std::string systemErrorText(int systemError)
{
    // FormatMessageA allocates the buffer and stores its address here, hence the cast below. A
    // code without a text becomes, for example, "Error 12345".
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(systemError), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message =
        length > 0 && text ? std::string(text, length) : std::string("Error ") + std::to_string(systemError);
    ::LocalFree(text);
    // The system's texts end in a full stop and a line break; the caller adds its own.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' '))
        message.pop_back();
    return message;
}

} // namespace platform

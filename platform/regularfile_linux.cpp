// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads exactly `size` bytes; a file that ends early or, when all of it is
// wanted, goes on beyond them has changed since its size was taken.
RegularFileRead readAll(int descriptor, char* target, std::size_t size, bool whole, RegularFileRead result)
{
    std::size_t done = 0;
    for (;;) {
        char probe;
        const bool filling = done < size;
        // Only part of the file was wanted, so bytes beyond it are no sign of change.
        if (!filling && !whole)
            return result;
        const ssize_t got =
            filling ? ::read(descriptor, target + done, size - done) : ::read(descriptor, &probe, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.refusal = ReadRefusal::ReadFailed;
            result.systemError = errno;
            return result;
        }
        if (!filling && got == 0)
            return result;
        // Either the file ended before size bytes or the probe found one more. systemError stays
        // 0, which tells a changed length from a system failure.
        if (got == 0 || !filling) {
            result.refusal = ReadRefusal::ReadFailed;
            return result;
        }
        done += static_cast<std::size_t>(got);
    }
}

} // namespace

RegularFileRead readRegularFile(const std::string& path, std::uint64_t sizeLimit, const ReadBuffer& buffer,
                                std::uint64_t readLimit)
{
    RegularFileRead result;
    // O_NONBLOCK: opening a FIFO that nobody writes to returns at once.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        result.refusal = ReadRefusal::CannotOpen;
        result.systemError = errno;
        return result;
    }
    struct stat status;
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the name is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0) {
        result.refusal = ReadRefusal::ReadFailed;
        result.systemError = errno;
    } else if (!S_ISREG(status.st_mode)) {
        result.refusal = ReadRefusal::NotRegularFile;
    } else {
        result.size = static_cast<std::uint64_t>(status.st_size);
        if (result.size > sizeLimit)
            result.refusal = ReadRefusal::TooLarge;
        else {
            // With a size of 100 and a readLimit of 16, 16 bytes are read without a probe and
            // result.size stays 100.
            const auto wanted = static_cast<std::size_t>(result.size < readLimit ? result.size : readLimit);
            result = readAll(descriptor, buffer(wanted), wanted, wanted == result.size, result);
        }
    }
    ::close(descriptor);
    return result;
}

std::string systemErrorText(int systemError)
{
    return std::strerror(systemError);
}

} // namespace platform

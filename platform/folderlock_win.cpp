// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folderlock.h"

#include "platform/widepath_win.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

// Windows cannot lock a folder handle; a file in it stands for the folder.
// It stays, empty, so that no one removes a file another process is
// waiting on.
std::wstring lockFilePath(const std::string& folderPath)
{
    std::wstring path = widePath(folderPath);
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\')
        path += L'\\';
    return path + L"quillmarte.lock";
}

} // namespace

FolderLock::FolderLock(const std::string& folderPath)
    : m_handle(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(lockFilePath(folderPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_HIDDEN, nullptr)))
{
    const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    if (file == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    m_held = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

FolderLock::~FolderLock()
{
    // Closing the handle releases the lock.
    const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

} // namespace platform

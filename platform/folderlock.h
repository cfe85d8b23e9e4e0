// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// An exclusive lock on a folder, shared by every process of the user: the
// program's windows and its command line take it around the read, check and
// write of a vault, so that no writer replaces a file another has just
// written without having read it. Waits for the lock; held until destroyed.
// Qt-free.
namespace platform {

class FolderLock
{
public:
    // folderPath in the file system's encoding (UTF-8 on Windows).
    explicit FolderLock(const std::string& folderPath);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when the folder could not be opened or locked; the caller goes
    // on unlocked (its own write then tells what is wrong with the folder).
    bool isHeld() const { return m_held; }

private:
    std::intptr_t m_handle;
    bool m_held = false;
};

} // namespace platform

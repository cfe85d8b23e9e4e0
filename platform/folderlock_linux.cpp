// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folderlock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

// The lock is taken on the folder itself, so no lock file is left in it.
FolderLock::FolderLock(const std::string& folderPath)
    : m_handle(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_handle < 0)
        return;
    int locked;
    do {
        locked = ::flock(static_cast<int>(m_handle), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    m_held = locked == 0;
}

FolderLock::~FolderLock()
{
    // Closing the descriptor releases the lock.
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

} // namespace platform

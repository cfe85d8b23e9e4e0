// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filesync.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool restrictToOwner(int fileDescriptor)
{
    // fchmod ignores the umask, so the mode becomes exactly 0600 whatever the file was created
    // with.
    return ::fchmod(fileDescriptor, S_IRUSR | S_IWUSR) == 0;
}

bool flushToDisk(int fileDescriptor)
{
    return ::fsync(fileDescriptor) == 0;
}

bool replaceFile(const std::string& from, const std::string& to, int* systemError)
{
    // Both paths must lie on one file system: across two, rename fails with EXDEV and `to` stays
    // untouched.
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (systemError)
        *systemError = errno;
    return false;
}

void syncFolder(const std::string& folderPath)
{
    // A folder can't be opened for writing; fsync accepts the read-only descriptor.
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

} // namespace platform

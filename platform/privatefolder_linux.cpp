// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/privatefolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string currentUserId()
{
    return std::to_string(::getuid());
}

bool ownedByCurrentUser(const std::string& path)
{
    struct stat status
    {
    };
    return ::lstat(path.c_str(), &status) == 0 && status.st_uid == ::getuid();
}

PrivateFolderRefusal checkPrivateFolder(const std::string& path, int* systemError)
{
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) != 0) {
        if (systemError)
            *systemError = errno;
        return PrivateFolderRefusal::CannotCreate;
    }
    if (!S_ISDIR(status.st_mode))
        return PrivateFolderRefusal::NotAFolder;
    if (status.st_uid != ::getuid())
        return PrivateFolderRefusal::OtherOwner;
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return PrivateFolderRefusal::OpenToOthers;
    return PrivateFolderRefusal::None;
}

// What is found is checked like what is made: a name that already exists
// may have been put there by anyone.
PrivateFolderRefusal makePrivateFolder(const std::string& path, int* systemError)
{
    if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        if (systemError)
            *systemError = errno;
        return PrivateFolderRefusal::CannotCreate;
    }
    return checkPrivateFolder(path, systemError);
}

} // namespace platform

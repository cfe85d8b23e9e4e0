// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Folders that only the user may reach, for meeting points such as the
// single-instance socket: in a folder shared by all users (the temporary
// folder) anyone can create a name first, so a name there is used only
// once it has been checked to be the user's own. Qt-free; paths in the file
// system's encoding (UTF-8 on Windows).
namespace platform {

enum class PrivateFolderRefusal {
    None,
    CannotCreate, // neither made nor found; systemError tells why
    NotAFolder,   // a symbolic link, a file or anything else but a plain folder
    OtherOwner,   // someone else made it
    OpenToOthers, // it lets other users in
};

// The current user, as the system names them: the user id on Linux, the
// account's security identifier on Windows. Fit for a file name.
std::string currentUserId();

// Whether the file or folder at `path` (a link itself, not what it points
// to) belongs to the current user. False when it cannot be looked at.
bool ownedByCurrentUser(const std::string& path);

// Makes the folder for the current user alone when it is missing (its
// parent must exist), then checks what is at `path` without following a
// link: a plain folder, owned by the user, that no one else may enter. Only
// with None may it be used.
PrivateFolderRefusal makePrivateFolder(const std::string& path, int* systemError = nullptr);

// The same check of an existing folder, which is never made or changed.
PrivateFolderRefusal checkPrivateFolder(const std::string& path, int* systemError = nullptr);

} // namespace platform

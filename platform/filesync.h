// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Durability and access rights of files the vault writes. Qt-free.
namespace platform {

// Makes a freshly created file readable and writable by its owner only.
bool restrictToOwner(int fileDescriptor);

// Forces the file's data to the disk; false when the disk reports an error.
bool flushToDisk(int fileDescriptor);

// Renames `from` over `to`, replacing it in one step. Paths in the file
// system's encoding (UTF-8 on Windows). On failure *systemError tells why
// (see systemErrorText in regularfile.h).
bool replaceFile(const std::string& from, const std::string& to, int* systemError);

// Makes a rename inside the folder durable. Best effort.
void syncFolder(const std::string& folderPath);

} // namespace platform

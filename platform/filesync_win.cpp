// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filesync.h"

#include "platform/widepath_win.h"

#include <io.h>
#include <windows.h>

#include <string>

namespace platform {

// The vault folder lies in the user's profile, whose access list already
// admits the owner alone; a file inherits it.
bool restrictToOwner(int)
{
    return true;
}

// _get_osfhandle answers INVALID_HANDLE_VALUE for a descriptor that is not
// open, and -2 for one without a stream (a console program's missing
// standard handle); neither can be flushed.
bool flushToDisk(int fileDescriptor)
{
    if (fileDescriptor < 0)
        return false;
    const intptr_t handle = ::_get_osfhandle(fileDescriptor);
    if (handle == reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE) || handle == -2)
        return false;
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != FALSE;
}

bool replaceFile(const std::string& from, const std::string& to, int* systemError)
{
    if (::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (systemError)
        *systemError = static_cast<int>(::GetLastError());
    return false;
}

// NTFS commits the rename with its metadata journal.
void syncFolder(const std::string&) {}

} // namespace platform

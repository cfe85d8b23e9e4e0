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

bool flushToDisk(int fileDescriptor)
{
    return fileDescriptor < 0 || ::_commit(fileDescriptor) == 0;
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

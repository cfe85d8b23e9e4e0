#include "platform/filesync.h"

#include <io.h>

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

// NTFS commits the rename with its metadata journal.
void syncFolder(const std::string&) {}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processhardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace platform {

void hardenProcess()
{
    // Other processes of the same user can no longer attach to a
    // non-dumpable process or read its memory through /proc. The zero core
    // limit still holds where fs.suid_dumpable lets such a process dump.
    ::prctl(PR_SET_DUMPABLE, 0UL, 0UL, 0UL, 0UL);
    const rlimit noCoreFile{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCoreFile);
}

} // namespace platform

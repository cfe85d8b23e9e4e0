// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/parentbound.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

long currentProcessId()
{
    return long(::getpid());
}

void bindToParent(long parentId)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the binding was made.
    if (long(::getppid()) != parentId)
        ::raise(SIGTERM);
}

} // namespace platform

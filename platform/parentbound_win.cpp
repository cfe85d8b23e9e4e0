// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/parentbound.h"

#include <windows.h>

namespace platform {

long currentProcessId()
{
    return long(::GetCurrentProcessId());
}

// Processes are not started by forking here, so there is no moment in the
// child to bind it; a job object of the parent's would be the way.
void bindToParent(long) {}

} // namespace platform

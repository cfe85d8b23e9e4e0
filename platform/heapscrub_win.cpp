// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heapscrub.h"

#include <malloc.h>
#include <windows.h>

namespace platform {

// The Windows heap has no switch to fill what it frees; secrets are wiped by
// the code that holds them, and freed blocks keep their bytes until reused.
void scrubFreedMemory() {}

// Coalesces the free blocks of the process heap and gives whole free pages
// back to the system, which hands them out zeroed.
void releaseFreedMemory()
{
    ::HeapCompact(::GetProcessHeap(), 0);
    ::_heapmin();
}

FillPaused::FillPaused() = default;
FillPaused::~FillPaused() = default;

} // namespace platform

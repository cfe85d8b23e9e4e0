// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionnotification.h"

#include <windows.h>
#include <wtsapi32.h>

namespace platform {

// Subscribes a window to change messages of the session this process runs in, and cancels that
// again; both calls need the same native HWND.
void registerSessionNotification(std::uintptr_t windowHandle)
{
    WTSRegisterSessionNotification(reinterpret_cast<HWND>(windowHandle), NOTIFY_FOR_THIS_SESSION);
}

void unregisterSessionNotification(std::uintptr_t windowHandle)
{
    WTSUnRegisterSessionNotification(reinterpret_cast<HWND>(windowHandle));
}

} // namespace platform

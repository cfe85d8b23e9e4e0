// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionmessage.h"

#include <windows.h>

namespace platform {

bool isSessionLockMessage(const void* message)
{
    const auto* msg = static_cast<const MSG*>(message);
    return msg && msg->message == WM_WTSSESSION_CHANGE && msg->wParam == WTS_SESSION_LOCK;
}

} // namespace platform

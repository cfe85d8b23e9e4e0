// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionmessage.h"

// Linux announces a locked session on D-Bus (see SessionLockSource), never in
// a native message.
namespace platform {

bool isSessionLockMessage(const void*)
{
    return false;
}

} // namespace platform

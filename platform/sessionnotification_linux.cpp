// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionnotification.h"

// Linux announces a locked session on D-Bus, not to a window: the session-lock
// source listens there, so a window has nothing to register.
namespace platform {

void registerSessionNotification(std::uintptr_t) {}
void unregisterSessionNotification(std::uintptr_t) {}

} // namespace platform

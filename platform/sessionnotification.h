// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Asks the system to tell the window when the user's session is locked.
// Qt-free; the handle is the window's native id.
namespace platform {

void registerSessionNotification(std::uintptr_t windowHandle);
void unregisterSessionNotification(std::uintptr_t windowHandle);

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding of the native messages that the window system hands to the
// application. Qt-free.
namespace platform {

// True when `message`, a native message of the kind Qt reports as
// "windows_generic_MSG", tells that the user's session has just been locked.
// Systems without such a message answer false.
bool isSessionLockMessage(const void* message);

} // namespace platform

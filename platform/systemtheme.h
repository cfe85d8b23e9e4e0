// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's light or dark preference for applications, read once at start-up.
namespace platform {

// True when the desktop asks applications to use a dark look. No answer, or
// no such preference, means light.
bool systemPrefersDarkTheme();

} // namespace platform

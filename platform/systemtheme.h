#pragma once

// The desktop's light or dark preference for applications, read once at start-up.
namespace platform {

// True when the desktop asks applications to use a dark look. No answer, or
// no such preference, means light.
bool systemPrefersDarkTheme();

} // namespace platform

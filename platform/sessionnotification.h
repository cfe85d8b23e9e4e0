#pragma once

#include <cstdint>

// Asks the system to tell the window when the user's session is locked.
// Qt-free; the handle is the window's native id.
namespace platform {

void registerSessionNotification(std::uintptr_t windowHandle);
void unregisterSessionNotification(std::uintptr_t windowHandle);

} // namespace platform

#include "platform/systemtheme.h"

namespace platform {
bool systemPrefersDarkTheme() { return false; }
} // namespace platform

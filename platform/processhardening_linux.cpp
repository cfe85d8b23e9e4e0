#include "platform/processhardening.h"

namespace platform {
void hardenProcess() {}
} // namespace platform

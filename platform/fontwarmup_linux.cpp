// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fontwarmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform {

struct FontWarmUp::Reading
{
    // FcInit loads the configuration once per process and is safe to call
    // from any thread; Qt's own call then returns at once.
    std::thread thread{[] { FcInit(); }};
};

FontWarmUp::FontWarmUp() : m_reading(std::make_unique<Reading>()) {}

FontWarmUp::~FontWarmUp()
{
    m_reading->thread.join();
}

} // namespace platform

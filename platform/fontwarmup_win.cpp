// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fontwarmup.h"

namespace platform {

// Windows keeps its fonts in the system: there is nothing to read first.
struct FontWarmUp::Reading
{
};

FontWarmUp::FontWarmUp() = default;

FontWarmUp::~FontWarmUp() = default;

} // namespace platform

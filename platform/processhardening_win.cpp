// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processhardening.h"

namespace platform {

// Windows has no per-process switch for this: any process of the same user
// may open this one, and crash reports carry no heap unless an administrator
// configured full dumps.
void hardenProcess() {}

} // namespace platform

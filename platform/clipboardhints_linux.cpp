// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboardhints.h"

namespace platform {

// The password-manager hint understood by the desktop's clipboard managers.
std::vector<ClipboardHint> secretClipboardHints()
{
    return {{"x-kde-passwordManagerHint", "secret"}};
}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Extra clipboard formats that go with a copied secret, so that clipboard
// managers and the system's clipboard history leave it out. Qt-free; the
// caller puts each entry next to the text as a MIME type with its bytes.
namespace platform {

struct ClipboardHint
{
    std::string mimeType;
    std::string value; // raw bytes
};

std::vector<ClipboardHint> secretClipboardHints();

} // namespace platform

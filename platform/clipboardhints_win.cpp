// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboardhints.h"

#include <cstdint>

namespace platform {
namespace {

// Qt reaches a named Windows clipboard format through this MIME type.
std::string windowsFormat(const char* name)
{
    return std::string("application/x-qt-windows-mime;value=\"") + name + "\"";
}

// A DWORD in the machine's (little-endian) byte order.
std::string dword(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xffu);
    return bytes;
}

} // namespace

// Any data in the first format keeps clipboard monitors away; the other two
// hold 0 to keep the copy out of the clipboard history and the cloud clipboard.
std::vector<ClipboardHint> secretClipboardHints()
{
    return {{windowsFormat("ExcludeClipboardContentFromMonitorProcessing"), dword(1)},
            {windowsFormat("CanIncludeInClipboardHistory"), dword(0)},
            {windowsFormat("CanUploadToCloudClipboard"), dword(0)}};
}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>

#include <cstddef>
#include <vector>

// Counts where secrets lie in this process's own readable memory, as UTF-8
// and as UTF-16LE text, by reading /proc/self/mem region by region.
//
// A secret is held only XORed with one key byte; memory is XORed with the
// same byte as it is read and then compared, so neither the secrets nor the
// scan put a plain copy of a secret into the process. The read buffer is
// mapped outside the heap, left out of the scan and wiped afterwards.
namespace memoryscan {

// A random secret of lowercase letters and digits (ASCII, so its UTF-8 and
// UTF-16 forms are both known), never held in the clear.
class Secret
{
public:
    explicit Secret(int length);

    int length() const { return static_cast<int>(m_utf8.size()); }
    // One character in the clear, for typing the secret key by key.
    char at(int index) const;

private:
    friend struct Needle;
    std::vector<unsigned char> m_utf8;  // XORed with the key
    std::vector<unsigned char> m_utf16; // UTF-16LE, XORed with the key
};

struct Copies
{
    int utf8 = 0;
    int utf16 = 0;
    int total() const { return utf8 + utf16; }
};

// The copies of each secret in readable memory now, in the order given.
// Empty when /proc/self/mem cannot be read.
std::vector<Copies> count(const std::vector<const Secret*>& secrets);

} // namespace memoryscan

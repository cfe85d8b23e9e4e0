// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/secretwipe.h"

#include <openssl/crypto.h>

namespace {

// Overwrites the whole block that holds the text, also when other strings
// share it and also the room before and after the text. Static and raw data
// have no header: they were never the program's to write, and are only let go.
template <typename Text> void wipeBlock(Text& text)
{
    auto& block = text.data_ptr();
    if (!block.d_ptr())
        return;
    auto* first = block.data() - block.freeSpaceAtBegin();
    wipeSecret(first, static_cast<std::size_t>(block.constAllocatedCapacity()) * sizeof(*first));
}

} // namespace

void wipeSecret(void* data, std::size_t size)
{
    if (data && size)
        OPENSSL_cleanse(data, size);
}

void wipeSecret(QByteArray& bytes)
{
    wipeBlock(bytes);
    bytes.clear();
}

void wipeSecret(QString& text)
{
    wipeBlock(text);
    text.clear();
}

bool secretsEqual(const void* a, const void* b, std::size_t size)
{
    return CRYPTO_memcmp(a, b, size) == 0;
}

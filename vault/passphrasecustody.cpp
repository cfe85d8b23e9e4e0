// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/passphrasecustody.h"

#include "platform/securememory.h"

#include <cstring>

PassphraseCustody::~PassphraseCustody()
{
    release();
}

quint32 PassphraseCustody::blockSizeFor(qsizetype codeUnits)
{
    const quint64 units = codeUnits > 0 ? static_cast<quint64>(codeUnits) : 0;
    constexpr quint64 granule = platform::protectionBlockSize;
    const quint64 bytes = (2 * units + 2 + granule - 1) / granule * granule;
    // 0 for a passphrase no block can hold; setPassphrase then fails.
    return bytes <= 0xffffffffu ? static_cast<quint32>(bytes) : 0;
}

bool PassphraseCustody::setPassphrase(const QString& passphrase)
{
    release();

    qsizetype length = passphrase.indexOf(QChar(u'\0'));
    if (length < 0)
        length = passphrase.size();
    const quint32 size = blockSizeFor(length);
    void* block = size ? platform::allocateSecretMemory(size) : nullptr;
    if (!block)
        return false;

    m_buffer = static_cast<char16_t*>(block);
    m_bufferSize = size;
    // constData(), unlike utf16(), never makes a terminated copy of the text.
    // The block arrives zero-filled, which supplies the NUL and the padding.
    if (length > 0)
        std::memcpy(m_buffer, passphrase.constData(), static_cast<std::size_t>(length) * sizeof(char16_t));
    return protect();
}

// The block knows whether it is protected, so a protect after a failed
// unprotect cannot encrypt it a second time: the passphrase would then come
// back as ciphertext, and a save would seal the vault under it.
bool PassphraseCustody::protect()
{
    if (!m_buffer || m_protected)
        return true;
    m_protected = platform::protectMemory(m_buffer, m_bufferSize);
    return m_protected;
}

const char16_t* PassphraseCustody::unprotect(bool* ok)
{
    bool restored = true;
    if (m_buffer && m_protected) {
        restored = platform::unprotectMemory(m_buffer, m_bufferSize);
        m_protected = !restored;
    }
    if (ok)
        *ok = restored;
    return m_buffer;
}

void PassphraseCustody::release()
{
    platform::freeSecretMemory(m_buffer, m_bufferSize);
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_protected = false;
}

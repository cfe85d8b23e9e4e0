// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// Keeps the one copy of the master passphrase: a NUL-terminated UTF-16
// string in secret memory, encrypted in place between uses.
//
// Every unprotect() is paired with a protect() in the same routine.
class PassphraseCustody
{
public:
    PassphraseCustody() = default;
    ~PassphraseCustody();
    PassphraseCustody(const PassphraseCustody&) = delete;
    PassphraseCustody& operator=(const PassphraseCustody&) = delete;

    // Bytes for a passphrase of that many UTF-16 code units and its NUL,
    // rounded up to the protection block size.
    static quint32 blockSizeFor(qsizetype codeUnits);

    // Zeroes and frees the previous block, stores the new passphrase and
    // protects it. Returns protect()'s result.
    bool setPassphrase(const QString& passphrase);

    // True when there is no block to protect or it is protected already.
    bool protect();

    // Decrypts the block in place (unless it is clear already) and returns
    // it; nullptr when there is no block. *ok is false when the decryption
    // failed, and the content is then not the passphrase.
    const char16_t* unprotect(bool* ok);

    const char16_t* buffer() const { return m_buffer; }
    quint32 bufferSize() const { return m_bufferSize; }

private:
    void release();

    char16_t* m_buffer = nullptr;
    quint32 m_bufferSize = 0;
    bool m_protected = false;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/crypto.h"

#include <QByteArray>

// Seals arbitrary plaintext the way the vault file is laid out, so tests can
// make files the program itself would never write: authentic under the
// passphrase, whatever the text.
inline QByteArray sealVault(const QByteArray& plaintext, const char* passphraseUtf8)
{
    const Crypto crypto;
    bool ok = false;
    DerivedKey key = crypto.deriveKey(passphraseUtf8, nullptr, &ok);
    QByteArray iv(12, '\0');
    crypto.randomBytes(reinterpret_cast<unsigned char*>(iv.data()), 12);
    QByteArray tag(16, '\0');
    QByteArray ciphertext(plaintext.size(), '\0');
    crypto.encrypt(reinterpret_cast<const unsigned char*>(plaintext.constData()),
                   static_cast<int>(plaintext.size()), reinterpret_cast<const unsigned char*>(iv.constData()),
                   key.key, reinterpret_cast<unsigned char*>(ciphertext.data()),
                   reinterpret_cast<unsigned char*>(tag.data()));
    return iv + QByteArray(reinterpret_cast<const char*>(key.salt), 64) + tag + ciphertext;
}

// The plaintext of a vault file, opened with the passphrase; empty when it
// does not open.
inline QByteArray unsealVault(const QByteArray& fileBytes, const char* passphraseUtf8)
{
    if (fileBytes.size() < Crypto::headerLength())
        return {};
    const Crypto crypto;
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileBytes.constData());
    bool ok = false;
    DerivedKey key = crypto.deriveKey(passphraseUtf8, bytes + Crypto::ivLength(), &ok);
    if (!ok)
        return {};
    QByteArray plaintext(fileBytes.size() - Crypto::headerLength(), '\0');
    const int length = crypto.decrypt(bytes + Crypto::headerLength(), static_cast<int>(plaintext.size()),
                                      bytes + Crypto::ivLength() + Crypto::saltLength(), key.key, bytes,
                                      Crypto::ivLength(), reinterpret_cast<unsigned char*>(plaintext.data()));
    wipeDerivedKey(key);
    return length == plaintext.size() ? plaintext : QByteArray();
}

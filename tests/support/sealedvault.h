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

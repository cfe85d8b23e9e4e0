// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ciphers, hashes and key derivations a KeePass database is opened with,
// each a thin call into OpenSSL, libargon2 or libgcrypt.

#include "vault/foreign/keepassxml.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace ForeignImport::kdbx {

enum class Cipher { Aes256, ChaCha20, Twofish };

QByteArray sha256(QByteArrayView data);
QByteArray sha512(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// The AES key transformation: `rounds` AES-256-ECB encryptions of the key
// under `seed`, then its SHA-256. Empty when OpenSSL fails.
QByteArray aesKdf(QByteArrayView key, QByteArrayView seed, quint64 rounds);

struct Argon2Parameters
{
    bool id = false; // Argon2id; Argon2d otherwise
    QByteArray salt;
    QByteArray secret;
    QByteArray associated;
    quint32 parallelism = 0;
    quint64 memoryBytes = 0;
    quint64 iterations = 0;
    quint32 version = 0;
};
// A 32-byte Argon2 hash of the key; empty when libargon2 refuses the
// parameters or cannot allocate its memory.
QByteArray argon2Kdf(QByteArrayView key, const Argon2Parameters& parameters);

// Decrypts `data` in place (a whole payload); for the block ciphers the
// PKCS#7 padding is checked and cut off. `padding` is false when the
// decryption ran but its padding is wrong: then `data` holds the decrypted
// blocks as they are, so the caller can still tell a wrong key from damage.
bool decrypt(Cipher cipher, QByteArrayView key, QByteArrayView iv, QByteArray& data, bool& padding);

// The inner stream that hides protected values: Salsa20 or ChaCha20 XORed
// over each value in document order.
class InnerStream : public ProtectedValueStream
{
public:
    enum class Kind { Salsa20, ChaCha20 };
    // Null when the stream cannot be set up.
    static std::unique_ptr<InnerStream> create(Kind kind, QByteArrayView streamKey);
    ~InnerStream() override;
    void unprotect(QByteArray& bytes) override;

private:
    InnerStream() = default;
    Kind m_kind = Kind::Salsa20;
    void* m_handle = nullptr; // gcry_cipher_hd_t or EVP_CIPHER_CTX*
};

} // namespace ForeignImport::kdbx

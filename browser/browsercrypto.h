// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

// The boxes the browser's extension seals its messages in (public-key
// authenticated encryption, X25519 with XSalsa20-Poly1305), base64 as the
// extension writes it, and the nonce arithmetic of its answers.
namespace BrowserCrypto {

constexpr int keySize = 32;
constexpr int nonceSize = 24;

// Starts the library once; false when it cannot run on this machine.
bool initialize();

// A key pair of the window's for one connection; the secret key is wiped
// when the pair goes.
class KeyPair
{
public:
    KeyPair();
    ~KeyPair();
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;

    bool isValid() const { return m_valid; }
    QByteArray publicKey() const;
    const unsigned char* secretKey() const { return m_secret; }

private:
    unsigned char m_public[keySize] = {};
    unsigned char m_secret[keySize] = {};
    bool m_valid = false;
};

// `plain` sealed for `theirPublic`; empty when a key or the nonce has the
// wrong size.
QByteArray seal(const QByteArray& plain, const QByteArray& nonce, const QByteArray& theirPublic,
                const KeyPair& ours);
// What `sealed` holds, or nothing when it does not open. The caller wipes
// what it gets.
std::optional<QByteArray> open(const QByteArray& sealed, const QByteArray& nonce,
                               const QByteArray& theirPublic, const KeyPair& ours);

// The nonce plus one, read as a little-endian number.
QByteArray incremented(const QByteArray& nonce);

// Standard base64 with padding; nothing for text that is not such base64.
QByteArray toBase64(const QByteArray& bytes);
std::optional<QByteArray> fromBase64(const QByteArray& text);

} // namespace BrowserCrypto

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browsercrypto.h"

#include "vault/secretwipe.h"

#include <sodium.h>

#include <mutex>

namespace BrowserCrypto {

// Safe to call from several threads: the first call does the work and the others wait for it.
// sodium_init() returns 1 if the library was already set up, hence the >= 0. A failure is
// remembered, not retried.
bool initialize()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

KeyPair::KeyPair()
{
    // Ties the class's sizes to libsodium's at compile time, since the library writes full-length
    // keys into these arrays.
    static_assert(keySize == crypto_box_PUBLICKEYBYTES && keySize == crypto_box_SECRETKEYBYTES);
    static_assert(nonceSize == crypto_box_NONCEBYTES);
    m_valid = initialize() && crypto_box_keypair(m_public, m_secret) == 0;
}

KeyPair::~KeyPair()
{
    // Unlike a plain memset before destruction, sodium_memzero() is not optimised away.
    sodium_memzero(m_secret, sizeof m_secret);
}

QByteArray KeyPair::publicKey() const
{
    return QByteArray(reinterpret_cast<const char*>(m_public), keySize);
}

namespace {

const unsigned char* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

} // namespace

// The lengths are checked here because crypto_box_easy() takes none for the nonce or key and would
// read past short ones. An empty result always means failure: even an empty message seals to the
// 16-byte tag. The caller must not reuse a nonce with the same pair of keys.
QByteArray seal(const QByteArray& plain, const QByteArray& nonce, const QByteArray& theirPublic,
                const KeyPair& ours)
{
    if (!ours.isValid() || nonce.size() != nonceSize || theirPublic.size() != keySize)
        return {};
    QByteArray sealed(plain.size() + static_cast<qsizetype>(crypto_box_MACBYTES), Qt::Uninitialized);
    if (crypto_box_easy(reinterpret_cast<unsigned char*>(sealed.data()), bytes(plain),
                        static_cast<unsigned long long>(plain.size()), bytes(nonce), bytes(theirPublic),
                        ours.secretKey()) != 0)
        return {};
    return sealed;
}

// Input shorter than the tag is refused before the subtraction below could go negative. Exactly 16
// bytes can open to an empty message, which is why failure is nullopt and not an empty array.
std::optional<QByteArray> open(const QByteArray& sealed, const QByteArray& nonce,
                               const QByteArray& theirPublic, const KeyPair& ours)
{
    if (!ours.isValid() || nonce.size() != nonceSize || theirPublic.size() != keySize ||
        sealed.size() < static_cast<qsizetype>(crypto_box_MACBYTES))
        return std::nullopt;
    QByteArray plain(sealed.size() - static_cast<qsizetype>(crypto_box_MACBYTES), Qt::Uninitialized);
    if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes(sealed),
                             static_cast<unsigned long long>(sealed.size()), bytes(nonce), bytes(theirPublic),
                             ours.secretKey()) != 0) {
        wipeSecret(plain);
        return std::nullopt;
    }
    return plain;
}

// Counts with the first byte as the lowest: ff 00 becomes 00 01, and all ff wraps round to zeros.
// The detach keeps the caller's nonce unchanged.
QByteArray incremented(const QByteArray& nonce)
{
    QByteArray next = nonce;
    next.detach();
    sodium_increment(reinterpret_cast<unsigned char*>(next.data()), static_cast<std::size_t>(next.size()));
    return next;
}

QByteArray toBase64(const QByteArray& data)
{
    initialize();
    // The length includes the terminating NUL: 32 bytes need 45, and 44 remain after the chop.
    const std::size_t room =
        sodium_base64_encoded_len(static_cast<std::size_t>(data.size()), sodium_base64_VARIANT_ORIGINAL);
    QByteArray text(static_cast<qsizetype>(room), Qt::Uninitialized);
    sodium_bin2base64(text.data(), room, bytes(data), static_cast<std::size_t>(data.size()),
                      sodium_base64_VARIANT_ORIGINAL);
    text.chop(1); // the terminating NUL
    return text;
}

std::optional<QByteArray> fromBase64(const QByteArray& text)
{
    initialize();
    // An upper bound: 44 characters reserve 36 bytes, later cut to the 32 decoded. The extra 3
    // cover lengths that are not a multiple of four.
    QByteArray data(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder stops at the first foreign character and can still report
    // success, so the comparison with the text's end is what rejects trailing characters.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(data.data()),
                          static_cast<std::size_t>(data.size()), text.constData(),
                          static_cast<std::size_t>(text.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.constData() + text.size()) {
        wipeSecret(data);
        return std::nullopt;
    }
    data.truncate(static_cast<qsizetype>(length));
    return data;
}

} // namespace BrowserCrypto

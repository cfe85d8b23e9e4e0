// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/crypto.h"

#include <atomic>
#include <cstring>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Derives vault keys from passphrases and runs AES-256-GCM through OpenSSL's EVP calls. The
// one-shot encrypt is the piecewise class run over the whole text, while the one-shot decrypt
// drives a context of its own. The piecewise classes go from constructor through update calls, in
// text order, to a single finish, and carry a flag that, once false, makes later calls fail
// without touching the context. The derivation counter is the only state shared across the
// process.
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::atomic<std::uint64_t> derivationCount{0};

} // namespace

void wipeDerivedKey(DerivedKey& derived)
{
    // Unlike a plain memset, this is not optimised away when the record is never read again.
    OPENSSL_cleanse(&derived, sizeof derived);
}

DerivedKey Crypto::deriveKey(const char* passphrase, const unsigned char* salt, bool* ok) const
{
    DerivedKey result;
    std::memset(&result, 0, sizeof result);
    *ok = false;

    // A caller's salt must have all 64 bytes, since the copy below takes no length.
    unsigned char saltBuffer[64];
    if (salt) {
        std::memcpy(saltBuffer, salt, sizeof saltBuffer);
    } else if (RAND_bytes(saltBuffer, sizeof saltBuffer) != 1) {
        // A salt that is not random would make every vault write predictable.
        return result;
    }

    unsigned char key[keyLength];
    // Counted before the outcome is known, so a failed derivation counts too, but one that got no
    // random salt does not. Atomic because derivations run on helper threads.
    ++derivationCount;
    const int derived = PKCS5_PBKDF2_HMAC(passphrase, static_cast<int>(std::strlen(passphrase)), saltBuffer,
                                          sizeof saltBuffer, iterations, EVP_sha256(), keyLength, key);
    if (derived == 1) {
        // Key and salt are filled in together, so a caller never gets one without the other.
        std::memcpy(result.key, key, sizeof result.key);
        std::memcpy(result.salt, saltBuffer, sizeof result.salt);
        *ok = true;
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(saltBuffer, sizeof saltBuffer);
    return result;
}

std::uint64_t Crypto::derivationsRun()
{
    return derivationCount;
}

// An empty text gives 0, so only a negative result means failure. The IV must never repeat under
// the same key, or GCM loses its secrecy and its tags can be forged.
int Crypto::encrypt(const unsigned char* plaintext, int plaintextLength, const unsigned char* iv,
                    const unsigned char* key, unsigned char* ciphertext, unsigned char* tag) const
{
    GcmEncryption encryption(key, iv);
    if (!encryption.update(plaintext, plaintextLength, ciphertext) || !encryption.finish(tag))
        return -1;
    return plaintextLength;
}

GcmEncryption::GcmEncryption(const unsigned char* key, const unsigned char* iv)
    : m_context(EVP_CIPHER_CTX_new()), m_ok(m_context != nullptr)
{
    // The cipher is chosen first, then the IV length, and only then are key and IV loaded, because
    // the length decides how many IV bytes are read.
    m_ok = m_ok && EVP_EncryptInit_ex(m_context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(m_context, EVP_CTRL_GCM_SET_IVLEN, Crypto::ivLength(), nullptr) == 1 &&
           EVP_EncryptInit_ex(m_context, nullptr, nullptr, key, iv) == 1;
}

GcmEncryption::~GcmEncryption()
{
    EVP_CIPHER_CTX_free(m_context);
}

bool GcmEncryption::update(const unsigned char* in, int length, unsigned char* out)
{
    // GCM is a stream mode: each piece gives exactly as many bytes.
    int written = 0;
    m_ok = m_ok && EVP_EncryptUpdate(m_context, out, &written, in, length) == 1 && written == length;
    return m_ok;
}

bool GcmEncryption::finish(unsigned char* tag)
{
    int written = 0;
    unsigned char none[16];
    // The tag exists only after the final step, which itself adds no bytes in GCM; `none` merely
    // gives it somewhere to point.
    m_ok = m_ok && EVP_EncryptFinal_ex(m_context, none, &written) == 1 && written == 0 &&
           EVP_CIPHER_CTX_ctrl(m_context, EVP_CTRL_GCM_GET_TAG, Crypto::tagLength(), tag) == 1;
    return m_ok;
}

GcmDecryption::GcmDecryption(const unsigned char* key, const unsigned char* iv)
    : m_context(EVP_CIPHER_CTX_new()), m_ok(m_context != nullptr)
{
    m_ok = m_ok && EVP_DecryptInit_ex(m_context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(m_context, EVP_CTRL_GCM_SET_IVLEN, Crypto::ivLength(), nullptr) == 1 &&
           EVP_DecryptInit_ex(m_context, nullptr, nullptr, key, iv) == 1;
}

GcmDecryption::~GcmDecryption()
{
    EVP_CIPHER_CTX_free(m_context);
}

bool GcmDecryption::update(const unsigned char* in, int length, unsigned char* out)
{
    int written = 0;
    m_ok = m_ok && EVP_DecryptUpdate(m_context, out, &written, in, length) == 1 && written == length;
    return m_ok;
}

bool GcmDecryption::finish(const unsigned char* tag)
{
    int written = 0;
    unsigned char none[16];
    // The expected tag has to be set before the final step, which does the comparison. An earlier
    // failed update also ends in false here.
    m_ok = m_ok &&
           EVP_CIPHER_CTX_ctrl(m_context, EVP_CTRL_GCM_SET_TAG, Crypto::tagLength(),
                               const_cast<unsigned char*>(tag)) == 1 &&
           EVP_DecryptFinal_ex(m_context, none, &written) == 1 && written == 0;
    return m_ok;
}

// Ciphertext and plaintext may be the same buffer, as Database::loadInPlace has it. On -1 the
// buffer may already hold unverified text, which must not be used.
int Crypto::decrypt(const unsigned char* ciphertext, int ciphertextLength, const unsigned char* tag,
                    const unsigned char* key, const unsigned char* iv, int ivLen,
                    unsigned char* plaintext) const
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return -1;
    if (!EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr))
        return -1;
    if (!EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, ivLen, nullptr))
        return -1;
    if (!EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, iv))
        return -1;
    int length = 0;
    if (!EVP_DecryptUpdate(ctx.get(), plaintext, &length, ciphertext, ciphertextLength))
        return -1;
    int total = length;
    // OpenSSL reads the expected tag without writing to it.
    if (!EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength(), const_cast<unsigned char*>(tag)))
        return -1;
    // Adds no bytes in GCM, so 100 bytes of ciphertext return 100 + 0; the call is there for its
    // tag check.
    const int verified = EVP_DecryptFinal_ex(ctx.get(), plaintext + total, &length);
    if (verified > 0)
        return total + length;
    return -1;
}

int Crypto::randomBytes(unsigned char* buffer, int count) const
{
    return RAND_bytes(buffer, count);
}

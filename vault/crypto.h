// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Key material of one vault write: the AES-256 key and the salt it came from.
// A failed derivation leaves all 96 bytes zero.
struct DerivedKey
{
    unsigned char key[32];
    unsigned char salt[64];
};

// AES-256-GCM and PBKDF2-HMAC-SHA256 over OpenSSL's libcrypto. Stateless.
class Crypto
{
public:
    static constexpr int keyLength = 32;
    static constexpr int iterations = 200000;

    // With salt == nullptr a fresh random 64-byte salt is made. The
    // passphrase is taken up to its first NUL byte.
    DerivedKey deriveKey(const char* passphrase, const unsigned char* salt, bool* ok) const;

    // How many derivations this process has run, for checks that an
    // operation costs no more of them than it must.
    static std::uint64_t derivationsRun();

    // Returns the number of ciphertext bytes written (the plaintext length), or -1.
    int encrypt(const unsigned char* plaintext, int plaintextLength, const unsigned char* iv,
                const unsigned char* key, unsigned char* ciphertext, unsigned char* tag) const;

    // Returns the number of plaintext bytes, or -1 when the tag does not verify.
    int decrypt(const unsigned char* ciphertext, int ciphertextLength, const unsigned char* tag,
                const unsigned char* key, const unsigned char* iv, int ivLen, unsigned char* plaintext) const;

    // RAND_bytes' own result: 1 on success.
    int randomBytes(unsigned char* buffer, int count) const;

    static constexpr int ivLength() { return 12; }
    static constexpr int saltLength() { return 64; }
    static constexpr int tagLength() { return 16; }
    static constexpr int headerLength() { return ivLength() + saltLength() + tagLength(); }
};

// AES-256-GCM over a text handed in pieces, so that no whole copy of it is
// needed; the result is the same as one Crypto::encrypt of the whole.
class GcmEncryption
{
public:
    GcmEncryption(const unsigned char* key, const unsigned char* iv);
    ~GcmEncryption();
    GcmEncryption(const GcmEncryption&) = delete;
    GcmEncryption& operator=(const GcmEncryption&) = delete;

    // Encrypts `length` bytes into `out`, which has room for as many; false
    // once anything failed.
    bool update(const unsigned char* in, int length, unsigned char* out);
    // Ends the text and gives its tag (Crypto::tagLength() bytes).
    bool finish(unsigned char* tag);

private:
    struct evp_cipher_ctx_st* m_context;
    bool m_ok;
};

// AES-256-GCM decryption a piece at a time, for a file read in stretches.
// What the pieces give is unauthenticated until finish() has checked the
// tag.
class GcmDecryption
{
public:
    GcmDecryption(const unsigned char* key, const unsigned char* iv);
    ~GcmDecryption();
    GcmDecryption(const GcmDecryption&) = delete;
    GcmDecryption& operator=(const GcmDecryption&) = delete;

    // Decrypts `length` bytes into `out`, which has room for as many; false
    // once anything failed.
    bool update(const unsigned char* in, int length, unsigned char* out);
    // Ends the text; true when it matches `tag` (Crypto::tagLength() bytes).
    bool finish(const unsigned char* tag);

private:
    struct evp_cipher_ctx_st* m_context;
    bool m_ok;
};

// Overwrites a key record so it does not outlive its use.
void wipeDerivedKey(DerivedKey& derived);

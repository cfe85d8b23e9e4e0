// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/kdbxcrypto.h"

#include "vault/secretwipe.h"

#include <argon2.h>
#include <gcrypt.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace ForeignImport::kdbx {

namespace {

// The libraries take unsigned bytes where Qt hands out char. The overload for a QByteArray& gives
// a writable pointer, and its data() call first detaches a shared buffer, so other holders of the
// same array keep their bytes.
const unsigned char* bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

// libgcrypt wants its version checked once before its first use; another
// part of the program (GPGME) may have done so already.
void initGcrypt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The version check has to come first, and secure memory has to be switched off before
        // initialization is declared finished. When the library reports that it is finished
        // already, its settings are left as they are.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

// Checks and cuts off PKCS#7 padding of a block cipher's output.
bool unpad(QByteArray& data, int blockSize)
{
    // PKCS#7 adds at least one byte, so empty output cannot be valid. For example, 32 bytes ending
    // in 0x05 must hold 0x05 at positions 27 to 31, and 27 bytes remain.
    if (data.isEmpty() || data.size() % blockSize != 0)
        return false;
    const int pad = static_cast<unsigned char>(data.back());
    if (pad < 1 || pad > blockSize)
        return false;
    for (qsizetype i = data.size() - pad; i < data.size(); ++i) {
        if (static_cast<unsigned char>(data.at(i)) != pad)
            return false;
    }
    // Truncating only moves the end, so the bytes to be cut off are cleared while they are still
    // inside the array.
    std::memset(data.data() + data.size() - pad, 0, static_cast<std::size_t>(pad));
    data.truncate(data.size() - pad);
    return true;
}

// Works in place and leaves the padding to the caller. Key and IV lengths are not checked here:
// OpenSSL reads as many bytes as the cipher needs, so decrypt() checks them first. No final call
// is made, since with padding off and whole blocks each update already returns all its output.
bool evpDecrypt(const EVP_CIPHER* type, QByteArrayView key, QByteArrayView iv, QByteArray& data)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    bool ok = EVP_DecryptInit_ex(ctx, type, nullptr, bytes(key), bytes(iv)) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    // OpenSSL's lengths are ints: a payload is cut into pieces it takes.
    constexpr qsizetype piece = 1 << 30;
    // A payload of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. A full piece is a multiple of 16
    // bytes, so no cipher block is split, and the context carries the chaining state on to the
    // next piece.
    for (qsizetype at = 0; ok && at < data.size(); at += piece) {
        const int length = static_cast<int>(std::min(piece, data.size() - at));
        int written = 0;
        ok = EVP_DecryptUpdate(ctx, bytes(data) + at, &written, bytes(data) + at, length) == 1 &&
             written == length;
    }
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

} // namespace

QByteArray sha256(QByteArrayView data)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(bytes(data), static_cast<std::size_t>(data.size()), bytes(digest));
    return digest;
}

QByteArray sha512(QByteArrayView data)
{
    QByteArray digest(SHA512_DIGEST_LENGTH, Qt::Uninitialized);
    SHA512(bytes(data), static_cast<std::size_t>(data.size()), bytes(digest));
    return digest;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    QByteArray mac(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    unsigned int length = 0;
    // A failure is told apart by its empty result; a real MAC has 32 bytes.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes(data),
              static_cast<std::size_t>(data.size()), bytes(mac), &length) ||
        length != SHA256_DIGEST_LENGTH)
        return {};
    return mac;
}

QByteArray aesKdf(QByteArrayView key, QByteArrayView seed, quint64 rounds)
{
    // The seed is the AES-256 key and `key` is the text that gets encrypted, as two blocks of 16
    // bytes, so both must be exactly 32 bytes.
    if (key.size() != 32 || seed.size() != 32)
        return {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return {};
    QByteArray block(key.data(), key.size());
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, bytes(seed), nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    // Many rounds per call: the two 16-byte halves are encrypted together.
    for (quint64 round = 0; ok && round < rounds; ++round) {
        // Encrypting in place makes each round's output the next round's input. With zero rounds
        // the loop is passed over and the result is just the key's SHA-256.
        int written = 0;
        ok = EVP_EncryptUpdate(ctx, bytes(block), &written, bytes(block), 32) == 1 && written == 32;
    }
    EVP_CIPHER_CTX_free(ctx);
    QByteArray result = ok ? sha256(block) : QByteArray();
    wipeSecret(block);
    return result;
}

QByteArray argon2Kdf(QByteArrayView key, const Argon2Parameters& p)
{
    QByteArray out(32, '\0');
    // argon2_context takes writable pointers, so the inputs are copied. The copy of the key is
    // wiped below whether or not the hashing succeeds.
    QByteArray pwd(key.data(), key.size());
    QByteArray salt = p.salt;
    QByteArray secret = p.secret;
    QByteArray associated = p.associated;
    argon2_context context{};
    context.out = bytes(out);
    context.outlen = static_cast<uint32_t>(out.size());
    context.pwd = bytes(pwd);
    context.pwdlen = static_cast<uint32_t>(pwd.size());
    context.salt = bytes(salt);
    context.saltlen = static_cast<uint32_t>(salt.size());
    context.secret = secret.isEmpty() ? nullptr : bytes(secret);
    context.secretlen = static_cast<uint32_t>(secret.size());
    context.ad = associated.isEmpty() ? nullptr : bytes(associated);
    context.adlen = static_cast<uint32_t>(associated.size());
    context.t_cost = static_cast<uint32_t>(p.iterations);
    // libargon2 counts memory in KiB: 67108864 bytes become 65536. The casts keep only the low 32
    // bits, so the caller has to pass values that fit.
    context.m_cost = static_cast<uint32_t>(p.memoryBytes / 1024);
    // The hash depends on the lanes, while the threads only decide how fast it comes: 4 lanes on 2
    // cores run on 2 threads. An unknown core count of 0 becomes 1. clamp() needs a parallelism of
    // at least 1.
    context.lanes = p.parallelism;
    // Lanes as the database asks; no more threads than the machine runs.
    context.threads = std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, p.parallelism);
    context.version = p.version;
    context.flags = ARGON2_DEFAULT_FLAGS;
    const int status = argon2_ctx(&context, p.id ? Argon2_id : Argon2_d);
    wipeSecret(pwd);
    if (status != ARGON2_OK) {
        wipeSecret(out);
        return {};
    }
    return out;
}

bool decrypt(Cipher cipher, QByteArrayView key, QByteArrayView iv, QByteArray& data, bool& padding)
{
    // The return value says whether the cipher could run at all. Padding stays true for ChaCha20,
    // a stream cipher that has none.
    padding = true;
    if (key.size() != 32)
        return false;
    switch (cipher) {
    case Cipher::Aes256:
        if (iv.size() != 16 || data.size() % 16 != 0 || !evpDecrypt(EVP_aes_256_cbc(), key, iv, data))
            return false;
        padding = unpad(data, 16);
        return true;
    case Cipher::ChaCha20: {
        if (iv.size() != 12)
            return false;
        // OpenSSL's IV is the 32-bit block counter, from 0, before the nonce.
        QByteArray counterAndNonce(4, '\0');
        counterAndNonce.append(iv.data(), iv.size());
        return evpDecrypt(EVP_chacha20(), key, counterAndNonce, data);
    }
    case Cipher::Twofish: {
        if (iv.size() != 16 || data.size() % 16 != 0)
            return false;
        initGcrypt();
        gcry_cipher_hd_t handle = nullptr;
        if (gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, 0) != 0)
            return false;
        // A null input of length 0 tells gcry_cipher_decrypt() to work in place on the output
        // buffer.
        const bool ok =
            gcry_cipher_setkey(handle, key.data(), static_cast<std::size_t>(key.size())) == 0 &&
            gcry_cipher_setiv(handle, iv.data(), static_cast<std::size_t>(iv.size())) == 0 &&
            gcry_cipher_decrypt(handle, data.data(), static_cast<std::size_t>(data.size()), nullptr, 0) == 0;
        gcry_cipher_close(handle);
        if (!ok)
            return false;
        padding = unpad(data, 16);
        return true;
    }
    }
    return false;
}

std::unique_ptr<InnerStream> InnerStream::create(Kind kind, QByteArrayView streamKey)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<InnerStream> stream(new InnerStream);
    stream->m_kind = kind;
    if (kind == Kind::Salsa20) {
        initGcrypt();
        // The nonce is the same for each Salsa20 stream; only the stream key sets one keystream
        // apart from another.
        static const unsigned char nonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};
        QByteArray key = sha256(streamKey);
        gcry_cipher_hd_t handle = nullptr;
        if (gcry_cipher_open(&handle, GCRY_CIPHER_SALSA20, GCRY_CIPHER_MODE_STREAM, 0) != 0) {
            wipeSecret(key);
            return nullptr;
        }
        // Stored before the key is set, so that the stream's destructor closes the handle if a
        // later step fails.
        stream->m_handle = handle;
        const bool ok =
            gcry_cipher_setkey(handle, key.constData(), static_cast<std::size_t>(key.size())) == 0 &&
            gcry_cipher_setiv(handle, nonce, sizeof nonce) == 0;
        wipeSecret(key);
        return ok ? std::move(stream) : nullptr;
    }
    // The 64-byte digest supplies both values: bytes 0 to 31 are the ChaCha20 key and bytes 32 to
    // 43 the nonce, which goes behind a 4-byte zero counter. The last 20 bytes are not used.
    QByteArray keyAndNonce = sha512(streamKey);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) {
        wipeSecret(keyAndNonce);
        return nullptr;
    }
    stream->m_handle = ctx;
    QByteArray iv(4, '\0');
    iv.append(keyAndNonce.constData() + 32, 12);
    const bool ok = EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, bytes(keyAndNonce), bytes(iv)) == 1;
    wipeSecret(keyAndNonce);
    wipeSecret(iv);
    return ok ? std::move(stream) : nullptr;
}

InnerStream::~InnerStream()
{
    // The handle is null when create() gave up before it had opened one.
    if (!m_handle)
        return;
    if (m_kind == Kind::Salsa20)
        gcry_cipher_close(static_cast<gcry_cipher_hd_t>(m_handle));
    else
        EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(m_handle));
}

// XORing the same keystream again undoes the first time, so encrypting decrypts here. The cipher
// keeps its place between calls: after values of 10 and 6 bytes the next one starts at keystream
// byte 16. Each value must therefore be passed once and in document order, or the values after a
// slip come out garbled. An empty value uses up nothing.
void InnerStream::unprotect(QByteArray& value)
{
    if (value.isEmpty())
        return;
    if (m_kind == Kind::Salsa20) {
        gcry_cipher_encrypt(static_cast<gcry_cipher_hd_t>(m_handle), value.data(),
                            static_cast<std::size_t>(value.size()), nullptr, 0);
        return;
    }
    int written = 0;
    EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(m_handle), bytes(value), &written, bytes(value),
                      static_cast<int>(value.size()));
}

} // namespace ForeignImport::kdbx

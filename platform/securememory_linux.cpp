// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/securememory.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

// Blocks come from OpenSSL's secure heap: an arena that is locked in memory,
// excluded from core dumps and fenced by guard pages. Between uses a block is
// encrypted in place with AES-256-CTR under a key made once per process; the
// counter's start value is drawn anew for every protection and kept in a small
// header in front of the block, invisible to its owner.
namespace platform {
namespace {

constexpr std::size_t arenaSize = 64 * 1024;
constexpr int arenaMinimumChunk = 16;
constexpr std::size_t keyLength = 32;
constexpr std::size_t ivLength = 16;
constexpr std::size_t headerLength = ivLength;

bool secureHeapReady()
{
    static const bool ready = [] {
        if (CRYPTO_secure_malloc_initialized())
            return true;
        // 2 means the arena exists but could not be locked or excluded from
        // dumps; a block from it would not be what the caller asked for.
        return CRYPTO_secure_malloc_init(arenaSize, arenaMinimumChunk) == 1;
    }();
    return ready;
}

// Secure-heap memory only: CRYPTO_secure_* quietly hands out ordinary heap
// memory when the arena is not set up, which must never hold a secret here.
unsigned char* secureAllocate(std::size_t size)
{
    if (!secureHeapReady())
        return nullptr;
    void* memory = CRYPTO_secure_zalloc(size, OPENSSL_FILE, OPENSSL_LINE);
    if (!memory) {
        ERR_clear_error();
        return nullptr;
    }
    if (!CRYPTO_secure_allocated(memory)) {
        CRYPTO_clear_free(memory, size, OPENSSL_FILE, OPENSSL_LINE);
        return nullptr;
    }
    return static_cast<unsigned char*>(memory);
}

// Lives as long as the process; a failed attempt is retried on the next use.
const unsigned char* processKey()
{
    static std::mutex mutex;
    static unsigned char* key = nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (key)
        return key;
    unsigned char* fresh = secureAllocate(keyLength);
    if (!fresh)
        return nullptr;
    if (RAND_priv_bytes(fresh, static_cast<int>(keyLength)) != 1) {
        CRYPTO_secure_clear_free(fresh, keyLength, OPENSSL_FILE, OPENSSL_LINE);
        return nullptr;
    }
    key = fresh;
    return key;
}

unsigned char* headerOf(void* block)
{
    return static_cast<unsigned char*>(block) - headerLength;
}

bool validBlock(const void* block, std::size_t size)
{
    return block && size > 0 && size % protectionBlockSize == 0 && size <= INT_MAX;
}

// CTR encryption and decryption are the same operation. The result goes to a
// scratch block first, so that a failure leaves the caller's block as it was.
bool applyKeystream(unsigned char* block, std::size_t size, const unsigned char* iv)
{
    const unsigned char* key = processKey();
    if (!key)
        return false;
    unsigned char* scratch = secureAllocate(size);
    if (!scratch)
        return false;

    bool ok = false;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int finalWritten = 0;
    if (context && EVP_EncryptInit_ex(context, EVP_aes_256_ctr(), nullptr, key, iv) == 1 &&
        EVP_EncryptUpdate(context, scratch, &written, block, static_cast<int>(size)) == 1 &&
        EVP_EncryptFinal_ex(context, scratch + written, &finalWritten) == 1 &&
        static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten) == size) {
        std::memcpy(block, scratch, size);
        ok = true;
    }
    EVP_CIPHER_CTX_free(context);
    CRYPTO_secure_clear_free(scratch, size, OPENSSL_FILE, OPENSSL_LINE);
    if (!ok)
        ERR_clear_error();
    return ok;
}

} // namespace

void* allocateSecretMemory(std::size_t size)
{
    if (size == 0 || size > SIZE_MAX - headerLength)
        return nullptr;
    unsigned char* memory = secureAllocate(headerLength + size);
    return memory ? memory + headerLength : nullptr;
}

void freeSecretMemory(void* block, std::size_t size)
{
    if (!block)
        return;
    CRYPTO_secure_clear_free(headerOf(block), headerLength + size, OPENSSL_FILE, OPENSSL_LINE);
}

bool protectMemory(void* block, std::size_t size)
{
    if (!validBlock(block, size))
        return false;
    unsigned char iv[ivLength];
    if (RAND_bytes(iv, static_cast<int>(ivLength)) != 1) {
        ERR_clear_error();
        return false;
    }
    if (!applyKeystream(static_cast<unsigned char*>(block), size, iv))
        return false;
    std::memcpy(headerOf(block), iv, ivLength);
    return true;
}

bool unprotectMemory(void* block, std::size_t size)
{
    if (!validBlock(block, size))
        return false;
    return applyKeystream(static_cast<unsigned char*>(block), size, headerOf(block));
}

} // namespace platform

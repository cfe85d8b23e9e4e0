// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a KeePass database opened with the password "fuzz". The seeds
// under corpus/fuzz_kdbx/ were written by pykeepass through
// tests/data/kdbx/make_kdbx.py (KDBX 4 with Argon2id and ChaCha20, KDBX 3.1
// with AES-KDF and AES-256, each with one entry and cheap key derivation);
// they stay valid only with the same password. The key derivation's bounds
// are lowered so that no input spends more than a few milliseconds on its
// key, and the unpacked content is bounded as the file reader bounds files.

#include "fuzz/fuzzenvironment.h"
#include "vault/filereader.h"
#include "vault/foreign/kdbx.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ForeignImport::KdbxLimits limits;
    limits.argon2MemoryBytes = 1024 * 1024;
    limits.argon2Iterations = 4;
    limits.argon2Parallelism = 4;
    limits.aesRounds = 10000;
    ForeignImport::setKdbxLimitsForTesting(limits);
    FileReader::setMaximumSizeForTesting(8 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ForeignImport::Credentials credentials{QStringLiteral("fuzz"), {}};
    const ForeignImport::Result result = ForeignImport::readKdbx(bytes, credentials);
    if (!result) {
        fuzzenv::require(result.entries.isEmpty(), "a refused database gave entries");
        fuzzenv::require(!result.error.isEmpty(), "a refusal has no reason");
    }
    return 0;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a vault file through the decoding that loading a vault runs:
// header split, key for the file's salt, GCM decryption and the parse of the
// decrypted JSON into the store. The key is derived once at start-up from
// the fuzzing passphrase and salt (the same as fuzz/make_seeds.py uses), so
// seeds sealed under it reach the JSON parse.

#include "fuzz/fuzzenvironment.h"
#include "fuzz/storereadback.h"
#include "vault/crypto.h"
#include "vault/database.h"

#include <QJsonArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char* const fuzzPassphrase = "quillmarte fuzz passphrase";

DerivedKey& fixedKey()
{
    static DerivedKey key{};
    return key;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsigned char salt[Crypto::saltLength()];
    for (int i = 0; i < Crypto::saltLength(); ++i)
        salt[i] = static_cast<unsigned char>(i);
    bool derived = false;
    fixedKey() = Crypto().deriveKey(fuzzPassphrase, salt, &derived);
    fuzzenv::require(derived, "the fuzzing key could not be derived");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray fileBytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    Database database;
    database.addEntry(QStringLiteral("before"), {}, {}, {}, {}, false, QStringLiteral("{id}"));
    const EntryStore before = database.entries();

    bool asked = false;
    const bool loaded = static_cast<bool>(
        database.loadFromFileBytes(fileBytes, [&asked](const unsigned char* salt, DerivedKey& key) {
            asked = true;
            // Like a derivation, the key record keeps the salt it was asked for.
            key = fixedKey();
            std::memcpy(key.salt, salt, sizeof key.salt);
            return true;
        }));

    fuzzenv::require(!asked || size >= static_cast<size_t>(Crypto::headerLength()),
                     "a key was asked for a file shorter than the header");
    fuzzenv::require(loaded || database.entries() == before, "a failed load changed the store");
    if (loaded)
        fuzzenv::readBack(database);
    return 0;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes taken as decrypted vault content: parsed into a store the
// way loading a vault does, then read back as the entry list, the commands
// and the duplicate password report read it.

#include "fuzz/storereadback.h"
#include "vault/database.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray plaintext(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Database store;
    store.setEntriesFromPlaintext(plaintext);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plaintext, &error);
    fuzzenv::require(store.entries() == EntryStore::fromJsonArray(document.array()),
                     "the store reads the text differently from the JSON classes");
    // A load refuses as damaged exactly the text the JSON classes read as no array.
    fuzzenv::require(EntryStore::fromJsonArrayText(plaintext).has_value() ==
                         (error.error == QJsonParseError::NoError && document.isArray()),
                     "the store tells an array from other text differently from the JSON classes");
    fuzzenv::readBack(store);
    return 0;
}

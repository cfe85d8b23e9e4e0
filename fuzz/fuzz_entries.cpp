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
    fuzzenv::require(store.entries() == EntryStore::fromJsonArray(QJsonDocument::fromJson(plaintext).array()),
                     "the store reads the text differently from the JSON classes");
    fuzzenv::readBack(store);
    return 0;
}

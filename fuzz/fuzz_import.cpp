// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of an import file through the import's rules: a JSON array
// replaces the store (elements made objects, entries without an ID get one);
// anything else leaves it as it was. The store is then read back as in
// fuzz_entries.

#include "fuzz/fuzzenvironment.h"
#include "fuzz/storereadback.h"
#include "vault/database.h"
#include "vault/jsonexchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Every input starts from the same store, so a refused import can be
    // told from one that changed something.
    Database store;
    store.addEntry(QStringLiteral("kept"), {}, QStringLiteral("pw"), {}, {}, false, QStringLiteral("{kept}"));
    const EntryStore start = store.entries();

    const bool imported = JsonExchange::importBytes(store, bytes);
    const EntryStore& entries = store.entries();
    if (imported) {
        const QJsonArray source = QJsonDocument::fromJson(bytes).array();
        fuzzenv::require(entries.size() == source.size(), "an import lost or added entries");
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Compared as the values are read: Qt's classes keep a leading
            // U+FEFF of a string or a member's name inside but drop it when
            // the string is read (so "\uFEFFID" is read as the ID), and
            // order a key with an unpaired surrogate by how it happens to
            // be held.
            QVariantMap entry = entries.object(i).toVariantMap();
            QVariantMap original = source.at(i).toObject().toVariantMap();
            fuzzenv::require(entry.contains(Entry::idKey()), "an imported entry has no ID");
            fuzzenv::require(!original.contains(Entry::idKey()) ||
                                 entry.value(Entry::idKey()) == original.value(Entry::idKey()),
                             "an import changed an entry's ID");
            entry.remove(Entry::idKey());
            original.remove(Entry::idKey());
            fuzzenv::require(entry == original, "an import changed an entry's fields");
        }
    } else {
        fuzzenv::require(entries == start, "a refused import changed the store");
    }
    fuzzenv::readBack(store);
    return 0;
}

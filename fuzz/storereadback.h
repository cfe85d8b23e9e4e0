// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reading that the entry list, the commands and the duplicate report do
// of a filled store, with the promises each makes about it.

#include "fuzz/fuzzenvironment.h"
#include "vault/database.h"
#include "vault/duplicates.h"
#include "vault/entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

namespace fuzzenv {

// The grouped search against the plain pairwise comparison it replaces, on
// stores small enough for that.
inline void checkDuplicatePairs(const EntryStore& entries)
{
    const QVector<DuplicatePair> pairs = findDuplicatePairs(entries);
    if (entries.size() > 64)
        return;
    QVector<DuplicatePair> expected;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry first = Entry::fromJson(entries.object(i));
        for (qsizetype j = i + 1; j < entries.size(); ++j) {
            const Entry second = Entry::fromJson(entries.object(j));
            if (first.password == second.password && first.title != second.title)
                expected.append({first.title, first.id, second.title, second.id});
        }
    }
    require(pairs == expected, "the duplicate pairs differ from the pairwise comparison");
}

// Every entry reads the same through the store's own readers as through the
// typed entry of its JSON object; the typed entry keeps every member it does
// not know and reads back what it writes; each ID finds an entry the way the
// commands look it up; the store's text reads back as the same store.
inline void readBack(const Database& store)
{
    const EntryStore& entries = store.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject object = entries.object(i);
        const Entry entry = Entry::fromJson(object);
        require(entries.entry(i) == entry, "the store reads an entry differently from its object");
        const Entry::Summary summary = entries.summary(i);
        require(summary.title == entry.title && summary.id == entry.id && summary.pinned == entry.pinned,
                "the list reads an entry differently from the typed entry");

        const QJsonObject written = entry.toJson();
        require(Entry::fromJson(written) == entry, "an entry reads back differently from what it wrote");
        for (auto member = entry.otherMembers.constBegin(); member != entry.otherMembers.constEnd(); ++member)
            require(written.value(member.key()) == member.value(), "an unknown member was lost");

        const bool found = store.entry(entry.id).has_value();
        require(found == !store.findEntry(entry.id).isEmpty(), "entry() and findEntry() disagree");
        require(found || !object.value(Entry::idKey()).isString(), "an entry is not found by its ID");
    }
    QByteArray text = entries.toIndentedJson();
    require(text == QJsonDocument(entries.toJsonArray()).toJson(QJsonDocument::Indented),
            "the store's text differs from the JSON classes' text");
    // Read back as Qt reads it: not always the same store, since Qt itself
    // drops the leading U+FEFF of a string once it is written unescaped.
    require(EntryStore::fromJsonText(text) ==
                EntryStore::fromJsonArray(QJsonDocument::fromJson(text).array()),
            "the store's text reads back otherwise than the JSON classes read it");
    checkDuplicatePairs(entries);
}

} // namespace fuzzenv

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Entries named by their titles, for tests that only care which entries a
// store or file holds.

#include "vault/entry.h"
#include "vault/entrystore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// The titles in the store's order.
inline QStringList titlesOf(const QJsonArray& entries)
{
    QStringList titles;
    for (const QJsonValue& value : entries)
        titles << value.toObject().value(Entry::titleKey()).toString();
    return titles;
}

inline QStringList titlesOf(const EntryStore& entries)
{
    QStringList titles;
    for (qsizetype i = 0; i < entries.size(); ++i)
        titles << entries.text(i, EntryStore::Field::Title);
    return titles;
}

// The titles in alphabetical order, where the order of a merge does not matter.
inline QStringList sortedTitlesOf(const QJsonArray& entries)
{
    QStringList titles = titlesOf(entries);
    titles.sort();
    return titles;
}

// One entry per title, each under an ID of its own and with a password.
inline QJsonArray entriesTitled(const QStringList& titles)
{
    QJsonArray entries;
    for (const QString& title : titles) {
        Entry entry;
        entry.title = title;
        entry.password = title + QStringLiteral("-secret");
        entry.id = Entry::newId();
        entries.append(entry.toJson());
    }
    return entries;
}

inline QStringList sortedTitlesOf(const EntryStore& entries)
{
    QStringList titles = titlesOf(entries);
    titles.sort();
    return titles;
}

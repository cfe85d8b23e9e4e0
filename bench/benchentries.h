// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/database.h"
#include "vault/entry.h"

#include <QDateTime>

#include <QRandomGenerator>
#include <QString>
#include <QUuid>

// Random entries for the benchmarks.
namespace benchentries {

inline QString randomText(QRandomGenerator& random, int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.";
    QString text(length, Qt::Uninitialized);
    for (QChar& c : text)
        c = QLatin1Char(alphabet[random.bounded(int(sizeof alphabet - 1))]);
    return text;
}

// Entries of the size people keep: title 20, user 15, password 26, URL 30 and
// notes 100 characters.
inline void fill(Database& database, int count, QRandomGenerator& random)
{
    for (int i = 0; i < count; ++i) {
        database.addEntry(randomText(random, 20), randomText(random, 15), randomText(random, 26),
                          QStringLiteral("https://") + randomText(random, 18) + QStringLiteral(".example"),
                          randomText(random, 100), false, QUuid::createUuid().toString(QUuid::WithBraces));
    }
}

// The same entries, each also with two shared tags, its times and one custom
// field, as a vault taken in from another manager holds them.
inline void fillRich(Database& database, int count, QRandomGenerator& random)
{
    const QDateTime start = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.title = randomText(random, 20);
        entry.user = randomText(random, 15);
        entry.password = randomText(random, 26);
        entry.url = QStringLiteral("https://") + randomText(random, 18) + QStringLiteral(".example");
        entry.notes = randomText(random, 100);
        entry.id = QUuid::createUuid().toString(QUuid::WithBraces);
        // Tags are shared: two of 300, as a vault groups its entries.
        entry.setTags({QStringLiteral("Work/Team %1").arg(random.bounded(50)),
                       QStringLiteral("Label %1").arg(random.bounded(250))});
        entry.setCreated(start.addSecs(random.bounded(10000000)));
        entry.setModified(start.addSecs(10000000 + random.bounded(10000000)));
        entry.setFields({{QStringLiteral("Account"), randomText(random, 16), random.bounded(2) == 0}});
        database.addEntry(entry);
    }
}

} // namespace benchentries

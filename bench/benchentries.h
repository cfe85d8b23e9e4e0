#pragma once

#include "vault/database.h"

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

} // namespace benchentries

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The definition of the duplicate password report, as a plain pairwise
// comparison, and the stores both the search and the report are checked on.

#include "vault/duplicates.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <QVector>

// Builds small JSON stores and gives a slow, plain reference answer to which entries share a
// password. addDuplicateCases turns entry() objects into table rows with the number of pairs
// expected, pairwiseOracle works out the pairs of such an array, and describe writes a pair list
// as text, one pair to a line. The functions keep no state of their own, but addDuplicateCases has
// to run in a QTest data function, because it adds columns and rows to the current test table.
inline QJsonObject entry(const QString& title, const QString& password, const QString& id)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), QStringLiteral("anna")},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("url"), QString()},
                       {QStringLiteral("notes"), QString()},
                       {QStringLiteral("pinned"), false},
                       {QStringLiteral("ID"), id}};
}

// The definition of the report: every i < j with the same password and
// different titles, i ascending, then j ascending.
inline QVector<DuplicatePair> pairwiseOracle(const QJsonArray& entries)
{
    QVector<DuplicatePair> pairs;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject a = entries.at(i).toObject();
        // Starting at i + 1 keeps an entry from pairing with itself and lists a pair once, earlier
        // entry first.
        for (qsizetype j = i + 1; j < entries.size(); ++j) {
            const QJsonObject b = entries.at(j).toObject();
            // toString() gives an empty string for a missing or non-string value, and toObject()
            // an empty object for a non-object, so all of these compare as the empty password.
            if (a.value(QStringLiteral("password")).toString() !=
                b.value(QStringLiteral("password")).toString())
                continue;
            const QString titleA = a.value(QStringLiteral("title")).toString();
            const QString titleB = b.value(QStringLiteral("title")).toString();
            if (titleA == titleB)
                continue;
            pairs.append({titleA, a.value(QStringLiteral("ID")).toString(), titleB,
                          b.value(QStringLiteral("ID")).toString()});
        }
    }
    return pairs;
}

inline QString describe(const QVector<DuplicatePair>& pairs)
{
    QStringList rows;
    for (const DuplicatePair& pair : pairs)
        rows << pair.firstTitle + QLatin1Char('/') + pair.firstId + QStringLiteral(" ~ ") + pair.secondTitle +
                    QLatin1Char('/') + pair.secondId;
    return rows.join(QStringLiteral("\n"));
}

// Rows of "entries" (QJsonArray) and "expectedPairs" (int).
inline void addDuplicateCases()
{
    QTest::addColumn<QJsonArray>("entries");
    QTest::addColumn<int>("expectedPairs");

    const auto e = [](const char* title, const char* password, const char* id) {
        return entry(QLatin1String(title), QLatin1String(password), QLatin1String(id));
    };
    QTest::newRow("empty store") << QJsonArray() << 0;
    QTest::newRow("one entry") << QJsonArray{e("Bank", "pw", "1")} << 0;
    QTest::newRow("same title, same password") << QJsonArray{e("Bank", "pw", "1"), e("Bank", "pw", "2")} << 0;
    QTest::newRow("different titles, same password")
        << QJsonArray{e("Bank", "pw", "1"), e("Mail", "pw", "2")} << 1;
    QTest::newRow("passwords differ in case") << QJsonArray{e("Bank", "pw", "1"), e("Mail", "PW", "2")} << 0;
    // Every two of the three pair up: 1-2, 1-3 and 2-3.
    QTest::newRow("three share one password")
        << QJsonArray{e("Bank", "pw", "1"), e("Mail", "pw", "2"), e("Shop", "pw", "3")} << 3;
    QTest::newRow("both passwords empty") << QJsonArray{e("Bank", "", "1"), e("Mail", "", "2")} << 1;
    // The bare 9 reads as an entry with an empty title and password, so four different titles
    // share the empty password: 4 * 3 / 2 = 6 pairs.
    QTest::newRow("missing, non-string and empty passwords read alike")
        << QJsonArray{QJsonObject{{"title", "NoPw"}, {"ID", "1"}},
                      QJsonObject{{"title", "Num"}, {"password", 5}, {"ID", "2"}}, e("Empty", "", "3"), 9}
        << 6;
    // Password x gives 1-3, 1-7, 3-5 and 5-7, as 1-5 and 3-7 repeat a title; y gives 2-4, 2-6 and
    // 4-6.
    QTest::newRow("interleaved groups, repeated titles")
        << QJsonArray{e("A", "x", "1"), e("B", "y", "2"), e("C", "x", "3"), e("A", "y", "4"),
                      e("A", "x", "5"), e("D", "y", "6"), e("C", "x", "7")}
        << 7;
    QTest::newRow("titles differing only in case")
        << QJsonArray{e("bank", "pw", "1"), e("Bank", "pw", "2")} << 1;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The search for reused passwords against a plain pairwise comparison.

#include "support/duplicateoracle.h"
#include "vault/duplicates.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>

// Runs findDuplicatePairs() and the plain pairwise oracle over the same entries and expects the
// same pairs in the same order. The shared cases also check the oracle against a written count,
// while the random stores rely on the oracle alone.
class TestDuplicateSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchMatchesPairwise_data();
    void searchMatchesPairwise();
    void randomStoresMatchPairwise();
};

void TestDuplicateSearch::searchMatchesPairwise_data()
{
    addDuplicateCases();
}

void TestDuplicateSearch::searchMatchesPairwise()
{
    QFETCH(QJsonArray, entries);
    QFETCH(int, expectedPairs);

    const QVector<DuplicatePair> expected = pairwiseOracle(entries);
    QCOMPARE(expected.size(), expectedPairs);
    QCOMPARE(describe(findDuplicatePairs(EntryStore::fromJsonArray(entries))), describe(expected));
}

void TestDuplicateSearch::randomStoresMatchPairwise()
{
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        QJsonArray entries;
        // From 1 to 299 entries. The number of passwords grows with the count: 9 entries share a
        // single one, 299 draw from 30, so repeats are common at both ends. The seeds are fixed,
        // so a reported seed gives the same store again.
        const int count = random.bounded(1, 300);
        for (int i = 0; i < count; ++i)
            entries.append(entry(QStringLiteral("t%1").arg(random.bounded(8)),
                                 QStringLiteral("p%1").arg(random.bounded(1 + count / 10)),
                                 QString::number(i)));
        const QVector<DuplicatePair> expected = pairwiseOracle(entries);
        const QVector<DuplicatePair> found = findDuplicatePairs(EntryStore::fromJsonArray(entries));
        QVERIFY2(found == expected, qPrintable(QStringLiteral("seed %1").arg(seed)));
    }
}

QTEST_GUILESS_MAIN(TestDuplicateSearch)
#include "tst_duplicatesearch.moc"

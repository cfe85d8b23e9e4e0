// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times the duplicate password search on large stores: the grouped search
// the report uses, and the pairwise comparison it replaced, which is only
// run on the smaller store.

#include "vault/duplicates.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace {

// One entry in a hundred shares its password with another.
QJsonArray makeStore(int count)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        const QString password =
            i % 100 == 0 ? QStringLiteral("shared-%1").arg(i / 200) : QStringLiteral("unique-%1").arg(i);
        entries.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("Entry %1").arg(i)},
                                   {QStringLiteral("password"), password},
                                   {QStringLiteral("ID"), QStringLiteral("{%1}").arg(i)}});
    }
    return entries;
}

qsizetype pairwise(const QJsonArray& entries)
{
    qsizetype pairs = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject a = entries.at(i).toObject();
        for (qsizetype j = i + 1; j < entries.size(); ++j) {
            const QJsonObject b = entries.at(j).toObject();
            if (a.value(QLatin1String("password")).toString() ==
                    b.value(QLatin1String("password")).toString() &&
                a.value(QLatin1String("title")).toString() != b.value(QLatin1String("title")).toString())
                ++pairs;
        }
    }
    return pairs;
}

template <typename Search> void report(const char* name, int count, Search search)
{
    const QJsonArray entries = makeStore(count);
    QElapsedTimer timer;
    timer.start();
    const qsizetype pairs = search(entries);
    std::printf("%-9s %7d entries: %6lld pairs in %9.1f ms\n", name, count, static_cast<long long>(pairs),
                static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

} // namespace

int main()
{
    const auto grouped = [](const QJsonArray& entries) {
        return findDuplicatePairs(EntryStore::fromJsonArray(entries)).size();
    };
    report("grouped", 10000, grouped);
    report("grouped", 100000, grouped);
    report("pairwise", 10000, pairwise);
    return 0;
}

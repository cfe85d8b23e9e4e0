// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/duplicates.h"

#include "vault/entry.h"

#include <QCoreApplication>
#include <QHash>

QVector<DuplicatePair> findDuplicatePairs(const EntryStore& entries)
{
    const qsizetype count = entries.size();
    QVector<QString> titles(count);
    QVector<QString> ids(count);
    // Each entry's group of equal passwords (ascending indices) and its
    // place in it.
    QVector<QVector<qsizetype>> groups;
    QVector<qsizetype> groupOf(count);
    QVector<qsizetype> placeInGroup(count);
    QHash<QString, qsizetype> groupOfPassword;
    groupOfPassword.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        titles[i] = entries.text(i, EntryStore::Field::Title);
        ids[i] = entries.text(i, EntryStore::Field::Id);
        const QString password = entries.text(i, EntryStore::Field::Password);
        auto found = groupOfPassword.constFind(password);
        if (found == groupOfPassword.constEnd()) {
            found = groupOfPassword.insert(password, groups.size());
            groups.append(QVector<qsizetype>());
        }
        groupOf[i] = found.value();
        placeInGroup[i] = groups[found.value()].size();
        groups[found.value()].append(i);
    }

    // Walking the entries in order and, for each, the later members of its
    // group gives the pairs in the order of the pairwise comparison without
    // sorting them.
    QVector<DuplicatePair> pairs;
    for (qsizetype i = 0; i < count; ++i) {
        const QVector<qsizetype>& group = groups.at(groupOf[i]);
        for (qsizetype k = placeInGroup[i] + 1; k < group.size(); ++k) {
            const qsizetype j = group.at(k);
            if (titles[i] != titles[j])
                pairs.append({titles[i], ids[i], titles[j], ids[j], i, j});
        }
    }
    return pairs;
}

QString duplicateSummary(qsizetype pairs)
{
    if (pairs == 0)
        return QCoreApplication::translate("Duplicates", "No duplicates found.");
    // The singular has a message of its own, so that English reads right
    // without a translation loaded.
    const int n = static_cast<int>(pairs);
    if (n == 1)
        return QCoreApplication::translate("Duplicates", "Same passwords reused %n time", nullptr, n);
    return QCoreApplication::translate("Duplicates", "Same passwords reused %n times", nullptr, n);
}

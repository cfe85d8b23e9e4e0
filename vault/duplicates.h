// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entrystore.h"
#include <QString>
#include <QVector>

// Two entries that share a password under different titles; "first" is the
// one earlier in the store.
struct DuplicatePair
{
    QString firstTitle;
    QString firstId;
    QString secondTitle;
    QString secondId;
    // The two entries' places in the store searched, which tell them apart
    // where entries share an ID.
    qsizetype firstIndex = -1;
    qsizetype secondIndex = -1;

    bool operator==(const DuplicatePair& other) const
    {
        return firstTitle == other.firstTitle && firstId == other.firstId &&
               secondTitle == other.secondTitle && secondId == other.secondId;
    }
};

// Every pair (i < j) of entries with equal passwords and different titles, in
// the order i ascending, then j ascending. Entries are grouped by password
// first, so the work grows with entries plus pairs.
QVector<DuplicatePair> findDuplicatePairs(const EntryStore& entries);

// What the report says of that many pairs.
QString duplicateSummary(qsizetype pairs);

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"
#include "vault/entrystore.h"

#include <QList>
#include <QString>

#include <vector>

class Database;

// Adds imported entries to an open vault; it never replaces one. An entry
// that reads the same as one the vault has (every member but its ID and its
// times) is skipped; one whose ID the vault has already, with other content,
// gets a new ID; one without an ID gets one, and one without times gets the
// import's time. Importing the same file twice adds nothing the second time.
namespace ImportAdd {

struct Summary
{
    qsizetype added = 0;
    qsizetype identicalSkipped = 0;
    qsizetype newIds = 0; // of those added: a repeated ID replaced
};

// The imported entries made ready to add, apart from any vault: times and
// missing IDs settled at `now`, their comparison keys and the store's records
// built, on several threads. It needs no vault, so a caller can prepare while
// the vault's key is derived.
struct Prepared
{
    std::vector<Entry> entries;
    std::vector<QString> buckets;
    std::vector<std::size_t> bucketHashes;
    std::vector<EntryRecordPointer> records;
};
Prepared prepare(const QList<Entry>& entries, const QDateTime& now);

// What adding would do, changing nothing.
Summary plan(const Database& database, const QList<Entry>& entries);
// The records of the entries added move into the vault; the rest stays in
// `prepared`, for the caller to free when it suits it.
Summary add(Database& database, Prepared& prepared);
Summary add(Database& database, const QList<Entry>& entries, const QDateTime& now);

} // namespace ImportAdd

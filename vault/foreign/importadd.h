#pragma once

#include "vault/entry.h"

#include <QList>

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

// What adding would do, changing nothing.
Summary plan(const Database& database, const QList<Entry>& entries);
Summary add(Database& database, const QList<Entry>& entries, const QDateTime& now);

} // namespace ImportAdd

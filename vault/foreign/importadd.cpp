// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/importadd.h"

#include "vault/database.h"
#include "vault/foreign/inparallel.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <vector>

namespace ImportAdd {

using ForeignImport::inParallel;

namespace {

// The entry as it is compared: without the times, which an export writes
// anew each time, so that the same file read twice reads the same.
Entry withoutTimes(Entry entry)
{
    entry.setCreated({});
    entry.setModified({});
    return entry;
}

// A cheap first look, so that each entry is compared in full only with the
// few that share its visible members.
QString bucketOf(const Entry& entry)
{
    return entry.title + QChar(0) + entry.user + QChar(0) + entry.url + QChar(0) + entry.password;
}

// The entries an import is compared with: the vault's and those it has
// added so far, found by the hash of their visible members.
class Known
{
public:
    Known(const EntryStore& store, std::size_t imported)
    {
        const std::size_t stored = std::size_t(store.size());
        // Reserved, so that what is remembered never moves.
        m_stored.reserve(stored);
        m_storedBuckets.reserve(stored);
        m_entries.reserve(stored + imported);
        m_next.reserve(stored + imported);
        m_first.reserve(qsizetype(stored + imported));
        m_ids.reserve(qsizetype(stored + imported));
        for (qsizetype i = 0; i < store.size(); ++i) {
            m_stored.push_back(store.entry(i));
            m_storedBuckets.push_back(bucketOf(m_stored.back()));
            remember(m_stored.back(), m_storedBuckets.back(), qHash(m_storedBuckets.back()));
        }
    }

    // The times are taken off only for the few entries that share the
    // visible members: most imported entries share them with none.
    bool hasSame(const Entry& entry, const QString& bucket, std::size_t hash) const
    {
        std::optional<Entry> compared;
        for (qsizetype at = m_first.value(hash, -1); at >= 0; at = m_next[std::size_t(at)]) {
            const Remembered& each = m_entries[std::size_t(at)];
            if (*each.bucket != bucket)
                continue;
            if (!compared)
                compared = withoutTimes(entry);
            if (Entry::sameContent(withoutTimes(*each.entry), *compared))
                return true;
        }
        return false;
    }

    bool hasId(const QString& id) const { return m_ids.contains(id); }

    // The entry and its bucket must outlive this.
    void remember(const Entry& entry, const QString& bucket, std::size_t hash)
    {
        const qsizetype at = qsizetype(m_entries.size());
        m_entries.push_back({&entry, &bucket});
        const auto found = m_first.find(hash);
        if (found == m_first.end()) {
            m_next.push_back(-1);
            m_first.insert(hash, at);
        } else {
            m_next.push_back(*found);
            *found = at;
        }
        m_ids.insert(entry.id);
    }

private:
    struct Remembered
    {
        const Entry* entry;
        const QString* bucket;
    };
    std::vector<Entry> m_stored;
    std::vector<QString> m_storedBuckets;
    std::vector<Remembered> m_entries;
    // The last entry remembered of each hash, and after each entry the one
    // of its hash remembered before it (-1 for none).
    QHash<std::size_t, qsizetype> m_first;
    std::vector<qsizetype> m_next;
    QSet<QString> m_ids;
};

// The times as stored: kept when the input has both, one taken from the
// other, or the import's own when it has neither.
void settleTimes(Entry& entry, const QDateTime& now)
{
    const QDateTime created = entry.created();
    const QDateTime modified = entry.modified();
    if (!created.isValid() && !modified.isValid())
        entry = Entry::added(entry, now);
    else if (!created.isValid())
        entry.setCreated(modified);
    else if (!modified.isValid())
        entry.setModified(created);
}

// Which of the prepared entries are added, in the input's order: those the
// vault (or an entry added before) does not have already. A repeated ID is
// replaced, and the entry's record with it.
std::vector<bool> choose(const Database& database, Prepared& prepared, Summary& summary)
{
    Known known(database.entries(), prepared.entries.size());
    std::vector<bool> chosen(prepared.entries.size(), false);
    for (std::size_t i = 0; i < prepared.entries.size(); ++i) {
        Entry& entry = prepared.entries[i];
        if (known.hasSame(entry, prepared.buckets[i], prepared.bucketHashes[i])) {
            ++summary.identicalSkipped;
            continue;
        }
        // Without an ID (a plan only, which settles none) the entry gets a
        // fresh one, not a replaced one.
        if (!entry.id.isEmpty() && known.hasId(entry.id)) {
            entry.id = Entry::newId();
            ++summary.newIds;
            if (i < prepared.records.size())
                prepared.records[i] = EntryStore::recordOf(entry);
        }
        known.remember(entry, prepared.buckets[i], prepared.bucketHashes[i]);
        chosen[i] = true;
        ++summary.added;
    }
    return chosen;
}

} // namespace

Prepared prepare(const QList<Entry>& entries, const QDateTime& now)
{
    Prepared prepared;
    prepared.entries.assign(entries.cbegin(), entries.cend());
    prepared.buckets.resize(prepared.entries.size());
    prepared.bucketHashes.resize(prepared.entries.size());
    prepared.records.resize(prepared.entries.size());
    inParallel(qsizetype(prepared.entries.size()), [&prepared, &now](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            Entry& entry = prepared.entries[std::size_t(i)];
            settleTimes(entry, now);
            if (entry.id.isEmpty())
                entry.id = Entry::newId();
            prepared.buckets[std::size_t(i)] = bucketOf(entry);
            prepared.bucketHashes[std::size_t(i)] = qHash(prepared.buckets[std::size_t(i)]);
            prepared.records[std::size_t(i)] = EntryStore::recordOf(entry);
        }
    });
    return prepared;
}

Summary plan(const Database& database, const QList<Entry>& entries)
{
    Summary summary;
    Prepared prepared;
    prepared.entries.assign(entries.cbegin(), entries.cend());
    for (const Entry& entry : prepared.entries) {
        prepared.buckets.push_back(bucketOf(entry));
        prepared.bucketHashes.push_back(qHash(prepared.buckets.back()));
    }
    choose(database, prepared, summary);
    return summary;
}

Summary add(Database& database, Prepared& prepared)
{
    Summary summary;
    const std::vector<bool> chosen = choose(database, prepared, summary);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (chosen[i])
            database.addRecord(std::move(prepared.records[i]));
    }
    return summary;
}

Summary add(Database& database, const QList<Entry>& entries, const QDateTime& now)
{
    Prepared prepared = prepare(entries, now);
    return add(database, prepared);
}

} // namespace ImportAdd

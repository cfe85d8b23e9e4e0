#include "vault/foreign/importadd.h"

#include "vault/database.h"
#include "vault/foreign/inparallel.h"

#include <QHash>
#include <QSet>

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

class Known
{
public:
    explicit Known(const EntryStore& store)
    {
        for (qsizetype i = 0; i < store.size(); ++i)
            remember(store.entry(i));
    }

    // The times are taken off only for the few entries that share the
    // visible members: most imported entries share them with none.
    bool hasSame(const Entry& entry, const QString& bucketKey) const
    {
        const auto bucket = m_byBucket.constFind(bucketKey);
        if (bucket == m_byBucket.cend())
            return false;
        const Entry compared = withoutTimes(entry);
        for (const Entry& each : *bucket) {
            if (Entry::sameContent(withoutTimes(each), compared))
                return true;
        }
        return false;
    }

    bool hasId(const QString& id) const { return m_ids.contains(id); }

    void remember(const Entry& entry) { remember(entry, bucketOf(entry)); }
    void remember(const Entry& entry, const QString& bucketKey)
    {
        m_byBucket[bucketKey].append(entry);
        m_ids.insert(entry.id);
    }

private:
    QHash<QString, QList<Entry>> m_byBucket;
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
    Known known(database.entries());
    std::vector<bool> chosen(prepared.entries.size(), false);
    for (std::size_t i = 0; i < prepared.entries.size(); ++i) {
        Entry& entry = prepared.entries[i];
        if (known.hasSame(entry, prepared.buckets[i])) {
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
        known.remember(entry, prepared.buckets[i]);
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
    prepared.records.resize(prepared.entries.size());
    inParallel(qsizetype(prepared.entries.size()), [&prepared, &now](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            Entry& entry = prepared.entries[std::size_t(i)];
            settleTimes(entry, now);
            if (entry.id.isEmpty())
                entry.id = Entry::newId();
            prepared.buckets[std::size_t(i)] = bucketOf(entry);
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
    for (const Entry& entry : prepared.entries)
        prepared.buckets.push_back(bucketOf(entry));
    choose(database, prepared, summary);
    return summary;
}

Summary add(Database& database, Prepared prepared)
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
    return add(database, prepare(entries, now));
}

} // namespace ImportAdd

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

// The entries to add, as they will be stored. What does not depend on the
// vault (the times, a missing ID) is settled on several threads; what does
// (the comparison with the vault's entries and those added before) on one,
// in the input's order.
std::vector<Entry> prepare(const Database& database, const QList<Entry>& entries, const QDateTime& now,
                           Summary& summary)
{
    std::vector<Entry> ready(entries.cbegin(), entries.cend());
    std::vector<QString> buckets(ready.size());
    inParallel(qsizetype(ready.size()), [&ready, &buckets, &now](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            Entry& entry = ready[std::size_t(i)];
            settleTimes(entry, now);
            if (entry.id.isEmpty())
                entry.id = Entry::newId();
            buckets[std::size_t(i)] = bucketOf(entry);
        }
    });
    Known known(database.entries());
    std::vector<Entry> toAdd;
    toAdd.reserve(ready.size());
    for (std::size_t i = 0; i < ready.size(); ++i) {
        Entry& entry = ready[i];
        if (known.hasSame(entry, buckets[i])) {
            ++summary.identicalSkipped;
            continue;
        }
        if (known.hasId(entry.id)) {
            entry.id = Entry::newId();
            ++summary.newIds;
        }
        known.remember(entry, buckets[i]);
        toAdd.push_back(std::move(entry));
    }
    summary.added = qsizetype(toAdd.size());
    return toAdd;
}

} // namespace

Summary plan(const Database& database, const QList<Entry>& entries)
{
    Summary summary;
    prepare(database, entries, QDateTime::currentDateTimeUtc(), summary);
    return summary;
}

Summary add(Database& database, const QList<Entry>& entries, const QDateTime& now)
{
    Summary summary;
    const std::vector<Entry> toAdd = prepare(database, entries, now, summary);
    std::vector<EntryRecordPointer> records(toAdd.size());
    inParallel(qsizetype(toAdd.size()), [&toAdd, &records](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            records[std::size_t(i)] = EntryStore::recordOf(toAdd[std::size_t(i)]);
    });
    for (EntryRecordPointer& record : records)
        database.addRecord(std::move(record));
    return summary;
}

} // namespace ImportAdd

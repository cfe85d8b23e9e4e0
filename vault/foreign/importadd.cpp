#include "vault/foreign/importadd.h"

#include "vault/database.h"

#include <QHash>
#include <QSet>

namespace ImportAdd {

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
    bool hasSame(const Entry& entry) const
    {
        const auto bucket = m_byBucket.constFind(bucketOf(entry));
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

    void remember(const Entry& entry)
    {
        m_byBucket[bucketOf(entry)].append(entry);
        m_ids.insert(entry.id);
    }

private:
    QHash<QString, QList<Entry>> m_byBucket;
    QSet<QString> m_ids;
};

// The entries to add, as they will be stored.
QList<Entry> prepare(const Database& database, const QList<Entry>& entries, const QDateTime& now,
                     Summary& summary)
{
    Known known(database.entries());
    QList<Entry> toAdd;
    for (Entry entry : entries) {
        if (known.hasSame(entry)) {
            ++summary.identicalSkipped;
            continue;
        }
        if (entry.id.isEmpty()) {
            entry.id = Entry::newId();
        } else if (known.hasId(entry.id)) {
            entry.id = Entry::newId();
            ++summary.newIds;
        }
        const QDateTime created = entry.created();
        const QDateTime modified = entry.modified();
        if (!created.isValid() && !modified.isValid()) {
            entry = Entry::added(entry, now);
        } else if (!created.isValid()) {
            entry.setCreated(modified);
        } else if (!modified.isValid()) {
            entry.setModified(created);
        }
        known.remember(entry);
        toAdd.append(entry);
    }
    summary.added = toAdd.size();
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
    const QList<Entry> toAdd = prepare(database, entries, now, summary);
    for (const Entry& entry : toAdd)
        database.addEntry(entry);
    return summary;
}

} // namespace ImportAdd

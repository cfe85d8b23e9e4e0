// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Adding imported entries to an open vault: what is skipped as already
// there, which entries get a new ID, the times they get, and that the plan
// shown beforehand is what the adding does.

#include "vault/database.h"
#include "vault/foreign/importadd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {

// Checks that an import adds only the entries a vault lacks, that the counts are right, and that
// ImportAdd::plan() foretells what ImportAdd::add() does. Vaults and imports are written as JSON
// arrays and turned into entries here; a text that does not parse ends the program, so a typing
// mistake in a fixture cannot pass as an empty list. The table-driven test fills a database,
// plans, adds, and adds the same list again. Two further tests look at the times given to entries
// and at a list of 6000.
QList<Entry> entriesOf(const QByteArray& arrayText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(arrayText, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture: %s", qPrintable(error.errorString()));
    QList<Entry> entries;
    for (const QJsonValue& each : document.array())
        entries.append(Entry::fromJson(each.toObject()));
    return entries;
}

// The texts end in Z, which makes the result UTC; without it the time would be read as local.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Passed to add() as the current time, so the expected times do not depend on the clock.
const QDateTime now = utc("2027-01-02T10:00:00Z");

} // namespace

class TestImportAdd final : public QObject
{
    Q_OBJECT

private slots:
    void addsWhatTheVaultLacks_data();
    void addsWhatTheVaultLacks();
    void timesAreKeptOrSet();
    void largeImportKeepsOrderAndRepeats();
};

void TestImportAdd::addsWhatTheVaultLacks_data()
{
    // Both arrays are JSON text. In each row added and skipped sum to the number of imported
    // entries. The last column counts IDs that were replaced because they were taken; an entry
    // that came without one is given an ID but not counted.
    QTest::addColumn<QByteArray>("vault");
    QTest::addColumn<QByteArray>("imported");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("newIds");

    const QByteArray bank = R"([{"title":"Bank","user":"anna","password":"pw","ID":"{1}",
        "created":"2026-01-01T00:00:00Z","modified":"2026-02-01T00:00:00Z","tags":["Money"]}])";

    QTest::newRow("identical") << bank
                               << QByteArray(R"([{"title":"Bank","user":"anna","password":"pw","ID":"{1}",
        "created":"2026-01-01T00:00:00Z","modified":"2026-02-01T00:00:00Z","tags":["Money"]}])")
                               << 0 << 1 << 0;
    // Neither the ID nor the times make an entry different, so {7} with dates from 2025 is still
    // the Bank entry already there.
    QTest::newRow("only the ID and times differ")
        << bank << QByteArray(R"([{"title":"Bank","user":"anna","password":"pw","ID":"{7}",
        "created":"2025-05-05T00:00:00Z","modified":"2025-06-06T00:00:00Z","tags":["Money"]}])")
        << 0 << 1 << 0;
    QTest::newRow("without ID or times") << bank
                                         << QByteArray(R"([{"title":"Bank","user":"anna","password":"pw",
        "tags":["Money"]}])") << 0 << 1 << 0;
    // Tags do count: the same login without its tag is added as a second entry, even though the
    // title, user and password match.
    QTest::newRow("a tag less") << bank << QByteArray(R"([{"title":"Bank","user":"anna","password":"pw"}])")
                                << 1 << 0 << 0;
    QTest::newRow("other notes") << bank << QByteArray(R"([{"title":"Bank","user":"anna","password":"pw",
        "tags":["Money"],"notes":"PIN 1234"}])")
                                 << 1 << 0 << 0;
    // The ID {1} belongs to Bank, but the content is different. The entry is therefore added,
    // under a new ID, and the one in the vault keeps {1}.
    QTest::newRow("repeated ID, other content")
        << bank << QByteArray(R"([{"title":"Mail","user":"anna","password":"pw","ID":"{1}"}])") << 1 << 0
        << 1;
    QTest::newRow("no ID") << bank << QByteArray(R"([{"title":"Mail"}])") << 1 << 0 << 0;
    // Imported entries are also compared with those added before them: the second Mail matches the
    // first, whatever its ID, and is skipped.
    QTest::newRow("one entry twice in the file")
        << bank << QByteArray(R"([{"title":"Mail","ID":"{5}"},{"title":"Mail","ID":"{6}"}])") << 1 << 1 << 0;
    // The contents differ, so both are added. Mail takes {5}, and Shop finds it used and gets a
    // new one.
    QTest::newRow("one ID twice in the file")
        << bank << QByteArray(R"([{"title":"Mail","ID":"{5}"},{"title":"Shop","ID":"{5}"}])") << 2 << 0 << 1;
    // Entries that share title, user, URL and password are all compared,
    // not only the last one seen.
    QTest::newRow("twins told apart by their notes")
        << QByteArray(
               R"([{"title":"Mail","notes":"one","ID":"{1}"},{"title":"Mail","notes":"two","ID":"{2}"}])")
        << QByteArray(R"([{"title":"Mail","notes":"one"},{"title":"Mail","notes":"three"},
            {"title":"Mail","notes":"three"},{"title":"Mail","notes":"two"}])")
        << 1 << 3 << 0;
    // The second Mail is skipped although the vault held nothing at the start: 2 added and 1
    // skipped out of 3.
    QTest::newRow("into an empty vault")
        << QByteArray("[]") << QByteArray(R"([{"title":"Mail"},{"title":"Shop"},{"title":"Mail"}])") << 2 << 1
        << 0;
}

void TestImportAdd::addsWhatTheVaultLacks()
{
    QFETCH(QByteArray, vault);
    QFETCH(QByteArray, imported);
    QFETCH(int, added);
    QFETCH(int, skipped);
    QFETCH(int, newIds);

    Database database;
    for (const Entry& entry : entriesOf(vault))
        database.addEntry(entry);
    // The whole store as text, so that any change made by planning would show, not just a
    // different number of entries.
    const QByteArray before = database.entries().toIndentedJson();
    const QList<Entry> entries = entriesOf(imported);

    const ImportAdd::Summary planned = ImportAdd::plan(database, entries);
    QCOMPARE(database.entries().toIndentedJson(), before);

    const ImportAdd::Summary done = ImportAdd::add(database, entries, now);
    QCOMPARE(done.added, added);
    QCOMPARE(done.identicalSkipped, skipped);
    QCOMPARE(done.newIds, newIds);
    QCOMPARE(planned.added, done.added);
    QCOMPARE(planned.identicalSkipped, done.identicalSkipped);
    QCOMPARE(planned.newIds, done.newIds);

    // What was there stays as it was, and every entry has an ID of its own.
    const EntryStore& store = database.entries();
    QCOMPARE(store.size(), entriesOf(vault).size() + added);
    const QList<Entry> kept = entriesOf(vault);
    QSet<QString> ids;
    for (qsizetype i = 0; i < store.size(); ++i) {
        const Entry entry = store.entry(i);
        // Added entries go after the existing ones, so the first positions must still hold the
        // vault's own entries, equal in full.
        if (i < kept.size())
            QCOMPARE(entry, kept.at(i));
        QVERIFY(!entry.id.isEmpty());
        ids.insert(entry.id);
    }
    // A set drops repeats, so the sizes agree only when no two entries share an ID.
    QCOMPARE(ids.size(), store.size());

    // The same file a second time adds nothing.
    const QByteArray afterFirst = store.toIndentedJson();
    // The time is a day later on purpose: if a skipped entry touched the times of its match, the
    // text compared below would differ.
    const ImportAdd::Summary again = ImportAdd::add(database, entries, now.addDays(1));
    QCOMPARE(again.added, 0);
    QCOMPARE(again.identicalSkipped, entries.size());
    QCOMPARE(database.entries().toIndentedJson(), afterFirst);
}

void TestImportAdd::timesAreKeptOrSet()
{
    Database database;
    // Fresh has no times and gets the time of the import for both; Old brings its own and keeps
    // them. The vault is empty, so neither ID is taken.
    const QList<Entry> entries = entriesOf(R"([{"title":"Fresh","ID":"{1}"},
        {"title":"Old","ID":"{2}","created":"2020-03-04T05:06:07Z","modified":"2021-03-04T05:06:07Z"}])");
    QCOMPARE(ImportAdd::add(database, entries, now).added, 2);

    const Entry fresh = database.entries().entry(0);
    QCOMPARE(fresh.id, QStringLiteral("{1}"));
    QCOMPARE(fresh.created(), now);
    QCOMPARE(fresh.modified(), now);
    const Entry old = database.entries().entry(1);
    QCOMPARE(old.id, QStringLiteral("{2}"));
    QCOMPARE(old.created(), utc("2020-03-04T05:06:07Z"));
    QCOMPARE(old.modified(), utc("2021-03-04T05:06:07Z"));
}

// An import large enough to be worked on several threads gives the same as
// one entry after another: the input's order, a repeat skipped however far
// it stands from the first, a repeated ID replaced, no ID left empty.
void TestImportAdd::largeImportKeepsOrderAndRepeats()
{
    QList<Entry> imported;
    for (int i = 0; i < 6000; ++i) {
        Entry entry;
        entry.title = QStringLiteral("entry %1").arg(i);
        entry.password = QStringLiteral("pw %1").arg(i);
        // Half of the entries have an ID and half have none, so IDs must be made up among given
        // ones without a clash.
        if (i % 2 == 0)
            entry.id = QStringLiteral("{id-%1}").arg(i);
        imported.append(entry);
    }
    // Entry 7 has an odd number and so no ID; its copy at 5500 can only be recognised by content.
    // Of 6000 entries that leaves 5999 added and 1 skipped. The single new ID is for 5501, which
    // carries the ID of entry 4.
    imported[5500] = imported[7];       // the same as one far before it
    imported[5501].id = imported[4].id; // another's ID, other content
    imported[5501].title = QStringLiteral("other");
    Database database;
    const ImportAdd::Summary planned = ImportAdd::plan(database, imported);
    const ImportAdd::Summary summary = ImportAdd::add(database, imported, now);
    QCOMPARE(summary.added, 5999);
    QCOMPARE(summary.identicalSkipped, 1);
    QCOMPARE(summary.newIds, 1);
    QCOMPARE(planned.added, summary.added);
    QCOMPARE(database.entries().size(), 5999);
    QSet<QString> ids;
    // Walks the input and the store together. The skipped entry does not advance the second index,
    // so from there on input 5501 is compared with stored 5500, and so on.
    for (qsizetype i = 0, at = 0; i < imported.size(); ++i) {
        if (i == 5500)
            continue;
        const Entry stored = database.entries().entry(at++);
        QCOMPARE(stored.title, imported[i].title);
        QVERIFY(!stored.id.isEmpty());
        QCOMPARE(stored.created(), now);
        ids.insert(stored.id);
    }
    QCOMPARE(ids.size(), 5999);
}

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestImportAdd)

#include "tst_importadd.moc"

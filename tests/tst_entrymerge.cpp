// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The three-way merge of entry lists, and the versions it compares.

#include "vault/entry.h"
#include "vault/entrymerge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// "a b b2" is three entries: IDs a, b and b, titles a, b and b2. The ID is
// the first letter, so "b2" is entry b with other content, as an import of
// an older export brings.
EntryStore entries(const QString& list)
{
    EntryStore result;
    // Skipping empty parts turns "" into a store without entries, which the rows with an empty
    // base or side rely on. Without it, "" would yield one entry with an empty ID and title.
    const QStringList tokens = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        // Title and password both carry the whole token, while user and pinned are constant. So
        // "b" and "b2" share an ID but differ in content, and writing the same token twice gives
        // two identical entries.
        result.append(
            QJsonValue(QJsonObject{{QStringLiteral("ID"), token.left(1)},
                                   {QStringLiteral("title"), token},
                                   {QStringLiteral("user"), QStringLiteral("someone")},
                                   {QStringLiteral("password"), QStringLiteral("secret of ") + token},
                                   {QStringLiteral("pinned"), false}}));
    }
    return result;
}

// Reads the titles back rather than the IDs, since only the title tells "b" from "b2". An empty
// store gives "", so the result compares directly with the notation that entries() takes.
QString titles(const EntryStore& list)
{
    QStringList result;
    for (qsizetype i = 0; i < list.size(); ++i)
        result << list.text(i, EntryStore::Field::Title);
    return result.join(QLatin1Char(' '));
}

// A fixed moment, because bank() runs once for the rows and again for the merge base, and both
// runs have to give the same version. A time taken from the clock could make them differ.
const QDateTime created(QDate(2026, 12, 16), QTime(3, 12, 24), Qt::UTC);

// The bank entry as both sides had it at the last merge, with a custom
// field, an attachment and one earlier version.
Entry bank()
{
    Entry entry;
    entry.id = QStringLiteral("b");
    entry.title = QStringLiteral("Bank");
    entry.user = QStringLiteral("anna");
    entry.password = QStringLiteral("pw");
    entry.setFields({{QStringLiteral("PIN"), QStringLiteral("1234"), true}});
    entry.setAttachments({{QStringLiteral("key.pem"), QByteArray("-----BEGIN-----")}});
    // Fields and attachments are set before this call, so they are already part of the first
    // version and not an edit of their own.
    entry = Entry::added(entry, created);
    Entry later = entry;
    // The entry returned has the password "pw 2"; "pw" belongs to the version before it. Only the
    // password changes between the two.
    later.password = QStringLiteral("pw 2");
    return Entry::edited(entry, later, created.addDays(1));
}

// What the editor makes of `before` once `change` is applied: a new ID (the
// given one), the change, and the history grown by the version before.
Entry edit(const Entry& before, const QString& id, const std::function<void(Entry&)>& change)
{
    // Works on a copy, since Entry::edited() needs the untouched entry next to the changed one.
    // The ID is set before the change runs, so a change could still replace it.
    Entry after = before;
    after.id = id;
    change(after);
    // One day after the last edit in bank(). Every edit made here gets this same time, so two
    // edits of one entry differ by ID and content and not by when they were made.
    return Entry::edited(before, after, created.addDays(2));
}

// Keeps the order of the list, which matters because mergeOfRicherMembers() checks the merged
// entries by position.
EntryStore storeOf(const QList<Entry>& list)
{
    EntryStore store;
    for (const Entry& entry : list)
        store.append(entry);
    return store;
}

} // namespace

// QList<Entry> is the type of two test columns, and Qt derives the metatype of a list from that of
// its element. The macro has to stand outside any namespace and ahead of the first use as a
// column.
Q_DECLARE_METATYPE(Entry)

class TestEntryMerge : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and pairs it with the slot of the same name plus
    // "_data" for its rows. Renaming one of a pair without the other breaks that link.
    void merge_data();
    void merge();
    void mergeOfRicherMembers_data();
    void mergeOfRicherMembers();
    void versionsTellEntriesApart_data();
    void versionsTellEntriesApart();
};

void TestEntryMerge::merge_data()
{
    // QFETCH finds the columns by name and type. In the rows below, the copies of a version in the
    // result follow from its three counts: where one side agrees with the base, the other side's
    // count stands; where both moved away from the base, they moved to the same count, and that
    // one stands.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged");

    QTest::newRow("added on mine") << "a b"
                                   << "a b c"
                                   << "a b"
                                   << "a b c";
    QTest::newRow("added on theirs") << "a b"
                                     << "a b"
                                     << "a b c"
                                     << "a b c";
    QTest::newRow("added on both") << "a"
                                   << "a b"
                                   << "a c"
                                   << "a b c";
    // b is in the base and on theirs but not on mine. The base is what makes this a removal;
    // without it, b would look like an addition on theirs.
    QTest::newRow("removed on mine") << "a b c"
                                     << "a c"
                                     << "a b c"
                                     << "a c";
    QTest::newRow("removed on theirs") << "a b c"
                                       << "a b c"
                                       << "a c"
                                       << "a c";
    QTest::newRow("same removed on both") << "a b c"
                                          << "a c"
                                          << "a c"
                                          << "a c";
    // b is missing on mine and c on theirs. Each removal wins over the side that still has the
    // entry, which leaves a.
    QTest::newRow("other removed on each") << "a b c"
                                           << "a c"
                                           << "a b"
                                           << "a";
    // An empty side counts as a removal of everything, not as a side with nothing to say, so a and
    // b do not come back from theirs.
    QTest::newRow("all removed on mine") << "a b"
                                         << ""
                                         << "a b"
                                         << "";
    // To the merge this is a removal of b and an addition of d; nothing links the two entries.
    QTest::newRow("edited (new ID) on mine") << "a b"
                                             << "a d"
                                             << "a b"
                                             << "a d";
    QTest::newRow("edited (new ID) on theirs") << "a b"
                                               << "a b"
                                               << "a d"
                                               << "a d";
    // Both sides dropped b, and d and e are each new against the base. Both stay, mine's first.
    QTest::newRow("edited on both") << "a b"
                                    << "a d"
                                    << "a e"
                                    << "a d e";
    // The removal concerns b only. d is not in the base, so it counts as added and survives.
    QTest::newRow("edited on mine, removed on theirs") << "a b"
                                                       << "a d"
                                                       << "a"
                                                       << "a d";
    // Added and removed again on one side before a merge: no trace of it.
    QTest::newRow("added then removed on mine") << "a"
                                                << "a"
                                                << "a c"
                                                << "a c";
    // Added on one side, taken in by the last merge, then removed there.
    QTest::newRow("added on theirs, merged, removed on mine") << "a c"
                                                              << "a"
                                                              << "a c"
                                                              << "a";
    // b and b2 share an ID but are different versions: mine removed the one and added the other. A
    // merge that looked at IDs alone would see no change here.
    QTest::newRow("same ID changed on mine") << "a b"
                                             << "a b2"
                                             << "a b"
                                             << "a b2";
    QTest::newRow("same ID changed on theirs") << "a b"
                                               << "a b"
                                               << "a b2"
                                               << "a b2";
    // The result holds two entries with the ID b. Neither content is dropped, so an ID need not be
    // unique after a merge.
    QTest::newRow("same ID changed on both") << "a b"
                                             << "a b2"
                                             << "a b3"
                                             << "a b2 b3";
    // b2 is new on both sides but is the same version, so it is taken once.
    QTest::newRow("same ID changed alike on both") << "a b"
                                                   << "a b2"
                                                   << "a b2"
                                                   << "a b2";
    // The base already has two versions under one ID. They must not be folded into one just
    // because c is added.
    QTest::newRow("repeated ID kept") << "a b b2"
                                      << "a b b2 c"
                                      << "a b b2"
                                      << "a b b2 c";
    // b2 counts one in the base, one on mine and none on theirs, so it goes, while b with the same
    // ID stays.
    QTest::newRow("repeated ID, one removed on theirs") << "a b b2"
                                                        << "a b b2"
                                                        << "a b"
                                                        << "a b";
    // Against an empty base both sides hold two copies of a. The result has two, not the four that
    // adding up both sides' additions would give.
    QTest::newRow("repeated entry on both, not doubled") << ""
                                                         << "a a b"
                                                         << "a a c"
                                                         << "a a b c";
    // Copies are counted, not just noted as present: a goes from two to one on mine, and theirs
    // still has two, so one is left.
    QTest::newRow("repeated entry, one copy removed on mine") << "a a"
                                                              << "a"
                                                              << "a a"
                                                              << "a";
    // Both sides went from two copies to one. Taking off both removals would leave none; the same
    // removal made twice counts once.
    QTest::newRow("repeated entry, one copy removed on both") << "a a"
                                                              << "a"
                                                              << "a"
                                                              << "a";
    // The second a is an addition of theirs, so it comes after all of mine's entries: "a b a", not
    // "a a b".
    QTest::newRow("repeated entry, copy added on theirs") << "a"
                                                          << "a b"
                                                          << "a a"
                                                          << "a b a";
    // With an empty base nothing can be read as removed, so everything on either side stays. b is
    // on both sides and is taken once.
    QTest::newRow("empty base: union") << ""
                                       << "a b"
                                       << "b c"
                                       << "a b c";
    QTest::newRow("empty base, identical sides") << ""
                                                 << "a b"
                                                 << "a b"
                                                 << "a b";
    QTest::newRow("identical sides") << "a"
                                     << "a b"
                                     << "a b"
                                     << "a b";
    QTest::newRow("nothing anywhere") << ""
                                      << ""
                                      << ""
                                      << "";
    // Mine's order, then theirs' additions in theirs' order.
    QTest::newRow("order") << "a b c"
                           << "c a x"
                           << "y b a c z"
                           << "c a x y z";
}

void TestEntryMerge::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);

    EntryVersions mergedVersions;
    // The base goes in as EntryVersions, the type that mergedVersions gets filled with, so the
    // outcome of one merge has the form the next one needs.
    const EntryStore result =
        mergeEntries(EntryVersions(entries(base)), entries(mine), entries(theirs), &mergedVersions);
    // Comparing the joined titles checks content, number of copies and order in one go.
    QCOMPARE(titles(result), merged);
    // What the store remembers for the next merge is the result's versions.
    QVERIFY(mergedVersions == EntryVersions(result));
}

void TestEntryMerge::mergeOfRicherMembers_data()
{
    // There is no column for the base, since every row starts from the entry that bank() builds.
    QTest::addColumn<QList<Entry>>("mine");
    QTest::addColumn<QList<Entry>>("theirs");
    QTest::addColumn<QStringList>("merged"); // "mine/ID" or "theirs/ID": the entry as that side holds it

    const Entry base = bank();
    const auto tag = [](Entry& entry) { entry.setTags({QStringLiteral("Work/Banks")}); };
    const auto newPassword = [](Entry& entry) { entry.password = QStringLiteral("pw 3"); };
    // The inner lambda copies the name, because it runs inside edit(), after this outer call has
    // returned. A captured reference to the parameter could dangle by then.
    const auto fieldAdded = [](const QString& name) {
        return [name](Entry& entry) {
            // setFields() is given the whole list, so the new field is added to a copy of the
            // present ones. That keeps PIN next to it.
            QList<CustomField> fields = entry.fields();
            fields.append({name, QStringLiteral("value"), false});
            entry.setFields(fields);
        };
    };
    const auto attachmentRemoved = [](Entry& entry) { entry.setAttachments({}); };
    const auto newNotes = [](Entry& entry) { entry.notes = QStringLiteral("branch moved"); };

    const Entry tagged = edit(base, QStringLiteral("mine tagged"), tag);
    const Entry passwordChanged = edit(base, QStringLiteral("theirs new password"), newPassword);
    QTest::newRow("tagged on mine, edited on theirs")
        << QList<Entry>{tagged} << QList<Entry>{passwordChanged}
        << QStringList{"mine/mine tagged", "theirs/theirs new password"};
    QTest::newRow("tagged on mine, untouched on theirs")
        << QList<Entry>{tagged} << QList<Entry>{base} << QStringList{"mine/mine tagged"};
    // The prefix names the side that holds the entry, and the rest is its ID. The entry made as
    // "mine tagged" lies on theirs here, hence "theirs/mine tagged".
    QTest::newRow("untouched on mine, tagged on theirs")
        << QList<Entry>{base} << QList<Entry>{tagged} << QStringList{"theirs/mine tagged"};
    // The tagged entry has a new ID and is not in the base, so the removal of the bank entry on
    // theirs does not reach it.
    QTest::newRow("tagged on mine, removed on theirs")
        << QList<Entry>{tagged} << QList<Entry>{} << QStringList{"mine/mine tagged"};
    // Fields are not merged into one entry: the result has one entry with Branch and another with
    // Card, each next to PIN.
    QTest::newRow("different fields added on both")
        << QList<Entry>{edit(base, QStringLiteral("mine Branch"), fieldAdded(QStringLiteral("Branch")))}
        << QList<Entry>{edit(base, QStringLiteral("theirs Card"), fieldAdded(QStringLiteral("Card")))}
        << QStringList{"mine/mine Branch", "theirs/theirs Card"};
    // The two entries stay separate here too: mine's has no attachment, and theirs' still carries
    // key.pem.
    QTest::newRow("attachment removed on mine, edited on theirs")
        << QList<Entry>{edit(base, QStringLiteral("mine no attachment"), attachmentRemoved)}
        << QList<Entry>{edit(base, QStringLiteral("theirs notes"), newNotes)}
        << QStringList{"mine/mine no attachment", "theirs/theirs notes"};
    // A missing attachment is a change like any other. Mine still equals the base, so its
    // attachment is not brought back.
    QTest::newRow("attachment removed on theirs, untouched on mine")
        << QList<Entry>{base}
        << QList<Entry>{edit(base, QStringLiteral("theirs no attachment"), attachmentRemoved)}
        << QStringList{"theirs/theirs no attachment"};
    // Each side's entry keeps its own history, both grown from the common one.
    const Entry twiceMine = edit(tagged, QStringLiteral("mine twice"), newNotes);
    // The step in between, tagged, is on neither side as an entry of its own, so it is not
    // expected in the result.
    QTest::newRow("history grown on both") << QList<Entry>{twiceMine} << QList<Entry>{passwordChanged}
                                           << QStringList{"mine/mine twice", "theirs/theirs new password"};
    // The same entry, apart from the history alone, is another version.
    Entry historyOnly = base;
    // The ID stays b and all else is equal, so this row passes only if the history counts towards
    // the version. Otherwise theirs would look untouched and mine's entry could be kept.
    historyOnly.setHistory({});
    QTest::newRow("same ID, history dropped on theirs")
        << QList<Entry>{base} << QList<Entry>{historyOnly} << QStringList{"theirs/b"};
}

// The new members are content like the others: an edit is a new ID with
// new content, and wins over the side that left the entry alone; when both
// sides changed the entry, both versions are kept.
void TestEntryMerge::mergeOfRicherMembers()
{
    QFETCH(QList<Entry>, mine);
    QFETCH(QList<Entry>, theirs);
    QFETCH(QStringList, merged);

    const EntryStore result = mergeEntries(EntryVersions(storeOf({bank()})), storeOf(mine), storeOf(theirs));
    // Checked before the loop, because merged.at(i) needs an index within the list. A failed
    // QCOMPARE returns from the test at once.
    QCOMPARE(result.size(), merged.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        // Splits at the first slash: "theirs/mine tagged" gives the side "theirs" and the ID "mine
        // tagged". Spaces in the ID, and any further slash, stay part of it.
        const QString side = merged.at(i).section(QLatin1Char('/'), 0, 0);
        const QString id = merged.at(i).section(QLatin1Char('/'), 1);
        // Any prefix other than "mine" selects theirs, so a mistyped one would search that side.
        const QList<Entry>& from = side == QLatin1String("mine") ? mine : theirs;
        const auto origin =
            std::find_if(from.begin(), from.end(), [&id](const Entry& entry) { return entry.id == id; });
        // Guards the dereference below, as a failed QVERIFY2 leaves the test. The message is the
        // expected text whose ID was not found.
        QVERIFY2(origin != from.end(), qPrintable(merged.at(i)));
        // Compares with the entry as that side holds it, not by ID alone. This matters where both
        // sides hold the ID b with different histories. Going by index checks the order as well.
        QCOMPARE(result.entry(i), *origin);
    }
}

void TestEntryMerge::versionsTellEntriesApart_data()
{
    // The rows are JSON text and not Entry objects, so they can also hold absent members, values
    // of another type and things that are no object at all.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("sameVersion");

    QTest::newRow("members in another order")
        << QByteArray(R"({"ID":"a","title":"t","password":"p"})")
        << QByteArray(R"({"password":"p","title":"t","ID":"a"})") << true;
    QTest::newRow("password differs")
        << QByteArray(R"({"ID":"a","password":"p"})") << QByteArray(R"({"ID":"a","password":"q"})") << false;
    QTest::newRow("pinned differs") << QByteArray(R"({"ID":"a","pinned":true})")
                                    << QByteArray(R"({"ID":"a","pinned":false})") << false;
    QTest::newRow("ID differs") << QByteArray(R"({"ID":"a","title":"t"})")
                                << QByteArray(R"({"ID":"b","title":"t"})") << false;
    // Strung together, "ab" and "c" read the same as "a" and "bc". The digest has to keep the
    // border between key and value.
    QTest::newRow("text moved between key and value")
        << QByteArray(R"({"ID":"a","ab":"c"})") << QByteArray(R"({"ID":"a","a":"bc"})") << false;
    // The values run together to "xyz" in both entries, so the border between members has to count
    // too.
    QTest::newRow("text moved between members")
        << QByteArray(R"({"ID":"a","notes":"x","title":"yz"})")
        << QByteArray(R"({"ID":"a","notes":"xy","title":"z"})") << false;
    // A member that is there but empty differs from one that is absent; the row for empty tags
    // asks the same of lists.
    QTest::newRow("empty member and none")
        << QByteArray(R"({"ID":"a","url":""})") << QByteArray(R"({"ID":"a"})") << false;
    // The type counts as well as the text: "1" in quotes is not the number 1.
    QTest::newRow("string and number")
        << QByteArray(R"({"ID":"a","pinned":"1"})") << QByteArray(R"({"ID":"a","pinned":1})") << false;
    // A number written and read again may come back as an integer.
    QTest::newRow("integer and whole double")
        << QByteArray(R"({"ID":"a","n":2})") << QByteArray(R"({"ID":"a","n":2.0})") << true;
    QTest::newRow("nested lists") << QByteArray(R"({"ID":"a","tags":["a","b"]})")
                                  << QByteArray(R"({"ID":"a","tags":["ab"]})") << false;
    // Order is content in a list, unlike the order of keys in an object.
    QTest::newRow("tags in another order") << QByteArray(R"({"ID":"a","tags":["a","b"]})")
                                           << QByteArray(R"({"ID":"a","tags":["b","a"]})") << false;
    QTest::newRow("no tags and empty tags")
        << QByteArray(R"({"ID":"a","tags":[]})") << QByteArray(R"({"ID":"a"})") << false;
    // The text x moves from a tag to the name of a field while the other list is empty, so the
    // digest must tell which list a text belongs to.
    QTest::newRow("text moved between tags and fields")
        << QByteArray(R"({"ID":"a","tags":["x"],"fields":[]})")
        << QByteArray(R"({"ID":"a","tags":[],"fields":[{"name":"x","value":"","protected":false}]})")
        << false;
    QTest::newRow("field protected or not")
        << QByteArray(R"({"ID":"a","fields":[{"name":"n","value":"v","protected":true}]})")
        << QByteArray(R"({"ID":"a","fields":[{"name":"n","value":"v","protected":false}]})") << false;
    QTest::newRow("text moved between name and value")
        << QByteArray(R"({"ID":"a","fields":[{"name":"ab","value":"c","protected":false}]})")
        << QByteArray(R"({"ID":"a","fields":[{"name":"a","value":"bc","protected":false}]})") << false;
    // The adjacent raw strings are joined into one JSON text, giving a list of two fields.
    // Swapping whole fields makes another version, while swapping the keys inside one field does
    // not.
    QTest::newRow("fields in another order")
        << QByteArray(R"({"ID":"a","fields":[{"name":"a","value":"1","protected":false},)"
                      R"({"name":"b","value":"2","protected":false}]})")
        << QByteArray(R"({"ID":"a","fields":[{"name":"b","value":"2","protected":false},)"
                      R"({"name":"a","value":"1","protected":false}]})")
        << false;
    QTest::newRow("field keys in another order")
        << QByteArray(R"({"ID":"a","fields":[{"protected":true,"value":"v","name":"n"}]})")
        << QByteArray(R"({"ID":"a","fields":[{"name":"n","value":"v","protected":true}]})") << true;
    QTest::newRow("times differ") << QByteArray(R"({"ID":"a","created":"2026-01-01T00:00:00Z"})")
                                  << QByteArray(R"({"ID":"a","created":"2026-01-01T00:00:01Z"})") << false;
    // Both entries hold the same two texts, so each value must stay tied to its key. Neither text
    // is a valid time, yet the swap still has to show.
    QTest::newRow("created and modified swapped")
        << QByteArray(R"({"ID":"a","created":"x","modified":"y"})")
        << QByteArray(R"({"ID":"a","created":"y","modified":"x"})") << false;
    QTest::newRow("time and tag of one text")
        << QByteArray(R"({"ID":"a","created":"x"})") << QByteArray(R"({"ID":"a","tags":["x"]})") << false;
    // A number where a tag's text belongs must not be turned into that text, or [1] would pass for
    // ["1"].
    QTest::newRow("tags of their shape and of another")
        << QByteArray(R"({"ID":"a","tags":["1"]})") << QByteArray(R"({"ID":"a","tags":[1]})") << false;
    // A bare string is still kept as an entry with a version of its own; the test below requires
    // two entries in every row.
    QTest::newRow("not an object") << QByteArray(R"("a")") << QByteArray(R"({"ID":"a"})") << false;
    QTest::newRow("tags in another order") << QByteArray(R"({"ID":"a","tags":["a","b"]})")
                                           << QByteArray(R"({"ID":"a","tags":["b","a"]})") << false;
    QTest::newRow("field protected or not")
        << QByteArray(R"({"ID":"a","fields":[{"name":"n","value":"v","protected":true}]})")
        << QByteArray(R"({"ID":"a","fields":[{"name":"n","value":"v","protected":false}]})") << false;
    QTest::newRow("field members in another order")
        << QByteArray(R"({"ID":"a","fields":[{"name":"n","value":"v","protected":true}]})")
        << QByteArray(R"({"ID":"a","fields":[{"protected":true,"value":"v","name":"n"}]})") << true;
    QTest::newRow("attachment bytes differ")
        << QByteArray(R"({"ID":"a","attachments":[{"name":"f","data":"YQ=="}]})")
        << QByteArray(R"({"ID":"a","attachments":[{"name":"f","data":"Yg=="}]})") << false;
    // The entries differ only in the password of an earlier version, so the digest has to reach
    // into the objects inside the history.
    QTest::newRow("history version differs")
        << QByteArray(R"({"ID":"a","history":[{"title":"t","password":"p"}]})")
        << QByteArray(R"({"ID":"a","history":[{"title":"t","password":"q"}]})") << false;
    QTest::newRow("modified time differs")
        << QByteArray(R"({"ID":"a","modified":"2026-12-16T03:12:24Z"})")
        << QByteArray(R"({"ID":"a","modified":"2026-12-16T03:12:25Z"})") << false;
}

void TestEntryMerge::versionsTellEntriesApart()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, sameVersion);

    // Both texts go into one array and so into one store, which lets the count below compare the
    // two versions.
    const EntryStore pair =
        EntryStore::fromJsonText(QByteArray("[") + first + QByteArray(",") + second + QByteArray("]"));
    // If an entry were dropped on reading, a count of 1 could pass for "different versions". This
    // also makes sure there is a first digest to take.
    QCOMPARE(pair.size(), 2);
    const EntryVersions versions(pair);
    const EntryVersions::Digest firstVersion = EntryVersions::digestsOf(pair).front();
    // The first entry always counts itself, so 1 means that the second has another version and 2
    // that both share one.
    QCOMPARE(versions.count(firstVersion), sameVersion ? 2 : 1);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEntryMerge)
#include "tst_entrymerge.moc"

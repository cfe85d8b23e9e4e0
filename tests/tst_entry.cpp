// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The entry's richer members: tags, custom fields, times, earlier versions
// and attachments, how adding, editing and cloning treat them, and how a
// member of another writer's shape is kept.

#include "vault/entry.h"
#include "vault/entrystore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// A JSON document has an array or an object at its top, so the text is wrapped in brackets and the
// first element taken. That way a lone number or string can be given too. Text that does not parse
// gives an undefined value.
QJsonValue json(const QByteArray& text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// For text that is not an object toObject() gives an empty one, and the entry is then read from no
// members.
Entry entryOf(const QByteArray& objectText)
{
    return Entry::fromJson(json(objectText).toObject());
}

// The text has to end in "Z": Qt reads an ISO time without it as local time, and the comparisons
// would then depend on the machine's time zone.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The time of the edits in the tests. It is later than the time fullEntry() uses, so a "modified"
// that was set anew can be told from one that was kept.
const QDateTime now = utc("2027-01-02T10:00:00Z");

// An entry with every member, as the program writes one.
Entry fullEntry()
{
    // The tests take this as the starting point of an edit, so it has a protected and an open
    // field, a file and one member, "icon", that the program does not know. Passing it through
    // Entry::added() gives it both times but no history.
    Entry entry;
    entry.title = QStringLiteral("Bank");
    entry.user = QStringLiteral("anna");
    entry.password = QStringLiteral("pw");
    entry.url = QStringLiteral("bank.example");
    entry.notes = QStringLiteral("n");
    entry.id = QStringLiteral("{1}");
    entry.setTags({QStringLiteral("Work/Servers"), QStringLiteral("Home")});
    entry.setFields({{QStringLiteral("PIN"), QStringLiteral("1234"), true},
                     {QStringLiteral("Branch"), QStringLiteral("Main St"), false}});
    entry.setAttachments({{QStringLiteral("key.pem"), QByteArray("-----BEGIN-----")}});
    entry.otherMembers.insert(QStringLiteral("icon"), 7);
    return Entry::added(entry, utc("2026-12-16T03:12:24Z"));
}

// Oldest first, the order in which an entry keeps its history: a count of 3 gives v0, v1, v2.
QJsonArray historyOfTitles(int count)
{
    QJsonArray versions;
    for (int i = 0; i < count; ++i)
        versions.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("v%1").arg(i)}});
    return versions;
}

QStringList titlesOf(const QList<Entry>& versions)
{
    QStringList titles;
    for (const Entry& version : versions)
        titles << version.title;
    return titles;
}

} // namespace

// The tests look at an entry from two sides: through its own functions, such as tags() and
// fields(), and through otherMembers, where these members are kept as JSON. Many also send the
// entry through its JSON or through a store and its text, as a save and a load would. added(),
// edited() and cloned() get their time as an argument, so the results can be compared exactly.
class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    void tagsAreKeptTidy_data();
    void tagsAreKeptTidy();
    void fieldsKeepTheirOrder();
    void fieldNameProblem_data();
    void fieldNameProblem();
    void times_data();
    void times();
    void timeIsWrittenToTheSecondInUtc();
    void timeIsReadAsQtReadsIt_data();
    void timeIsReadAsQtReadsIt();
    void editKeepsOrAppendsHistory_data();
    void editKeepsOrAppendsHistory();
    void historyKeepsTheNewestVersions();
    void historyKeepsEarlierVersionsAsWritten();
    void attachmentsRoundTrip_data();
    void attachmentsRoundTrip();
    void attachmentsSizeAgreesWithTheBytes_data();
    void attachmentsSizeAgreesWithTheBytes();
    void attachmentSizeProblem_data();
    void attachmentSizeProblem();
    void addedAndClonedSetBothTimes();
    void foreignShapeReadsEmptyAndIsKept_data();
    void foreignShapeReadsEmptyAndIsKept();
    void neverInBrowserIsAnOtherMember();
};

// A tag is a path with "/" between its parts. Parts are trimmed and empty ones dropped, so
// "/Home//Garden/" becomes "Home/Garden", and a tag with no part left is dropped altogether.
// Repeats are looked for after that, which is why " a / b" counts as a second "a/b". The first of
// equal tags keeps its place.
void TestEntry::tagsAreKeptTidy_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("order kept") << QStringList{"b", "a"} << QStringList{"b", "a"};
    QTest::newRow("path parts trimmed")
        << QStringList{" Work / Servers ", "/Home//Garden/"} << QStringList{"Work/Servers", "Home/Garden"};
    QTest::newRow("empty dropped") << QStringList{"", "  ", "/", " / ", "a"} << QStringList{"a"};
    QTest::newRow("repeated dropped once tidy")
        << QStringList{"a/b", " a / b", "a/b/", "b"} << QStringList{"a/b", "b"};
    QTest::newRow("case tells tags apart") << QStringList{"Work", "work"} << QStringList{"Work", "work"};
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("only empty ones") << QStringList{"", "/"} << QStringList{};
}

void TestEntry::tagsAreKeptTidy()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, kept);

    Entry entry;
    // Puts a tag there first, so the next call has to replace and not add. With an empty list it
    // also has to remove the member that is already there.
    entry.setTags({QStringLiteral("old")});
    entry.setTags(given);
    QCOMPARE(entry.tags(), kept);
    // No tags, no member: an entry without them writes as before.
    QCOMPARE(entry.otherMembers.contains(Entry::tagsKey()), !kept.isEmpty());
    if (!kept.isEmpty())
        QCOMPARE(entry.otherMembers.value(Entry::tagsKey()), QJsonArray::fromStringList(kept));
    // The tidy form must read back as it is, without another change.
    QCOMPARE(Entry::fromJson(entry.toJson()).tags(), kept);
}

void TestEntry::fieldsKeepTheirOrder()
{
    // The names are out of alphabetical order on purpose. A QJsonObject sorts its members by name,
    // so fields kept as members of one object would come back as Alpha, Mid, Zeta.
    const QList<CustomField> fields{{QStringLiteral("Zeta"), QStringLiteral("last"), false},
                                    {QStringLiteral("Alpha"), QStringLiteral("secret"), true},
                                    {QStringLiteral("Mid"), QString(), false}};
    Entry entry;
    entry.setFields(fields);
    QCOMPARE(entry.fields(), fields);
    // The elements' order in the array counts in this comparison, the order of the members inside
    // an element does not. A field with no value is written with an empty string, and "protected"
    // is written when it is false too.
    QCOMPARE(entry.otherMembers.value(Entry::fieldsKey()),
             json(R"([{"name": "Zeta", "value": "last", "protected": false},
                      {"name": "Alpha", "value": "secret", "protected": true},
                      {"name": "Mid", "value": "", "protected": false}])"));

    // Through the store and its text, as a save and a load take it.
    EntryStore store;
    store.append(entry);
    const EntryStore read = EntryStore::fromJsonText(store.toIndentedJson());
    // The store offers the fields in two ways, through the whole entry and through its record, and
    // both must agree.
    QCOMPARE(read.entry(0).fields(), fields);
    QCOMPARE(read.record(0).entryFields(), fields);

    // An empty list takes the member away instead of leaving an empty array behind.
    entry.setFields({});
    QVERIFY(!entry.otherMembers.contains(Entry::fieldsKey()));
}

// An empty problem means the name may be used. Names are compared without their outer spaces and
// without regard to case, and as a whole, so "user name" is free although "user" is not.
void TestEntry::fieldNameProblem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("problem");

    // The message repeats the name as typed but trimmed: "PINNED" stays in capitals, while " notes
    // " is shown as "notes".
    const QString builtIn = QStringLiteral("\"%1\" is the name of a built-in field.");
    QTest::newRow("free") << "PIN" << QStringList{"Branch"} << QString();
    QTest::newRow("title") << "title" << QStringList{} << builtIn.arg("title");
    QTest::newRow("Password, other case") << "Password" << QStringList{} << builtIn.arg("Password");
    QTest::newRow("ID") << "id" << QStringList{} << builtIn.arg("id");
    QTest::newRow("pinned") << "PINNED" << QStringList{} << builtIn.arg("PINNED");
    QTest::newRow("otp") << "OTP" << QStringList{} << builtIn.arg("OTP");
    QTest::newRow("tags") << "Tags" << QStringList{} << builtIn.arg("Tags");
    QTest::newRow("fields") << "fields" << QStringList{} << builtIn.arg("fields");
    QTest::newRow("created") << "Created" << QStringList{} << builtIn.arg("Created");
    QTest::newRow("modified") << "modified" << QStringList{} << builtIn.arg("modified");
    QTest::newRow("history") << "History" << QStringList{} << builtIn.arg("History");
    QTest::newRow("attachments") << "attachments" << QStringList{} << builtIn.arg("attachments");
    // A space the user typed around a name does not make it another.
    QTest::newRow("built-in with spaces") << " notes " << QStringList{} << builtIn.arg("notes");
    // Here the message gives the existing field's spelling, so typing "pin" names the "PIN" that
    // is in the way.
    QTest::newRow("repeated, other case") << "pin" << QStringList{"Branch", "PIN"}
                                          << QStringLiteral("The entry already has a field named \"PIN\".");
    QTest::newRow("repeated with spaces")
        << "PIN " << QStringList{" PIN"} << QStringLiteral("The entry already has a field named \"PIN\".");
    QTest::newRow("empty") << "" << QStringList{} << QStringLiteral("A custom field needs a name.");
    QTest::newRow("blank") << "   " << QStringList{"PIN"} << QStringLiteral("A custom field needs a name.");
    QTest::newRow("part of a built-in name") << "user name" << QStringList{} << QString();
}

void TestEntry::fieldNameProblem()
{
    QFETCH(QString, name);
    QFETCH(QStringList, others);
    QFETCH(QString, problem);

    QCOMPARE(Entry::fieldNameProblem(name, others), problem);
}

// An invalid QDateTime stands for a value that does not read as a time. Local times and other
// offsets are among them although ISO 8601 allows both, since these members are written in UTC
// with a "Z".
void TestEntry::times_data()
{
    QTest::addColumn<QByteArray>("stored"); // the member's JSON value
    QTest::addColumn<QDateTime>("read");

    QTest::newRow("as written") << QByteArray(R"("2026-12-16T03:12:24Z")") << utc("2026-12-16T03:12:24Z");
    QTest::newRow("local time") << QByteArray(R"("2026-12-16T03:12:24")") << QDateTime();
    QTest::newRow("other offset") << QByteArray(R"("2026-12-16T03:12:24+01:00")") << QDateTime();
    QTest::newRow("no date") << QByteArray(R"("yesterday")") << QDateTime();
    QTest::newRow("no such day") << QByteArray(R"("2026-02-30T03:12:24Z")") << QDateTime();
    QTest::newRow("empty") << QByteArray(R"("")") << QDateTime();
    QTest::newRow("number") << QByteArray("1781579544") << QDateTime();
    QTest::newRow("object") << QByteArray(R"({"utc": "2026-12-16T03:12:24Z"})") << QDateTime();
}

// A time reads only in its own form; any other value is shown as no time and
// kept as it is through a save and an edit.
void TestEntry::times()
{
    QFETCH(QByteArray, stored);
    QFETCH(QDateTime, read);

    // Both members follow the same rules, so the same value is tried under each key.
    for (const QLatin1String key : {Entry::createdKey(), Entry::modifiedKey()}) {
        Entry entry;
        entry.title = QStringLiteral("Bank");
        entry.otherMembers.insert(key, json(stored));
        const QDateTime time = key == Entry::createdKey() ? entry.created() : entry.modified();
        // Validity is compared on its own first, as the checks of the value and of UTC below make
        // sense for a valid time alone.
        QCOMPARE(time.isValid(), read.isValid());
        if (read.isValid()) {
            QCOMPARE(time, read);
            QCOMPARE(time.timeSpec(), Qt::UTC);
            // Writing the time that was read must give back the stored text exactly.
            QCOMPARE(Entry::timeText(time), json(stored).toString());
        }
        QCOMPARE(Entry::fromJson(entry.toJson()).otherMembers.value(key), json(stored));
    }

    // An edit keeps "created" whatever it holds.
    Entry before;
    before.title = QStringLiteral("Bank");
    // Even a "created" that does not read as a time is carried over by the edit as it stands, not
    // replaced by the time of the edit.
    before.otherMembers.insert(Entry::createdKey(), json(stored));
    Entry after = before;
    after.title = QStringLiteral("Bank 2");
    QCOMPARE(Entry::edited(before, after, now).otherMembers.value(Entry::createdKey()), json(stored));
}

void TestEntry::timeIsWrittenToTheSecondInUtc()
{
    // 05:12:24.987 at two hours ahead of UTC is 03:12:24.987 in UTC. The expected text ends in 24
    // seconds, so the fraction is cut off and not rounded up to 25.
    const QDateTime elsewhere(QDate(2026, 12, 16), QTime(5, 12, 24, 987), Qt::OffsetFromUTC, 2 * 3600);
    QCOMPARE(Entry::timeText(elsewhere), QStringLiteral("2026-12-16T03:12:24Z"));

    Entry entry;
    entry.setCreated(elsewhere);
    entry.setModified(elsewhere.addSecs(60));
    QCOMPARE(entry.otherMembers.value(Entry::createdKey()).toString(),
             QStringLiteral("2026-12-16T03:12:24Z"));
    QCOMPARE(entry.otherMembers.value(Entry::modifiedKey()).toString(),
             QStringLiteral("2026-12-16T03:13:24Z"));
    // The entry now holds whole seconds, so what is read back is earlier than the time that was
    // set by the lost 987 milliseconds.
    QCOMPARE(entry.created(), utc("2026-12-16T03:12:24Z"));

    // An invalid time is the way to remove the member.
    entry.setCreated(QDateTime());
    QVERIFY(!entry.otherMembers.contains(Entry::createdKey()));
    QVERIFY(!entry.created().isValid());
}

// The rows have no expected result, because Qt's own parser gives it in the test. They cover the
// edges of the calendar and the clock, such as 29 February with and without a leap year, hour 24
// and second 60, and texts that differ from the usual form in one place.
void TestEntry::timeIsReadAsQtReadsIt_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {"2026-12-16T03:12:24Z",
                             "2024-02-29T23:59:59Z",
                             "2023-02-29T00:00:00Z",
                             "2026-13-01T00:00:00Z",
                             "2026-00-10T00:00:00Z",
                             "2026-04-31T00:00:00Z",
                             "2026-01-01T24:00:00Z",
                             "2026-01-01T23:60:00Z",
                             "2016-12-31T23:59:60Z",
                             "0000-01-01T00:00:00Z",
                             "0001-01-01T00:00:00Z",
                             "9999-12-31T23:59:59Z",
                             "2026-12-16T03:12:24z",
                             "2026-12-16T03:12:24",
                             "2026-12-16T03:12:24+02:00",
                             "2026-12-16T03:12:24.5Z",
                             "2026-12-16 03:12:24Z",
                             "2026-1x-16T03:12:24Z",
                             "+026-12-16T03:12:24Z",
                             "",
                             "garbage"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestEntry::timeIsReadAsQtReadsIt()
{
    QFETCH(QString, text);
    // timeFromText() has to agree with this call on the listed texts, also on those without a "Z"
    // or with an offset. Turning such times away is left to created() and modified(), as times()
    // checks.
    const QDateTime qt = QDateTime::fromString(text, Qt::ISODate);
    const QDateTime read = Entry::timeFromText(text);
    QCOMPARE(read.isValid(), qt.isValid());
    if (qt.isValid()) {
        QCOMPARE(read, qt);
        // Two QDateTime values are equal when they mean the same instant, so the time
        // specification has to be compared separately.
        QCOMPARE(read.timeSpec(), qt.timeSpec());
    }
}

// A null in the change object stands for removing the member, as in the row that takes the
// attachments away. The other values replace the member of that name or add it.
void TestEntry::editKeepsOrAppendsHistory_data()
{
    QTest::addColumn<QByteArray>("change"); // members the edit replaces, as a JSON object
    QTest::addColumn<bool>("versionAdded");

    QTest::newRow("nothing changed") << QByteArray("{}") << false;
    // The editor gives an entry a new ID, so an ID that differs says nothing about whether the
    // user changed anything.
    QTest::newRow("only the new ID") << QByteArray(R"({"ID": "{2}"})") << false;
    // What the editor brings of the members the program keeps does not
    // count as a change, nor does it replace them.
    QTest::newRow("times and history brought along")
        << QByteArray(R"({"ID": "{2}", "created": "2020-01-01T00:00:00Z", "modified": "2020-01-01T00:00:00Z",
                        "history": [{"title": "forged"}]})")
        << false;
    QTest::newRow("title") << QByteArray(R"({"title": "Bank 2"})") << true;
    QTest::newRow("password") << QByteArray(R"({"password": "pw2"})") << true;
    QTest::newRow("pinned") << QByteArray(R"({"pinned": true})") << true;
    QTest::newRow("tags") << QByteArray(R"({"tags": ["Work/Servers"]})") << true;
    QTest::newRow("field value") << QByteArray(
                                        R"({"fields": [{"name": "PIN", "value": "9", "protected": true}]})")
                                 << true;
    QTest::newRow("attachment removed") << QByteArray(R"({"attachments": null})") << true;
    QTest::newRow("unknown member") << QByteArray(R"({"icon": 8})") << true;
}

// An edit keeps "created"; when anything but the ID changed it sets
// "modified" and puts the entry as it was, without its own history, at the
// end of the history.
void TestEntry::editKeepsOrAppendsHistory()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, versionAdded);

    Entry before = fullEntry();
    // One version is there already, so the test can see that an edit adds behind it and that an
    // edit without a change leaves it alone.
    before.otherMembers.insert(Entry::historyKey(), QJsonArray{QJsonObject{{"title", "Bank 0"}}});
    QJsonObject afterObject = before.toJson();
    const QJsonObject changes = json(change).toObject();
    for (auto member = changes.begin(); member != changes.end(); ++member) {
        if (member.value().isNull())
            afterObject.remove(member.key());
        else
            afterObject.insert(member.key(), member.value());
    }
    const Entry after = Entry::fromJson(afterObject);

    const Entry edited = Entry::edited(before, after, now);
    // The ID is taken from the edited side even when nothing else has changed.
    QCOMPARE(edited.id, after.id);
    QCOMPARE(edited.title, after.title);
    QCOMPARE(edited.created(), before.created());
    // Without a change "modified" must stay at the old time, also when the editor brought a time
    // of its own.
    QCOMPARE(edited.modified(), versionAdded ? now : before.modified());
    const QList<Entry> history = edited.history();
    QCOMPARE(history.size(), versionAdded ? 2 : 1);
    QCOMPARE(history.first().title, QStringLiteral("Bank 0"));
    if (versionAdded) {
        // Builds the version that the edit should have stored. Its history is left out, or each
        // version would carry copies of the ones before it and the entry would grow with every
        // edit.
        QJsonObject then = before.toJson();
        then.remove(Entry::historyKey());
        // The files stay with the entry, not with each of its versions.
        QVERIFY(!before.attachments().isEmpty());
        then.remove(Entry::attachmentsKey());
        QCOMPARE(edited.otherMembers.value(Entry::historyKey()).toArray().last().toObject(), then);
        QCOMPARE(history.last().password, QStringLiteral("pw"));
        QVERIFY(history.last().attachments().isEmpty());
        // The current entry has the files the edit left it with. When the edit removed a file,
        // neither the entry nor its newest version holds it.
        QCOMPARE(edited.attachments(), after.attachments());
    }
    // Everything else is the edit's.
    QJsonObject editedRest = edited.toJson();
    QJsonObject afterRest = after.toJson();
    // edited() decides these three members by itself, and they were checked above. They are taken
    // out on both sides so that the remaining members can be compared as a whole.
    for (const QLatin1String key : {Entry::createdKey(), Entry::modifiedKey(), Entry::historyKey()}) {
        editedRest.remove(key);
        afterRest.remove(key);
    }
    QCOMPARE(editedRest, afterRest);
}

void TestEntry::historyKeepsTheNewestVersions()
{
    Entry before = entryOf(R"({"title": "v20", "ID": "{1}"})");
    // The history starts full, with v0 to v19, and the entry itself is v20. The edit puts v20 at
    // the end, which makes 21 versions, so v0 is dropped and v1 to v20 remain.
    before.otherMembers.insert(Entry::historyKey(), historyOfTitles(Entry::historyLimit));
    Entry after = before;
    after.title = QStringLiteral("v21");

    const Entry edited = Entry::edited(before, after, now);
    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("v%1").arg(i);
    QCOMPARE(titlesOf(edited.history()), expected);

    // A longer history from another writer is cut to the newest on the next edit.
    before.otherMembers.insert(Entry::historyKey(), historyOfTitles(25));
    QCOMPARE(Entry::edited(before, after, now).history().size(), Entry::historyLimit);
    // The 25 versions v0 to v24 and the entry as it was make 26. The six oldest, v0 to v5, go, and
    // v6 becomes the first.
    QCOMPARE(Entry::edited(before, after, now).history().first().title, QStringLiteral("v6"));
}

// The versions already in the history stay as they were written, also members
// the program reads otherwise or does not know.
void TestEntry::historyKeepsEarlierVersionsAsWritten()
{
    // Two versions that reading and writing again could change: one has a string where a boolean
    // belongs and an unknown member, the other a history of its own.
    const QJsonArray earlier{json(R"({"title": "old", "pinned": "yes", "colour": "red"})"),
                             json(R"({"title": "older", "history": [{"title": "nested"}]})")};
    Entry before = entryOf(R"({"title": "now", "ID": "{1}"})");
    before.otherMembers.insert(Entry::historyKey(), earlier);
    Entry after = before;
    after.title = QStringLiteral("next");

    const Entry edited = Entry::edited(before, after, now);
    // Taken from otherMembers and not from history(), because history() gives versions as the
    // program reads them and would hide a change to the stored text.
    const QJsonArray history = edited.otherMembers.value(Entry::historyKey()).toArray();
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.at(0), earlier.at(0));
    QCOMPARE(history.at(1), earlier.at(1));
    // The newest version is the entry from before the edit, placed after the two earlier ones.
    QCOMPARE(history.at(2).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("now"));
    // A version is shown without history of its own.
    for (const Entry& version : edited.history())
        QVERIFY(!version.otherMembers.contains(Entry::historyKey()));
}

void TestEntry::attachmentsRoundTrip_data()
{
    QTest::addColumn<QList<Attachment>>("attachments");

    // Includes the zero byte and the bytes above 127, which would be damaged if the data were
    // handled as text on the way.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(static_cast<char>(i));
    QTest::newRow("every byte value") << QList<Attachment>{{QStringLiteral("bytes.bin"), everyByte}};
    // Base64 turns three bytes into four characters and pads the rest. Sizes 1 to 5 need two, one,
    // no, two and one padding characters, so each case occurs.
    QTest::newRow("sizes around the padding")
        << QList<Attachment>{{"1", "a"}, {"2", "ab"}, {"3", "abc"}, {"4", "abcd"}, {"5", "abcde"}};
    QTest::newRow("empty file") << QList<Attachment>{{QStringLiteral("empty"), QByteArray()}};
    // A name does not identify an attachment. Two files of one name are both kept, and the list is
    // not sorted.
    QTest::newRow("same name twice, order kept")
        << QList<Attachment>{{QStringLiteral("b.txt"), "2"}, {QStringLiteral("b.txt"), "1"}};
    QTest::newRow("none") << QList<Attachment>{};
}

void TestEntry::attachmentsRoundTrip()
{
    QFETCH(QList<Attachment>, attachments);

    Entry entry;
    entry.setAttachments(attachments);
    QCOMPARE(entry.attachments(), attachments);
    qint64 size = 0;
    for (const Attachment& attachment : attachments)
        size += attachment.data.size();
    // The size is that of the files' bytes, not of their longer base64 text. The five files around
    // the padding give 1 + 2 + 3 + 4 + 5 = 15.
    QCOMPARE(entry.attachmentsSize(), size);
    QCOMPARE(entry.otherMembers.contains(Entry::attachmentsKey()), !attachments.isEmpty());
    // keys() returns the names sorted, so "data" comes before "name". An element has these two
    // members and no other.
    for (const QJsonValue& kept : entry.otherMembers.value(Entry::attachmentsKey()).toArray())
        QCOMPARE(kept.toObject().keys(), (QStringList{"data", "name"}));

    EntryStore store;
    store.append(entry);
    QCOMPARE(EntryStore::fromJsonText(store.toIndentedJson()).entry(0).attachments(), attachments);
}

// The size follows from the text's length: "YWI=" stands for 3 bytes less one for the padding, so
// 2, and the 7 characters of "YWJjZGU" give 5. A remainder of one character, as in "YWJjY",
// carries 6 bits, too few for a byte, and cannot be read.
void TestEntry::attachmentsSizeAgreesWithTheBytes_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("bytes"); // empty and unread when the data is not base64
    QTest::addColumn<bool>("readable");

    QTest::newRow("padded, one byte") << "YQ==" << QByteArray("a") << true;
    QTest::newRow("padded, two bytes") << "YWI=" << QByteArray("ab") << true;
    QTest::newRow("three bytes") << "YWJj" << QByteArray("abc") << true;
    // Another writer may leave the padding out.
    QTest::newRow("unpadded, one byte") << "YQ" << QByteArray("a") << true;
    QTest::newRow("unpadded, five bytes") << "YWJjZGU" << QByteArray("abcde") << true;
    QTest::newRow("empty") << "" << QByteArray() << true;
    // Padding may be complete or absent, but not partly there: "YQ" and "YQ==" read as one byte,
    // "YQ=" does not.
    QTest::newRow("padding short") << "YQ=" << QByteArray() << false;
    QTest::newRow("padding in the middle") << "YQ=a" << QByteArray() << false;
    QTest::newRow("lone character") << "YWJjY" << QByteArray() << false;
    QTest::newRow("space") << "Y Q==" << QByteArray() << false;
    QTest::newRow("not the alphabet") << "!!!!" << QByteArray() << false;
    // "-" and "_" take the place of "+" and "/" in the URL form of base64. That form is not
    // accepted here.
    QTest::newRow("URL alphabet") << "-_-_" << QByteArray() << false;
    QTest::newRow("beyond Latin-1") << QStringLiteral("YQ\u20ac=") << QByteArray() << false;
}

// attachmentsSize() counts from the text alone; it agrees with what
// attachments() decodes, and data that is not base64 makes the member one of
// another writer's shape.
void TestEntry::attachmentsSizeAgreesWithTheBytes()
{
    QFETCH(QString, data);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);

    Entry entry;
    // The first file is good in each row. That shows that one unreadable file makes the whole
    // member read as empty: the size is then 0, not the 3 bytes of "first".
    const QJsonArray stored{QJsonObject{{"name", "first"}, {"data", "YWJj"}},
                            QJsonObject{{"name", "second"}, {"data", data}}};
    entry.otherMembers.insert(Entry::attachmentsKey(), stored);
    if (readable) {
        QCOMPARE(entry.attachments(),
                 (QList<Attachment>{{QStringLiteral("first"), "abc"}, {QStringLiteral("second"), bytes}}));
        QCOMPARE(entry.attachmentsSize(), 3 + bytes.size());
    } else {
        QVERIFY(entry.attachments().isEmpty());
        QCOMPARE(entry.attachmentsSize(), 0);
    }
    // Readable or not, the stored text is kept, including padding that another writer left out.
    QCOMPARE(Entry::fromJson(entry.toJson()).otherMembers.value(Entry::attachmentsKey()), stored);
}

// "size" is the file to be added and "others" the size of what the entry already has. Both limits
// may be reached but not passed: 16 MiB beside 48 MiB is accepted and makes exactly 64 MiB.
void TestEntry::attachmentSizeProblem_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("others");
    QTest::addColumn<QString>("problem");

    const qint64 mib = 1024 * 1024;
    // An empty text means the file can be added.
    QTest::newRow("nothing") << qint64(0) << qint64(0) << QString();
    QTest::newRow("one file at its limit") << 16 * mib << qint64(0) << QString();
    // One byte over would read as "16.0 MiB" against a limit of "16.0 MiB", so such a message
    // gives exact byte counts. At 20 MiB the rounded figures differ and are used.
    QTest::newRow("one file a byte over")
        << 16 * mib + 1 << qint64(0)
        << "The file is 16,777,217 bytes; an attachment may be at most 16,777,216 bytes.";
    QTest::newRow("one file far over")
        << 20 * mib << qint64(0) << "The file is 20.0 MiB; an attachment may be at most 16.0 MiB.";
    QTest::newRow("entry at its limit") << 16 * mib << 48 * mib << QString();
    // The rounding is decided for the total and its limit. The new file's own size is still given
    // as 16.0 MiB.
    QTest::newRow("entry a byte over")
        << 16 * mib << 48 * mib + 1
        << "With this file of 16.0 MiB the attachments of the entry would be 67,108,865 bytes; they may be "
           "at most 67,108,864 bytes together.";
    QTest::newRow("entry over") << 15 * mib << 50 * mib
                                << "With this file of 15.0 MiB the attachments of the entry would be 65.0 "
                                   "MiB; they may be at most 64.0 MiB together.";
    // When both limits are passed, the message is about the file, as it would not fit into an
    // empty entry either.
    QTest::newRow("file over and entry over")
        << 17 * mib << 60 * mib << "The file is 17.0 MiB; an attachment may be at most 16.0 MiB.";
}

void TestEntry::attachmentSizeProblem()
{
    QFETCH(qint64, size);
    QFETCH(qint64, others);
    QFETCH(QString, problem);

    QCOMPARE(Entry::attachmentSizeProblem(size, others), problem);
}

void TestEntry::addedAndClonedSetBothTimes()
{
    // An entry without any times, so both must come from added().
    Entry plain = entryOf(R"({"title": "Bank", "ID": "{1}"})");
    const Entry added = Entry::added(plain, now);
    QCOMPARE(added.created(), now);
    QCOMPARE(added.modified(), now);

    Entry original = fullEntry();
    Entry later = original;
    later.password = QStringLiteral("pw2");
    // Gives the original one earlier version and a time of its own, so the checks on the clone
    // show that it drops the history and does not take over the times.
    original = Entry::edited(original, later, utc("2026-12-20T00:00:00Z"));
    QCOMPARE(original.history().size(), 1);

    const Entry clone = Entry::cloned(original, now);
    QCOMPARE(clone.created(), now);
    QCOMPARE(clone.modified(), now);
    QVERIFY(!clone.otherMembers.contains(Entry::historyKey()));
    // Everything else comes along.
    QCOMPARE(clone.tags(), original.tags());
    QCOMPARE(clone.fields(), original.fields());
    QCOMPARE(clone.attachments(), original.attachments());
    QCOMPARE(clone.otherMembers.value(QStringLiteral("icon")), QJsonValue(7));
    // The clone has the current password, not the one from the original's history.
    QCOMPARE(clone.password, QStringLiteral("pw2"));
}

// One element of the wrong kind is enough to make the whole member foreign, as with the number
// among the tags or the string among the versions. So is a missing "protected".
void TestEntry::foreignShapeReadsEmptyAndIsKept_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("tags as a string") << "tags" << QByteArray(R"("x")");
    QTest::newRow("tags with a number") << "tags" << QByteArray(R"(["a", 1])");
    QTest::newRow("tags as an object") << "tags" << QByteArray(R"({"a": "b"})");
    QTest::newRow("fields with a number value")
        << "fields" << QByteArray(R"([{"name": "a", "value": 1, "protected": false}])");
    QTest::newRow("fields with a string for protected")
        << "fields" << QByteArray(R"([{"name": "a", "value": "v", "protected": "yes"}])");
    QTest::newRow("fields without protected") << "fields" << QByteArray(R"([{"name": "a", "value": "v"}])");
    // A member that CustomField has no place for also makes the shape foreign. If it were read,
    // "type" would be lost when the fields were written again.
    QTest::newRow("fields with a member more")
        << "fields" << QByteArray(R"([{"name": "a", "value": "v", "protected": true, "type": "otp"}])");
    QTest::newRow("fields of strings") << "fields" << QByteArray(R"(["a"])");
    QTest::newRow("fields as an object") << "fields" << QByteArray(R"({"a": "v"})");
    QTest::newRow("attachments with bad base64")
        << "attachments" << QByteArray(R"([{"name": "f", "data": "YWJj"}, {"name": "g", "data": "*not*"}])");
    QTest::newRow("attachments without data") << "attachments" << QByteArray(R"([{"name": "f"}])");
    QTest::newRow("attachments with a link")
        << "attachments" << QByteArray(R"([{"name": "f", "data": "YQ==", "link": "x"}])");
    QTest::newRow("attachments as a string") << "attachments" << QByteArray(R"("YQ==")");
    QTest::newRow("history as an object") << "history" << QByteArray("{}");
    QTest::newRow("history with a string") << "history" << QByteArray(R"([{"title": "v0"}, "v1"])");
    QTest::newRow("created as a number") << "created" << QByteArray("1781579544");
    QTest::newRow("modified in local time") << "modified" << QByteArray(R"("2026-12-16T03:12:24")");
}

// A member of another shape reads as empty, never as part of it, and is kept
// as it is through the JSON, the store and an edit.
void TestEntry::foreignShapeReadsEmptyAndIsKept()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);

    Entry before = fullEntry();
    // Replaces the value that fullEntry() gave this member, while the other members keep theirs
    // and stay readable.
    before.otherMembers.insert(key, json(value));
    QVERIFY(Entry::fromJson(before.toJson()) == before);

    // Asks the function that belongs to the key. The keys tested before the last line leave
    // "modified" as the one remaining. Attachments must be empty in both the list and the size,
    // which are worked out separately.
    const auto readsEmpty = [&key](const Entry& entry) {
        if (key == Entry::tagsKey())
            return entry.tags().isEmpty();
        if (key == Entry::fieldsKey())
            return entry.fields().isEmpty();
        if (key == Entry::attachmentsKey())
            return entry.attachments().isEmpty() && entry.attachmentsSize() == 0;
        if (key == Entry::historyKey())
            return entry.history().isEmpty();
        if (key == Entry::createdKey())
            return !entry.created().isValid();
        return !entry.modified().isValid();
    };
    QVERIFY(readsEmpty(before));

    EntryStore store;
    store.append(before);
    const EntryStore read = EntryStore::fromJsonText(store.toIndentedJson());
    // object(0) gives the stored JSON, so this shows that the value came through the save and the
    // load without being tidied or dropped.
    QCOMPARE(read.object(0).value(key), json(value));
    QVERIFY(readsEmpty(read.entry(0)));
    // The record must treat a foreign shape in the same way as the entry does, for the tags and
    // the fields.
    QCOMPARE(read.record(0).entryTags(), read.entry(0).tags());
    QCOMPARE(read.record(0).entryFields(), read.entry(0).fields());

    Entry after = before;
    after.id = Entry::newId();
    // A changed title makes this a real edit, so edited() has to set "modified" and handle the
    // history while the foreign member is present.
    after.title = QStringLiteral("Bank 2");
    const Entry edited = Entry::edited(before, after, now);
    QCOMPARE(edited.modified(), now);
    // An edit sets "modified"; every other member is kept, and a history of
    // another shape is not added to.
    if (key != Entry::modifiedKey()) {
        // With "history" as the key this also shows that the earlier version is given up rather
        // than mixed into a value of another shape.
        QCOMPARE(edited.otherMembers.value(key), json(value));
        QVERIFY(readsEmpty(edited));
    }
}

void TestEntry::neverInBrowserIsAnOtherMember()
{
    Entry entry;
    QVERIFY(!entry.neverInBrowser());
    entry.setNeverInBrowser(true);
    QVERIFY(entry.neverInBrowser());
    // Written as a JSON true under its own key, so it travels with the unknown members and needs
    // no support from the store.
    QCOMPARE(entry.toJson().value(Entry::neverInBrowserKey()), QJsonValue(true));
    // It survives the store, among the members the store does not know.
    EntryStore store;
    store.append(entry);
    QVERIFY(store.entry(0).neverInBrowser());
    // false leaves no trace, so that an entry reads as it did before.
    entry.setNeverInBrowser(false);
    QVERIFY(!entry.toJson().contains(Entry::neverInBrowserKey()));
    // Equal to a fresh entry as a whole, which shows that switching the setting on and off again
    // leaves nothing behind in otherMembers.
    QCOMPARE(entry, Entry());
    // Another shape reads as false and is kept.
    entry.otherMembers.insert(Entry::neverInBrowserKey(), "yes");
    QVERIFY(!entry.neverInBrowser());
}

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"

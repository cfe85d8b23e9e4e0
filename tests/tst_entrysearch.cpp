// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the search field's text matches: titles as one piece by default,
// and named fields, tags and custom fields word by word. Never the password,
// never a protected field's value.

#include "vault/entrysearch.h"
#include "vault/entrystore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Every entry made here is unpinned and has no "tags" or "fields" member until withTagsAndFields
// adds them. A null QString, as passed for the third entry's url and notes, becomes an empty JSON
// text, not a null.
QJsonObject entry(const QString& title, const QString& user, const QString& url, const QString& notes,
                  const QString& password)
{
    return QJsonObject{{QStringLiteral("title"), title},       {QStringLiteral("user"), user},
                       {QStringLiteral("url"), url},           {QStringLiteral("notes"), notes},
                       {QStringLiteral("password"), password}, {QStringLiteral("pinned"), false}};
}

QJsonObject field(const QString& name, const QString& value, bool isProtected)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("protected"), isProtected}};
}

// The entry comes by value, so the inserts change a copy that is then returned. Insert replaces a
// member that is already there.
QJsonObject withTagsAndFields(QJsonObject entry, const QStringList& tags, const QJsonArray& fields)
{
    entry.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    entry.insert(QStringLiteral("fields"), fields);
    return entry;
}

// Three entries whose fields overlap just enough to tell the fields apart;
// every password and every protected value holds a word that appears
// elsewhere.
EntryStore fixture()
{
    // matchedTitles lists titles in store order, so this order is the one every expected list
    // follows: Mail, Bank, "Forum user: list", Odd.
    QJsonArray entries{
        withTagsAndFields(entry(QStringLiteral("Mail"), QStringLiteral("alice@example.org"),
                                QStringLiteral("https://mail.example.org"), QStringLiteral("work account"),
                                QStringLiteral("bank-hunter2")),
                          {QStringLiteral("Work"), QStringLiteral("Work/Mail")},
                          {field(QStringLiteral("Account"), QStringLiteral("A-1234"), false),
                           field(QStringLiteral("PIN"), QStringLiteral("9876"), true)}),
        withTagsAndFields(entry(QStringLiteral("Bank"), QStringLiteral("Bob"),
                                QStringLiteral("https://bank.test"), QStringLiteral("PIN in the safe"),
                                QStringLiteral("mail-secret")),
                          {QStringLiteral("Finance")},
                          {field(QStringLiteral("Branch"), QStringLiteral("Main Street"), false),
                           field(QStringLiteral("Recovery"), QStringLiteral("forum-words"), true)}),
        withTagsAndFields(entry(QStringLiteral("Forum user: list"), QStringLiteral("Carol"), QString(),
                                QString(), QStringLiteral("forum")),
                          {QStringLiteral("Networking")}, {}),
    };
    // A member of another type is read as empty, as the entry reads it: a
    // later writer's tags as one string, fields without "protected".
    QJsonObject odd = entry(QStringLiteral("Odd"), QString(), QString(), QString(), QStringLiteral("x"));
    // Insert replaces the empty text that entry() put there with a number. The row "url:42" shows
    // that the number is not searched as if it were text.
    odd.insert(QStringLiteral("url"), 42);
    odd.insert(QStringLiteral("tags"), QStringLiteral("Work"));
    // The name would fit "field:account" and the value "A-1" begins like Mail's "A-1234". That row
    // expects Mail alone, so a field of this shape must not be found.
    odd.insert(QStringLiteral("fields"),
               QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Account")},
                                      {QStringLiteral("value"), QStringLiteral("A-1")}}});
    entries.append(odd);
    return EntryStore::fromJsonArray(entries);
}

// The text is parsed once and the same search is then asked about each record, so a row also shows
// that one match leaves nothing behind for the next.
QStringList matchedTitles(const EntryStore& store, const QString& text)
{
    const EntrySearch search(text);
    QStringList matched;
    for (qsizetype i = 0; i < store.size(); ++i) {
        if (search.matches(store.record(i)))
            matched << store.text(i, EntryStore::Field::Title);
    }
    return matched;
}

} // namespace

// QTest runs each test slot once for every row that the slot of the same name with "_data" has
// added. QFETCH then takes the columns of that row by name, so names and types must agree with
// addColumn.
class TestEntrySearch : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void protectedValueNeverMatched_data();
    void protectedValueNeverMatched();
    void taggedUnder_data();
    void taggedUnder();
};

void TestEntrySearch::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");

    // The expected result when the text asks for nothing, or names a field without saying what to
    // look for.
    const QStringList all{"Mail", "Bank", "Forum user: list", "Odd"};
    // Bank's password is "mail-secret" and Mail's url holds "mail" too. Only a search of titles
    // alone gives this one title for this one reason.
    QTest::newRow("plain text: the title only") << "mail" << QStringList{"Mail"};
    QTest::newRow("plain text is one piece") << "forum user" << QStringList{"Forum user: list"};
    // The title "Bank" has no blank after it, so the text with its blank is not found. Trimming
    // the text first would match Bank and fail this row.
    QTest::newRow("plain text keeps its blanks") << "bank " << QStringList{};
    QTest::newRow("never the password") << "hunter2" << QStringList{};
    QTest::newRow("user: a field by name") << "user:alice" << QStringList{"Mail"};
    QTest::newRow("name and text in any case") << "USER:bOB" << QStringList{"Bank"};
    QTest::newRow("url:") << "url:.test" << QStringList{"Bank"};
    QTest::newRow("notes:") << "notes:safe" << QStringList{"Bank"};
    QTest::newRow("every word must match") << "url:example notes:work" << QStringList{"Mail"};
    // "example" fits only Mail's url and "safe" only Bank's notes. Each word finds an entry, but
    // no single entry has both.
    QTest::newRow("one word fails, no match") << "url:example notes:safe" << QStringList{};
    // Mail's url also holds "https" and its password holds "bank". Mail stays out only because the
    // plain word is sought in the title.
    QTest::newRow("a plain word beside a field is a title word") << "bank url:https" << QStringList{"Bank"};
    QTest::newRow("a field named with nothing yet") << "user:" << all;
    // Both "https" urls hold an "h". The third entry's url is empty and Odd's is a number, and
    // neither may count as a match.
    QTest::newRow("an empty field matches nothing") << "url:h" << QStringList{"Mail", "Bank"};
    QTest::newRow("a member of another type reads as empty") << "url:42" << QStringList{};
    QTest::newRow("no field called password") << "password:hunter2" << QStringList{};
    // "user:" has no text and so asks nothing, but it makes "forum" and "list" two separate title
    // words. As one piece, "forum list" is not in "Forum user: list".
    QTest::newRow("a field word splits the rest into words")
        << "user: forum list" << QStringList{"Forum user: list"};
    QTest::newRow("nothing asked") << "" << all;

    // The text may lie anywhere in a tag, so "Networking" matches as well as "Work". Odd's tags
    // are a plain string, not an array, and are not found.
    QTest::newRow("tag: a tag containing the text") << "tag:work" << QStringList{"Mail", "Forum user: list"};
    QTest::newRow("tag: in any case") << "TAG:fINANCE" << QStringList{"Bank"};
    QTest::newRow("tag: across a path") << "tag:work/m" << QStringList{"Mail"};
    QTest::newRow("tag: none has it") << "tag:travel" << QStringList{};
    QTest::newRow("tag: beside a title word") << "tag:work mail" << QStringList{"Mail"};
    QTest::newRow("tag: beside a field") << "tag:work user:carol" << QStringList{"Forum user: list"};
    QTest::newRow("field:NAME") << "field:account" << QStringList{"Mail"};
    QTest::newRow("field:NAME is the whole name") << "field:acc" << QStringList{};
    // A protected field hides its value, not its name. Bank's notes also say "PIN", but notes are
    // no field name, so Bank is not listed.
    QTest::newRow("field:NAME of a protected field") << "field:pin" << QStringList{"Mail"};
    QTest::newRow("field:NAME=TEXT") << "field:branch=main" << QStringList{"Bank"};
    QTest::newRow("field:NAME=TEXT in any case") << "Field:ACCOUNT=a-12" << QStringList{"Mail"};
    QTest::newRow("field:NAME=TEXT, another value") << "field:branch=north" << QStringList{};
    // Name and text must fit the same field: "main" is in Bank's Branch, while the only readable
    // Account is Mail's "A-1234".
    QTest::newRow("field:NAME=TEXT, the text in another field") << "field:account=main" << QStringList{};
    QTest::newRow("field:NAME= with no text yet") << "field:branch=" << QStringList{"Bank"};
    QTest::newRow("field: with no name yet") << "field:" << all;
    // Without a name the word is dropped whole, its text included. All four entries match, not
    // just Bank with its "Main Street".
    QTest::newRow("field:=TEXT names no field") << "field:=main" << all;
    // The tag alone gives Mail and the third entry, the field alone gives Bank, so nothing
    // satisfies both words.
    QTest::newRow("field: beside a tag") << "tag:work field:branch" << QStringList{};
    QTest::newRow("field: beside a title word") << "bank field:branch=street" << QStringList{"Bank"};
}

void TestEntrySearch::matches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);

    QCOMPARE(matchedTitles(fixture(), text), titles);
}

void TestEntrySearch::protectedValueNeverMatched_data()
{
    QTest::addColumn<QString>("text");

    // "9876" is Mail's protected PIN, "forum-words" Bank's protected
    // recovery words.
    for (const char* value : {"9876", "forum-words"}) {
        // Two values times nine prefixes make 18 rows. Among them are the pairs that name the very
        // field holding the value, such as "field:pin=9876", and the empty prefix, which searches
        // the titles.
        for (const char* prefix : {"", "user:", "url:", "notes:", "tag:", "field:pin=", "field:recovery=",
                                   "field:account=", "field:branch="})
            QTest::addRow("%s%s", prefix, value) << QLatin1String(prefix) + QLatin1String(value);
    }
}

// A protected field's value is a secret like the password: no word reaches
// it, and the search leaves the stored value as it was.
void TestEntrySearch::protectedValueNeverMatched()
{
    QFETCH(QString, text);

    const EntryStore store = fixture();
    // The JSON text is taken before the search and again after it, so a value blanked or changed
    // by the search would show as a difference.
    const QByteArray before = QJsonDocument(store.toJsonArray()).toJson();
    QCOMPARE(matchedTitles(store, text), QStringList{});
    QCOMPARE(QJsonDocument(store.toJsonArray()).toJson(), before);
}

void TestEntrySearch::taggedUnder_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("under");

    QTest::newRow("the tag itself") << QStringList{"Work"} << "Work" << true;
    // One fitting tag is enough: "Home" is not under "Work", but "Work/Servers" is.
    QTest::newRow("a tag below") << QStringList{"Home", "Work/Servers"} << "Work" << true;
    QTest::newRow("two levels below") << QStringList{"Work/Servers/Db"} << "Work" << true;
    // "Workshop" begins with "Work", but no slash follows, so a bare prefix comparison would be
    // wrong here.
    QTest::newRow("a longer name is no child") << QStringList{"Workshop"} << "Work" << false;
    QTest::newRow("the parent is not below its child") << QStringList{"Work"} << "Work/Servers" << false;
    // This differs from the "tag:" word of a search, which ignores case.
    QTest::newRow("case counts, as the tree shows both") << QStringList{"work"} << "Work" << false;
    QTest::newRow("no tags") << QStringList{} << "Work" << false;
}

void TestEntrySearch::taggedUnder()
{
    QFETCH(QStringList, tags);
    QFETCH(QString, path);
    QFETCH(bool, under);

    QCOMPARE(EntrySearch::isTaggedUnder(tags, path), under);
}

// The test runs with a QCoreApplication and needs no display. The moc file is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestEntrySearch)
#include "tst_entrysearch.moc"

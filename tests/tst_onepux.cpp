// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading 1Password's 1PUX export. The fixtures are written from 1Password's
// public description of the 1PUX format: a zip archive of "export.attributes",
// "export.data" (JSON: accounts[].vaults[].items[], each item with its
// "overview" and "details") and the items' files under
// "files/<documentId>__<fileName>". The archives are made at test time.

#include "support/ziparchive.h"
#include "vault/filereader.h"
#include "vault/foreign/onepux.h"

#include <QTest>

using ForeignImport::Result;

// Declared ahead of the fixtures: moc does not read past their raw strings.

class TestOnePux final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the data slot fills a table,
    // and the test slot then runs once for each row.
    void readsItems_data();
    void readsItems();
    void vaultNamesTellVaultsApart();
    void leavesOutOversizedAttachment();
    void refused_data();
    void refused();
    void recognised_data();
    void recognised();
};

namespace {

using Files = QList<std::pair<QString, QByteArray>>;

const QByteArray attributes = R"({"version": 3, "description": "1Password Unencrypted Export",
    "createdAt": 1700000000})";

// Builds one vault as JSON by joining text, so the name must need no JSON escaping and items must
// be whole objects separated by commas, without the outer brackets. Nothing is checked here, which
// lets the refusal rows pass in odd items such as a bare number.
QByteArray vaultOf(const QByteArray& name, const QByteArray& items)
{
    // The uuid is the vault name in hex, so "Privat" gives "v-507269766174". Vaults with different
    // names thus get different uuids, in characters that are fit for JSON.
    return R"({"attrs": {"uuid": "v-)" + name.toHex() + R"(", "desc": "", "avatar": "", "name": ")" + name +
           R"(", "type": "P"}, "items": [)" + items + "]}";
}

// Wraps the vaults in a single account. Several vaults are passed as one text joined with commas,
// as vaultNamesTellVaultsApart() does.
QByteArray exportData(const QByteArray& vaults)
{
    return R"({"accounts": [{"attrs": {"accountName": "Anna", "name": "Anna", "email": "anna@example.org",
        "uuid": "ACC1", "domain": "https://my.1password.com/"}, "vaults": [)" +
           vaults + "]}]}";
}

// Packs the data and the fixed attributes into an archive. The extra files need their full member
// name, such as "files/doc1__name", since nothing is put in front of it here.
QByteArray onePux(const QByteArray& data, const Files& files = {})
{
    Files members{{QStringLiteral("export.attributes"), attributes}, {QStringLiteral("export.data"), data}};
    members.append(files);
    return testsupport::zipArchive(members);
}

// The text must end in "Z": Qt::ISODate then yields a UTC time, while a text without an offset
// would be taken as local time and make the result depend on the machine.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODate);
}

const QByteArray fullLogin = R"({
  "uuid": "item-1", "favIndex": 1, "createdAt": 1614298956, "updatedAt": 1635346445, "state": "active",
  "categoryUuid": "001",
  "details": {
    "loginFields": [
      {"value": "jürgen@example.org", "id": "", "name": "email", "fieldType": "E", "designation": "username"},
      {"value": "s3cr\"et,", "id": "", "name": "password", "fieldType": "P", "designation": "password"},
      {"value": "remember", "id": "", "name": "persistent", "fieldType": "C"},
      {"value": "1234", "id": "", "name": "pin", "fieldType": "P"},
      {"value": "", "id": "", "name": "empty", "fieldType": "T"}
    ],
    "notesPlain": "Line one\n\u00bbquoted\u00ab, \"line\" two",
    "sections": [
      {"title": "Security", "name": "Section_1", "fields": [
        {"title": "Recovery code", "id": "rc", "value": {"concealed": "ABCD-EFGH"}},
        {"title": "one-time password", "id": "TOTP_1",
         "value": {"totp": "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"}},
        {"title": "backup one-time password", "id": "TOTP_2", "value": {"totp": "GEZDGNBVGY3TQOJQ"}},
        {"title": "Kontonummer", "id": "k", "value": {"string": "DE12 3456"}},
        {"title": "", "id": "support-mail", "value": {"email": {"email_address": "help@bank.example",
         "provider": null}}},
        {"title": "Branch", "id": "b", "value": {"string": ""}},
        {"title": "password", "id": "p2", "value": {"string": "clash"}}
      ]},
      {"title": "More", "name": "Section_2", "fields": [
        {"title": "Kontonummer", "id": "k2", "value": {"phone": "+49 30 1234"}}
      ]}
    ],
    "passwordHistory": [{"value": "older", "time": 1620000000}, {"value": "oldest", "time": 1610000000}]
  },
  "overview": {
    "subtitle": "jürgen@example.org", "title": "Bänk \"Online\"",
    "url": "https://bank.example/login",
    "urls": [{"label": "", "url": "https://bank.example/login"}, {"label": "app", "url": "https://app.bank.example"}],
    "tags": ["Finanzen", "Work/Banks"], "ps": 100
  }
})";

Entry fullLoginEntry()
{
    Entry entry;
    entry.title = QStringLiteral("Bänk \"Online\"");
    entry.user = QStringLiteral("jürgen@example.org");
    entry.password = QStringLiteral("s3cr\"et,");
    entry.url = QStringLiteral("https://bank.example/login");
    entry.notes = QStringLiteral("Line one\n\u00bbquoted\u00ab, \"line\" two");
    entry.pinned = true;
    entry.setTags({QStringLiteral("Finanzen"), QStringLiteral("Work/Banks")});
    // An entry takes one one-time password, and the first "totp" value in the item gets the place.
    // The second one is expected below as an ordinary concealed field.
    entry.setOtp(QStringLiteral("otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"));
    // The order counts: leftover login fields first, then the section fields, then further
    // addresses. The flag marks concealed values: "pin" has it for its field type "P", "Recovery
    // code" for its "concealed" value. Fields with an empty value ("empty", "Branch") are dropped.
    // Names are made unique with a number: the second "Kontonummer" becomes "Kontonummer 2", and a
    // field titled "password" becomes "password 2" although no other field in the list has that
    // name.
    entry.setFields({
        {QStringLiteral("persistent"), QStringLiteral("remember"), false},
        {QStringLiteral("pin"), QStringLiteral("1234"), true},
        {QStringLiteral("Recovery code"), QStringLiteral("ABCD-EFGH"), true},
        {QStringLiteral("backup one-time password"), QStringLiteral("GEZDGNBVGY3TQOJQ"), true},
        {QStringLiteral("Kontonummer"), QStringLiteral("DE12 3456"), false},
        {QStringLiteral("support-mail"), QStringLiteral("help@bank.example"), false},
        {QStringLiteral("password 2"), QStringLiteral("clash"), false},
        {QStringLiteral("Kontonummer 2"), QStringLiteral("+49 30 1234"), false},
        {QStringLiteral("URL 2"), QStringLiteral("https://app.bank.example"), false},
    });
    // The export gives seconds since 1970 in UTC: 1614298956 is 2021-02-26 00:22:36 and 1635346445
    // is 2021-10-27 14:54:05.
    entry.setCreated(utc("2021-02-26T00:22:36Z"));
    entry.setModified(utc("2021-10-27T14:54:05Z"));
    // The old versions are copied before setHistory() is called, so they carry no history of their
    // own. Apart from the password and the time of change they equal the current entry, because
    // the export records nothing else about the past.
    Entry oldest = entry;
    oldest.password = QStringLiteral("oldest");
    oldest.setModified(utc("2021-01-07T06:13:20Z"));
    Entry older = entry;
    older.password = QStringLiteral("older");
    older.setModified(utc("2021-05-03T00:00:00Z"));
    // Oldest first, the reverse of "passwordHistory" in the fixture, which starts with the newer
    // 1620000000 (2021-05-03) and ends with 1610000000 (2021-01-07).
    entry.setHistory({oldest, older});
    return entry;
}

// What is not set here keeps its default value, so a row using this also expects the reader to
// leave times, tags, fields and the rest untouched.
Entry entryOf(const QString& title, const QString& notes = {})
{
    Entry entry;
    entry.title = title;
    entry.notes = notes;
    return entry;
}

// Compares member by member before comparing whole entries, so that a failure names the member
// that differs. A failing QCOMPARE returns from this function but not from its caller, which goes
// on to its next check.
void compareEntries(const QList<Entry>& actual, const QList<Entry>& expected)
{
    // Must come first: the loop indexes both lists by the size of the actual one.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const Entry& a = actual.at(i);
        const Entry& e = expected.at(i);
        QCOMPARE(a.title, e.title);
        QCOMPARE(a.user, e.user);
        QCOMPARE(a.password, e.password);
        QCOMPARE(a.url, e.url);
        QCOMPARE(a.notes, e.notes);
        QCOMPARE(a.pinned, e.pinned);
        // The reader has to leave the id empty; the item's "uuid" from the export must not turn up
        // there.
        QVERIFY(a.id.isEmpty());
        QCOMPARE(a.tags(), e.tags());
        QCOMPARE(a.otp(), e.otp());
        QCOMPARE(a.fields(), e.fields());
        QCOMPARE(a.created(), e.created());
        QCOMPARE(a.modified(), e.modified());
        QCOMPARE(a.history().size(), e.history().size());
        for (qsizetype h = 0; h < a.history().size(); ++h) {
            QCOMPARE(a.history().at(h).password, e.history().at(h).password);
            QCOMPARE(a.history().at(h).modified(), e.history().at(h).modified());
            QCOMPARE(a.history().at(h).title, e.history().at(h).title);
        }
        QCOMPARE(a.attachments(), e.attachments());
        // Catches a difference that operator== sees but the checks above do not look at, for
        // example in the other members of the old versions.
        QCOMPARE(a, e);
    }
}

} // namespace

void TestOnePux::readsItems_data()
{
    // The items are the bare text between the brackets of the vault's list, so a row can hold
    // several objects separated by commas. Column names and types have to match the QFETCH lines
    // in readsItems().
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QList<Entry>>("expected");
    QTest::addColumn<QStringList>("notCarried");

    QTest::newRow("login") << fullLogin << Files{} << QList<Entry>{fullLoginEntry()} << QStringList{};

    // Everything empty must come out as a default Entry: a time of 0 counts as not set instead of
    // becoming 1970, and a concealed field without a value adds no field.
    QTest::newRow("note, empty fields")
        << QByteArray(R"({"uuid": "n", "favIndex": 0, "createdAt": 0, "updatedAt": 0, "state": "active",
            "categoryUuid": "003", "details": {"loginFields": [], "notesPlain": "", "sections": [
              {"title": "", "fields": [{"title": "", "id": "x", "value": {"concealed": ""}}]}],
              "passwordHistory": []},
            "overview": {"title": "", "url": "", "urls": [], "tags": []}})")
        << Files{} << QList<Entry>{Entry()} << QStringList{};

    Entry password = entryOf(QStringLiteral("Router"));
    password.password = QStringLiteral("wlan-ß");
    password.url = QStringLiteral("http://192.168.0.1");
    // The password sits directly in "details" here, and "overview" has no "url". The first address
    // of "urls" then becomes the entry's own and must not appear again as an extra field.
    QTest::newRow("password item, url from the list")
        << QByteArray(R"({"uuid": "p", "state": "active", "categoryUuid": "005",
            "details": {"password": "wlan-ß"},
            "overview": {"title": "Router", "urls": [{"label": "", "url": "http://192.168.0.1"}]}})")
        << Files{} << QList<Entry>{password} << QStringList{};

    Entry document = entryOf(QStringLiteral("Lease"));
    // The length 12 is spelled out because the content has a zero byte, at which a plain string
    // literal would end: "%PDF-1.4" is 8 bytes, the line feed 1, the last three escapes 3.
    document.setAttachments(
        {{QStringLiteral("Mietvertrag ä.pdf"), QByteArray("%PDF-1.4\n\x00\x01\xff", 12)}});
    QTest::newRow("document") << QByteArray(R"({"uuid": "d", "state": "active", "categoryUuid": "006",
            "details": {"documentAttributes": {"fileName": "Mietvertrag ä.pdf", "documentId": "doc1",
            "decryptedSize": 12}}, "overview": {"title": "Lease"}})")
                              << Files{{QStringLiteral("files/doc1__Mietvertrag ä.pdf"),
                                        QByteArray("%PDF-1.4\n\x00\x01\xff", 12)}}
                              << QList<Entry>{document} << QStringList{};

    Entry withFiles = entryOf(QStringLiteral("Server"));
    withFiles.user = QStringLiteral("root");
    withFiles.setAttachments({{QStringLiteral("id_ed25519.pub"), QByteArray("ssh-ed25519 AAAA")}});
    // The file of "k2" is not in the archive. That must not fail the import: the entry keeps the
    // file that was found, and the lost one is counted in notCarried.
    QTest::newRow("file fields, one missing")
        << QByteArray(R"({"uuid": "f", "state": "active", "categoryUuid": "001",
            "details": {"loginFields": [{"value": "root", "designation": "username"}],
              "sections": [{"title": "Files", "fields": [
                {"title": "key", "id": "f1", "value": {"file": {"fileName": "id_ed25519.pub",
                 "documentId": "k1", "decryptedSize": 16}}},
                {"title": "gone", "id": "f2", "value": {"file": {"fileName": "gone.txt", "documentId": "k2"}}}
              ]}]},
            "overview": {"title": "Server"}})")
        << Files{{QStringLiteral("files/k1__id_ed25519.pub"), QByteArray("ssh-ed25519 AAAA")}}
        << QList<Entry>{withFiles} << QStringList{QStringLiteral("1 attachment missing from the archive")};

    // An archived item is imported and only mentioned, while trashed items are left out and
    // counted. The trash is reported before the archive, whatever the order of the items.
    QTest::newRow("archived and trashed")
        << QByteArray(R"({"uuid": "a", "state": "archived", "categoryUuid": "003",
                "details": {"notesPlain": "old"}, "overview": {"title": "Archived"}},
              {"uuid": "t", "state": "trashed", "categoryUuid": "001", "overview": {"title": "Trashed"}},
              {"uuid": "t2", "state": "trashed", "categoryUuid": "003", "overview": {"title": "Trashed 2"}})")
        << Files{} << QList<Entry>{entryOf(QStringLiteral("Archived"), QStringLiteral("old"))}
        << QStringList{QStringLiteral("2 items in the trash"),
                       QStringLiteral("1 entry marked as archived (added as an ordinary entry)")};

    // Cards, identities and unsupported kinds give no entry, just a count for each group. The
    // login with a passkey is still imported, and the passkey alone is reported as lost, so four
    // items leave one entry.
    QTest::newRow("card, identity, server, passkey")
        << QByteArray(
               R"({"uuid": "c", "state": "active", "categoryUuid": "002", "overview": {"title": "Visa"},
                "details": {"sections": [{"fields": [{"title": "number", "value": {"creditCardNumber": "4111"}}]}]}},
              {"uuid": "i", "state": "active", "categoryUuid": "004", "overview": {"title": "Me"}},
              {"uuid": "s", "state": "active", "categoryUuid": "110", "overview": {"title": "Box"}},
              {"uuid": "k", "state": "active", "categoryUuid": "001", "overview": {"title": "Site"},
                "details": {"passkey": {"credentialId": "c1", "rpId": "site.example"}}})")
        << Files{} << QList<Entry>{entryOf(QStringLiteral("Site"))}
        << QStringList{QStringLiteral("1 card"), QStringLiteral("1 identity"),
                       QStringLiteral("1 item of another kind"), QStringLiteral("1 passkey")};

    // The item may also sit one level deeper, under an "item" key, and must read the same as a
    // bare one.
    QTest::newRow("item wrapped in an object")
        << QByteArray(R"({"item": {"uuid": "w", "state": "active", "categoryUuid": "003",
            "details": {"notesPlain": "wrapped"}, "overview": {"title": "Wrapped"}}})")
        << Files{} << QList<Entry>{entryOf(QStringLiteral("Wrapped"), QStringLiteral("wrapped"))}
        << QStringList{};
}

void TestOnePux::readsItems()
{
    QFETCH(QByteArray, items);
    QFETCH(Files, files);
    QFETCH(QList<Entry>, expected);
    QFETCH(QStringList, notCarried);

    // There is just one vault, so its name must not show up among the tags; the expected entries
    // of all rows rely on that.
    const QByteArray archive = onePux(exportData(vaultOf("Personal", items)), files);
    // Stops here if the archive could not be built, so that this is not mistaken for an error of
    // the reader.
    QVERIFY(!archive.isEmpty());
    const Result result = ForeignImport::readOnePux(archive);
    QVERIFY2(result, qPrintable(result.error));
    compareEntries(result.entries, expected);
    QCOMPARE(result.notCarried, notCarried);
}

// With more than one vault, the vault's name is put before the item's own tags. The same item,
// with the same uuid, is in both vaults and must still give two entries, in the order of the
// vaults.
void TestOnePux::vaultNamesTellVaultsApart()
{
    const QByteArray item = R"({"uuid": "x", "state": "active", "categoryUuid": "003",
        "overview": {"title": "Note", "tags": ["Shared"]}})";
    const Result result = ForeignImport::readOnePux(
        onePux(exportData(vaultOf("Privat", item) + "," + vaultOf("Family", item))));
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 2);
    QCOMPARE(result.entries.at(0).tags(), (QStringList{QStringLiteral("Privat"), QStringLiteral("Shared")}));
    QCOMPARE(result.entries.at(1).tags(), (QStringList{QStringLiteral("Family"), QStringLiteral("Shared")}));
}

// The item has two files, one as its document and one in a section field. The document is too
// large, which must cost neither the entry nor the small file.
void TestOnePux::leavesOutOversizedAttachment()
{
    const QByteArray item = R"({"uuid": "d", "state": "active", "categoryUuid": "001",
        "details": {"documentAttributes": {"fileName": "big.bin", "documentId": "big"},
          "sections": [{"fields": [{"title": "f", "value": {"file": {"fileName": "small.txt",
           "documentId": "small"}}}]}]},
        "overview": {"title": "Files"}})";
    // One byte over the limit, the smallest size that has to be left out.
    const QByteArray big(Entry::attachmentLimit + 1, 'x');
    const Result result = ForeignImport::readOnePux(
        onePux(exportData(vaultOf("Personal", item)), {{QStringLiteral("files/big__big.bin"), big},
                                                       {QStringLiteral("files/small__small.txt"), "s"}}));
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 1);
    QCOMPARE(result.entries.at(0).attachments(),
             (QList<Attachment>{{QStringLiteral("small.txt"), QByteArray("s")}}));
    QCOMPARE(result.notCarried, QStringList{QStringLiteral("1 attachment too large to carry")});
}

void TestOnePux::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    // A limit of 0 is for rows that need no special limit; it is also the value refused() sets
    // back afterwards.
    QTest::addColumn<qint64>("limit");
    // Holds the start of the expected message, so a row can stop where text from the zip or JSON
    // parser follows. That is why some messages end in an open bracket or a colon.
    QTest::addColumn<QString>("message");

    const QByteArray good = exportData(vaultOf("Personal", fullLogin));
    const QByteArray archive = onePux(good);
    const QString notZip = QStringLiteral("The file is not a 1PUX export: it is not a zip archive (");
    QTest::newRow("not a zip") << QByteArray("{\"accounts\": []}") << qint64(0) << notZip;
    // A zip keeps its directory of members at the end, so cutting off the last 30 bytes makes the
    // archive unreadable although the member data before it is intact.
    QTest::newRow("cut short") << archive.first(archive.size() - 30) << qint64(0) << notZip;
    QTest::newRow("no export.data") << testsupport::zipArchive(
                                           {{QStringLiteral("export.attributes"), attributes}})
                                    << qint64(0)
                                    << QStringLiteral("The 1PUX archive has no \"export.data\".");
    // The data ends in "]}]}". Without its last three characters the list of vaults is still
    // closed, but the account, the list of accounts and the outer object stay open.
    QTest::newRow("bad JSON") << onePux(good.first(good.size() - 3)) << qint64(0)
                              << QStringLiteral("\"export.data\" in the 1PUX archive is not valid JSON: ");
    QTest::newRow("no accounts") << onePux("{\"items\": []}") << qint64(0)
                                 << QStringLiteral("\"export.data\" in the 1PUX archive has no list of "
                                                   "\"accounts\".");
    // Accounts, vaults and items are counted from 1 in the messages, so the first account is
    // "Account 1".
    QTest::newRow("account without vaults")
        << onePux(R"({"accounts": [{"attrs": {}}]})") << qint64(0)
        << QStringLiteral("Account 1 of the 1PUX export has no list of \"vaults\".");
    QTest::newRow("vault without items")
        << onePux(R"({"accounts": [{"vaults": [{"attrs": {"name": "P"}, "items": {}}]}]})") << qint64(0)
        << QStringLiteral("Vault 1 of account 1 of the 1PUX export has no list of \"items\".");
    // The first item is valid and the second is the number 7. One bad item refuses the whole
    // export, and refused() checks that the good one is not handed over either.
    QTest::newRow("item not an object")
        << onePux(exportData(vaultOf("Personal", fullLogin + ", 7"))) << qint64(0)
        << QStringLiteral("Item 2 of the vault \"Personal\" in the 1PUX export is not an object.");
    // The header is changed to 100 bytes while the data stays longer. The reader must notice the
    // mismatch instead of parsing the first 100 bytes.
    QTest::newRow("declares less than it holds")
        << testsupport::withDeclaredSize(archive, QStringLiteral("export.data"), 100) << qint64(0)
        << QStringLiteral(
               "\"export.data\" in the 1PUX archive does not hold the 100 bytes its header declares.");
    // The opposite case, 100 bytes too many. The size in the message comes from
    // FileReader::sizeText(), so the test does not depend on how sizes are rounded or worded.
    QTest::newRow("declares more than it holds")
        << testsupport::withDeclaredSize(archive, QStringLiteral("export.data"), quint32(good.size() + 100))
        << qint64(0)
        << QStringLiteral("\"export.data\" in the 1PUX archive does not hold the %1 its header declares.")
               .arg(FileReader::sizeText(good.size() + 100));
    // The limit of 1024 bytes is what the message calls 1 KiB; the fixture's JSON is longer than
    // that.
    QTest::newRow("export.data beyond the limit")
        << archive << qint64(1024)
        << QStringLiteral("\"export.data\" in the 1PUX archive is %1, more than the 1 KiB that can be read.")
               .arg(FileReader::sizeText(good.size()));
    // 4000 MiB is 4194304000 bytes, which fits in 32 unsigned bits but not in a signed int, hence
    // the "u". The real data is small, so the refusal has to come from the declared size.
    QTest::newRow("declares beyond the limit")
        << testsupport::withDeclaredSize(archive, QStringLiteral("export.data"), 4000u * 1024 * 1024)
        << qint64(0) << QStringLiteral("\"export.data\" in the 1PUX archive is ");
}

void TestOnePux::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(QString, message);

    FileReader::setMaximumSizeForTesting(limit);
    const Result result = ForeignImport::readOnePux(content);
    // The limit set above outlives the call, so it is reset before the first check: a failing
    // QVERIFY returns at once and would leave it in force for the tests that follow.
    FileReader::setMaximumSizeForTesting(0);
    QVERIFY(!result);
    QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
    // A refusal must not hand over a part of the entries along with the error.
    QVERIFY(result.entries.isEmpty());
}

void TestOnePux::recognised_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("onePux");

    QTest::newRow("export") << onePux(exportData(vaultOf("Personal", fullLogin))) << true;
    // Being a zip with "export.attributes" is not enough to be recognised; this one lacks
    // "export.data".
    QTest::newRow("zip of other files")
        << testsupport::zipArchive({{QStringLiteral("export.attributes"), attributes}}) << false;
    QTest::newRow("its JSON alone") << exportData(vaultOf("Personal", fullLogin)) << false;
    // Starts with the signature of a zip member but has no archive behind it, so looking at the
    // first four bytes alone would wrongly accept it.
    QTest::newRow("zip signature only") << QByteArray("PK\x03\x04garbage") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestOnePux::recognised()
{
    QFETCH(QByteArray, content);
    // Within this function the fetched flag hides the helper of the same name, so no archive can
    // be built here.
    QFETCH(bool, onePux);
    QCOMPARE(ForeignImport::looksLikeOnePux(content), onePux);
    // detect() has to agree with looksLikeOnePux(). For the rows that are not 1PUX, such as the
    // bare JSON, it may give any other format.
    QCOMPARE(ForeignImport::detect(content) == ForeignImport::Format::OnePasswordPux, onePux);
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestOnePux)

#include "tst_onepux.moc"

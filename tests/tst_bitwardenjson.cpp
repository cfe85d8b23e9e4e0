// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading Bitwarden's unencrypted JSON export. The fixtures follow the shape
// Bitwarden's help pages document for a personal vault export: "folders" of
// "id" and "name", "items" of type 1 (login), 2 (secure note), 3 (card) and
// 4 (identity), custom "fields" of type 0 (text), 1 (hidden), 2 (boolean)
// and 3 (linked).

#include "vault/foreign/bitwardenjson.h"

#include <QTest>

using ForeignImport::Result;

// Declared ahead of the fixtures: moc does not read past their raw strings.

class TestBitwardenJson final : public QObject
{
    Q_OBJECT

private slots:
    void readsAnExport();
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // the two names must change together.
    void refused_data();
    void refused();
    void recognised_data();
    void recognised();
};

namespace {

const QByteArray fullExport = R"({
  "encrypted": false,
  "folders": [
    {"id": "f-1", "name": "Work/Servers"},
    {"id": "f-2", "name": "Privat"}
  ],
  "items": [
    {
      "id": "i-1", "organizationId": null, "folderId": "f-1", "type": 1, "reprompt": 0,
      "name": "Build server", "notes": "Rack 4,\n\u00bbupper\u00ab shelf", "favorite": true,
      "fields": [
        {"name": "Port", "value": "2222", "type": 0, "linkedId": null},
        {"name": "Root PIN", "value": "9917", "type": 1, "linkedId": null},
        {"name": "Staging", "value": "true", "type": 2, "linkedId": null},
        {"name": "password", "value": "clash", "type": 0, "linkedId": null},
        {"name": "Port", "value": "2223", "type": 0, "linkedId": null},
        {"name": "", "value": "nameless", "type": 0, "linkedId": null},
        {"name": "User", "value": null, "type": 3, "linkedId": 100}
      ],
      "login": {
        "uris": [{"match": null, "uri": "https://build.example"}, {"match": null, "uri": "ssh://build.example"},
                 {"match": 3, "uri": "https://ci.example"}],
        "username": "jürgen", "password": "s3cr,et", "totp": "otpauth://totp/Build?secret=JBFHX9CSUMMI2IFV",
        "fido2Credentials": []
      },
      "revisionDate": "2024-03-05T10:11:12.345Z", "creationDate": "2023-01-02T03:04:05.000Z",
      "collectionIds": null
    },
    {
      "id": "i-2", "folderId": "f-2", "type": 2, "name": "Wi-Fi", "notes": "Gäste: 12345",
      "favorite": false, "secureNote": {"type": 0}, "collectionIds": null
    },
    {
      "id": "i-3", "folderId": null, "type": 1, "name": "Passkey site", "notes": null, "favorite": false,
      "login": {"uris": [], "username": "a", "password": null, "totp": null,
                "fido2Credentials": [{"credentialId": "c1"}, {"credentialId": "c2"}]}
    },
    {"id": "i-4", "type": 3, "name": "Visa", "card": {"cardholderName": "A", "number": "4111"}},
    {"id": "i-5", "type": 3, "name": "Master", "card": {"number": "5500"}},
    {"id": "i-6", "type": 4, "name": "Me", "identity": {"firstName": "Anna"}}
  ]
})";

} // namespace

// One pass over the full fixture, checking the entries by position; a reordering of the fixture's
// items would break the indexes used here.
void TestBitwardenJson::readsAnExport()
{
    const Result result = ForeignImport::readBitwardenJson(fullExport);
    QVERIFY2(result, qPrintable(result.error));
    // Six items go in; the login, the note and the passkey site become entries, while the two
    // cards and the identity are only counted in notCarried.
    QCOMPARE(result.entries.size(), 3);

    const Entry& login = result.entries.at(0);
    QCOMPARE(login.title, QStringLiteral("Build server"));
    QCOMPARE(login.user, QStringLiteral("jürgen"));
    QCOMPARE(login.password, QStringLiteral("s3cr,et"));
    // Of the three addresses the first becomes the entry's own; the other two are expected as
    // custom fields further down.
    QCOMPARE(login.url, QStringLiteral("https://build.example"));
    QCOMPARE(login.notes, QStringLiteral("Rack 4,\n\u00bbupper\u00ab shelf"));
    QVERIFY(login.pinned);
    // The export's "i-1" must not turn up as the entry's id.
    QVERIFY(login.id.isEmpty());
    QCOMPARE(login.otp(), QStringLiteral("otpauth://totp/Build?secret=JBFHX9CSUMMI2IFV"));
    // The folder is found through folderId "f-1", and its name stays one tag, slash included.
    QCOMPARE(login.tags(), QStringList{QStringLiteral("Work/Servers")});
    // Order counts in this comparison: custom fields in the export's order, then the further
    // addresses, numbered from 2. The second "Port" becomes "Port 2"; "password" gets a number
    // although no custom field before it has that name; an empty name becomes "Field". Only the
    // type 1 field has the flag set, and the linked one is missing.
    const QList<CustomField> expected{
        {QStringLiteral("Port"), QStringLiteral("2222"), false},
        {QStringLiteral("Root PIN"), QStringLiteral("9917"), true},
        {QStringLiteral("Staging"), QStringLiteral("true"), false},
        {QStringLiteral("password 2"), QStringLiteral("clash"), false},
        {QStringLiteral("Port 2"), QStringLiteral("2223"), false},
        {QStringLiteral("Field"), QStringLiteral("nameless"), false},
        {QStringLiteral("URL 2"), QStringLiteral("ssh://build.example"), false},
        {QStringLiteral("URL 3"), QStringLiteral("https://ci.example"), false},
    };
    QCOMPARE(login.fields(), expected);
    QCOMPARE(login.created(), QDateTime::fromString(QStringLiteral("2023-01-02T03:04:05Z"), Qt::ISODate));
    // The export says 12.345 seconds and the expected time has none of the milliseconds. QDateTime
    // compares them too, so a reader that kept them would fail here.
    QCOMPARE(login.modified(), QDateTime::fromString(QStringLiteral("2024-03-05T10:11:12Z"), Qt::ISODate));

    const Entry& note = result.entries.at(1);
    QCOMPARE(note.title, QStringLiteral("Wi-Fi"));
    QCOMPARE(note.notes, QStringLiteral("Gäste: 12345"));
    QVERIFY(note.user.isEmpty() && note.password.isEmpty() && note.url.isEmpty());
    QCOMPARE(note.tags(), QStringList{QStringLiteral("Privat")});
    // The note has no creationDate, and the entry must show that as an invalid time instead of
    // making one up.
    QVERIFY(!note.created().isValid());

    // Here folderId and totp are null, not absent, and must come out as no tags and an empty
    // one-time password.
    const Entry& passkeySite = result.entries.at(2);
    QCOMPARE(passkeySite.user, QStringLiteral("a"));
    QVERIFY(passkeySite.tags().isEmpty());
    QVERIFY(passkeySite.otp().isEmpty());

    // Passkeys are counted one by one, not per item: both belong to "Passkey site", and the build
    // server's empty list adds none. The texts also switch between singular and plural, and their
    // order is compared.
    QCOMPARE(result.notCarried,
             (QStringList{QStringLiteral("2 cards"), QStringLiteral("1 identity"),
                          QStringLiteral("2 passkeys"), QStringLiteral("1 linked field")}));
}

void TestBitwardenJson::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QString encrypted =
        QStringLiteral("export the vault again with the file format \"JSON\" (not \"JSON "
                       "(Encrypted)\")");
    // This one does have an items list, so the encrypted flag has to decide; otherwise "2.abc"
    // would be imported as a title.
    QTest::newRow("encrypted") << QByteArray(R"({"encrypted": true, "encKeyValidation_DO_NOT_EDIT": "2.x",
        "folders": [], "items": [{"type": 1, "name": "2.abc"}]})")
                               << encrypted;
    QTest::newRow("password protected")
        << QByteArray(R"({"encrypted": true, "passwordProtected": true, "salt": "c2FsdA==", "kdfType": 0,
        "kdfIterations": 600000, "data": "2.abc|def|ghi"})")
        << encrypted;
    QTest::newRow("password protected, no flag")
        << QByteArray(R"({"passwordProtected": true, "data": "2.abc|def|ghi"})") << encrypted;
    // The comma after "a" is what breaks it. The expected text stops at the colon, leaving the
    // wording of the detail open.
    QTest::newRow("malformed") << QByteArray(R"({"encrypted": false, "items": [{"type": 1, "name": "a",}]})")
                               << QStringLiteral("not valid JSON: ");
    // 400 bytes end inside the first item. The fixture must stay at least that long, since first()
    // may not ask for more than there is.
    QTest::newRow("cut short") << fullExport.first(400) << QStringLiteral("at byte ");
    QTest::newRow("no items") << QByteArray(R"({"encrypted": false, "folders": []})")
                              << QStringLiteral("no list of \"items\"");
    QTest::newRow("an array") << QByteArray(R"([{"title": "Bank"}])")
                              << QStringLiteral("no list of \"items\"");
    // Items are counted from 1 in the message, so the 7 at index 1 is item 2.
    QTest::newRow("an item not an object")
        << QByteArray(R"({"items": [{"type": 1, "name": "a"}, 7]})")
        << QStringLiteral("Item 2 of the Bitwarden export is not an object.");
}

void TestBitwardenJson::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    const Result result = ForeignImport::readBitwardenJson(content);
    QVERIFY(!result);
    // The message column holds only a part of the error, hence contains() and not an equal
    // comparison.
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    // A refusal is all or nothing: in the row with the stray 7, the valid item before it must not
    // come back either.
    QVERIFY(result.entries.isEmpty());
}

void TestBitwardenJson::recognised_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("bitwarden");

    QTest::newRow("export") << fullExport << true;
    QTest::newRow("items only") << QByteArray(" \n{\"items\": []}") << true;
    // Recognised although reading it fails, as refused() checks: recognition is about the format,
    // not about whether it can be imported.
    QTest::newRow("encrypted") << QByteArray(R"({"encrypted": true, "passwordProtected": true, "data": "x"})")
                               << true;
    QTest::newRow("the program's own JSON") << QByteArray(R"([{"title": "Bank", "ID": "{1}"}])") << false;
    // The key "items" alone is not enough; it holds an object here, not a list.
    QTest::newRow("another object") << QByteArray(R"({"accounts": [], "items": {}})") << false;
    QTest::newRow("folders not a list") << QByteArray(R"({"items": [], "folders": 3})") << false;
    // Text that does not parse is not recognised, even with the right key at its start.
    QTest::newRow("malformed") << QByteArray(R"({"items": [)") << false;
    QTest::newRow("csv") << QByteArray("folder,favorite,type,name\n,,login,Bank\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestBitwardenJson::recognised()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, bitwarden);
    QCOMPARE(ForeignImport::looksLikeBitwardenJson(content), bitwarden);
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBitwardenJson)

#include "tst_bitwardenjson.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading other managers' CSV exports: the CSV itself, telling the formats
// apart by their header lines, what each format's columns become, and the
// malformed input that is refused whole.
//
// The fixtures follow the header lines each manager documents for its export:
// KeePassXC's CSV export ("Group","Title","Username","Password","URL","Notes",
// "TOTP","Icon","Last Modified","Created"; older versions end after "Notes"),
// Bitwarden's help on its .csv format (folder,favorite,type,name,notes,fields,
// reprompt,login_uri,login_username,login_password,login_totp), 1Password's
// CSV export (Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes),
// Chrome's password export (name,url,username,password, later with note),
// Firefox's about:logins export ("url","username","password","httpRealm",
// "formActionOrigin","guid","timeCreated","timePasswordChanged",
// "timeLastUsed") and Safari's passwords export
// (Title,URL,Username,Password,Notes,OTPAuth).

#include "vault/entry.h"
#include "vault/foreign/csv.h"
#include "vault/foreign/foreignimport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using ForeignImport::Format;

// The test tables keep their values as QVariant, so the enum must be a known metatype to serve as
// a column.
Q_DECLARE_METATYPE(ForeignImport::Format)

namespace {

using Records = QList<QStringList>;

// U+FEFF in UTF-8. As a QByteArray it can be joined to a literal with +, which two plain literals
// could not.
const QByteArray bom("\xEF\xBB\xBF");

// The headers carry no line end, so each row can add LF, CRLF or nothing.
const QByteArray
    keepassHeader("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                  "\"Last Modified\",\"Created\"");
// Eleven columns; the malformed row with one field too many relies on that count.
const QByteArray bitwardenHeader("folder,favorite,type,name,notes,fields,reprompt,login_uri,"
                                 "login_username,login_password,login_totp");
const QByteArray onePasswordHeader("Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes");
const QByteArray chromeHeader("name,url,username,password,note");
// There is no column for a title, so the reader has to make one from the URL.
const QByteArray firefoxHeader("\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\","
                               "\"guid\",\"timeCreated\",\"timePasswordChanged\",\"timeLastUsed\"");
// Begins with the same four names as the 1Password header if case is ignored, so the two can be
// told apart only by the columns after them.
const QByteArray safariHeader("Title,URL,Username,Password,Notes,OTPAuth");

// The entries a reader should give, as the vault writes them: members left
// out read as empty, and no entry has an ID of its own.
QJsonArray expected(const char* json)
{
    // A mistyped fixture would parse to an empty document and pass for an empty list of entries.
    // The error is therefore checked, and qFatal ends the whole run.
    QJsonParseError error;
    const QJsonArray given = QJsonDocument::fromJson(json, &error).array();
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture: %s", qPrintable(error.errorString()));
    QJsonArray entries;
    // Going through Entry and back gives the fixture the same full set of members that a read
    // entry has, so a fixture need name only what matters to it.
    for (const QJsonValue& each : given)
        entries.append(Entry::fromJson(each.toObject()).toJson());
    return entries;
}

// Brings the entries read into the form that expected() returns, in their order, so the two can be
// compared.
QJsonArray asJson(const QList<Entry>& entries)
{
    QJsonArray array;
    for (const Entry& entry : entries)
        array.append(entry.toJson());
    return array;
}

} // namespace

// The tests go from the inside out: csvRecords drives CsvReader alone, detect checks the choice of
// format from the bytes, and the others run ForeignImport::read from bytes to Result. The first
// four take their rows from tables, while the last one generates its file. A fixture in the read
// table is put through detection as well, so a new row there covers both.
class TestForeignImport : public QObject
{
    Q_OBJECT

private slots:
    void csvRecords_data();
    void csvRecords();
    void detect_data();
    void detect();
    void read_data();
    void read();
    void malformed_data();
    void malformed();
    void largeExportKeepsItsOrder();
};

// The lines column gives the line each record begins on, counted from 1. Blank lines and line
// breaks inside quotes count too, and CRLF counts as one line.
void TestForeignImport::csvRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QList<qsizetype>>("lines");

    // The last record must be given even though no line break ends it.
    QTest::newRow("plain, LF, no final line break")
        << QByteArray("a,b\nc,d") << Records{{"a", "b"}, {"c", "d"}} << QList<qsizetype>{1, 2};
    QTest::newRow("CRLF and blank lines between records")
        << QByteArray("a,b\r\n\r\nc,d\r\n") << Records{{"a", "b"}, {"c", "d"}} << QList<qsizetype>{1, 3};
    // The mark stands right before a quote. If it were kept, the field would begin with it, and
    // the quote would be plain text inside an unquoted field.
    QTest::newRow("byte order mark skipped")
        << (bom + "\"a\",b\n") << Records{{"a", "b"}} << QList<qsizetype>{1};
    QTest::newRow("quoted comma, doubled quote, line breaks kept")
        << QByteArray("\"x, y\",\"say \"\"hi\"\"\",\"one\r\ntwo\nthree\"\nnext,2\n")
        << Records{{"x, y", "say \"hi\"", "one\r\ntwo\nthree"}, {"next", "2"}} << QList<qsizetype>{1, 4};
    // Two commas separate three fields, so the comma at the end of the line still opens a last,
    // empty one.
    QTest::newRow("empty fields, quoted and not")
        << QByteArray(",\"\",\n") << Records{{"", "", ""}} << QList<qsizetype>{1};
    QTest::newRow("non-ASCII") << QByteArray("\"Bäckerei – 東京\",é\n") << Records{{"Bäckerei – 東京", "é"}}
                               << QList<qsizetype>{1};
    // Content with nothing in it gives no records, and that is not an error for the CSV reader.
    QTest::newRow("nothing but a byte order mark") << bom << Records{} << QList<qsizetype>{};
    // A quote inside an unquoted field starts no quoted text, so the line
    // break after it ends the record, and the next record's quoted line
    // break does not.
    QTest::newRow("quote inside an unquoted field, then a quoted line break")
        << QByteArray("a\"b,c\n\"x\ny\",z\nq,\"\"\"\nr\"\n")
        << Records{{"a\"b", "c"}, {"x\ny", "z"}, {"q", "\"\nr"}} << QList<qsizetype>{1, 2, 4};
}

void TestForeignImport::csvRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(Records, records);
    QFETCH(QList<qsizetype>, lines);

    // This first pass reads the content in one go and settles the records and line numbers that
    // the split passes below must reproduce.
    CsvReader reader(content);
    Records read;
    QList<qsizetype> readLines;
    QStringList record;
    while (reader.next(record)) {
        read.append(record);
        readLines.append(reader.line());
    }
    // An empty error text shows that the loop ended because the content ran out, not because a
    // record was refused.
    QCOMPARE(reader.error(), QString());
    QCOMPARE(read, records);
    QCOMPARE(readLines, lines);

    // Split into stretches, read one after the other, the records and their
    // lines are the same however many stretches there are.
    for (qsizetype parts = 1; parts <= 6; ++parts) {
        // A new reader for each round, so that split starts from the beginning of the content and
        // not from where the loop above left off.
        const CsvReader first(content);
        const std::vector<CsvReader::Start> starts = first.split(parts);
        Records split;
        QList<qsizetype> splitLines;
        // Goes by the number of starts returned, not by parts: content with two records cannot
        // give six stretches that each hold one.
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // A stretch ends where the next one starts, and the last at the end of the content.
            // For "a,b\nc,d" with a second start at 4, the first stretch reads "a,b\n".
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1].at : content.size();
            // The view is cut only at its end and still begins at byte 0, because a start's offset
            // counts from the beginning of the content. The start is passed whole, as the stretch
            // must also report line numbers of the whole file.
            CsvReader stretch(QByteArrayView(content).first(end), starts[i]);
            while (stretch.next(record)) {
                split.append(record);
                splitLines.append(stretch.line());
            }
            // A start placed inside a quoted field would leave a quote open in the stretch before
            // it, which would show up here.
            QCOMPARE(stretch.error(), QString());
        }
        QCOMPARE(split, records);
        QCOMPARE(splitLines, lines);
    }
}

// Most rows hold a header and no records, as the header line is enough to tell the format.
void TestForeignImport::detect_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Format>("format");

    QTest::newRow("KeePassXC") << (keepassHeader + "\n") << Format::KeePassXcCsv;
    // Without the TOTP, icon and time columns the format must still be recognised, so detection
    // cannot demand the full header.
    QTest::newRow("KeePassXC, older, BOM and CRLF")
        << (bom + "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n")
        << Format::KeePassXcCsv;
    QTest::newRow("Bitwarden") << (bitwardenHeader + "\n") << Format::BitwardenCsv;
    QTest::newRow("1Password") << (onePasswordHeader + "\n") << Format::OnePasswordCsv;
    // Column names match whatever their case, and a header with no line end still counts.
    QTest::newRow("1Password, lower case") << onePasswordHeader.toLower() << Format::OnePasswordCsv;
    QTest::newRow("Chrome") << (chromeHeader + "\n") << Format::ChromeCsv;
    QTest::newRow("Chrome without notes") << QByteArray("name,url,username,password\n") << Format::ChromeCsv;
    QTest::newRow("Firefox") << (firefoxHeader + "\r\n") << Format::FirefoxCsv;
    QTest::newRow("Safari") << (safariHeader + "\n") << Format::SafariCsv;
    // The one row that is not CSV: it has to be known by its XML content.
    QTest::newRow("KeePass XML") << QByteArray("<?xml version=\"1.0\"?>\n<KeePassFile><Meta/></KeePassFile>")
                                 << Format::KeePassXml;
    QTest::newRow("other columns") << QByteArray("a,b,c\n1,2,3\n") << Format::Unknown;
    QTest::newRow("empty") << QByteArray() << Format::Unknown;
    // The open quote runs on to the end of the content, so there is no complete header record;
    // detection answers Unknown.
    QTest::newRow("unclosed header") << QByteArray("\"name,url,username,password\n") << Format::Unknown;
}

void TestForeignImport::detect()
{
    QFETCH(QByteArray, content);
    QFETCH(Format, format);
    QCOMPARE(ForeignImport::detect(content), format);
}

// The notCarried column holds the messages word for word, so a change to their wording or their
// plural forms has to be made here too.
void TestForeignImport::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QJsonArray>("entries");
    QTest::addColumn<QStringList>("notCarried");

    // The root group's name is taken off, so Root/Work/Servers becomes the tag Work/Servers and an
    // entry directly in Root gets no tag. Empty time columns leave the times unset, and the icon
    // is dropped without a message.
    QTest::newRow("KeePassXC")
        << (bom + keepassHeader + "\r\n" +
            "\"Root/Work/Servers\",\"Gateway, east\",\"admin\",\"p\"\"w,1\",\"ssh://gw\","
            "\"line one\r\nline \"\"two\"\"\",\"otpauth://totp/gw?secret=JBFHX9CSUMMI2IFV\",\"0\","
            "\"2024-05-06T07:08:09Z\",\"2023-01-02T03:04:05Z\"\r\n" +
            "\"Root\",\"Bäckerei – 東京\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n")
        << Format::KeePassXcCsv
        << expected(R"([{"title": "Gateway, east", "user": "admin", "password": "p\"w,1",
                         "url": "ssh://gw", "notes": "line one\r\nline \"two\"",
                         "tags": ["Work/Servers"], "otp": "otpauth://totp/gw?secret=JBFHX9CSUMMI2IFV",
                         "created": "2023-01-02T03:04:05Z", "modified": "2024-05-06T07:08:09Z"},
                        {"title": "Bäckerei – 東京"}])")
        << QStringList();
    // Title and Group have changed places, so a reader that went by position would mix them up.
    QTest::newRow("KeePassXC, older, columns by name")
        << QByteArray("\"Title\",\"Group\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
                      "\"Mail\",\"Root/Private\",\"me\",\"pw\",\"https://mail\",\"\"\n")
        << Format::KeePassXcCsv
        << expected(R"([{"title": "Mail", "user": "me", "password": "pw", "url": "https://mail",
                         "tags": ["Private"]}])")
        << QStringList();
    // Each line of the fields column becomes a field, split at its colon, and the comma in "blue,
    // green" stays in the value. Notes become entries as logins do, while the card and the
    // identity are skipped and counted in one message, 1 + 1 = 2.
    QTest::newRow("Bitwarden")
        << (bitwardenHeader + "\n" +
            "Work,1,login,Bank,\"Branch: 12, Main St\",\"PIN: 1234\nColour: blue, green\",0,"
            "https://bank.example,anna,s3cr\"et,JBFHX9CSUMMI2IFV\n" +
            ",,note,Wi-Fi,\"SSID: home\nkey: 42\",,0,,,,\n" + ",,card,Visa,,,0,,,,\n" +
            ",,identity,Me,,,0,,,,\n")
        << Format::BitwardenCsv << expected(R"([{"title": "Bank", "user": "anna", "password": "s3cr\"et",
                         "url": "https://bank.example", "notes": "Branch: 12, Main St", "pinned": true,
                         "tags": ["Work"], "otp": "JBFHX9CSUMMI2IFV",
                         "fields": [{"name": "PIN", "value": "1234", "protected": false},
                                    {"name": "Colour", "value": "blue, green", "protected": false}]},
                        {"title": "Wi-Fi", "notes": "SSID: home\nkey: 42"}])")
        << QStringList{"2 card or identity items"};
    // The line "password: x" is moved to the notes as it stands, while PIN becomes an ordinary
    // field. Nothing is lost, so no message is expected.
    QTest::newRow("Bitwarden, a field named like a built-in one goes to the notes")
        << (bitwardenHeader + "\n" + ",0,login,Box,,\"password: x\nPIN: 1\",0,,,,\n") << Format::BitwardenCsv
        << expected(R"([{"title": "Box", "notes": "password: x",
                         "fields": [{"name": "PIN", "value": "1", "protected": false}]}])")
        << QStringList();
    // Tags are split at semicolons and at commas, and spaces around them are removed: "a, b" gives
    // a and b. The archived row is added all the same, with a message, because the entry itself
    // does not keep that mark.
    QTest::newRow("1Password")
        << (onePasswordHeader + "\n" +
            "Shop,https://shop.example,bob,\"pw,\"\"x\"\"\",otpauth://totp/shop?secret=ABC,true,false,"
            "\"Work;Home\",\"two\nlines\"\n" +
            "Old,,,,,false,true,\"a, b\",\n")
        << Format::OnePasswordCsv
        << expected(R"([{"title": "Shop", "url": "https://shop.example", "user": "bob",
                         "password": "pw,\"x\"", "otp": "otpauth://totp/shop?secret=ABC", "pinned": true,
                         "tags": ["Work", "Home"], "notes": "two\nlines"},
                        {"title": "Old", "tags": ["a", "b"]}])")
        << QStringList{"1 entry marked as archived (added as an ordinary entry)"};
    // With no name, the title is the URL's host alone: accounts.example.org, without the scheme or
    // the path /x.
    QTest::newRow("Chrome, a nameless row titled by its host")
        << (chromeHeader + "\r\n" + "example.com,https://example.com/login,ann,pw,\"a, note\"\r\n" +
            ",https://accounts.example.org/x,,pw2,\r\n")
        << Format::ChromeCsv
        << expected(R"([{"title": "example.com", "url": "https://example.com/login", "user": "ann",
                         "password": "pw", "notes": "a, note"},
                        {"title": "accounts.example.org", "url": "https://accounts.example.org/x",
                         "password": "pw2"}])")
        << QStringList();
    QTest::newRow("Chrome without notes")
        << QByteArray("name,url,username,password\nsite,https://site,u,p\n") << Format::ChromeCsv
        << expected(R"([{"title": "site", "url": "https://site", "user": "u", "password": "p"}])")
        << QStringList();
    // 1700000000123 ms is 1700000000 s, or 2023-11-14T22:13:20Z. The second time ends in 999 ms
    // and still gives 16:00:00, so the fraction is cut off, not rounded. The time of last use and
    // the GUID are dropped without a message.
    QTest::newRow("Firefox: host as title, milliseconds as times")
        << (firefoxHeader + "\r\n" +
            "\"https://www.mozilla.org\",\"jürgen\",\"p,w\",,\"https://www.mozilla.org\","
            "\"{a1b2}\",\"1700000000123\",\"1710000000999\",\"1720000000000\"\r\n")
        << Format::FirefoxCsv
        << expected(R"([{"title": "www.mozilla.org", "url": "https://www.mozilla.org", "user": "jürgen",
                         "password": "p,w", "created": "2023-11-14T22:13:20Z",
                         "modified": "2024-03-09T16:00:00Z"}])")
        << QStringList();
    // In """q""" the outer quotes enclose the field and each doubled quote inside stands for one,
    // which leaves "q" with its quotes.
    QTest::newRow("Safari")
        << (safariHeader + "\n" +
            "Forum,https://forum.example,cat,\"\"\"q\"\"\",\"note\nmore\",otpauth://totp/f?secret=XYZ\n")
        << Format::SafariCsv << expected(R"([{"title": "Forum", "url": "https://forum.example", "user": "cat",
                         "password": "\"q\"", "notes": "note\nmore", "otp": "otpauth://totp/f?secret=XYZ"}])")
        << QStringList();
}

void TestForeignImport::read()
{
    QFETCH(QByteArray, content);
    QFETCH(Format, format);
    QFETCH(QJsonArray, entries);
    QFETCH(QStringList, notCarried);

    // Run on the same bytes that are read next, so a fixture with records is also detected as its
    // own format.
    QCOMPARE(ForeignImport::detect(content), format);
    const ForeignImport::Result result = ForeignImport::read(content, format);
    QCOMPARE(result.error, QString());
    // JSON objects keep their members sorted by name, so the order of members in a fixture does
    // not matter, but the order of the entries does.
    QCOMPARE(QJsonDocument(asJson(result.entries)).toJson(), QJsonDocument(entries).toJson());
    QCOMPARE(result.notCarried, notCarried);
}

// The messages are compared in full. Their line numbers are lines of the file, not record numbers,
// so line breaks inside quotes move them on.
void TestForeignImport::malformed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("error");

    QTest::newRow("quote not closed, named where the field began")
        << (chromeHeader + "\n" + "a,https://a,u,p,\"one\ntwo\n" + "b,https://b,u,p,x\n") << Format::ChromeCsv
        << QStringLiteral("Line 2: a quoted field is not closed.");
    QTest::newRow("a row short of fields, after a note of two lines")
        << (safariHeader + "\n" + "A,https://a,u,p,\"one\ntwo\",\n" + "B,https://b,u,p\n")
        << Format::SafariCsv << QStringLiteral("Line 4 has 4 fields where the header has 6.");
    // The second record has one comma more than the first: eleven commas, twelve fields.
    QTest::newRow("a row with a field too many")
        << (bitwardenHeader + "\n" + ",0,login,A,,,0,,,,\n" + ",0,login,B,,,0,,,,,\n") << Format::BitwardenCsv
        << QStringLiteral("Line 3 has 12 fields where the header has 11.");
    // The note column may be absent from a Chrome export, as another test shows, but the password
    // column may not.
    QTest::newRow("header lacks a needed column")
        << QByteArray("name,url,username\na,b,c\n") << Format::ChromeCsv
        << QStringLiteral("Line 1 lacks the column \"password\".");
    // The caller's format is followed even though the header is Safari's. The missing column is
    // named in lower case.
    QTest::newRow("header lacks the group, read as KeePassXC")
        << (safariHeader + "\n") << Format::KeePassXcCsv
        << QStringLiteral("Line 1 lacks the column \"group\".");
    // After a closing quote only a comma or the end of the record may follow, so the x is refused.
    QTest::newRow("text after a closing quote")
        << (firefoxHeader + "\n" + "\"https://a\"x,u,p,,,,,,\n") << Format::FirefoxCsv
        << QStringLiteral("Line 2: a quoted field is followed by more text.");
    // A thousand commas make 1001 fields. The limit of 256 is reported, and not the mismatch with
    // the nine header columns.
    QTest::newRow("a record of too many fields")
        << (onePasswordHeader + "\n" + QByteArray(1000, ',') + "\n") << Format::OnePasswordCsv
        << QStringLiteral("Line 2 has more than 256 fields.");
    // Empty content gets a message of its own instead of one about a missing column.
    QTest::newRow("empty") << QByteArray() << Format::FirefoxCsv << QStringLiteral("The file is empty.");
}

void TestForeignImport::malformed()
{
    QFETCH(QByteArray, content);
    QFETCH(Format, format);
    QFETCH(QString, error);

    // Detection is left out here, because some of these headers would be taken for another format
    // or for none, and the reader's own checks would never be reached.
    const ForeignImport::Result result = ForeignImport::read(content, format);
    QVERIFY(!result);
    QCOMPARE(result.error, error);
    // Good records ahead of the bad one must not be returned either: a caller gets the whole file
    // or nothing.
    QVERIFY(result.entries.isEmpty());
    QVERIFY(result.notCarried.isEmpty());
}

// An export large enough to be read in batches and turned into entries on
// several threads gives its entries in the file's order, and a malformed
// record far into it still refuses the whole file.
void TestForeignImport::largeExportKeepsItsOrder()
{
    QByteArray csv = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n";
    // Each record has a line break inside its notes, so half the line ends are not record ends,
    // and a batch cut at one of them would damage records. Groups repeat from G0 to G6 while
    // titles count up: record 9 is "entry 9" in G2.
    for (int i = 0; i < 20000; ++i)
        csv += QStringLiteral("\"Root/G%1\",\"entry %2\",\"u\",\"p\",\"\",\"line\nbreak\"\n")
                   .arg(i % 7)
                   .arg(i)
                   .toUtf8();
    const ForeignImport::Result result = ForeignImport::read(csv, Format::KeePassXcCsv);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 20000);
    // Checks the title and the tag together, so neither records in the wrong order nor fields
    // mixed between two records can pass.
    for (int i = 0; i < 20000; ++i) {
        QCOMPARE(result.entries[i].title, QStringLiteral("entry %1").arg(i));
        QCOMPARE(result.entries[i].tags(), QStringList{QStringLiteral("G%1").arg(i % 7)});
    }
    // The added record has two fields where the header has six. It comes after 20000 good ones,
    // whose entries must then be withheld as well.
    const ForeignImport::Result damaged =
        ForeignImport::read(csv + "\"Root\",\"short\"\n", Format::KeePassXcCsv);
    QVERIFY(!damaged);
    QVERIFY(damaged.entries.isEmpty());
}

QTEST_GUILESS_MAIN(TestForeignImport)
#include "tst_foreignimport.moc"

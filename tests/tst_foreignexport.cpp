// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the entries in other managers' formats: each export read back
// through this program's own reader of the format gives the same entries,
// and KeePassXC's CSV is written byte for byte as KeePassXC itself writes it.

#include "vault/entry.h"
#include "vault/foreign/foreignexport.h"
#include "vault/foreign/foreignimport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// Round-trips entries through ForeignExport::write and ForeignImport::read, and compares written
// files with fixed bytes, with a file made by the installed keepassxc-cli, and with the JSON
// members expected of a Bitwarden export. The table-driven test gets its rows from its namesake
// ending in _data, which Qt Test runs first; the metatype declarations let entries and formats
// travel through those rows. The tests share no state, and the one that needs keepassxc-cli is
// skipped where the tool is not installed.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(ForeignExport::Format)

namespace {

// The texts passed in end in Z, so they parse as UTC already. A text that is not ISO 8601 gives an
// invalid QDateTime rather than an error.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Times are the same for each entry made here, so expected files can spell them out. Created and
// modified differ in month, day and time of day, so swapped columns show up. The ID has no fixed
// text; a test that compares it must take it from the entry.
Entry entry(const QString& title, const QString& user, const QString& password, const QString& url,
            const QString& notes)
{
    Entry made;
    made.title = title;
    made.user = user;
    made.password = password;
    made.url = url;
    made.notes = notes;
    made.id = Entry::newId();
    made.setCreated(utc("2026-03-04T05:06:07Z"));
    made.setModified(utc("2026-11-12T13:14:15Z"));
    return made;
}

// A failed start, a timeout, a crash or a non-zero exit code only prints a warning with the tool's
// error output. Whatever was written to standard output is returned either way, so the caller has
// to check the result.
QByteArray runPeer(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(QStringLiteral("keepassxc-cli"), arguments);
    process.write(input);
    // Marks the end of the input. Without it, a prompt beyond the lines given would keep the tool
    // waiting until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qWarning("keepassxc-cli %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

} // namespace

// There is no init or cleanup slot: each test builds its own entries, and the temporary database
// lives inside the one test that uses it.
class tst_ForeignExport : public QObject
{
    Q_OBJECT

private slots:
    void readsBackThroughOwnReader_data();
    void readsBackThroughOwnReader();
    void keepassXcCsvAsKeePassXcWritesIt();
    void keepassXcCsvAsKeePassXcWritesItself();
    void bitwardenJsonShape();
};

// Six cases run once for each of the two formats, which makes twelve rows, and one more row is
// added for Bitwarden alone.
void tst_ForeignExport::readsBackThroughOwnReader_data()
{
    QTest::addColumn<ForeignExport::Format>("format");
    QTest::addColumn<Entry>("written");

    QList<std::pair<const char*, Entry>> cases;
    cases.append({"plain", entry("Mail", "me", "pw", "https://mail.example.org", "one line")});
    // Puts the separator, the quote and both kinds of line break inside values. The notes mix LF
    // with CRLF and end in a break, so a reader or writer that normalised or trimmed line ends
    // would fail.
    cases.append({"quotes, commas and line breaks",
                  entry("A \"quoted\", title", "us,er", "p\"w,\n\"", "https://x.example/?a=1,b=\"2\"",
                        "first line\nsecond, \"line\"\r\nthird\n")});
    // The key symbol lies outside the Basic Multilingual Plane: two UTF-16 units in a QString,
    // four bytes in UTF-8.
    cases.append({"non-ASCII", entry(QStringLiteral("Bäckerei 東京 🔑"), QStringLiteral("jürgen"),
                                     QStringLiteral("пароль€"), QStringLiteral("https://bücher.example"),
                                     QStringLiteral("Grüße\n— ✓"))});
    Entry empty = entry({}, {}, {}, {}, {});
    // The helper sets both times, so they are cleared again; they must come back as invalid times,
    // not as some default date.
    empty.setCreated({});
    empty.setModified({});
    cases.append({"empty values and no times", empty});
    Entry tagged = entry("Server", "root", "s3cret", "ssh://host", {});
    // The first tag holds a slash, which has to survive as a path. The second one is there to be
    // left behind, since the test expects only the first tag back.
    tagged.setTags({QStringLiteral("Work/Servers"), QStringLiteral("Other")});
    tagged.setOtp(QStringLiteral("otpauth://totp/Server:root?secret=JBFHX9CSUMMI2IFV&issuer=Server"));
    cases.append({"tag path and one-time code", tagged});
    Entry otpOnly = entry("Code", {}, {}, {}, {});
    // A bare secret instead of an otpauth URI; it must come back in that same form.
    otpOnly.setOtp(QStringLiteral("JBFHX9CSUMMI2IFV"));
    otpOnly.setTags({QStringLiteral("Ünïcode, \"tag\"")});
    cases.append({"bare secret, quoted tag", otpOnly});

    for (const ForeignExport::Format format :
         {ForeignExport::Format::KeePassXcCsv, ForeignExport::Format::BitwardenJson}) {
        for (const auto& [name, written] : cases)
            QTest::addRow("%s: %s", qPrintable(ForeignExport::formatName(format)), name) << format << written;
    }
    // The pin and the custom fields are compared for Bitwarden only, so this entry gets no CSV
    // row.
    Entry rich = entry("Rich", "u", "p", "https://a.example", "n");
    rich.pinned = true;
    // Covers a hidden field, a plain one whose name and value need escaping, and one with no
    // value, which must be kept rather than dropped.
    rich.setFields({{QStringLiteral("PIN"), QStringLiteral("1234"), true},
                    {QStringLiteral("Account, \"no\""), QStringLiteral("line\nbreak"), false},
                    {QStringLiteral("Empty"), QString(), false}});
    QTest::newRow("bitwarden-json: pinned, plain and hidden fields")
        << ForeignExport::Format::BitwardenJson << rich;
}

// The members the format carries read back as they were written; times to
// the second.
void tst_ForeignExport::readsBackThroughOwnReader()
{
    QFETCH(ForeignExport::Format, format);
    QFETCH(Entry, written);
    // With a second entry behind it, a value that broke out of its field or a record that ended in
    // the wrong place would spoil the count or the second title, even if the first entry read
    // well.
    const Entry other = entry("Second", "u2", "p2", {}, "after the first");

    const QByteArray exported = ForeignExport::write({written, other}, format);
    QVERIFY(!exported.isEmpty());
    // Export and import have separate Format enums. The table holds just these two formats, so a
    // new one added there needs its own case here.
    const ForeignImport::Format readAs = format == ForeignExport::Format::KeePassXcCsv
                                             ? ForeignImport::Format::KeePassXcCsv
                                             : ForeignImport::Format::BitwardenJson;
    QCOMPARE(ForeignImport::detect(exported), readAs);
    const ForeignImport::Result read = ForeignImport::read(exported, readAs);
    QVERIFY2(read, qPrintable(read.error));
    QCOMPARE(read.notCarried, QStringList());
    QCOMPARE(read.entries.size(), 2);

    const Entry& back = read.entries.first();
    QCOMPARE(back.title, written.title);
    QCOMPARE(back.user, written.user);
    QCOMPARE(back.password, written.password);
    QCOMPARE(back.url, written.url);
    QCOMPARE(back.notes, written.notes);
    QCOMPARE(back.otp(), written.otp());
    // An exported entry goes into a single group or folder, so {"Work/Servers", "Other"} comes
    // back as {"Work/Servers"}. For an untagged entry mid(0, 1) is an empty list, and the
    // comparison still holds.
    QCOMPARE(back.tags(), written.tags().mid(0, 1));
    QCOMPARE(back.created(), written.created());
    QCOMPARE(back.modified(), written.modified());
    if (format == ForeignExport::Format::BitwardenJson) {
        QCOMPARE(back.pinned, written.pinned);
        QCOMPARE(back.fields(), written.fields());
    }
    QCOMPARE(read.entries.at(1).title, other.title);
    QCOMPARE(read.entries.at(1).notes, other.notes);
}

// The bytes KeePassXC's own export has for such an entry: every field
// quoted, LF line ends, icon 0, times in UTC to the second.
void tst_ForeignExport::keepassXcCsvAsKeePassXcWritesIt()
{
    Entry written = entry("Ti\"tle", "us\"er", "secret", "https://x", "a,b\nc");
    written.setTags({QStringLiteral("Grp")});
    // Inside the quotes a quote is doubled, so Ti"tle becomes Ti""tle, while the line break in the
    // notes stays as it is. The tag Grp becomes the group Root/Grp, and an entry without tags goes
    // to Root.
    const QByteArray expected("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\","
                              "\"Icon\",\"Last Modified\",\"Created\"\n"
                              "\"Root/Grp\",\"Ti\"\"tle\",\"us\"\"er\",\"secret\",\"https://x\",\"a,b\nc\","
                              "\"\",\"0\",\"2026-11-12T13:14:15Z\",\"2026-03-04T05:06:07Z\"\n"
                              "\"Root\",\"\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"\n");
    // Has no times set, so both time columns must be empty while the icon is still 0.
    Entry bare;
    QCOMPARE(ForeignExport::write({written, bare}, ForeignExport::Format::KeePassXcCsv), expected);
}

// KeePassXC's own CSV export of a database, read by this program and written
// again, gives the same bytes (but for the root group's name, which is the
// database's own).
void tst_ForeignExport::keepassXcCsvAsKeePassXcWritesItself()
{
    // Checked first because runPeer only warns when the tool cannot start; the test would
    // otherwise fail further down instead of being reported as skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli")).isEmpty())
        QSKIP("keepassxc-cli is not installed");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString database = work.filePath(QStringLiteral("peer.kdbx"));
    const QByteArray key("peer password\n");
    // The tool reads passwords a line at a time, which is why the key ends in a line break.
    // Creating a database takes the new password twice.
    runPeer({QStringLiteral("db-create"), QStringLiteral("-q"), QStringLiteral("-p"), database}, key + key);
    runPeer({QStringLiteral("mkdir"), QStringLiteral("-q"), database, QStringLiteral("Grp")}, key);
    // The input lines follow the order of the prompts: the database password first, then the new
    // entry's own. The group Grp has to exist by now, as the entry's path names it.
    runPeer({QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("us\"er, ü"),
             QStringLiteral("--url"), QStringLiteral("https://x.example"), QStringLiteral("--notes"),
             QStringLiteral("a,b\nc \"d\""), QStringLiteral("-p"), database, QStringLiteral("Grp/Ti\"tle")},
            key + QByteArray("sec\"ret, 東京\n"));
    runPeer({QStringLiteral("add"), QStringLiteral("-q"), database, QStringLiteral("At the root")}, key);
    QByteArray peer = runPeer({QStringLiteral("export"), QStringLiteral("-q"), QStringLiteral("-f"),
                               QStringLiteral("csv"), database},
                              key);
    // The header and two records give at least three line breaks, so an empty or cut-off export
    // stops here.
    QVERIFY2(peer.count('\n') >= 3, peer.constData());

    const ForeignImport::Result read = ForeignImport::read(peer, ForeignImport::Format::KeePassXcCsv);
    QVERIFY2(read, qPrintable(read.error));
    QCOMPARE(read.entries.size(), 2);
    // The root group's name is the first field's text up to a slash or its end.
    const qsizetype rowStart = peer.indexOf('\n') + 2;
    // The start is two bytes past the header's line break, over the break and the opening quote.
    // From "Root/Grp" the scan takes Root, stopping at the slash; for an entry in the root group
    // it stops at the closing quote.
    qsizetype rootEnd = rowStart;
    while (rootEnd < peer.size() && peer[rootEnd] != '/' && peer[rootEnd] != '"')
        ++rootEnd;
    const QByteArray rootName = peer.mid(rowStart, rootEnd - rowStart);
    // With an empty name, the replacement below would insert Root into each record instead of
    // replacing anything.
    QVERIFY(!rootName.isEmpty());
    // Searching for the line break and quote as well limits the change to the start of a line, so
    // the same word inside a title or a URL stays.
    peer.replace("\n\"" + rootName, "\n\"Root");
    QCOMPARE(ForeignExport::write(read.entries, ForeignExport::Format::KeePassXcCsv), peer);
}

// The members and nulls Bitwarden's unencrypted export has, so that
// Bitwarden itself imports the file.
void tst_ForeignExport::bitwardenJsonShape()
{
    Entry first = entry("One", "u", "p", "https://one.example", {});
    first.setTags({QStringLiteral("Work")});
    first.setFields({{QStringLiteral("PIN"), QStringLiteral("1"), true}});
    Entry second = entry("Two", {}, {}, {}, {});
    // Work is shared with the first entry and Home comes second, so exactly one folder is
    // expected: Work is written once and Home not at all.
    second.setTags({QStringLiteral("Work"), QStringLiteral("Home")});
    Entry third = entry("Three", {}, {}, {}, {});
    third.id = QStringLiteral("not a uuid");

    const QJsonObject root =
        QJsonDocument::fromJson(
            ForeignExport::write({first, second, third}, ForeignExport::Format::BitwardenJson))
            .object();
    // Compared as a QJsonValue because toBool would also give false for a missing member.
    QCOMPARE(root.value("encrypted"), QJsonValue(false));
    const QJsonArray folders = root.value("folders").toArray();
    QCOMPARE(folders.size(), 1);
    const QString folderId = folders.at(0).toObject().value("id").toString();
    QCOMPARE(folders.at(0).toObject().value("name").toString(), QStringLiteral("Work"));
    QVERIFY(!QUuid::fromString(folderId).isNull());

    const QJsonArray items = root.value("items").toArray();
    QCOMPARE(items.size(), 3);
    const QJsonObject one = items.at(0).toObject();
    // Both sides end up in the form without braces, whatever form the entry keeps its ID in.
    QCOMPARE(one.value("id").toString(), QUuid::fromString(first.id).toString(QUuid::WithoutBraces));
    QCOMPARE(one.value("type"), QJsonValue(1));
    QCOMPARE(one.value("folderId").toString(), folderId);
    QCOMPARE(one.value("favorite"), QJsonValue(false));
    // A missing member reads as Undefined, which does not equal Null, so this proves that the
    // member is written.
    QCOMPARE(one.value("notes"), QJsonValue(QJsonValue::Null));
    QCOMPARE(one.value("creationDate").toString(), QStringLiteral("2026-03-04T05:06:07.000Z"));
    QCOMPARE(one.value("revisionDate").toString(), QStringLiteral("2026-11-12T13:14:15.000Z"));
    QCOMPARE(one.value("fields").toArray().at(0).toObject().value("type"), QJsonValue(1));
    const QJsonObject login = one.value("login").toObject();
    QCOMPARE(login.value("username").toString(), QStringLiteral("u"));
    QCOMPARE(login.value("totp"), QJsonValue(QJsonValue::Null));
    const QJsonObject uri = login.value("uris").toArray().at(0).toObject();
    QCOMPARE(uri.value("uri").toString(), QStringLiteral("https://one.example"));
    QVERIFY(uri.contains("match") && uri.value("match").isNull());

    QCOMPARE(items.at(1).toObject().value("folderId").toString(), folderId);
    QCOMPARE(items.at(1).toObject().value("login").toObject().value("uris").toArray().size(), 0);
    QVERIFY(items.at(2).toObject().value("folderId").isNull());
    // An ID that is not a UUID cannot go out as it stands; the item must still get a valid one.
    QVERIFY(!QUuid::fromString(items.at(2).toObject().value("id").toString()).isNull());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_ForeignExport)
#include "tst_foreignexport.moc"

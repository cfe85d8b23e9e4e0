// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading KeePass 2 XML: the XML export KeePass and KeePassXC write, and the
// XML inside a KDBX database, whose protected values are base64 of bytes
// XORed with a stream that runs through the document in order. The
// hand-written fixtures follow the format's public description; the last
// test reads what the installed keepassxc-cli exports.

#include "vault/filereader.h"
#include "vault/foreign/csv.h"
#include "vault/foreign/keepassxml.h"
#include "vault/foreign/keepassxmlwriter.h"
#include "vault/totp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using ForeignImport::BinaryPool;
using ForeignImport::ProtectedValueStream;
using ForeignImport::Result;

// Declared ahead of the fixtures: moc does not read past their raw strings.

class TestKeePassXml final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these private slots in the order they are declared. A slot ending in _data
    // fills a table, and the slot of the same name without the suffix then runs once per row.
    void readsAnExport();
    void readsWithoutARecycleBin();
    void readsProtectedValuesInOrder();
    void readsTheBinariesOfADatabase();
    void keepsTheNewestHistory();
    void leavesOutLargeAttachments();
    void readsManyTagsInLinearTime();
    void readsOtherEncodings_data();
    void readsOtherEncodings();
    void readsManyEntriesSideBySide();
    void firstFaultInDocumentOrder_data();
    void firstFaultInDocumentOrder();
    void refused_data();
    void refused();
    void recognised_data();
    void recognised();
    void readsWhatKeePassXcExports();
    void writesWhatItReads();
    void writesWhatKeePassXcImports();
};

namespace {

// The trailing Z in the text makes Qt::ISODate give a time in UTC, so it compares equal to times
// read from the XML whatever zone the machine is in. Text that does not parse gives an invalid
// QDateTime.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A stand-in for the database's stream cipher: a key stream that depends on
// the position, so that a value taken out of order reads wrong.
class XorStream final : public ProtectedValueStream
{
public:
    // XOR undoes itself, so this one function both protects and unprotects, as long as both sides
    // start at position 0. The key bytes run 7, 38, 69 and so on; at position 9 the sum is 286,
    // which the mask cuts to 30.
    void unprotect(QByteArray& bytes) override
    {
        for (char& c : bytes)
            c = char(c ^ char((m_position++ * 31 + 7) & 0xff));
    }

private:
    // Counts the bytes handled over the life of the object and is not reset, so a second read of
    // the same document needs a new XorStream.
    qint64 m_position = 0;
};

// Protects values in the order they are asked for, as a database writer
// does with the same stream.
class Protector
{
public:
    // Works on a copy because unprotect changes its argument in place. The stream moves on by the
    // number of clear bytes, not by the longer base64 text: "older" uses up 5.
    QByteArray operator()(const QByteArray& clear)
    {
        QByteArray bytes = clear;
        m_stream.unprotect(bytes);
        return bytes.toBase64();
    }

private:
    // One stream for the whole document, so use one Protector per document and call it in the
    // order the values will stand in the XML.
    XorStream m_stream;
};

// Values here are in clear: ProtectInMemory is a mark that becomes a field's protected flag, while
// Protected="True" means the text is encrypted. The tests depend on the layout: strings out of the
// usual order, a key "url" beside "URL", an entry after a closed subgroup, a version that names an
// attachment, and two binned entries, one of them in a nested group. Changing the fixture changes
// the counts in readsAnExport and readsWithoutARecycleBin.
const QByteArray fullExport = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<KeePassFile>
  <Meta>
    <Generator>KeePass</Generator>
    <DatabaseName>Home &amp; Work</DatabaseName>
    <CustomIcons>
      <Icon><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID><Data>iVBORw0KGgo=</Data></Icon>
    </CustomIcons>
    <RecycleBinEnabled>True</RecycleBinEnabled>
    <RecycleBinUUID>cmVjeWNsZWJpbmdyb3VwIQ==</RecycleBinUUID>
    <Binaries>
      <Binary ID="0">aGVsbG8K</Binary>
      <Binary ID="1" Compressed="True">H4sIAIIeN2sC/4s6vKcoMzlDIS+/JLWYCwAwLLWwDgAAAA==</Binary>
    </Binaries>
  </Meta>
  <Root>
    <Group>
      <UUID>cm9vdGdyb3Vwcm9vdGdyIQ==</UUID>
      <Name>Database</Name>
      <Entry>
        <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
        <String><Key>Title</Key><Value>At the root</Value></String>
        <String><Key>Password</Key><Value ProtectInMemory="True"></Value></String>
        <String><Key>Notes</Key><Value/></String>
      </Entry>
      <Group>
        <UUID>d29ya2dyb3Vwd29ya2dyIQ==</UUID>
        <Name>Work</Name>
        <Group>
          <UUID>c2VydmVyc2dyb3Vwc2VyIQ==</UUID>
          <Name>Servers</Name>
          <Entry>
            <UUID>by48GptNTo+hssPU5fYHGA==</UUID>
            <Tags>urgent;old, rack 4</Tags>
            <Times>
              <CreationTime>2023-01-02T03:04:05Z</CreationTime>
              <LastModificationTime>2024-03-05T10:11:12Z</LastModificationTime>
              <LastAccessTime>2024-03-06T00:00:00Z</LastAccessTime>
            </Times>
            <String><Key>Notes</Key><Value>Line one
»zwei« &lt;drei&gt;</Value></String>
            <String><Key>Password</Key><Value ProtectInMemory="True">p&amp;ss"w&lt;rd&gt;</Value></String>
            <String><Key>Title</Key><Value>Build &amp; &lt;Deploy&gt;</Value></String>
            <String><Key>URL</Key><Value>https://build.example/?a=1&amp;b=2</Value></String>
            <String><Key>UserName</Key><Value>jürgen</Value></String>
            <String><Key>Port</Key><Value>2222</Value></String>
            <String><Key>PIN</Key><Value ProtectInMemory="True">9917</Value></String>
            <String><Key>url</Key><Value>ssh://build.example</Value></String>
            <String><Key>Empty</Key><Value/></String>
            <String><Key>otp</Key><Value ProtectInMemory="True">otpauth://totp/Build?secret=JBSWY3DPEHPK3PXP</Value></String>
            <Binary><Key>hello.txt</Key><Value Ref="0"/></Binary>
            <Binary><Key>zürich.txt</Key><Value Ref="1"/></Binary>
            <AutoType>
              <Enabled>True</Enabled>
              <DefaultSequence>{USERNAME}{TAB}{PASSWORD}{ENTER}</DefaultSequence>
            </AutoType>
            <History>
              <Entry>
                <UUID>by48GptNTo+hssPU5fYHGA==</UUID>
                <Times><LastModificationTime>2023-06-01T00:00:00Z</LastModificationTime></Times>
                <String><Key>Title</Key><Value>Build</Value></String>
                <String><Key>Password</Key><Value ProtectInMemory="True">first</Value></String>
                <Binary><Key>hello.txt</Key><Value Ref="0"/></Binary>
              </Entry>
              <Entry>
                <UUID>by48GptNTo+hssPU5fYHGA==</UUID>
                <Times><LastModificationTime>2023-09-01T00:00:00Z</LastModificationTime></Times>
                <String><Key>Title</Key><Value>Build</Value></String>
                <String><Key>Password</Key><Value ProtectInMemory="True">second</Value></String>
              </Entry>
            </History>
          </Entry>
        </Group>
        <Entry>
          <String><Key>Title</Key><Value>Legacy code</Value></String>
          <String><Key>TOTP Seed</Key><Value ProtectInMemory="True">jbsw y3dp ehpk 3pxp</Value></String>
          <String><Key>TOTP Settings</Key><Value>60;8</Value></String>
        </Entry>
      </Group>
      <Group>
        <UUID>cmVjeWNsZWJpbmdyb3VwIQ==</UUID>
        <Name>Recycle Bin</Name>
        <Entry><String><Key>Title</Key><Value>Gone</Value></String></Entry>
        <Group>
          <UUID>b2xkb2xkb2xkb2xkb2xkIQ==</UUID>
          <Name>Old</Name>
          <Entry><String><Key>Title</Key><Value>Gone too</Value></String></Entry>
        </Group>
      </Group>
    </Group>
    <DeletedObjects/>
  </Root>
</KeePassFile>
)";

// A database's content: protected values under the stream, one of them in
// Meta, one in an element the reader passes over, one in a history version
// and one in the recycle bin, and times as KDBX 4 writes them.
QByteArray databaseContent()
{
    // Each protect call below is a statement of its own. Inside one long + expression the operands
    // could be evaluated in another order, and the values would then take the wrong parts of the
    // stream.
    Protector protect;
    QByteArray xml = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile>
  <Meta>
    <RecycleBinEnabled>True</RecycleBinEnabled>
    <RecycleBinUUID>cmVjeWNsZWJpbmdyb3VwIQ==</RecycleBinUUID>
    <Binaries><Binary ID="0" Protected="True">)";
    // The file in Meta comes first and takes stream bytes 0 to 10, before any entry is reached.
    xml += protect("secret file");
    xml += R"(</Binary></Binaries>
  </Meta>
  <Root><Group><Name>Root</Name>
    <Entry>
      <Times><CreationTime>pUBE2w4AAAA=</CreationTime><LastModificationTime>wOZ43Q4AAAA=</LastModificationTime></Times>
      <String><Key>Title</Key><Value>Mail</Value></String>
      <CustomData><Item><Key>plugin</Key><Value Protected="True">)";
    // Takes bytes 11 to 21. A reader that skips CustomData without running these bytes through the
    // stream gets the password after it wrong.
    xml += protect("passed over");
    xml += R"(</Value></Item></CustomData>
      <String><Key>Password</Key><Value Protected="True">)";
    // The umlaut is two bytes in UTF-8, so this value is 9 bytes long and takes 22 to 30. The
    // stream counts bytes, not characters.
    xml += protect("pässword");
    xml += R"(</Value></String>
      <String><Key>Recovery</Key><Value Protected="True">)";
    xml += protect("alpha bravo");
    xml += R"(</Value></String>
      <Binary><Key>key.txt</Key><Value Ref="0"/></Binary>
      <History><Entry>
        <String><Key>Password</Key><Value Protected="True">)";
    // Takes bytes 42 to 46, after the 11 of "alpha bravo". The version's password lies between
    // values of current entries, so history has to be read in its place in the document.
    xml += protect("older");
    xml += R"(</Value></String>
      </Entry></History>
    </Entry>
    <Group><UUID>cmVjeWNsZWJpbmdyb3VwIQ==</UUID><Name>Recycle Bin</Name>
      <Entry><String><Key>Password</Key><Value Protected="True">)";
    // Takes bytes 47 to 52, though the entry that holds it is not carried over.
    xml += protect("binned");
    xml += R"(</Value></String></Entry>
    </Group>
    <Entry>
      <String><Key>Title</Key><Value>Bank</Value></String>
      <String><Key>Password</Key><Value Protected="True">)";
    // Takes bytes 53 to 65, so it reads right only if the six values before it were counted in
    // full, the binned one included.
    xml += protect("after the bin");
    xml += R"(</Value></String>
    </Entry>
  </Group></Root>
</KeePassFile>
)";
    return xml;
}

// Builds `depth` groups one inside the other, with the outermost counted, and no entries. A depth
// of 1001 is one past what the reader accepts.
QByteArray nestedGroups(int depth)
{
    QByteArray xml = "<KeePassFile><Root>";
    for (int i = 0; i < depth; ++i)
        xml += "<Group><Name>g</Name>";
    for (int i = 0; i < depth; ++i)
        xml += "</Group>";
    return xml + "</Root></KeePassFile>";
}

} // namespace

void TestKeePassXml::readsAnExport()
{
    // No stream is passed, which is fine for a document without Protected="True" values;
    // refused_data has the case where one is needed.
    const Result result = ForeignImport::readKeePassXml(fullExport);
    QVERIFY2(result, qPrintable(result.error));
    // The fixture holds five current entries. The two under the recycle bin are dropped, and the
    // two versions belong to their entry rather than to this list.
    QCOMPARE(result.entries.size(), 3);

    const Entry& atRoot = result.entries.at(0);
    QCOMPARE(atRoot.title, QStringLiteral("At the root"));
    // The UUID element is base64 of 16 bytes; the reader gives it in the braced text form that the
    // vault's entries use as their id.
    QCOMPARE(atRoot.id, QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    // The outermost group, "Database" here, stands for the file itself and adds no tag, so an
    // entry directly in it has none.
    QVERIFY(atRoot.tags().isEmpty());
    QVERIFY(atRoot.password.isEmpty() && atRoot.notes.isEmpty() && atRoot.user.isEmpty());
    // An empty Password and a self-closed Notes are still standard strings, so they must not turn
    // up as custom fields with no value.
    QVERIFY(atRoot.fields().isEmpty());
    // The entry has no Times element. Its creation time stays invalid rather than being set to the
    // moment of the import.
    QVERIFY(!atRoot.created().isValid());

    const Entry& build = result.entries.at(1);
    QCOMPARE(build.id, QStringLiteral("{6f2e3c1a-9b4d-4e8f-a1b2-c3d4e5f60718}"));
    QCOMPARE(build.title, QStringLiteral("Build & <Deploy>"));
    QCOMPARE(build.user, QStringLiteral("jürgen"));
    QCOMPARE(build.password, QStringLiteral("p&ss\"w<rd>"));
    QCOMPARE(build.url, QStringLiteral("https://build.example/?a=1&b=2"));
    QCOMPARE(build.notes, QStringLiteral("Line one\n»zwei« <drei>"));
    QVERIFY(!build.pinned);
    QCOMPARE(build.otp(), QStringLiteral("otpauth://totp/Build?secret=JBFHX9CSUMMI2IFV"));
    // The group path comes first as a single tag joined with slashes, then the entry's own tags.
    // "urgent;old, rack 4" is split at both the semicolon and the comma, the space after the comma
    // is trimmed, and the space inside "rack 4" stays.
    QCOMPARE(build.tags(), (QStringList{QStringLiteral("Work/Servers"), QStringLiteral("urgent"),
                                        QStringLiteral("old"), QStringLiteral("rack 4")}));
    // Custom fields keep document order. "url" differs from the standard "URL" by case alone and
    // is renamed "url 2" instead of replacing the address; "Empty" is kept although it has no
    // value; "otp" is missing because it went to otp().
    const QList<CustomField> fields{
        {QStringLiteral("Port"), QStringLiteral("2222"), false},
        {QStringLiteral("PIN"), QStringLiteral("9917"), true},
        {QStringLiteral("url 2"), QStringLiteral("ssh://build.example"), false},
        {QStringLiteral("Empty"), QString(), false},
    };
    QCOMPARE(build.fields(), fields);
    QCOMPARE(build.created(), utc("2023-01-02T03:04:05Z"));
    QCOMPARE(build.modified(), utc("2024-03-05T10:11:12Z"));
    // The second file is marked Compressed in the XML and must arrive unpacked. Names come from
    // the entry's Binary element, contents from the file its Ref names in Meta.
    const QList<Attachment> attachments{{QStringLiteral("hello.txt"), QByteArray("hello\n")},
                                        {QStringLiteral("zürich.txt"), QByteArray("Zürich notes\n")}};
    QCOMPARE(build.attachments(), attachments);

    // Versions come in document order, which in this fixture is oldest first.
    const QList<Entry> history = build.history();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.at(0).password, QStringLiteral("first"));
    QCOMPARE(history.at(0).modified(), utc("2023-06-01T00:00:00Z"));
    // This version does name hello.txt in the XML. Attachments are kept for the current entry, not
    // for its versions, and notCarried below does not count the loss.
    QVERIFY(history.at(0).attachments().isEmpty());
    // A version without tags of its own still gets the path of the group its entry is in.
    QCOMPARE(history.at(0).tags(), QStringList{QStringLiteral("Work/Servers")});
    QCOMPARE(history.at(1).password, QStringLiteral("second"));

    // This entry follows the closing tag of the Servers group, so the path must have gone back
    // from "Work/Servers" to "Work" by then.
    const Entry& legacy = result.entries.at(2);
    QCOMPARE(legacy.tags(), QStringList{QStringLiteral("Work")});
    // The two TOTP strings are merged into one otpauth URI and must not remain as custom fields as
    // well.
    QVERIFY(legacy.fields().isEmpty());
    // Parsing the URI checks its meaning rather than its spelling: the seed loses its spaces and
    // is put in capitals, and the settings "60;8" become a period of 60 seconds and 8 digits.
    const Totp::Parsed otp = Totp::parse(legacy.otp());
    QVERIFY2(otp && legacy.otp().startsWith(QLatin1String("otpauth://")), qPrintable(legacy.otp()));
    QCOMPARE(otp.parameters.secret, QStringLiteral("JBFHX9CSUMMI2IFV"));
    QCOMPARE(otp.parameters.period, 60);
    QCOMPARE(otp.parameters.digits, 8);

    // Steam's codes keep their kind.
    const QByteArray steam = "<KeePassFile><Root><Group><Entry>"
                             "<String><Key>TOTP Seed</Key><Value>JBFHX9CSUMMI2IFV</Value></String>"
                             "<String><Key>TOTP Settings</Key><Value>30;S</Value></String>"
                             "</Entry></Group></Root></KeePassFile>";
    // value(0) gives a default Entry when the read failed and the list is empty, so the check
    // below fails with a message where at(0) would stop the program.
    const QString steamOtp = ForeignImport::readKeePassXml(steam).entries.value(0).otp();
    // The S in place of a digit count selects Steam's codes: five characters, plus an encoder
    // parameter that has to survive in the URI because the digit count alone does not tell the
    // kind.
    QVERIFY2(steamOtp.contains(QLatin1String("secret=JBFHX9CSUMMI2IFV")) &&
                 steamOtp.contains(QLatin1String("digits=5")) &&
                 steamOtp.endsWith(QLatin1String("&encoder=steam")),
             qPrintable(steamOtp));

    // The whole list is compared, in order, so a new kind of notice breaks this test. Last access
    // times and the DeletedObjects element are dropped without a notice. The wording also switches
    // between singular and plural with the count.
    QCOMPARE(result.notCarried,
             (QStringList{QStringLiteral("2 entries in the recycle bin (left out)"),
                          QStringLiteral("1 custom icon"), QStringLiteral("auto-type settings of 1 entry")}));
}

void TestKeePassXml::readsWithoutARecycleBin()
{
    // A file that turned its recycle bin off has a group of that name like
    // any other.
    QByteArray xml = fullExport;
    // Just the flag changes; RecycleBinUUID still points at the group. The test thus shows that
    // the flag decides, not the UUID or the group's name.
    xml.replace("<RecycleBinEnabled>True</RecycleBinEnabled>",
                "<RecycleBinEnabled>False</RecycleBinEnabled>");
    const Result result = ForeignImport::readKeePassXml(xml);
    QVERIFY2(result, qPrintable(result.error));
    // The three entries from before plus the two that had been in the bin.
    QCOMPARE(result.entries.size(), 5);
    // The last entry is the one in the nested group, and the former bin appears in its path like
    // an ordinary group.
    QCOMPARE(result.entries.at(4).tags(), QStringList{QStringLiteral("Recycle Bin/Old")});
    QVERIFY(!result.notCarried.join(QLatin1Char(' ')).contains(QLatin1String("recycle bin")));

    // Without a word on it the bin is in use, as in KeePass.
    xml = fullExport;
    // Takes the element out altogether. The UUID alone is then enough to leave the two binned
    // entries out, which brings the count back to 3.
    xml.replace("<RecycleBinEnabled>True</RecycleBinEnabled>", "");
    QCOMPARE(ForeignImport::readKeePassXml(xml).entries.size(), 3);
}

void TestKeePassXml::readsProtectedValuesInOrder()
{
    // Starts at position 0, just as the stream inside databaseContent's Protector did.
    XorStream stream;
    const Result result = ForeignImport::readKeePassXml(databaseContent(), &stream);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 2);

    const Entry& mail = result.entries.at(0);
    QCOMPARE(mail.password, QStringLiteral("pässword"));
    // The flag is true because the value was protected in the document. The list is compared
    // whole, so it also shows that the CustomData value did not become a field.
    QCOMPARE(mail.fields(),
             (QList<CustomField>{{QStringLiteral("Recovery"), QStringLiteral("alpha bravo"), true}}));
    // A protected file in Meta is decrypted too, before its bytes become an attachment.
    QCOMPARE(mail.attachments(), (QList<Attachment>{{QStringLiteral("key.txt"), QByteArray("secret file")}}));
    QCOMPARE(mail.history().value(0).password, QStringLiteral("older"));
    // These are the same two moments that fullExport writes as ISO text for its Build entry, here
    // read from the base64 form.
    QCOMPARE(mail.created(), utc("2023-01-02T03:04:05Z"));
    QCOMPARE(mail.modified(), utc("2024-03-05T10:11:12Z"));
    // The value in the recycle bin was passed over, but its part of the
    // stream was used up.
    QCOMPARE(result.entries.at(1).password, QStringLiteral("after the bin"));
    QCOMPARE(result.notCarried, QStringList{QStringLiteral("1 entry in the recycle bin (left out)")});
}

void TestKeePassXml::readsTheBinariesOfADatabase()
{
    // There is no Binaries element here. Ref counts into the pool the caller hands over, as the
    // files of a database do when they are stored outside the XML.
    const QByteArray xml = R"(<KeePassFile><Root><Group><Name>Root</Name>
      <Entry><String><Key>Title</Key><Value>Keys</Value></String>
        <Binary><Key>b.bin</Key><Value Ref="1"/></Binary>
        <Binary><Key>a.bin</Key><Value Ref="0"/></Binary>
      </Entry>
      <Entry><String><Key>Title</Key><Value>Same file</Value></String>
        <Binary><Key>again.bin</Key><Value Ref="1"/></Binary>
      </Entry>
    </Group></Root></KeePassFile>)";
    // The length is given because the second file starts with a zero byte; without it the C string
    // would end at once and the file would be empty.
    const BinaryPool pool{QByteArray("first"), QByteArray("\0second", 7)};
    const Result result = ForeignImport::readKeePassXml(xml, nullptr, pool);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 2);
    // The entry names file 1 before file 0, so this tells document order from pool order. File 1
    // is used again by the second entry, which shows that taking a file does not remove it from
    // the pool.
    QCOMPARE(result.entries.at(0).attachments(), (QList<Attachment>{{QStringLiteral("b.bin"), pool.at(1)},
                                                                    {QStringLiteral("a.bin"), pool.at(0)}}));
    QCOMPARE(result.entries.at(1).attachments(),
             (QList<Attachment>{{QStringLiteral("again.bin"), pool.at(1)}}));
    QVERIFY(result.notCarried.isEmpty());
}

void TestKeePassXml::keepsTheNewestHistory()
{
    QByteArray xml = "<KeePassFile><Root><Group><Entry><History>";
    // Five more than the vault keeps, so v0 to v4 are the ones that must go.
    const int versions = int(Entry::historyLimit) + 5;
    for (int i = 0; i < versions; ++i)
        xml += "<Entry><String><Key>Password</Key><Value>v" + QByteArray::number(i) +
               "</Value></String></Entry>";
    xml += "</History></Entry></Group></Root></KeePassFile>";

    const Result result = ForeignImport::readKeePassXml(xml);
    QVERIFY2(result, qPrintable(result.error));
    // The entry consists of nothing but a History element; having no title or id does not stop it
    // from being read.
    const QList<Entry> history = result.entries.value(0).history();
    QCOMPARE(history.size(), Entry::historyLimit);
    // Checking both ends shows that the oldest were dropped and the order kept: a reader that
    // stopped at the limit would give v0 here.
    QCOMPARE(history.first().password, QStringLiteral("v5"));
    QCOMPARE(history.last().password, QStringLiteral("v%1").arg(versions - 1));
}

void TestKeePassXml::leavesOutLargeAttachments()
{
    // One file over the limit for a file, and files that together pass the
    // limit for an entry: the last of them is left out.
    const qsizetype large = Entry::entryAttachmentsLimit / 4 - 1;
    // Four files of a quarter of the entry's limit less one byte fit together; a fifth goes past
    // it. The first file in the pool is one byte over the limit for a single file.
    const BinaryPool pool{QByteArray(Entry::attachmentLimit + 1, 'x'), QByteArray(large, 'y')};
    QByteArray xml = "<KeePassFile><Root><Group><Entry>"
                     "<Binary><Key>huge</Key><Value Ref=\"0\"/></Binary>";
    for (int i = 0; i < 5; ++i)
        xml += "<Binary><Key>part" + QByteArray::number(i) + "</Key><Value Ref=\"1\"/></Binary>";
    xml += "</Entry></Group></Root></KeePassFile>";

    const Result result = ForeignImport::readKeePassXml(xml, nullptr, pool);
    QVERIFY2(result, qPrintable(result.error));
    const QList<Attachment> kept = result.entries.value(0).attachments();
    // part0 to part3. The oversized file before them must not count towards the entry's total, or
    // fewer parts would fit.
    QCOMPARE(kept.size(), 4);
    QCOMPARE(kept.last().name, QStringLiteral("part3"));
    // The two are "huge" and "part4". Both kinds of limit feed the same count, and the import
    // still succeeds.
    QCOMPARE(result.notCarried, QStringList{QStringLiteral("2 attachments too large (left out)")});

    // Many entries naming one file: together they stay within what a vault
    // can hold.
    FileReader::setMaximumSizeForTesting(1000);
    // With the maximum set to 1000 bytes, one use of this 600-byte file fits and two, 1200 bytes,
    // do not. The file is in the pool once, but it counts for each entry that holds it.
    const BinaryPool small{QByteArray(600, 'z')};
    const QByteArray twice = "<KeePassFile><Root><Group>"
                             "<Entry><Binary><Key>a</Key><Value Ref=\"0\"/></Binary></Entry>"
                             "<Entry><Binary><Key>a</Key><Value Ref=\"0\"/></Binary></Entry>"
                             "</Group></Root></KeePassFile>";
    const Result shared = ForeignImport::readKeePassXml(twice, nullptr, small);
    // The limit outlives this function. It is put back before the checks because a failing
    // QVERIFY2 returns at once and would leave the small limit in force for the tests after it.
    FileReader::setMaximumSizeForTesting(0);
    QVERIFY2(shared, qPrintable(shared.error));
    QCOMPARE(shared.entries.value(0).attachments().size(), 1);
    QVERIFY(shared.entries.value(1).attachments().isEmpty());
    QCOMPARE(shared.notCarried, QStringList{QStringLiteral("1 attachment too large (left out)")});
}

void TestKeePassXml::readsManyTagsInLinearTime()
{
    // A hostile file's Tags element can be long; reading it must not cost
    // the square of its length.
    QByteArray tags;
    // Comparing each tag with those before it would take about 45 billion comparisons at this
    // count, far beyond the time allowed below.
    const int count = 300000;
    for (int i = 0; i < count; ++i)
        tags += "t" + QByteArray::number(i) + ";";
    // The last tag repeats t1, the second of the list, so the reader has to look for duplicates
    // among the whole set and not just among neighbours.
    const QByteArray xml =
        "<KeePassFile><Root><Group><Entry><Tags>" + tags + "t1</Tags></Entry></Group></Root></KeePassFile>";
    QElapsedTimer timer;
    timer.start();
    const Result result = ForeignImport::readKeePassXml(xml);
    QVERIFY2(result, qPrintable(result.error));
    // 300001 tags go in and 300000 come out: the repeated t1 is dropped. The entry sits in the
    // outermost group, so no path tag is added.
    QCOMPARE(result.entries.value(0).tags().size(), count);
    // The bound is wide so that slow or busy machines pass; it is there to catch quadratic growth,
    // not to measure speed.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
}

void TestKeePassXml::readsOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("content");

    // The text is held once as a QString and encoded per row, so the rows differ in their bytes
    // and their declaration but must give the same entry.
    const QString document = QStringLiteral(
        "<KeePassFile><Root><Group><Name>Root</Name><Group><Name>Caf\u00e9s</Name>\n<Entry><String>"
        "<Key>Title</Key><Value>Cr\u00e8me br\u00fbl\u00e9e</Value></String></Entry></Group></Group></Root>"
        "</KeePassFile>");
    QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
                                              document.toLatin1());
    // The three bytes in front are the UTF-8 byte order mark. They stand before the XML
    // declaration, which otherwise has to be the very first thing in a document.
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + document.toUtf8());
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + document;
    // The byte order mark, low byte first, from which a parser learns the byte order before it can
    // read the declaration.
    QByteArray little("\xff\xfe");
    // Writes each UTF-16 unit low byte first: U+00E9 becomes e9 00. The high byte is wrapped in a
    // QByteArray because adding two chars would be integer addition, giving one number in place of
    // two bytes.
    for (const QChar c : utf16)
        little += char(c.unicode() & 0xff) + QByteArray(1, char(c.unicode() >> 8));
    QTest::newRow("UTF-16 little-endian") << little;
}

void TestKeePassXml::readsOtherEncodings()
{
    QFETCH(QByteArray, content);

    const Result result = ForeignImport::readKeePassXml(content);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 1);
    QCOMPARE(result.entries.at(0).title, QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e"));
    QCOMPARE(result.entries.at(0).tags(), QStringList{QStringLiteral("Caf\u00e9s")});
}

namespace {

// Enough entries to be read on several threads, each with a protected
// password, a version, and an attachment of a shared file; the middle
// third in the recycle bin.
constexpr qsizetype attachmentSize = 4000;

// Writes one entry per line, which the line numbers in firstFaultInDocumentOrder_data rely on. The
// Protector comes from the caller and must be new, since the reader's stream starts at 0.
QByteArray manyEntries(int count, Protector& protect)
{
    // Names the recycle bin without saying whether it is enabled, which counts as enabled. The
    // shared file is plain base64 and uses no part of the stream.
    QByteArray xml = "<KeePassFile><Meta><RecycleBinUUID>cmVjeWNsZWJpbmdyb3VwIQ==</RecycleBinUUID>"
                     "<Binaries><Binary ID=\"0\">" +
                     QByteArray(attachmentSize, 'x').toBase64() +
                     "</Binary></Binaries></Meta>\n"
                     "<Root><Group><Name>Root</Name>\n";
    for (int i = 0; i < count; ++i) {
        // With 6000 entries the bin opens before e2000 and closes before e4000, so 2000 entries
        // lie in it.
        if (i == count / 3)
            xml += "<Group><UUID>cmVjeWNsZWJpbmdyb3VwIQ==</UUID><Name>Bin</Name>\n";
        if (i == 2 * count / 3)
            xml += "</Group>\n";
        const QByteArray n = QByteArray::number(i);
        xml += "<Entry><String><Key>Title</Key><Value>e" + n +
               "</Value></String><String><Key>Password</Key><Value Protected=\"True\">";
        // The password and the older one further down are protected in the order they stand in the
        // text. e0 takes 2 + 4 bytes and e10 takes 3 + 5, so where an entry's share of the stream
        // begins depends on the lengths of all values before it.
        xml += protect("p" + n);
        xml += "</Value></String><Binary><Key>f" + n +
               "</Key><Value Ref=\"0\"/></Binary><History><Entry><String><Key>Password</Key>"
               "<Value Protected=\"True\">";
        xml += protect("old" + n);
        xml += "</Value></String></Entry></History></Entry>\n";
    }
    return xml + "</Group></Root></KeePassFile>\n";
}

} // namespace

void TestKeePassXml::readsManyEntriesSideBySide()
{
    constexpr int count = 6000;
    Protector protect;
    const QByteArray xml = manyEntries(count, protect);
    XorStream stream;
    const Result result = ForeignImport::readKeePassXml(xml, &stream);
    QVERIFY2(result, qPrintable(result.error));

    // The numbers of the entries outside the bin: 0 to 1999 and 4000 to 5999. Index 2000 of the
    // result must therefore be e4000, the first one after the bin.
    QList<int> expected;
    for (int i = 0; i < count; ++i) {
        if (i < count / 3 || i >= 2 * count / 3)
            expected.append(i);
    }
    QCOMPARE(result.entries.size(), expected.size());
    // Title, password, older password and file name all carry the entry's number, so an entry out
    // of place, or one put together from parts of two, shows up.
    for (qsizetype k = 0; k < expected.size(); ++k) {
        const Entry& entry = result.entries.at(k);
        const QString n = QString::number(expected.at(k));
        QCOMPARE(entry.title, QLatin1Char('e') + n);
        QCOMPARE(entry.password, QLatin1Char('p') + n);
        // Decrypts right only if both this value and the ones before it took their proper part of
        // the stream, including those of the 2000 binned entries.
        QCOMPARE(entry.history().value(0).password, QStringLiteral("old") + n);
        QCOMPARE(entry.attachments().value(0).name, QLatin1Char('f') + n);
    }
    QCOMPARE(result.notCarried,
             QStringList{QStringLiteral("%1 entries in the recycle bin (left out)").arg(count / 3)});

    // The entries' files together stay within what a vault can hold,
    // counted in document order however the entries were read.
    constexpr qsizetype kept = 2000;
    // 2000 files of 4000 bytes come to exactly 8,000,000, so a total equal to the limit must still
    // be accepted.
    FileReader::setMaximumSizeForTesting(kept * attachmentSize);
    // The first stream has moved on to the end of the document; reading again from the start needs
    // a new one.
    XorStream again;
    const Result limited = ForeignImport::readKeePassXml(xml, &again);
    // Put back before the checks, as in leavesOutLargeAttachments, because a failing check returns
    // from the function.
    FileReader::setMaximumSizeForTesting(0);
    QVERIFY2(limited, qPrintable(limited.error));
    // The first 2000 entries keep their file and the rest have none, with no gaps. A count taken
    // in the order threads finish would scatter the losses.
    for (qsizetype k = 0; k < limited.entries.size(); ++k)
        QCOMPARE(limited.entries.at(k).attachments().size(), k < kept ? 1 : 0);
    // This is the second notice, after the one on the recycle bin. The files of binned entries are
    // in neither number: 4000 entries less 2000 kept leaves 2000.
    QCOMPARE(limited.notCarried.value(1),
             QStringLiteral("%1 attachments too large (left out)").arg(limited.entries.size() - kept));
}

void TestKeePassXml::firstFaultInDocumentOrder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    Protector protect;
    const QByteArray many = manyEntries(6000, protect);
    const auto lineOf = [](const QByteArray& xml, const QByteArray& marker) {
        return QString::number(xml.left(xml.indexOf(marker)).count('\n') + 1);
    };
    // Takes the place of the closing Root tag and adds a second Root whose inner group has a name
    // of 5000 characters, over the path limit of 4096. It stays on one line and comes after the
    // entries, so their line numbers do not move.
    const QByteArray longPath = "</Root><Root><Group><Name>r</Name><Group><Name>" + QByteArray(5000, 'n') +
                                "</Name></Group></Group></Root>";
    // Faults in two entries far apart, and one in the structure after them.
    QByteArray faults = many;
    faults.replace("<Value>e4500</Value>", "<Value>e4500<b/></Value>");
    // Replaced second but earlier in the document, at e1500. Its message has to win over the
    // faults at e4500 and in the long path, even if a thread meets one of those first.
    faults.replace("<Value>e1500</Value>", "<Value Protected=\"True\">*</Value>");
    faults.replace("</Root>", longPath);
    QTest::newRow("the earlier entry") << faults
                                       << QStringLiteral("Line %1: the protected value is not valid base64.")
                                              .arg(lineOf(faults, "<Value Protected=\"True\">*"));
    // Without the fault at e1500 the one at e4500 is the first. The long path, which can be
    // noticed while the groups are walked and before the entries are read, must still not overtake
    // it.
    QByteArray later = many;
    later.replace("<Value>e4500</Value>", "<Value>e4500<b/></Value>");
    later.replace("</Root>", longPath);
    QTest::newRow("an entry before the structure")
        << later
        << QStringLiteral("The KeePass XML is malformed at line %1: ").arg(lineOf(later, "<Value>e4500<b/>"));
    QByteArray structure = many;
    structure.replace("</Root>", longPath);
    QTest::newRow("the structure after the entries")
        << structure << QStringLiteral("the group path is longer than 4096 characters.");
    // Cuts the text right after "<Value>e30". The break lies inside the recycle bin, so a fault
    // there is reported although the bin's entries would have been left out.
    QByteArray broken = many;
    broken.truncate(broken.indexOf("<Value>e3000</Value>") + 10);
    // The line is looked up in `many` because the cut document no longer holds the full marker.
    QTest::newRow("a document that breaks off")
        << broken
        << QStringLiteral("The KeePass XML is malformed at line %1: ").arg(lineOf(many, "<Value>e3000<"));
}

void TestKeePassXml::firstFaultInDocumentOrder()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // The data holds protected values, so a read without a stream would fail on the first of them
    // and hide the fault under test.
    XorStream stream;
    const Result result = ForeignImport::readKeePassXml(content, &stream);
    QVERIFY(!result);
    // Tests for a part of the message, since the text after "malformed at line" comes from the XML
    // parser and is not fixed here.
    QVERIFY2(result.error.contains(message), qPrintable(result.error + QLatin1String(" / ") + message));
    // A failed read gives no entries at all, not the ones read before the fault.
    QVERIFY(result.entries.isEmpty());
}

void TestKeePassXml::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QByteArray open = "<KeePassFile>\n<Root><Group><Name>Root</Name>\n";
    const QByteArray close = "</Group></Root></KeePassFile>";
    QTest::newRow("unclosed element")
        << QByteArray(open + "<Entry><String><Key>Title</Key>\n<Value>a</String>")
        << QStringLiteral("malformed at line 4");
    QTest::newRow("cut short") << fullExport.first(fullExport.indexOf("<History>"))
                               << QStringLiteral("The KeePass XML is malformed at line ");
    QTest::newRow("wrong root") << QByteArray(
                                       "<?xml version=\"1.0\"?>\n<KeePassDatabase><Root/></KeePassDatabase>")
                                << QStringLiteral("its root element is <KeePassDatabase>, not <KeePassFile>");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("malformed");
    // No entry refers to this file, yet it fails the import. The message names the file by its ID,
    // 3, which is not its place in the list.
    QTest::newRow("bad base64 in a binary")
        << QByteArray("<KeePassFile><Meta>\n<Binaries>\n<Binary ID=\"3\">aGVs*G8K</Binary></Binaries></Meta>"
                      "</KeePassFile>")
        << QStringLiteral("Line 3: the attachment file 3 is not valid base64.");
    QTest::newRow("bad gzip in a binary")
        << QByteArray("<KeePassFile><Meta><Binaries>\n<Binary ID=\"0\" Compressed=\"True\">aGVsbG8K</Binary>"
                      "</Binaries></Meta><Root><Group><Entry><Binary><Key>a</Key><Value Ref=\"0\"/></Binary>"
                      "</Entry></Group></Root></KeePassFile>")
        << QStringLiteral("Line 2: the attachment file 0 is not valid gzip data.");
    // The document has a list of files and the reference goes past its end, which is an error. The
    // attachments without a file in readsWhatKeePassXcExports are counted in notCarried instead.
    QTest::newRow("ref beyond the binaries")
        << QByteArray("<KeePassFile><Meta><Binaries><Binary ID=\"0\">aGVsbG8K</Binary></Binaries></Meta>\n"
                      "<Root><Group><Entry>\n<Binary><Key>a.txt</Key><Value Ref=\"1\"/></Binary>"
                      "</Entry></Group></Root></KeePassFile>")
        << QStringLiteral("Line 3: the attachment \"a.txt\" refers to file 1, which is not in the file.");
    QTest::newRow("deep nesting") << nestedGroups(1001)
                                  << QStringLiteral("the groups are nested more than 1000 deep.");
    // Each name fits on its own; joined they make 3000 + 1 + 3000 = 6001 characters, so the limit
    // is on the path and not on a single name.
    QTest::newRow("long group path") << QByteArray(open + "<Group><Name>" + QByteArray(3000, 'a') +
                                                   "</Name><Group><Name>" + QByteArray(3000, 'b') +
                                                   "</Name></Group></Group>" + close)
                                     << QStringLiteral("the group path is longer than 4096 characters.");
    // Tiny entries in a group of a long name: small as a file, large once
    // each entry has the group's path.
    QTest::newRow("more than a vault holds")
        << QByteArray(open + "<Group><Name>" + QByteArray(4000, 'a') + "</Name>" +
                      QByteArray("<Entry/>").repeated(70000) + "</Group>" + close)
        << QStringLiteral("Line 3: the entries come to more than a vault can hold (512 MiB).");
    // refused() passes no stream, so a value marked as protected cannot be read. Taking its base64
    // text as the password instead would import a wrong value unnoticed.
    QTest::newRow("protected without a key")
        << QByteArray(open +
                      "<Entry><String><Key>Password</Key>\n<Value Protected=\"True\">aGVsbG8K</Value>"
                      "</String></Entry>" +
                      close)
        << QStringLiteral("Line 4: the value is protected, but the file holds no key to read it.");
    // There is no stream here either, yet the message is about the base64: the text is checked
    // before the missing key is.
    QTest::newRow("bad base64 in a protected value")
        << QByteArray(open +
                      "<Entry><String><Key>Password</Key>\n<Value Protected=\"True\">aGVsbG8=K</Value>"
                      "</String></Entry>" +
                      close)
        << QStringLiteral("Line 4: the protected value is not valid base64.");
    // No document type, so no entity to expand and nothing to fetch.
    QTest::newRow("document type with an entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE KeePassFile [\n<!ENTITY big \"aaaaaaaa\">\n]>\n" +
                      open + "<Entry><String><Key>Title</Key><Value>&big;</Value></String></Entry>" + close)
        << QStringLiteral("Line 2: the file declares a document type (<!DOCTYPE>), which a KeePass XML "
                          "document never has.");
    QTest::newRow("external document type")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n\n<!DOCTYPE KeePassFile SYSTEM \"http://example.invalid/k.dtd\">" +
               open + close)
        << QStringLiteral("Line 3: the file declares a document type");
    // Without a document type only XML's five built-in entities and character references have a
    // meaning, so this name is an error and not an empty text.
    QTest::newRow("undeclared entity")
        << QByteArray(open + "<Entry><String><Key>Title</Key>\n<Value>&big;</Value></String></Entry>" + close)
        << QStringLiteral("The KeePass XML is malformed at line 4: ");
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?>\n" + open + close)
        << QStringLiteral(
               "The KeePass XML is written in the encoding x-no-such-encoding, which cannot be read.");
    // With no declaration and no byte order mark the text counts as UTF-8, where the byte e9
    // before "<" is an incomplete character. The import fails rather than putting a substitute
    // character into a title.
    QTest::newRow("not UTF-8 as it says")
        << QByteArray(open + "<Entry><String><Key>Title</Key>\n<Value>caf\xe9</Value></String></Entry>" +
                      close)
        << QStringLiteral("The KeePass XML is malformed at line 4: ");
    QTest::newRow("text after the document") << QByteArray(open + close + "\n<KeePassFile/>")
                                             << QStringLiteral("The KeePass XML is malformed at line 4: ");
    // A value holds text and nothing else. Keeping the "a" and skipping the element would shorten
    // a title or password without a word.
    QTest::newRow("element inside a value")
        << QByteArray(open + "<Entry><String><Key>Title</Key><Value>a<b/></Value></String></Entry>" + close)
        << QStringLiteral("malformed at line 3");
}

void TestKeePassXml::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    const Result result = ForeignImport::readKeePassXml(content);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    QVERIFY(result.entries.isEmpty());
}

void TestKeePassXml::recognised_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keepass");

    QTest::newRow("export") << fullExport << true;
    // The first 200 bytes already contain the root element, and recognition goes no further: the
    // rest need not be there or be well formed.
    QTest::newRow("cut short") << fullExport.first(200) << true;
    // Being XML is not enough; the root element decides.
    QTest::newRow("another XML document")
        << QByteArray("<?xml version=\"1.0\"?><html><body/></html>") << false;
    QTest::newRow("JSON") << QByteArray(R"({"items": []})") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestKeePassXml::recognised()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keepass);
    QCOMPARE(ForeignImport::looksLikeKeePassXml(content), keepass);
}

namespace {

// Runs keepassxc-cli with `input` on its standard input and a home of the
// test's own; the output, or empty after a failure.
QByteArray runPeer(const QString& program, const QString& home, const QStringList& arguments,
                   const QByteArray& input, bool* ok)
{
    QProcess process;
    // Starts from the real environment so that the program still finds its libraries and settings
    // such as the locale, then replaces the paths below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Together with the XDG paths this keeps the program from reading or changing the
    // configuration of whoever runs the tests.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // Lets a Qt program start on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start(program, arguments);
    process.write(input);
    // Ends the program's input. If it asks for more than it was given, it meets the end of the
    // input instead of waiting until the time runs out.
    process.closeWriteChannel();
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    // waitForFinished gives false if the program did not start or ran for more than 60 seconds;
    // the exit status and code are then not looked at. The program's own error text goes to the
    // test log, as the callers check nothing but the flag.
    if (!*ok)
        qWarning("%s", process.readAllStandardError().constData());
    // A command can succeed and print nothing, so callers go by `ok` and not by whether there is
    // output.
    return process.readAllStandardOutput();
}

} // namespace

void TestKeePassXml::readsWhatKeePassXcExports()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (program.isEmpty())
        QSKIP("keepassxc-cli is not installed");
    // The directory, with the database and the program's home in it, is removed when the test
    // function returns.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString db = home.filePath(QStringLiteral("x.kdbx"));
    // The program reads passwords from its standard input, a line for each prompt. Every command
    // after the first starts with this line to open the database.
    const QByteArray unlock = "opensesame\n";
    bool ok = false;
    // Each run overwrites `ok`, so it has to be checked before the next one. The check stands with
    // the caller because a failing QVERIFY leaves the function it is written in, and here that has
    // to be the test.
    const auto run = [&](const QStringList& arguments, const QByteArray& input) {
        const QByteArray output = runPeer(program, home.path(), arguments, input, &ok);
        return output;
    };

    // The password goes in twice, once for the prompt and once to confirm it. The 100 asks for a
    // key derivation of about that many milliseconds, which keeps the later commands quick.
    run({QStringLiteral("db-create"), QStringLiteral("--set-password"), QStringLiteral("-t"),
         QStringLiteral("100"), db},
        unlock + unlock);
    QVERIFY(ok);
    run({QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("jürgen"),
         QStringLiteral("--url"), QStringLiteral("https://mail.example/?a=1&b=2"), QStringLiteral("--notes"),
         QStringLiteral("first line\n<second> & \"third\""), QStringLiteral("-p"), db,
         QStringLiteral("Mail")},
        unlock + "s3cr<&>t\"ü\n");
    QVERIFY(ok);
    // The parent comes first, since a group is created inside one that exists.
    for (const QString& group : {QStringLiteral("Work"), QStringLiteral("Work/Servers")}) {
        run({QStringLiteral("mkdir"), QStringLiteral("-q"), db, group}, unlock);
        QVERIFY(ok);
    }
    run({QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("root"),
         QStringLiteral("-p"), db, QStringLiteral("Work/Servers/Build")},
        unlock + "first\n");
    QVERIFY(ok);
    // Changing the password makes the program keep the entry's former state as a version, which is
    // what the history checks below look for.
    run({QStringLiteral("edit"), QStringLiteral("-q"), QStringLiteral("-p"), db,
         QStringLiteral("Work/Servers/Build")},
        unlock + "second\n");
    QVERIFY(ok);
    QFile file(home.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello\n");
    // Closing writes the buffered bytes to disk, where the other program is about to read them.
    file.close();
    run({QStringLiteral("attachment-import"), QStringLiteral("-q"), db, QStringLiteral("Work/Servers/Build"),
         QStringLiteral("notes.txt"), file.fileName()},
        unlock);
    QVERIFY(ok);
    run({QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-p"), db, QStringLiteral("Old")},
        unlock + "old\n");
    QVERIFY(ok);
    // Removing an entry for the first time moves it to the recycle bin, so the export still
    // contains it.
    run({QStringLiteral("rm"), QStringLiteral("-q"), db, QStringLiteral("Old")}, unlock);
    QVERIFY(ok);
    const QByteArray xml =
        run({QStringLiteral("export"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("xml"), db},
            unlock);
    QVERIFY(ok);

    QVERIFY(ForeignImport::looksLikeKeePassXml(xml));
    // No stream: the program's XML export has its values in clear.
    const Result result = ForeignImport::readKeePassXml(xml);
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 2);
    const Entry& mail = result.entries.at(0);
    QCOMPARE(mail.title, QStringLiteral("Mail"));
    QCOMPARE(mail.user, QStringLiteral("jürgen"));
    QCOMPARE(mail.password, QStringLiteral("s3cr<&>t\"ü"));
    QCOMPARE(mail.url, QStringLiteral("https://mail.example/?a=1&b=2"));
    QCOMPARE(mail.notes, QStringLiteral("first line\n<second> & \"third\""));
    QVERIFY(mail.tags().isEmpty());
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters. The id itself is made by the
    // program and differs from run to run.
    QVERIFY(mail.id.startsWith(QLatin1Char('{')) && mail.id.size() == 38);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Times are set by the other program, so they are compared with the clock within ten minutes.
    // This would catch a wrong epoch or a local time taken for UTC in most zones.
    QVERIFY(mail.created().isValid() && qAbs(mail.created().secsTo(now)) < 600);
    QVERIFY(mail.modified() >= mail.created());

    const Entry& build = result.entries.at(1);
    QCOMPARE(build.title, QStringLiteral("Build"));
    QCOMPARE(build.password, QStringLiteral("second"));
    QCOMPARE(build.tags(), QStringList{QStringLiteral("Work/Servers")});
    // Asks for at least one version and checks the oldest. The exact number is left open, as it
    // depends on which commands the program keeps a version for.
    QVERIFY(!build.history().isEmpty());
    QCOMPARE(build.history().first().password, QStringLiteral("first"));
    // KeePassXC's XML export of a KDBX 4 database names its attachments
    // but leaves their files out.
    QVERIFY(build.attachments().isEmpty());
    QCOMPARE(result.notCarried, (QStringList{QStringLiteral("1 entry in the recycle bin (left out)"),
                                             QStringLiteral("1 attachment whose file the export lacks")}));
}

namespace {

// The title, tags and creation time are the same for each version; the password and the time of
// change tell them apart. The first tag serves as the group path when the entry is written, the
// second as a plain tag.
Entry version(const QString& id, const QString& password, const char* modified)
{
    Entry entry;
    entry.id = id;
    entry.title = QStringLiteral("Build");
    entry.password = password;
    entry.setTags({QStringLiteral("Work/Servers"), QStringLiteral("urgent")});
    entry.setCreated(utc("2023-01-02T03:04:05Z"));
    entry.setModified(utc(modified));
    return entry;
}

// Entries with every member the export carries.
QList<Entry> entriesToWrite()
{
    Entry build = version(QStringLiteral("{6f2e3c1a-9b4d-4e8f-a1b2-c3d4e5f60718}"),
                          QStringLiteral("p&ss\"w<rd>ü"), "2024-03-05T10:11:12Z");
    build.title = QStringLiteral("Build & <Deploy>");
    build.user = QStringLiteral("jürgen");
    build.url = QStringLiteral("https://build.example/?a=1&b=2");
    // The leading spaces, the newline at the end and the angle brackets have to survive both
    // writing and reading, since the round trip compares the notes exactly.
    build.notes = QStringLiteral("Line one\n  »zwei« <drei>\n");
    build.setFields({{QStringLiteral("Port"), QStringLiteral("2222"), false},
                     {QStringLiteral("PIN"), QStringLiteral("9917"), true},
                     {QStringLiteral("Empty"), QString(), false}});
    build.setOtp(QStringLiteral("otpauth://totp/Build?secret=JBFHX9CSUMMI2IFV&period=30&digits=6"));
    // The length is needed because of the zero byte at the start: three special bytes, a space and
    // six letters make 10.
    build.setAttachments({{QStringLiteral("hello.txt"), QByteArray("hello\n")},
                          {QStringLiteral("key.bin"), QByteArray("\0\x01\xff binary", 10)}});
    // Both versions have the id of the current entry and no attachments; the reader drops a
    // version's files, so any given here would not come back.
    build.setHistory({version(build.id, QStringLiteral("first"), "2023-06-01T00:00:00Z"),
                      version(build.id, QStringLiteral("second"), "2023-09-01T00:00:00Z")});

    // No tags, times or password, so the writer has to place it in the outermost group and the
    // reader must not make up what is missing.
    Entry bare;
    bare.id = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    bare.title = QStringLiteral("At the root");

    Entry mail;
    mail.id = QStringLiteral("{11111111-2222-4333-8444-555555555555}");
    mail.title = QStringLiteral("Mail");
    mail.user = QStringLiteral("anna@example.org");
    // The comma and the semicolon matter for the CSV export in writesWhatKeePassXcImports, where
    // they must not split the field.
    mail.password = QStringLiteral("s3cr,et;");
    // "Privat" becomes the group, so "Work/Servers" has to remain a plain tag here although it
    // contains a slash and is the group of another entry.
    mail.setTags({QStringLiteral("Privat"), QStringLiteral("Work/Servers")});
    mail.setCreated(utc("2022-02-02T02:02:02Z"));
    mail.setModified(utc("2022-02-03T02:02:02Z"));
    // The same name as a file of the first entry but with other contents, so a writer that stored
    // files by name would mix them up.
    mail.setAttachments({{QStringLiteral("hello.txt"), QByteArray("another file")}});
    return {build, bare, mail};
}

} // namespace

void TestKeePassXml::writesWhatItReads()
{
    const QList<Entry> entries = entriesToWrite();
    const QByteArray xml = ForeignExport::writeKeePassXml(entries);
    QVERIFY(ForeignImport::looksLikeKeePassXml(xml));
    const Result result = ForeignImport::readKeePassXml(xml);
    QVERIFY2(result, qPrintable(result.error));
    QVERIFY(result.notCarried.isEmpty());
    QCOMPARE(result.entries.size(), entries.size());
    // Entries are matched by id because the document is arranged by groups, and its order need not
    // be that of the list.
    for (const Entry& written : entries) {
        const auto read = std::find_if(result.entries.begin(), result.entries.end(),
                                       [&](const Entry& e) { return e.id == written.id; });
        // Has to come before the iterator is used; it points past the end if the entry is missing.
        QVERIFY2(read != result.entries.end(), qPrintable(written.title));
        // The JSON form compares the entry as a whole, so a member added to it later is covered
        // here without a new check.
        QCOMPARE(read->toJson(), written.toJson());
    }

    // What XML cannot hold is left out rather than making a document no
    // one reads; names KeePass keeps for itself are not taken by a field,
    // and an entry's files get names of their own.
    Entry odd;
    odd.title = QStringLiteral("bell\aand\x01nul");
    // Deeper than a tree readers take: the last group is named by the rest.
    QStringList parts(1200, QStringLiteral("g"));
    // 1200 groups would pass the reader's limit of 1000, though the path is just 2399 characters
    // long. The tag must still come back unchanged, so the last group written has a name with
    // slashes in it.
    odd.setTags({parts.join(QLatin1Char('/'))});
    // Written as it stands, this field would come back as the entry's user name. The checks below
    // expect it under "UserName 2" and an empty user.
    odd.setFields({{QStringLiteral("UserName"), QStringLiteral("shadow"), false}});
    odd.setAttachments(
        {{QStringLiteral("a.txt"), QByteArray("one")}, {QStringLiteral("a.txt"), QByteArray("two")}});
    const Result oddRead = ForeignImport::readKeePassXml(ForeignExport::writeKeePassXml({odd}));
    QVERIFY2(oddRead, qPrintable(oddRead.error));
    // The two control characters are dropped and the text around them closes up.
    QCOMPARE(oddRead.entries.value(0).title, QStringLiteral("bellandnul"));
    QVERIFY(oddRead.entries.value(0).user.isEmpty());
    QCOMPARE(oddRead.entries.value(0).fields(),
             (QList<CustomField>{{QStringLiteral("UserName 2"), QStringLiteral("shadow"), false}}));
    // No id was set on this entry, so a random one is made for the document.
    QVERIFY(QUuid(oddRead.entries.value(0).id).version() == QUuid::Random);
    QCOMPARE(oddRead.entries.value(0).tags(), odd.tags());
    // Both files are kept, and the second gets a number added to its name.
    QCOMPARE(oddRead.entries.value(0).attachments(),
             (QList<Attachment>{{QStringLiteral("a.txt"), QByteArray("one")},
                                {QStringLiteral("a.txt (2)"), QByteArray("two")}}));
}

void TestKeePassXml::writesWhatKeePassXcImports()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (program.isEmpty())
        QSKIP("keepassxc-cli is not installed");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QList<Entry> entries = entriesToWrite();
    QFile xml(home.filePath(QStringLiteral("export.xml")));
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write(ForeignExport::writeKeePassXml(entries));
    // The file has to be on disk in full before the other program opens it.
    xml.close();

    const QString db = home.filePath(QStringLiteral("new.kdbx"));
    const QByteArray unlock = "opensesame\n";
    bool ok = false;
    // The password is sent twice, because the import creates a new database and asks for it to be
    // confirmed.
    runPeer(program, home.path(), {QStringLiteral("import"), QStringLiteral("-p"), xml.fileName(), db},
            unlock + unlock, &ok);
    QVERIFY(ok);
    const QByteArray csv = runPeer(
        program, home.path(),
        {QStringLiteral("export"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("csv"), db},
        unlock, &ok);
    QVERIFY(ok);

    CsvReader reader(csv);
    QStringList header;
    QVERIFY(reader.next(header));
    // Pins the first seven columns, because the rows below are read by position; the two time
    // columns are looked up by name.
    QCOMPARE(header.mid(0, 7),
             (QStringList{QStringLiteral("Group"), QStringLiteral("Title"), QStringLiteral("Username"),
                          QStringLiteral("Password"), QStringLiteral("URL"), QStringLiteral("Notes"),
                          QStringLiteral("TOTP")}));
    // Keyed by title, which works because the three titles differ. Two equal ones would overwrite
    // each other and fail the size check.
    QHash<QString, QStringList> rows;
    QStringList record;
    while (reader.next(record))
        rows.insert(record.value(1), record);
    // next() gives false both at the end and on an error, so the error text has to be checked to
    // tell a full read from one that broke off.
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    QCOMPARE(rows.size(), entries.size());
    for (const Entry& entry : entries) {
        // The program writes the group with the outermost one in front, which is "Root" here. The
        // first tag gives the rest of the path, as for the writer.
        const QString group =
            entry.tags().isEmpty() ? QStringLiteral("Root") : QStringLiteral("Root/") + entry.tags().first();
        const QStringList row = rows.value(entry.title);
        QCOMPARE(row.mid(0, 6),
                 (QStringList{group, entry.title, entry.user, entry.password, entry.url, entry.notes}));
        // KeePassXC writes the code's URI its own way: the parameters stay.
        if (entry.created().isValid()) {
            QCOMPARE(row.value(header.indexOf(QStringLiteral("Created"))), Entry::timeText(entry.created()));
            QCOMPARE(row.value(header.indexOf(QStringLiteral("Last Modified"))),
                     Entry::timeText(entry.modified()));
        }
        // Either both have a code or neither does, which also covers the two entries without one.
        QCOMPARE(row.value(6).isEmpty(), entry.otp().isEmpty());
        if (!entry.otp().isEmpty()) {
            const Totp::Parsed theirs = Totp::parse(row.value(6));
            const Totp::Parsed ours = Totp::parse(entry.otp());
            QVERIFY(theirs && ours);
            QCOMPARE(theirs.parameters.secret, ours.parameters.secret);
            QCOMPARE(theirs.parameters.period, ours.parameters.period);
            QCOMPARE(theirs.parameters.digits, ours.parameters.digits);
        }
    }

    // What CSV does not show, read back from KeePassXC's XML: the tags,
    // custom fields and earlier versions it kept.
    const QByteArray back = runPeer(
        program, home.path(),
        {QStringLiteral("export"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("xml"), db},
        unlock, &ok);
    QVERIFY(ok);
    const Result reread = ForeignImport::readKeePassXml(back);
    QVERIFY2(reread, qPrintable(reread.error));
    QCOMPARE(reread.entries.size(), entries.size());
    for (const Entry& entry : entries) {
        const auto read = std::find_if(reread.entries.begin(), reread.entries.end(),
                                       [&](const Entry& e) { return e.id == entry.id; });
        QVERIFY2(read != reread.entries.end(), qPrintable(entry.title));
        // The order counts: the group path has to come back as the first tag, followed by the
        // others.
        QCOMPARE(read->tags(), entry.tags());
        // KeePassXC keeps an entry's strings in the order of their names.
        const auto byName = [](QList<CustomField> fields) {
            // Sorts a copy, as the parameter is taken by value, and is applied to both sides so
            // that neither order matters.
            std::sort(fields.begin(), fields.end(),
                      [](const CustomField& a, const CustomField& b) { return a.name < b.name; });
            return fields;
        };
        QCOMPARE(byName(read->fields()), byName(entry.fields()));
        // Checked before the loop, which uses the written entry's count as an index into the list
        // that was read.
        QCOMPARE(read->history().size(), entry.history().size());
        for (qsizetype i = 0; i < entry.history().size(); ++i)
            QCOMPARE(read->history().at(i).password, entry.history().at(i).password);
    }

    // The files went with the entries.
    const QString exported = home.filePath(QStringLiteral("key.bin"));
    // The entry is named by its group path and title, so this also needs the "&" and "<" in the
    // title to have been imported right.
    runPeer(program, home.path(),
            {QStringLiteral("attachment-export"), QStringLiteral("-q"), db,
             QStringLiteral("Work/Servers/Build & <Deploy>"), QStringLiteral("key.bin"), exported},
            unlock, &ok);
    QVERIFY(ok);
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares the raw bytes of key.bin, including the zero byte at its start, with what was given
    // to the writer.
    QCOMPARE(file.readAll(), entries.first().attachments().at(1).data);
}

// Runs the slots under a QCoreApplication, which needs no display. The moc output is included
// after it because a Q_OBJECT class declared in a .cpp file is visible to no other source file.
QTEST_GUILESS_MAIN(TestKeePassXml)

#include "tst_keepassxml.moc"

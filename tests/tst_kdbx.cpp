// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading KeePass databases. The databases are written at test time by the
// installed peers: pykeepass (through /usr/bin/python3, with the header of a
// new database rewritten to choose the cipher, the key derivation or KDBX
// 3.1, see data/kdbx/make_kdbx.py) and keepassxc-cli, whose db-create writes
// KDBX 3.1 with AES-KDF. The refusals are shown on such files, damaged in
// one place each.

#include "vault/filereader.h"
#include "vault/foreign/kdbx.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

using ForeignImport::Credentials;
using ForeignImport::Result;

using Mutation = std::function<void(QByteArray&)>;
// Lets a change to the file's bytes be a column of refused_data(): QTest keeps cells by metatype,
// and a lambda converted to Mutation can then be fetched like a string.
Q_DECLARE_METATYPE(Mutation)

class TestKdbx final : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the other slots. It finds out which tools are there and writes
    // the key files that the rows later name.
    void initTestCase();
    void reads_data();
    void reads();
    void refused_data();
    void refused();
    void refusesOversizedContent();
    void readsContentThatPacksTightly();
    void recognised();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool pykeepass(const QString& out, const QStringList& arguments);
    bool keepassxc(const QStringList& arguments, const QByteArray& input);
    QByteArray contents(const QString& name) const;

    // One folder for the whole run. Key files and the two base databases are shared between rows,
    // so a file name used by one test must not be taken for something else by another. The folder
    // goes away with the test object.
    QTemporaryDir m_dir;
    // Both flags are set once in initTestCase(). Tests that need a missing tool are skipped rather
    // than failed.
    bool m_havePykeepass = false;
    bool m_haveKeepassxc = false;
};

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
// The rows with a wrong password, a wrong key file, one too many and one left out all expect this
// same text.
const QString wrongKeyText = QStringLiteral("The password or the key file is wrong. Databases protected by a "
                                            "hardware key (challenge-response) cannot be read.");

// The texts passed end in Z, which Qt::ISODate reads as UTC, so comparisons do not depend on the
// machine's time zone.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Gives the first entry with this title, or null. The pointer goes into result.entries, so it is
// good as long as the result lives and its list is not changed.
const Entry* find(const Result& result, const QString& title)
{
    for (const Entry& entry : result.entries) {
        if (entry.title == title)
            return &entry;
    }
    return nullptr;
}

// Where the outer header ends (after its end field), walking its fields.
qsizetype headerEnd(const QByteArray& file)
{
    // The major version stands at offset 10 in little-endian order. It decides the width of the
    // size in each field: 4 bytes in KDBX 4, 2 bytes before it.
    const bool four = qFromLittleEndian<quint16>(file.constData() + 10) == 4;
    // The fields begin after two 4-byte signatures and the 4-byte version.
    qsizetype at = 12;
    // The walk relies on an intact header with an end field and does no bounds checks. Call it
    // before a change to a field's size, not after.
    while (true) {
        const quint8 id = quint8(file.at(at));
        const qsizetype size = four ? qsizetype(qFromLittleEndian<quint32>(file.constData() + at + 1))
                                    : qsizetype(qFromLittleEndian<quint16>(file.constData() + at + 1));
        at += 1 + (four ? 4 : 2);
        // The end field has data of its own, which still belongs to the header. With 4-byte sizes,
        // an end field at 200 that declares 4 bytes moves the position to 205 and gives 209.
        if (id == 0)
            return at + size;
        at += size;
    }
}

// Where a header field's size stands (its data follows the size).
qsizetype fieldAt(const QByteArray& file, quint8 wanted)
{
    const bool four = qFromLittleEndian<quint16>(file.constData() + 10) == 4;
    qsizetype at = 12;
    while (true) {
        const quint8 id = quint8(file.at(at));
        const qsizetype size = four ? qsizetype(qFromLittleEndian<quint32>(file.constData() + at + 1))
                                    : qsizetype(qFromLittleEndian<quint16>(file.constData() + at + 1));
        // Tested before the end check, so that the end field itself could be asked for as well.
        if (id == wanted)
            return at + 1;
        if (id == 0)
            return -1;
        at += 1 + (four ? 4 : 2) + size;
    }
}

// A KDBX 4 header's checksum made to match again after a change, so that
// the change itself is what the reader meets.
void rehash(QByteArray& file)
{
    // The SHA-256 of all header bytes stands in the 32 bytes right behind them. The header's HMAC,
    // which follows, depends on the key and is left as it was.
    const qsizetype end = headerEnd(file);
    file.replace(end, 32, QCryptographicHash::hash(file.first(end), QCryptographicHash::Sha256));
}

// The value of a KDF parameter, found by its one-letter key.
qsizetype kdfValueAt(const QByteArray& file, const QByteArray& key)
{
    // Builds the bytes as they stand in the file: the key's length as 4 little-endian bytes, then
    // the key. For "M" that is 01 00 00 00 4D. Having the length in the pattern avoids a hit on a
    // stray letter M.
    QByteArray item(4, '\0');
    qToLittleEndian<quint32>(quint32(key.size()), item.data());
    item += key;
    // The search starts at field 11, which holds the KDF parameters, so that equal bytes in
    // earlier fields are passed over.
    const qsizetype at = file.indexOf(item, fieldAt(file, 11));
    // Skips the pattern and the 4-byte length of the value. For "M" found at 100 the value is at
    // 100 + 5 + 4 = 109.
    return at < 0 ? -1 : at + item.size() + 4;
}

// Overwrites the number in place and renews the checksum. The width must be the one the parameter
// has in the file, since its stored length is not changed: 8 for "M" and "I", 4 for "P". A wider
// write would run into the next parameter.
void setKdfNumber(QByteArray& file, const QByteArray& key, quint64 value, int bytes)
{
    const qsizetype at = kdfValueAt(file, key);
    // Inside a helper a failed QVERIFY records the failure but returns from the helper alone; the
    // calling test goes on.
    QVERIFY(at > 0);
    if (bytes == 8)
        qToLittleEndian<quint64>(value, file.data() + at);
    else
        qToLittleEndian<quint32>(quint32(value), file.data() + at);
    rehash(file);
}

// The first HMAC block of a KDBX 4 database: its size field's offset.
qsizetype firstBlockSizeAt(const QByteArray& file)
{
    // Between the header and this size lie the header's SHA-256 and HMAC (64 bytes) and the
    // block's own HMAC (32 bytes). With a header of 250 bytes the size is at 346, and the block's
    // data at 350.
    return headerEnd(file) + 64 + 32;
}

} // namespace

// Has the script write a database called out into the shared folder. The arguments go on behind
// the path in the script's own order: version, KDF, cipher, options.
bool TestKdbx::pykeepass(const QString& out, const QStringList& arguments)
{
    QProcess process;
    process.start(python, QStringList{QStringLiteral(QUILLMARTE_TEST_DATA "/kdbx/make_kdbx.py"), path(out)} +
                              arguments);
    // waitForFinished is also false when the program could not be started or took more than a
    // minute. The script's error output goes to the test log, as the caller sees just true or
    // false.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("make_kdbx.py failed: %s", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool TestKdbx::keepassxc(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    // Lets callers name databases by their bare file name.
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("keepassxc-cli"), arguments);
    // The input answers the tool's prompts, one line for each, in the order in which it asks.
    process.write(input);
    // Closing the channel gives the tool an end of input, so it cannot sit waiting for an answer
    // that the input does not hold.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("keepassxc-cli %s failed: %s", qPrintable(arguments.value(0)),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Gives an empty array when the file cannot be opened; refused() checks for that before it changes
// any byte.
QByteArray TestKdbx::contents(const QString& name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestKdbx::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess probe;
    // Having the interpreter is not enough: the import itself is tried, and the exit code tells
    // whether the module is there.
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pykeepass")});
    m_havePykeepass =
        QFileInfo(python).isExecutable() && probe.waitForFinished(30000) && probe.exitCode() == 0;
    m_haveKeepassxc = !QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli")).isEmpty();

    // Key files of each kind the reader knows.
    const QByteArray raw =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // The QVERIFY in here leaves the lambda, not initTestCase(). The file is closed when the
    // lambda ends, so it is complete for the tools.
    const auto write = [this](const QString& name, const QByteArray& data) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    write(QStringLiteral("raw32.key"), raw);
    // The first byte is changed from 00 to ff, so this file holds another key than raw32.key: 64
    // hex digits that begin with ff01.
    write(QStringLiteral("hex64.key"), QByteArray(raw).replace(0, 1, "\xff").toHex());
    // Neither 32 bytes long, nor 64 hex digits, nor XML, so what remains is to take the hash of
    // the whole file as the key.
    write(QStringLiteral("hashed.key"), QByteArray("any file at all, hashed whole\n"));
    write(QStringLiteral("xml1.key"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeyFile><Meta><Version>1.00"
          "</Version></Meta><Key><Data>" +
              QByteArray(32, 'k').toBase64() + "</Data></Key></KeyFile>\n");
    // Well formed as a key of 32 bytes, but no database is made with it: for the rows that need a
    // wrong key file.
    write(QStringLiteral("other.key"), QByteArray(32, 'o'));
    // XML with a Data element but another root element. The database is made with it, so the
    // reader must treat it as the tool does and not refuse it as a broken key file.
    write(QStringLiteral("plain.xml"),
          "<?xml version=\"1.0\"?>\n<notes><Data>an XML file, not a key file</Data></notes>\n");
    // Here the root does say KeyFile, but the data is not hex. Unlike plain.xml, this one has to
    // be refused.
    write(QStringLiteral("bad.keyx"), "<?xml version=\"1.0\"?>\n<KeyFile><Meta><Version>2.0</Version></Meta>"
                                      "<Key><Data Hash=\"00000000\">not hex at all</Data></Key></KeyFile>\n");
}

void TestKdbx::reads_data()
{
    // Chooses the branch in reads(): which tool makes the database, and which entries are
    // expected. The format column stays empty for keepassxc-cli, which is given no choice of
    // format.
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QStringList>("format"); // make_kdbx.py's version, KDF, cipher and options
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<int>("version");

    // Has a letter outside ASCII, so both sides must agree on how the password is encoded before
    // it is hashed.
    const QString pw = QStringLiteral("correct h\u00f6rse");
    QTest::newRow("pykeepass 4, Argon2id, ChaCha20, password")
        << "pykeepass" << QStringList{"4", "argon2id", "chacha20"} << pw << QString() << 4;
    QTest::newRow("pykeepass 4, Argon2d, AES-256, password and XML key file 1.0")
        << "pykeepass" << QStringList{"4", "argon2d", "aes256"} << pw << "xml1.key" << 4;
    QTest::newRow("pykeepass 4, AES-KDF, Twofish, password and 32-byte key file")
        << "pykeepass" << QStringList{"4", "aeskdf", "twofish"} << pw << "raw32.key" << 4;
    QTest::newRow("pykeepass 4.1, Argon2id, AES-256, password")
        << "pykeepass" << QStringList{"4", "argon2id", "aes256", "--minor", "1"} << pw << QString() << 4;
    QTest::newRow("pykeepass 3.1, AES-KDF, AES-256, password")
        << "pykeepass" << QStringList{"3", "aeskdf", "aes256"} << pw << QString() << 3;
    // The password is empty, and reads() then passes no --password at all: the key comes from the
    // key file alone.
    QTest::newRow("pykeepass 3.1, AES-KDF, Twofish, hex key file alone")
        << "pykeepass" << QStringList{"3", "aeskdf", "twofish"} << QString() << "hex64.key" << 3;
    QTest::newRow("pykeepass 3.1, AES-KDF, ChaCha20, password and hashed key file")
        << "pykeepass" << QStringList{"3", "aeskdf", "chacha20"} << pw << "hashed.key" << 3;
    QTest::newRow("keepassxc-cli 3.1, AES-KDF, AES-256, password")
        << "keepassxc" << QStringList() << pw << QString() << 3;
    // initTestCase() writes no cli.keyx; db-create makes it while the row runs.
    QTest::newRow("keepassxc-cli 3.1, password and its own XML key file 2.0")
        << "keepassxc" << QStringList() << pw << "cli.keyx" << 3;
    QTest::newRow("keepassxc-cli 3.1, password and an XML file of another kind")
        << "keepassxc" << QStringList() << pw << "plain.xml" << 3;
}

void TestKdbx::reads()
{
    QFETCH(QString, maker);
    QFETCH(QStringList, format);
    QFETCH(QString, password);
    QFETCH(QString, keyFile);
    QFETCH(int, version);
    // Runs of characters other than letters, digits and underscores become one hyphen: "pykeepass
    // 4, Argon2id, ChaCha20, password" gives "pykeepass-4-Argon2id-ChaCha20-password.kdbx".
    // Distinct names keep the rows apart in the shared folder.
    const QString name =
        QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-") +
        QStringLiteral(".kdbx");
    // An empty name stays empty, which means no key file; path() would turn it into the folder's
    // own path.
    const QString keyPath = keyFile.isEmpty() ? QString() : path(keyFile);

    if (maker == QLatin1String("pykeepass")) {
        if (!m_havePykeepass)
            QSKIP("/usr/bin/python3 with pykeepass is not installed");
        QStringList arguments = format;
        if (!password.isEmpty())
            arguments << QStringLiteral("--password") << password;
        if (!keyPath.isEmpty())
            arguments << QStringLiteral("--keyfile") << keyPath;
        QVERIFY(pykeepass(name, arguments));
    } else {
        if (!m_haveKeepassxc)
            QSKIP("keepassxc-cli is not installed");
        // Once the database has a key file, the commands after db-create need it to open the
        // database, so the option is kept for all of them.
        QStringList key;
        if (!keyPath.isEmpty())
            key << QStringLiteral("-k") << keyPath;
        const QByteArray pwLine = password.toUtf8() + '\n';
        QStringList create{QStringLiteral("db-create"), QStringLiteral("-q"),
                           QStringLiteral("--set-password")};
        if (!keyPath.isEmpty()) {
            if (keyPath.endsWith(QLatin1String(".keyx")))
                QFile::remove(keyPath); // db-create writes a new key file; it takes one that exists
            create << QStringLiteral("--set-key-file") << keyPath;
        }
        // The password goes in twice, as db-create asks for it and then for its repetition.
        QVERIFY(keepassxc(create << name, pwLine + pwLine));
        QVERIFY(keepassxc(QStringList{"mkdir", "-q"} + key + QStringList{name, "Network"}, pwLine));
        // With -p the tool asks for the entry's password too. Its input therefore has two lines,
        // first the database's password and then the entry's.
        QVERIFY(keepassxc(QStringList{"add", "-q", "-u", "admin", "--url", "https://router.local", "--notes",
                                      "first line\nsecond line", "-p"} +
                              key + QStringList{name, "Network/Router"},
                          pwLine + "r\u00f6uter-pw\n"));
        QFile attachment(path(QStringLiteral("attachment.txt")));
        QVERIFY(attachment.open(QIODevice::WriteOnly));
        attachment.write("hello attachment\n");
        // Closed before the import, so that the bytes are on disk when the other process reads
        // them.
        attachment.close();
        QVERIFY(keepassxc(QStringList{"attachment-import", "-q"} + key +
                              QStringList{name, "Network/Router", "hello.txt", attachment.fileName()},
                          pwLine));
    }
    const QByteArray file = contents(name);
    // Makes sure the tool wrote the format the row is about. This is the major version alone, so
    // the 4.1 row expects 4 as well.
    QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 10), quint16(version));

    const Result result = ForeignImport::readKdbx(file, Credentials{password, keyPath});
    QVERIFY2(result, qPrintable(result.error));

    // This branch knows its one entry from the commands above and ends here. What follows
    // describes the two entries that make_kdbx.py writes.
    if (maker == QLatin1String("keepassxc")) {
        QCOMPARE(result.entries.size(), 1);
        const Entry& router = result.entries.first();
        QCOMPARE(router.title, QStringLiteral("Router"));
        QCOMPARE(router.user, QStringLiteral("admin"));
        QCOMPARE(router.password, QStringLiteral("r\u00f6uter-pw"));
        QCOMPARE(router.url, QStringLiteral("https://router.local"));
        QCOMPARE(router.notes, QStringLiteral("first line\nsecond line"));
        // The group made with mkdir comes back as a tag of the entry.
        QCOMPARE(router.tags(), QStringList{QStringLiteral("Network")});
        QCOMPARE(router.attachments(),
                 (QList<Attachment>{{QStringLiteral("hello.txt"), QByteArray("hello attachment\n")}}));
        return;
    }
    QCOMPARE(result.entries.size(), 2);
    const Entry* webmail = find(result, QStringLiteral("Webmail"));
    const Entry* bank = find(result, QStringLiteral("Bank"));
    // Comes before the first use of either pointer, since find() gives null for a title that is
    // not there.
    QVERIFY(webmail && bank);
    QCOMPARE(webmail->user, QStringLiteral("alice"));
    QCOMPARE(webmail->password, QStringLiteral("p\u00e4ss-w\u00f6rd \U0001F511"));
    QCOMPARE(webmail->url, QStringLiteral("https://mail.example.com"));
    QCOMPARE(webmail->notes, QStringLiteral("first line\nsecond line"));
    // Lists are compared in order, so the path "Work/Mail" has to come before the two plain tags.
    QCOMPARE(webmail->tags(),
             (QStringList{QStringLiteral("Work/Mail"), QStringLiteral("personal"), QStringLiteral("mail")}));
    QCOMPARE(webmail->fields(),
             (QList<CustomField>{{QStringLiteral("PIN"), QStringLiteral("4711"), true},
                                 {QStringLiteral("Hint"), QStringLiteral("the usual one"), false}}));
    QCOMPARE(webmail->otp(),
             QStringLiteral("otpauth://totp/Webmail:alice?secret=JBFHX9CSUMMI2IFV&issuer=Webmail"));
    QCOMPARE(webmail->attachments(),
             (QList<Attachment>{{QStringLiteral("hello.txt"), QByteArray("hello attachment\n")}}));
    QCOMPARE(webmail->created(), utc("2021-03-04T05:06:07Z"));
    QCOMPARE(webmail->modified(), utc("2023-06-07T08:09:10Z"));
    // The old state is in the history with its own password and time, and does not count as a
    // third entry in the size checked above.
    QCOMPARE(webmail->history().size(), 1);
    QCOMPARE(webmail->history().first().password, QStringLiteral("old-password"));
    QCOMPARE(webmail->history().first().modified(), utc("2022-01-02T03:04:05Z"));
    QCOMPARE(bank->user, QStringLiteral("bob"));
    QCOMPARE(bank->password, QStringLiteral("s3cret"));
    QVERIFY(bank->tags().isEmpty());
    QVERIFY(bank->history().isEmpty());
}

void TestKdbx::refused_data()
{
    QTest::addColumn<QString>("base"); // "4": pykeepass KDBX 4, "3": keepassxc-cli 3.1 with a key file
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<QString>("error");

    const QString pw = QStringLiteral("pw");
    // For rows where the file stays intact and the credentials are what is wrong.
    const Mutation none = [](QByteArray&) {};
    // Takes a function rather than a number because some cuts depend on the header's length, known
    // once the file exists. It is captured by value, as the Mutation outlives this call.
    const auto truncateAt = [](std::function<qsizetype(const QByteArray&)> where) {
        return Mutation([where](QByteArray& file) { file.truncate(where(file)); });
    };
    const QString headerTruncated =
        QStringLiteral("The KeePass database is truncated: it ends inside its header.");

    QTest::newRow("not a database") << "4"
                                    << Mutation([](QByteArray& f) { f = "just some text, not a database"; })
                                    << pw << QString() << "This is not a KeePass database.";
    // Byte 4 begins the second signature. Changing it from 67 to 65 gives the KeePass 1 signature,
    // the same pair that recognised() checks.
    QTest::newRow("KeePass 1") << "4" << Mutation([](QByteArray& f) { f[4] = '\x65'; }) << pw << QString()
                               << "This is a KeePass 1 database, which cannot be read";
    QTest::newRow("version 5") << "4" << Mutation([](QByteArray& f) { f[10] = 5; }) << pw << QString()
                               << "This KeePass database has version 5.0, which cannot be read";
    QTest::newRow("4: wrong password") << "4" << none << "wrong" << QString() << wrongKeyText;
    QTest::newRow("4: a key file it has none of") << "4" << none << pw << "other.key" << wrongKeyText;
    QTest::newRow("3.1: wrong password") << "3" << none << "wrong"
                                         << "made.keyx" << wrongKeyText;
    QTest::newRow("3.1: wrong key file") << "3" << none << pw << "other.key" << wrongKeyText;
    QTest::newRow("3.1: key file left out") << "3" << none << pw << QString() << wrongKeyText;
    // damaged.keyx is a copy of the real key file with one digit of its hash changed; refused()
    // writes it together with the base3 database.
    QTest::newRow("3.1: key file's hash damaged")
        << "3" << none << pw << "damaged.keyx"
        << "The key file damaged.keyx is damaged: its hash does not match";
    QTest::newRow("4: key file not valid") << "4" << none << pw << "bad.keyx"
                                           << "The key file bad.keyx is not a valid key file.";
    // Past the 4-byte size, this flips a bit in the fourth data byte of field 4. The checksum is
    // left as it was on purpose: its mismatch is what the row is about.
    QTest::newRow("4: header damaged")
        << "4" << Mutation([](QByteArray& f) { f[fieldAt(f, 4) + 4 + 3] ^= 1; }) << pw << QString()
        << "The KeePass database's header is damaged: it does not match its checksum.";
    // In 3.1 the size takes 2 bytes, so + 2 is the first data byte.
    QTest::newRow("3.1: compression flags damaged")
        << "3" << Mutation([](QByteArray& f) { f[fieldAt(f, 3) + 2] = 7; }) << pw << "made.keyx"
        << "The KeePass database's header is damaged: field 3 is missing or not valid.";
    // The checksum is renewed after the change; without that the row would end in the message
    // about a damaged header and not reach the cipher.
    QTest::newRow("4: unknown cipher") << "4" << Mutation([](QByteArray& f) {
        f[fieldAt(f, 2) + 4] ^= 0x55;
        rehash(f);
    }) << pw << QString() << "The KeePass database is encrypted with a cipher that cannot be read.";
    QTest::newRow("4: unknown key derivation") << "4" << Mutation([](QByteArray& f) {
        // The same with the id of the key derivation, which is stored as a parameter with the
        // longer key "$UUID".
        f[kdfValueAt(f, "$UUID")] ^= 0x55;
        rehash(f);
    }) << pw << QString() << "The KeePass database uses a key derivation that cannot be read.";
    // 4 shifted by 30 is 4294967296 bytes, or 4 GiB. The cast comes first because the value does
    // not fit in 32 bits.
    QTest::newRow("4: Argon2 asks for 4 GiB")
        << "4" << Mutation([](QByteArray& f) { setKdfNumber(f, "M", quint64(4) << 30, 8); }) << pw
        << QString() << "The KeePass database's key derivation asks for 4 GiB of memory, more than 2 GiB.";
    QTest::newRow("4: Argon2 asks for a billion iterations")
        << "4" << Mutation([](QByteArray& f) { setKdfNumber(f, "I", 1000000000, 8); }) << pw << QString()
        << "The KeePass database's key derivation asks for 1000000000 rounds, more than 100000.";
    // The number of lanes is stored in 4 bytes, hence the other width.
    QTest::newRow("4: Argon2 without lanes")
        << "4" << Mutation([](QByteArray& f) { setKdfNumber(f, "P", 0, 4); }) << pw << QString()
        << "The KeePass database's key derivation parameters are not valid.";
    QTest::newRow("3.1: AES-KDF asks for 2^40 rounds")
        << "3" << Mutation([](QByteArray& f) {
               // Field 6 holds the rounds as a 64-bit number, behind its 2-byte size. 2^40 is
               // 1099511627776, above the limit of 2^32 - 1 named in the message.
               qToLittleEndian<quint64>(quint64(1) << 40, f.data() + fieldAt(f, 6) + 2);
           })
        << pw << "made.keyx"
        << "The KeePass database's key derivation asks for 1099511627776 rounds, more than 4294967295.";
    // fieldAt gives the offset of the size itself, so this changes the size and not the data. The
    // checksum is not renewed, since headerEnd would then walk by the false size. The expected
    // text stops at "but only", as the count that follows depends on the file.
    QTest::newRow("4: huge header field")
        << "4"
        << Mutation([](QByteArray& f) { qToLittleEndian<quint32>(0x7fffffff, f.data() + fieldAt(f, 2)); })
        << pw << QString()
        << "The KeePass database is truncated or damaged: header field 2 declares 2147483647 bytes, but only";
    QTest::newRow("3.1: huge header field")
        << "3" << Mutation([](QByteArray& f) { qToLittleEndian<quint16>(0xffff, f.data() + fieldAt(f, 4)); })
        << pw << "made.keyx"
        << "The KeePass database is truncated or damaged: header field 4 declares 65535 bytes, but only";
    QTest::newRow("4: huge block")
        << "4" << Mutation([](QByteArray& f) {
               // 0x7ffffff0 is 2147483632, still positive as a signed 32-bit number, so it is the
               // length that is refused and not a negative sign.
               qToLittleEndian<qint32>(0x7ffffff0, f.data() + firstBlockSizeAt(f));
           })
        << pw << QString()
        << "The KeePass database is truncated or damaged: block 0 declares 2147483632 bytes, but only";
    // Behind the 4-byte size, the eleventh byte of the block's data is changed. The password is
    // right, so the reader gets as far as checking the block.
    QTest::newRow("4: block's HMAC wrong")
        << "4" << Mutation([](QByteArray& f) { f[firstBlockSizeAt(f) + 4 + 10] ^= 1; }) << pw << QString()
        << "The KeePass database is damaged: block 0 does not match its checksum.";
    // Offset 131 lies in the ninth 16-byte cipher block. In CBC mode a changed byte spoils its own
    // block and touches the next one. The 32 start bytes, which show whether the key is right, and
    // the 40-byte head of the first content block come earlier and stay whole, so it is the
    // block's hash that fails.
    QTest::newRow("3.1: block's hash wrong")
        << "3" << Mutation([](QByteArray& f) { f[headerEnd(f) + 16 * 8 + 3] ^= 1; }) << pw << "made.keyx"
        << "The KeePass database is damaged: block 0 does not match its checksum.";
    QTest::newRow("4: truncated in the signature") << "4" << truncateAt([](const QByteArray&) { return 6; })
                                                   << pw << QString() << "This is not a KeePass database.";
    QTest::newRow("4: truncated in the header")
        << "4" << truncateAt([](const QByteArray&) { return 36; }) << pw << QString() << headerTruncated;
    // 40 bytes past the header are the whole 32-byte checksum and 8 bytes of the HMAC.
    QTest::newRow("4: truncated in the header's HMAC")
        << "4" << truncateAt([](const QByteArray& f) { return headerEnd(f) + 40; }) << pw << QString()
        << headerTruncated;
    // Leaves the 4-byte size and 16 bytes of data, so the size can be read but promises more than
    // there is.
    QTest::newRow("4: truncated in block 0")
        << "4" << truncateAt([](const QByteArray& f) { return firstBlockSizeAt(f) + 20; }) << pw << QString()
        << "The KeePass database is truncated or damaged: block 0 declares";
    // A KDBX 4 file ends with an empty block: a 32-byte HMAC and a 4-byte size, 36 bytes. The cut
    // takes away exactly that block and leaves block 0 whole, so a missing end must be noticed
    // too.
    QTest::newRow("4: truncated before the last block")
        << "4" << truncateAt([](const QByteArray& f) { return f.size() - 36; }) << pw << QString()
        << "The KeePass database is truncated: it ends inside block 1.";
    // The first field ends at 12 + 3 + 16 = 31, so 32 leaves one byte of the next field's 3-byte
    // start.
    QTest::newRow("3.1: truncated in the header")
        << "3" << truncateAt([](const QByteArray&) { return 32; }) << pw << "made.keyx" << headerTruncated;
    // Cut one byte earlier than the first field's end: its data begins at 15, and up to 30 there
    // are 15 of its 16 bytes.
    QTest::newRow("3.1: truncated in a header field")
        << "3" << truncateAt([](const QByteArray&) { return 30; }) << pw << "made.keyx"
        << "The KeePass database is truncated or damaged: header field 2 declares 16 bytes, but only 15 "
           "follow.";
    // The encrypted content is no longer a multiple of 16 bytes long.
    QTest::newRow("3.1: truncated in the content")
        << "3" << truncateAt([](const QByteArray& f) { return f.size() - 5; }) << pw << "made.keyx"
        << "The KeePass database is truncated: its encrypted content ends early.";
}

void TestKdbx::refused()
{
    QFETCH(QString, base);
    QFETCH(Mutation, mutation);
    QFETCH(QString, password);
    QFETCH(QString, keyFile);
    QFETCH(QString, error);

    QByteArray file;
    if (base == QLatin1String("4")) {
        if (!m_havePykeepass)
            QSKIP("/usr/bin/python3 with pykeepass is not installed");
        // The base database is made by the first row that needs it and used again by the later
        // ones, as deriving keys and starting tools takes time. A row changes its own copy in
        // memory, not the file.
        if (!QFileInfo::exists(path(QStringLiteral("base4.kdbx"))))
            QVERIFY(pykeepass(QStringLiteral("base4.kdbx"),
                              {"4", "argon2id", "chacha20", "--password", "pw", "--content", "minimal"}));
        file = contents(QStringLiteral("base4.kdbx"));
    } else {
        if (!m_haveKeepassxc)
            QSKIP("keepassxc-cli is not installed");
        const QString keyPath = path(QStringLiteral("made.keyx"));
        if (!QFileInfo::exists(path(QStringLiteral("base3.kdbx")))) {
            // db-create takes a key file that exists and writes a new one otherwise. One left from
            // an attempt that failed halfway is removed, so that the tool makes its own kind.
            QFile::remove(keyPath);
            QVERIFY(keepassxc({"db-create", "-q", "--set-password", "--set-key-file", keyPath, "base3.kdbx"},
                              "pw\npw\n"));
            // First line the database's password, second line the new entry's.
            QVERIFY(keepassxc({"add", "-q", "-k", keyPath, "-u", "user", "-p", "base3.kdbx", "Only"},
                              "pw\nsecret\n"));
            QByteArray key;
            QFile made(keyPath);
            QVERIFY(made.open(QIODevice::ReadOnly));
            key = made.readAll();
            // The text searched for is 6 characters long, so this is the position of the hash's
            // first digit.
            const qsizetype hash = key.indexOf("Hash=\"") + 6;
            // Puts in another digit that is still valid hex: 0 becomes 1, anything else becomes 0.
            // So the key file stays well formed and just its hash is wrong.
            key[hash] = key.at(hash) == '0' ? '1' : '0';
            QFile damaged(path(QStringLiteral("damaged.keyx")));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(key);
        }
        file = contents(QStringLiteral("base3.kdbx"));
    }
    // Stops here if the base file could not be read, since the mutations index into the bytes
    // without checks.
    QVERIFY(!file.isEmpty());
    mutation(file);
    const Result result =
        ForeignImport::readKdbx(file, Credentials{password, keyFile.isEmpty() ? QString() : path(keyFile)});
    // A refusal must not hand out entries that were read before the damage was met.
    QVERIFY(result.entries.isEmpty());
    // Only the beginning is compared, because some rows leave out the numbers or hints at the end
    // of the message.
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
}

void TestKdbx::refusesOversizedContent()
{
    if (!m_havePykeepass)
        QSKIP("/usr/bin/python3 with pykeepass is not installed");
    // Without --content the script writes its usual entries, which take more than the 1000 bytes
    // allowed first.
    QVERIFY(pykeepass(QStringLiteral("full.kdbx"), {"4", "argon2d", "aes256", "--password", "pw"}));
    const QByteArray file = contents(QStringLiteral("full.kdbx"));
    // The XML unpacks to a few kilobytes: a lowered limit below it refuses
    // the content, one above it reads it.
    FileReader::setMaximumSizeForTesting(1000);
    Result result = ForeignImport::readKdbx(file, Credentials{QStringLiteral("pw"), {}});
    QVERIFY(result.entries.isEmpty());
    QVERIFY2(result.error.startsWith(QStringLiteral("The KeePass database's content is larger than")),
             qPrintable(result.error));
    // The same bytes and password are read again under a higher limit, which shows that the size
    // alone caused the refusal.
    FileReader::setMaximumSizeForTesting(100000);
    result = ForeignImport::readKdbx(file, Credentials{QStringLiteral("pw"), {}});
    // Set before the check, as a failing check returns at once and would leave the test limit in
    // force for the tests that follow.
    FileReader::setMaximumSizeForTesting(0);
    QVERIFY2(result, qPrintable(result.error));
}

// Unpacked into a buffer sized from the packed content first, which such
// content outgrows.
void TestKdbx::readsContentThatPacksTightly()
{
    if (!m_havePykeepass)
        QSKIP("/usr/bin/python3 with pykeepass is not installed");
    QVERIFY(pykeepass(QStringLiteral("repetitive.kdbx"),
                      {"4", "argon2d", "aes256", "--password", "pw", "--content", "repetitive"}));
    const Result result = ForeignImport::readKdbx(contents(QStringLiteral("repetitive.kdbx")),
                                                  Credentials{QStringLiteral("pw"), {}});
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.entries.size(), 1);
    // Comparing the whole text shows bytes lost, doubled or cut off where the output buffer had to
    // grow.
    QCOMPARE(result.entries.first().notes, QString(300000, QLatin1Char('x')));
}

void TestKdbx::recognised()
{
    // Behind the 8 signature bytes come the minor and the major version in little-endian order:
    // 0100 0400 is 4.1, and 0100 0300 in the next line is 3.1.
    QVERIFY(ForeignImport::looksLikeKdbx(QByteArray::fromHex("03d9a29a67fb4bb501000400")));
    QVERIFY(ForeignImport::looksLikeKdbx(QByteArray::fromHex("03d9a29a67fb4bb501000300")));
    QVERIFY(ForeignImport::looksLikeKdbx(QByteArray::fromHex("03d9a29a65fb4bb5"))); // KeePass 1, to refuse it
    // One step off in the second signature, 68 for 67: the first four bytes are not enough to be
    // recognised.
    QVERIFY(!ForeignImport::looksLikeKdbx(QByteArray::fromHex("03d9a29a68fb4bb5")));
    QVERIFY(!ForeignImport::looksLikeKdbx(QByteArray("<?xml version=\"1.0\"?>")));
    // Shorter than the signature, though its bytes match the beginning; the answer must be no.
    QVERIFY(!ForeignImport::looksLikeKdbx(QByteArray::fromHex("03d9a2")));
}

// Runs without a display but still with a QCoreApplication.
QTEST_GUILESS_MAIN(TestKdbx)
#include "tst_kdbx.moc"

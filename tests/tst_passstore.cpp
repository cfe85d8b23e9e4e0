// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a pass store through GPGME. The stores are made by pass itself,
// under a throw-away GnuPG home with a key without passphrase, so that the
// test's own agent decrypts without asking.

#include "support/childrun.h"
#include "vault/filereader.h"
#include "vault/foreign/passstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using ForeignImport::Result;

// initTestCase makes the key and one store and reads it once into m_read; readsEntries and
// readsOnlyTheStore just look at that result. The tests of refusals build stores of their own
// under the same temporary folder, so what they break does not reach m_store.
class TestPassStore final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsEntries_data();
    void readsEntries();
    void readsOnlyTheStore();
    void refused_data();
    void refused();
    void refusesTooManyFiles();
    void recognised();

private:
    ChildOutcome run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                     const QString& store = {});
    bool insert(const QString& store, const QString& path, const QByteArray& content);
    QString makeStore(const QString& name);

    // Short, for the agent's socket path.
    QTemporaryDir m_temp{QStringLiteral("/tmp/qmps-XXXXXX")};
    // Empty until initTestCase has found the programs it needs; cleanupTestCase goes by that.
    QString m_gnupgHome;
    QString m_store;
    Result m_read;
};

namespace {

struct Inserted
{
    const char* path;
    QByteArray content;
};

// Each content tries rules of the reader, with the outcome in readsEntries_data: the first line is
// the password, known keys below it fill their fields and the rest becomes notes. The titles have
// to differ, because readsEntries finds an entry by its title alone.
const QList<Inserted>& inserted()
{
    static const QList<Inserted> entries{
        {"Email/anna", "pw-anna\n"},
        {"Work/Servers/build", "s3cret\nlogin: root\nURL:   https://build.example  \nport 22\nuser: other\n"},
        {"Privat/Bänk ü", "pässwörd€\nuser: jürgen\nNotiz: Grüße\n"},
        {"otp-site", "pw\notpauth://totp/Site?secret=JBFHX9CSUMMI2IFV\nUsername: me\n"},
        {"notes", "pw\n\nfirst\n\nsecond line\nthird: x\n\n"},
        {"Empty/blank", "\nlogin: ghost\nno password here"},
        {"Windows/crlf", "pw\r\nlogin: win\r\nnote\r\n"},
    };
    return entries;
}

} // namespace

// Runs a program in the test's GnuPG home and, where a store is given, with pass pointed at that
// folder. The changes go into the child's environment only. A failure is not reported here;
// callers have to look at the outcome.
ChildOutcome TestPassStore::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                                const QString& store)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNUPGHOME"), m_gnupgHome);
    if (!store.isEmpty())
        environment.insert(QStringLiteral("PASSWORD_STORE_DIR"), store);
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    return runToEnd(process, input);
}

bool TestPassStore::insert(const QString& store, const QString& path, const QByteArray& content)
{
    // -m makes pass take all of standard input as the entry, so that contents of several lines
    // arrive whole.
    const ChildOutcome outcome =
        run(QStringLiteral("pass"), {QStringLiteral("insert"), QStringLiteral("-m"), path}, content, store);
    if (!outcome.exited || outcome.exitCode != 0)
        qWarning("%s", qPrintable(describe(outcome)));
    return outcome.exited && outcome.exitCode == 0;
}

// The key has to exist first, as pass init ties the store to it. Returns an empty string on
// failure, which callers must check before they build paths from it.
QString TestPassStore::makeStore(const QString& name)
{
    const QString store = m_temp.filePath(name);
    const ChildOutcome outcome =
        run(QStringLiteral("pass"), {QStringLiteral("init"), QStringLiteral("t@example.org")}, {}, store);
    if (!outcome.exited || outcome.exitCode != 0) {
        qWarning("%s", qPrintable(describe(outcome)));
        return {};
    }
    return store;
}

void TestPassStore::initTestCase()
{
    // A skip here skips the tests of the class, but cleanupTestCase still runs.
    if (QStandardPaths::findExecutable(QStringLiteral("pass")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gpg")).isEmpty())
        QSKIP("pass and gpg are needed");
    QVERIFY(m_temp.isValid());
    m_gnupgHome = m_temp.filePath(QStringLiteral("g"));
    QVERIFY(QDir().mkpath(m_gnupgHome));
    // gpg warns about a home folder that others can access, so only the owner gets rights.
    QVERIFY(QFile::setPermissions(m_gnupgHome,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // GPGME's gpg finds its home here too.
    qputenv("GNUPGHOME", QFile::encodeName(m_gnupgHome));
    // Batch mode and the loopback pinentry keep gpg from opening a prompt that nobody would
    // answer.
    const ChildOutcome key =
        run(QStringLiteral("gpg"),
            {QStringLiteral("--batch"), QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
             QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"),
             QStringLiteral("Test <t@example.org>"), QStringLiteral("default"), QStringLiteral("default"),
             QStringLiteral("never")});
    QVERIFY2(key.exited && key.exitCode == 0, qPrintable(describe(key)));

    m_store = makeStore(QStringLiteral("store"));
    QVERIFY(!m_store.isEmpty());
    for (const Inserted& each : inserted())
        QVERIFY(insert(m_store, QString::fromUtf8(each.path), each.content));

    // What is not an entry: pass's own folders, dot folders, other files,
    // links out of the store, to a file and to a folder, and a link to a
    // folder of the store, which would read its entries twice.
    const QString outside = m_temp.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    // The copies are real entries that decrypt. If the reader took one in, it would show up as an
    // additional title such as secret or hidden instead of ending in an error.
    QVERIFY(
        QFile::copy(m_store + QStringLiteral("/Email/anna.gpg"), outside + QStringLiteral("/secret.gpg")));
    for (const char* hidden : {"/.git", "/.extensions", "/Work/.hidden"}) {
        QVERIFY(QDir().mkpath(m_store + QLatin1String(hidden)));
        QVERIFY(QFile::copy(m_store + QStringLiteral("/Email/anna.gpg"),
                            m_store + QLatin1String(hidden) + QStringLiteral("/hidden.gpg")));
    }
    QVERIFY(QFile::copy(m_store + QStringLiteral("/Email/anna.gpg"),
                        m_store + QStringLiteral("/Email/.dot.gpg")));
    QFile readme(m_store + QStringLiteral("/README.txt"));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.write("not an entry\n");
    readme.close();
    QVERIFY(QFile::link(outside + QStringLiteral("/secret.gpg"), m_store + QStringLiteral("/linked.gpg")));
    QVERIFY(QFile::link(outside, m_store + QStringLiteral("/Linked folder")));
    QVERIFY(QFile::link(m_store + QStringLiteral("/Email"), m_store + QStringLiteral("/Work/Loop")));

    // Read only now, with the files that have to be left out in place; otherwise readsOnlyTheStore
    // would prove nothing about them.
    m_read = ForeignImport::readPassStore(m_store);
}

void TestPassStore::cleanupTestCase()
{
    if (m_gnupgHome.isEmpty())
        return;
    // The agent runs in the background and would not end with the programs that started it. run
    // passes the test's home along, so the agent of the user's own home is left alone.
    run(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
}

void TestPassStore::readsEntries_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("notes");

    QTest::newRow("one line") << QStringLiteral("anna") << QStringList{QStringLiteral("Email")}
                              << QStringLiteral("pw-anna") << QString() << QString() << QString()
                              << QString();
    // Nested folders stay together as one tag, Work/Servers. Both login and user could name the
    // user: login comes first and is taken, while "user: other" stays in the notes, as does "port
    // 22", which has no colon. The spaces around the address are dropped.
    QTest::newRow("nested, login and url")
        << QStringLiteral("build") << QStringList{QStringLiteral("Work/Servers")} << QStringLiteral("s3cret")
        << QStringLiteral("root") << QStringLiteral("https://build.example") << QString()
        << QStringLiteral("port 22\nuser: other");
    QTest::newRow("non-ASCII") << QStringLiteral("Bänk ü") << QStringList{QStringLiteral("Privat")}
                               << QStringLiteral("pässwörd€") << QStringLiteral("jürgen") << QString()
                               << QString() << QStringLiteral("Notiz: Grüße");
    // An entry at the top of the store has no tag. The otpauth line is taken whole, and Username
    // is accepted as a key for the user in spite of its capital.
    QTest::newRow("otpauth, at the top")
        << QStringLiteral("otp-site") << QStringList{} << QStringLiteral("pw") << QStringLiteral("me")
        << QString() << QStringLiteral("otpauth://totp/Site?secret=JBFHX9CSUMMI2IFV") << QString();
    // Blank lines at both ends are dropped and the one in between stays. "third: x" has no known
    // key, so the line is kept as text.
    QTest::newRow("multi-line notes")
        << QStringLiteral("notes") << QStringList{} << QStringLiteral("pw") << QString() << QString()
        << QString() << QStringLiteral("first\n\nsecond line\nthird: x");
    // An empty first line means an empty password; the reader must not move on to the next line
    // for one.
    QTest::newRow("empty password line")
        << QStringLiteral("blank") << QStringList{QStringLiteral("Empty")} << QString()
        << QStringLiteral("ghost") << QString() << QString() << QStringLiteral("no password here");
    // No carriage return may stay at the end of a value; a password with one would not match.
    QTest::newRow("CRLF") << QStringLiteral("crlf") << QStringList{QStringLiteral("Windows")}
                          << QStringLiteral("pw") << QStringLiteral("win") << QString() << QString()
                          << QStringLiteral("note");
}

void TestPassStore::readsEntries()
{
    QFETCH(QString, title);
    QFETCH(QStringList, tags);
    QFETCH(QString, password);
    QFETCH(QString, user);
    QFETCH(QString, url);
    QFETCH(QString, otp);
    QFETCH(QString, notes);

    QVERIFY2(m_read, qPrintable(m_read.error));
    const auto found = std::find_if(m_read.entries.cbegin(), m_read.entries.cend(),
                                    [&](const Entry& entry) { return entry.title == title; });
    QVERIFY(found != m_read.entries.cend());
    QCOMPARE(found->tags(), tags);
    QCOMPARE(found->password, password);
    QCOMPARE(found->user, user);
    QCOMPARE(found->url, url);
    QCOMPARE(found->otp(), otp);
    QCOMPARE(found->notes, notes);
    // Unknown keys such as Notiz stay in the notes and do not become fields, and the reader
    // assigns no ID.
    QVERIFY(found->fields().isEmpty());
    QVERIFY(found->id.isEmpty());
}

void TestPassStore::readsOnlyTheStore()
{
    QVERIFY2(m_read, qPrintable(m_read.error));
    QStringList titles;
    for (const Entry& entry : m_read.entries)
        titles.append(entry.title);
    titles.sort();
    QStringList expected;
    for (const Inserted& each : inserted())
        expected.append(QString::fromUtf8(each.path).section(QLatin1Char('/'), -1));
    expected.sort();
    // Whole sorted lists are compared, so an extra, a missing or a doubled entry fails the test.
    QCOMPARE(titles, expected);
    QVERIFY(m_read.notCarried.isEmpty());
}

// Each row describes one bad file, Work/broken.gpg. The bytes in corrupt are written as they are
// when content is empty; otherwise content is encrypted into the file. The error only has to
// contain the message. A limit of 0 is also what refused() sets afterwards to end the override.
void TestPassStore::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("corrupt");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("message");

    QTest::newRow("corrupt file") << QStringLiteral("corrupt") << QByteArray("\x85\x01\x0cnot OpenPGP at all")
                                  << QByteArray() << qint64(0)
                                  << QStringLiteral(
                                         "Work/broken.gpg in the pass store cannot be decrypted: ");
    QTest::newRow("empty file") << QStringLiteral("empty") << QByteArray("") << QByteArray() << qint64(0)
                                << QStringLiteral("Work/broken.gpg in the pass store cannot be decrypted: ");
    QTest::newRow("file beyond the limit") << QStringLiteral("large") << QByteArray(4096, 'x') << QByteArray()
                                           << qint64(2048) << QStringLiteral("broken.gpg");
    // 3 + 65536 = 65539 bytes of text against a limit of 8192, which the message gives as 8 KiB.
    // The repeated letter compresses to a small file.
    QTest::newRow("decrypts beyond the limit")
        << QStringLiteral("bomb") << QByteArray() << QByteArray("pw\n") + QByteArray(64 * 1024, 'a')
        << qint64(8 * 1024)
        << QStringLiteral("Work/broken.gpg in the pass store decrypts to more than the 8 KiB");
}

void TestPassStore::refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, corrupt);
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(QString, message);

    const QString store = makeStore(name);
    QVERIFY(!store.isEmpty());
    // Together with "Zz after" this gives the store good entries whose names sort before and after
    // Work. Neither may be returned once a file is refused.
    QVERIFY(insert(store, QStringLiteral("A good one"), "pw\n"));
    QVERIFY(QDir().mkpath(store + QStringLiteral("/Work")));
    if (content.isEmpty()) {
        QFile file(store + QStringLiteral("/Work/broken.gpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    } else {
        // pass writes its files uncompressed; gpg's own compression makes a
        // small file of a large text.
        const ChildOutcome encrypted =
            run(QStringLiteral("gpg"),
                {QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("-e"),
                 QStringLiteral("-r"), QStringLiteral("t@example.org"), QStringLiteral("--compress-algo"),
                 QStringLiteral("zlib"), QStringLiteral("-o"), store + QStringLiteral("/Work/broken.gpg")},
                content);
        QVERIFY2(encrypted.exited && encrypted.exitCode == 0, qPrintable(describe(encrypted)));
        // The encrypted file has to be far below the limit, under 4096 bytes for 8192, so that the
        // refusal can come only from the decrypted size.
        QVERIFY(QFileInfo(store + QStringLiteral("/Work/broken.gpg")).size() < limit / 2);
    }
    QVERIFY(insert(store, QStringLiteral("Zz after"), "pw\n"));

    // Set only around the call and reset before the checks: a failing QVERIFY returns at once and
    // would leave the limit in force for later tests.
    FileReader::setMaximumSizeForTesting(limit);
    const Result result = ForeignImport::readPassStore(store);
    FileReader::setMaximumSizeForTesting(0);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    QVERIFY(result.entries.isEmpty());
}

void TestPassStore::refusesTooManyFiles()
{
    const QString store = m_temp.filePath(QStringLiteral("crowded"));
    QVERIFY(QDir().mkpath(store));
    // Empty files: the walk is refused before any is decrypted.
    for (int i = 0; i <= 100000; ++i) {
        // The loop includes 100000, so 100001 files are made, one more than allowed. Each is
        // closed at the end of its turn, so open descriptors do not pile up.
        QFile file(store + QStringLiteral("/%1.gpg").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const Result result = ForeignImport::readPassStore(store);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QStringLiteral("holds more than 100000 files and folders")),
             qPrintable(result.error));
    QVERIFY(QDir(store).removeRecursively());
}

void TestPassStore::recognised()
{
    QVERIFY(ForeignImport::looksLikePassStore(m_store));
    const QString bare = m_temp.filePath(QStringLiteral("bare"));
    QVERIFY(QDir().mkpath(bare + QStringLiteral("/Sub")));
    // A folder with only an empty subfolder is not enough. One .gpg file inside that subfolder is,
    // even without the .gpg-id file that pass init writes.
    QVERIFY(!ForeignImport::looksLikePassStore(bare));
    QVERIFY(QFile::copy(m_store + QStringLiteral("/Email/anna.gpg"), bare + QStringLiteral("/Sub/a.gpg")));
    QVERIFY(ForeignImport::looksLikePassStore(bare));
    QVERIFY(!ForeignImport::looksLikePassStore(m_temp.filePath(QStringLiteral("missing"))));
    QCOMPARE(ForeignImport::detectPath(m_store), ForeignImport::Format::PassStore);
}

QTEST_GUILESS_MAIN(TestPassStore)

#include "tst_passstore.moc"

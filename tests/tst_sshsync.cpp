// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Synchronisation of the vault over SFTP against a real OpenSSH server on
// 127.0.0.1 (SshdFixture), without a GUI: trusting host keys, failed log-ins,
// whole-file transfers both ways, transfers broken off by the server going
// away, and the backups a download keeps. The host-key question is answered
// by the test.

#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "sync/sshsync.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {

// The error texts here are compared with lastError() character for character, line breaks
// included, so a change of wording on either side fails changedHostKeyRefused().
const QString keyChanged =
    QStringLiteral("Host key for server changed. For security reasons,\n connection will be stopped.");
// Adjacent literals join without any character between them, so the way this text is split has no
// effect. Its spelling and spacing must match the reported error exactly.
const QString otherKeyType = QStringLiteral(
    "The host key for this server was not found but an othertype of key exists.\n An attacker might change "
    "the "
    "default server key to confuse your client into thinking the key does not exist. Aborting.");

// 10485883 bytes, far beyond the 64 KiB and 1 MiB marks at which the transfer observers below step
// in, so those steps land in mid-transfer.
constexpr qsizetype largeVault = 10 * 1024 * 1024 + 123; // ends in a partial piece

// Answers the host-key question and records the fingerprints it was asked about.
struct TrustAnswers
{
    // Set this before the connection is made; the callback reads it at the moment it is asked.
    bool trust = true;
    QStringList asked;

    // The returned callback holds a pointer to this object, so a TrustAnswers must outlive each
    // SshSync that may still ask it. The tests declare it first for that reason.
    SshSync::TrustHostKey question()
    {
        return [this](const QString& fingerprint) {
            asked << fingerprint;
            return trust;
        };
    }
};

// Selects the SshSync call a data row drives: download(), upload() or remoteFileExists().
enum class Operation { Download, Upload, Exists };

// Each value is one way to spoil a working connection, applied by the switch in
// connectionFailures() before the client is made.
enum class Setup { WrongUser, NoAuthorisedKey, ServerStopped, NoServer, NoSftp };

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry the enums in a QVariant. The macro
// specialises a Qt template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Setup)

class TestSshSync : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the first test, and init() and cleanup() around each
    // data row, so rows do not inherit one another's settings.
    void initTestCase();
    void init();
    void cleanup();

    void remoteFileName_data();
    void remoteFileName();

    void newHostKeyAskedOnce_data();
    void newHostKeyAskedOnce();
    void refusedHostKeyWritesNothing_data();
    void refusedHostKeyWritesNothing();
    void changedHostKeyRefused_data();
    void changedHostKeyRefused();
    void knownHostsNotAFile();
    void connectionFailures_data();
    void connectionFailures();

    void roundTrip_data();
    void roundTrip();
    void uploadReplacesOlderCopy_data();
    void uploadReplacesOlderCopy();
    void asideCopyAfterBrokenUpload_data();
    void asideCopyAfterBrokenUpload();
    void missingFiles_data();
    void missingFiles();
    void serverGoneMidTransfer_data();
    void serverGoneMidTransfer();

    void remoteChangesDuringDownload_data();
    void remoteChangesDuringDownload();

    void downloadKeepsLocalChanges_data();
    void downloadKeepsLocalChanges();
    void onlyNewestBackupsKept();

private:
    // Makes a client on the current m_settings; a test that needs other settings changes them
    // before calling this. The default empty callback suits tests in which init() has left the
    // host key trusted, so no question is expected.
    SshSync client(SshSync::TrustHostKey trustHostKey = {})
    {
        return SshSync(m_settings.get(), trustHostKey);
    }

    // One server process is shared by the whole run. Tests may stop it or restart it with another
    // key, and init() relies on ready() to bring it back.
    std::unique_ptr<SshdFixture> m_server;
    QTemporaryDir m_settingsFolder;
    // Replaced by init() for each row, though it is backed by the same settings.ini each time.
    std::unique_ptr<QSettings> m_settings;
    // The server's authorized_keys as the fixture first wrote it. init() writes it back, because
    // one row of connectionFailures() empties that file.
    QByteArray m_authorizedKeys;
};

void TestSshSync::initTestCase()
{
    // Sends QStandardPaths to test locations, so that a run does not touch the real settings or
    // data of the user who starts it.
    QStandardPaths::setTestModeEnabled(true);
    // Keys come from the fixture's SSH directory only, never from an agent.
    qunsetenv("SSH_AUTH_SOCK");

    // The paths below are taken only after start() has succeeded; a failure here ends the whole
    // run, since no test works without the server.
    m_server = std::make_unique<SshdFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // A static setting, so it holds for each client made later in this process and needs to be set
    // only once.
    SshSync::setSshDirectoryForTesting(m_server->sshDirectory());
    m_authorizedKeys = bytesOf(m_server->authorizedKeysPath());
    QVERIFY(m_settingsFolder.isValid());
}

// Each test starts with a running server whose key is trusted, an empty
// remote folder and settings that point at the server.
void TestSshSync::init()
{
    // Comes before configure(), which writes the details of this server into the settings.
    QVERIFY2(m_server->ready(), qPrintable(m_server->errorString()));
    QVERIFY(put(m_server->authorizedKeysPath(), m_authorizedKeys));

    // The file path is the same for each row, so clear() is what drops values from the row before,
    // such as the user name set by the "wrong user" row. configure() must follow it, or the server
    // details would be wiped as well.
    m_settings = std::make_unique<QSettings>(m_settingsFolder.filePath(QStringLiteral("settings.ini")),
                                             QSettings::IniFormat);
    m_settings->clear();
    m_server->configure(m_settings.get());
}

void TestSshSync::cleanup()
{
    // A test that failed half-way may have left the server changed.
    if (QTest::currentTestFailed())
        m_server->stop();
    // The observer is static and the lambdas installed by the tests refer to their local
    // variables. A failing QVERIFY returns from the test early, and without this reset the next
    // transfer would call into a stack frame that is gone.
    SshSync::setTransferObserverForTesting({});
}

void TestSshSync::remoteFileName_data()
{
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder on a drive") << "D:/Vaults/Work/entries.qmt"
                                       << ".Work_quillmarte.sync";
    // Only the last folder counts, so vaults in two folders of the same name map to the same
    // remote file on one server.
    QTest::newRow("same folder name elsewhere") << "C:/A/Work/entries.qmt"
                                                << ".Work_quillmarte.sync";
    QTest::newRow("home folder") << "/home/anna/Quillmarte/entries.qmt"
                                 << ".Quillmarte_quillmarte.sync";
    // There is no folder name here, so nothing stands between the leading dot and the suffix.
    QTest::newRow("root folder") << "/entries.qmt"
                                 << "._quillmarte.sync";
    QTest::newRow("non-ASCII folder")
        << QStringLiteral("/srv/Tresor ü/entries.qmt") << QStringLiteral(".Tresor ü_quillmarte.sync");

    // A backslash is a separator on a Windows server, and a NUL ends the name
    // libssh sends: both would put the copy elsewhere, even outside the
    // login's directory, so they are replaced.
    QTest::newRow("backslash in folder name")
        << QStringLiteral("Qu%llm\\rte/untries.qmt") << QStringLiteral(".Qu%llm_rte_quillmarte.sync");
    // Split at forward slashes only, the folder is x\..\..\Work. Each of its three backslashes
    // becomes an underscore while the dots stay, which gives x_.._.._Work.
    QTest::newRow("backslashes climbing out") << QStringLiteral("/home/anna/x\\..\\..\\Work/entries.qmt")
                                              << QStringLiteral(".x_.._.._Work_quillmarte.sync");
    // The length of 16 is given because the text contains NULs. Between the two slashes lie eleven
    // characters, five letters with a NUL before, between and after them, so the name becomes
    // _V_a_u_l_t_ and the suffix adds one more underscore.
    QTest::newRow("NULs: UTF-16 path read as UTF-8")
        << QString::fromUtf8(QByteArray::fromRawData("/\0V\0a\0u\0l\0t\0/\0e\0", 16))
        << QStringLiteral("._V_a_u_l_t__quillmarte.sync");
}

void TestSshSync::remoteFileName()
{
    QFETCH(QString, localPath);
    QFETCH(QString, expected);
    QCOMPARE(SshSync::remoteFileName(localPath), expected);
}

void TestSshSync::newHostKeyAskedOnce_data()
{
    // The test tells null from empty: with null the file is not created, with an empty array it is
    // created with no content.
    QTest::addColumn<QByteArray>("knownHosts"); // null: no file at all

    QTest::newRow("no known_hosts file") << QByteArray();
    // An array built from "" is empty but not null, so isNull() is false and a file of zero bytes
    // is written.
    QTest::newRow("empty known_hosts") << QByteArray("");
    // Entries are looked up by address and port together, so a line for port 1 on the same address
    // must not count as knowing this server.
    QTest::newRow("only another server known")
        << QByteArray("[127.0.0.1]:1 ssh-ed25519 "
                      "AAAAC3NzaC1lZDI1NTE5AAAAIHd6PPcd1Jlv6Ol6o5Nq3FqZR4pxiK/Bq4B4mC+8kK1B\n");
}

// The question carries the server key's SHA-256 hash; trusting it records
// the key, and the next connection asks nothing.
void TestSshSync::newHostKeyAskedOnce()
{
    QFETCH(QByteArray, knownHosts);
    // init() leaves the key trusted, so the file has to go before the server can be a stranger
    // again.
    QFile::remove(m_server->knownHostsPath());
    if (!knownHosts.isNull())
        QVERIFY(put(m_server->knownHostsPath(), knownHosts, ownerOnly));
    WorkFolder folder;
    // Gives remoteFileExists() something to find, so that a false result can only come from the
    // connection.
    QVERIFY(put(m_server->remotePath(remoteName), "remote copy"));

    TrustAnswers answers;
    {
        // The inner scope ends the first client before known_hosts is read, and makes the second
        // check below use a new connection.
        SshSync sync = client(answers.question());
        QVERIFY2(sync.remoteFileExists(folder.vaultPath()), qPrintable(sync.lastError()));
    }
    // Comparing the whole list checks two things at once: the fingerprint is right and the
    // question came exactly once.
    QCOMPARE(answers.asked, QStringList{m_server->hostKeyFingerprint()});

    const QByteArray recorded = bytesOf(m_server->knownHostsPath());
    // Earlier content must still stand at the start, so the new key is appended and does not
    // replace other hosts' entries. For the rows without content this holds trivially.
    QVERIFY2(recorded.startsWith(knownHosts), recorded.constData());
    // A host on a port other than 22 is recorded as [address]:port. The trailing space makes the
    // key type match as a whole word.
    QVERIFY2(recorded.contains("[127.0.0.1]:" + QByteArray::number(m_server->port()) + " ssh-ed25519 "),
             recorded.constData());

    // Emptied so that the last comparison sees only what the second connection asks.
    answers.asked.clear();
    SshSync again = client(answers.question());
    QVERIFY2(again.remoteFileExists(folder.vaultPath()), qPrintable(again.lastError()));
    QCOMPARE(answers.asked, QStringList());
}

void TestSshSync::refusedHostKeyWritesNothing_data()
{
    QTest::addColumn<bool>("knownHostsFile");

    QTest::newRow("no known_hosts file") << false;
    QTest::newRow("other hosts known") << true;
}

void TestSshSync::refusedHostKeyWritesNothing()
{
    QFETCH(bool, knownHostsFile);
    const QByteArray otherHost("[127.0.0.1]:1 ssh-ed25519 "
                               "AAAAC3NzaC1lZDI1NTE5AAAAIHd6PPcd1Jlv6Ol6o5Nq3FqZR4pxiK/Bq4B4mC+8kK1B\n");
    // Without this the key trusted by init() would let the client in and no question would come.
    QFile::remove(m_server->knownHostsPath());
    if (knownHostsFile)
        QVERIFY(put(m_server->knownHostsPath(), otherHost, ownerOnly));
    WorkFolder folder;
    QVERIFY(put(folder.vaultPath(), "local vault"));
    QVERIFY(put(m_server->remotePath(remoteName), "remote copy"));

    TrustAnswers answers;
    answers.trust = false;
    SshSync sync = client(answers.question());
    QVERIFY(!sync.download(folder.vaultPath()));

    QCOMPARE(answers.asked.size(), 1);
    // A refusal is the answer of the caller, not a fault, so it shows in the false result alone
    // and leaves no error text.
    QCOMPARE(sync.lastError(), QString());
    // A missing file must stay missing: even an empty known_hosts created on the way would fail
    // here.
    QCOMPARE(QFile::exists(m_server->knownHostsPath()), knownHostsFile);
    if (knownHostsFile)
        QCOMPARE(bytesOf(m_server->knownHostsPath()), otherHost);
    QCOMPARE(bytesOf(folder.vaultPath()), QByteArray("local vault"));
}

void TestSshSync::changedHostKeyRefused_data()
{
    QTest::addColumn<QString>("newKeyType");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("new key of the same type") << "ed25519" << keyChanged;
    QTest::newRow("only a key of another type") << "ecdsa" << otherKeyType;
}

// A trusted key that no longer matches is refused outright: no question, and
// known_hosts keeps the old key.
void TestSshSync::changedHostKeyRefused()
{
    QFETCH(QString, newKeyType);
    QFETCH(QString, expectedError);
    // Read before the restart, as the reference for the comparison at the end.
    const QByteArray trusted = bytesOf(m_server->knownHostsPath());
    // The server comes back with a new key, and trustHostKey() is deliberately not called, so
    // known_hosts still holds the old one. The settings are not written again either, so the test
    // depends on the address from init() staying valid.
    QVERIFY2(m_server->restart(newKeyType), qPrintable(m_server->errorString()));
    WorkFolder folder;
    QVERIFY(put(m_server->remotePath(remoteName), "remote copy"));

    TrustAnswers answers;
    SshSync sync = client(answers.question());
    QVERIFY(!sync.download(folder.vaultPath()));

    QCOMPARE(sync.lastError(), expectedError);
    QCOMPARE(answers.asked, QStringList());
    QCOMPARE(bytesOf(m_server->knownHostsPath()), trusted);
    // The refusal comes before any local file is created, so the folder has no vault afterwards.
    QVERIFY(!QFile::exists(folder.vaultPath()));
}

// A trusted key that cannot be recorded refuses the connection with the
// system's reason.
void TestSshSync::knownHostsNotAFile()
{
    // A directory under the file's name can be neither read nor written as a file, whichever user
    // runs the test, so recording the key fails with EISDIR.
    QVERIFY(QFile::remove(m_server->knownHostsPath()));
    QVERIFY(QDir().mkdir(m_server->knownHostsPath()));
    WorkFolder folder;
    QVERIFY(put(m_server->remotePath(remoteName), "remote copy"));

    TrustAnswers answers;
    SshSync sync = client(answers.question());
    // The result is only stored here and checked after the clean-up, because a failing QVERIFY
    // returns at once and would leave the directory in the way of later tests. rmdir() removes
    // only an empty directory, so it also shows that nothing was put inside.
    const bool result = sync.remoteFileExists(folder.vaultPath());
    QVERIFY(QDir().rmdir(m_server->knownHostsPath()));

    QVERIFY(!result);
    // The question comes before the attempt to record the key, so it has been asked once even
    // though the connection is then refused.
    QCOMPARE(answers.asked.size(), 1);
    // Built from the error number because the text comes from the system and may differ with its
    // language.
    QCOMPARE(sync.lastError(), qt_error_string(EISDIR));
}

void TestSshSync::connectionFailures_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("wrong user") << Setup::WrongUser << authenticationFailed;
    QTest::newRow("client key not authorised") << Setup::NoAuthorisedKey << authenticationFailed;
    QTest::newRow("closed port") << Setup::ServerStopped << connectionFailed;
    QTest::newRow("no server set") << Setup::NoServer << connectionFailed;
    // Here the log-in itself succeeds, and the failure comes one step later, when the SFTP session
    // is opened.
    QTest::newRow("server without SFTP") << Setup::NoSftp << QStringLiteral("SFTP initialization failed.");
}

// Failures before any file is touched; a closed port fails before the host
// key could be asked about, even for an unknown server.
void TestSshSync::connectionFailures()
{
    QFETCH(Setup, setup);
    QFETCH(QString, expectedError);
    // Each case changes only the settings or the server. The client is made after the switch, so
    // it meets the changed state from its first step.
    switch (setup) {
    case Setup::WrongUser:
        m_settings->setValue(SettingsKeys::SSHuser, QStringLiteral("quillmarte-no-such-user"));
        break;
    case Setup::NoAuthorisedKey:
        // With no key listed the server rejects the client's key; init() restores the list for the
        // next row.
        QVERIFY(put(m_server->authorizedKeysPath(), QByteArray()));
        break;
    case Setup::ServerStopped:
        m_server->stop();
        // With the host unknown, an empty list of questions shows that the connection failed
        // first, not that the key happened to be trusted.
        QFile::remove(m_server->knownHostsPath());
        break;
    case Setup::NoServer:
        m_settings->remove(SettingsKeys::SSHserver);
        break;
    case Setup::NoSftp:
        QVERIFY2(m_server->restart(QStringLiteral("ed25519"), false), qPrintable(m_server->errorString()));
        // The restart brings a new host key. Unless it is trusted here, the client would stop at
        // the key check and never reach SFTP.
        QVERIFY(m_server->trustHostKey());
        break;
    }
    WorkFolder folder;
    QVERIFY(put(folder.vaultPath(), "local vault"));

    TrustAnswers answers;
    SshSync sync = client(answers.question());
    QVERIFY(!sync.upload(folder.vaultPath()));
    QCOMPARE(sync.lastError(), expectedError);
    QCOMPARE(answers.asked, QStringList());
    // No staging file or other trace may be left on the server by an upload that never got a
    // session.
    QCOMPARE(filesIn(m_server->remoteDirectory()), QStringList());

    // Reached only when the checks above passed; if one failed, cleanup() stops the server
    // instead.
    if (setup == Setup::NoSftp)
        m_server->stop(); // the next test gets a server with SFTP again
}

void TestSshSync::roundTrip_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("folder");

    QTest::newRow("small vault") << qsizetype(92 + 300) << folderName;
    QTest::newRow("empty file") << qsizetype(0) << folderName;
    QTest::newRow("10 MB vault") << largeVault << folderName;
    QTest::newRow("non-ASCII folder name") << qsizetype(4096) << QStringLiteral("Tresor ü");
}

// What goes up comes back byte for byte, under the folder's remote name and
// owner-only on both sides, with nothing left over.
void TestSshSync::roundTrip()
{
    QFETCH(qsizetype, size);
    QFETCH(QString, folder);
    // The bytes depend on the size and the seed, so a failing run can be repeated with the same
    // content.
    const QByteArray vault = randomBytes(size, 7);
    const QString expectedRemote = QLatin1Char('.') + folder + QStringLiteral("_quillmarte.sync");
    // Two separate places with the same folder name: the remote name depends on that name alone,
    // so the second folder finds what the first one uploaded.
    WorkFolder source(folder);
    WorkFolder target(folder);
    QVERIFY(source.isValid() && target.isValid());
    QVERIFY(put(source.vaultPath(), vault));

    SshSync up = client();
    QVERIFY2(up.upload(source.vaultPath()), qPrintable(up.lastError()));
    // Comparing the full listing also rules out a staging or aside file that was left behind.
    QCOMPARE(filesIn(m_server->remoteDirectory()), QStringList{expectedRemote});
    // QVERIFY on the comparison, here and below, keeps megabytes of random bytes out of the
    // failure message.
    QVERIFY(bytesOf(m_server->remotePath(expectedRemote)) == vault);
    QCOMPARE(QFile::permissions(m_server->remotePath(expectedRemote)), ownerOnly);

    SshSync down = client();
    QVERIFY2(down.download(target.vaultPath()), qPrintable(down.lastError()));
    QVERIFY(bytesOf(target.vaultPath()) == vault);
    QCOMPARE(filesIn(target.location()), QStringList{Database::vaultFileName()});
    QCOMPARE(QFile::permissions(target.vaultPath()), ownerOnly);
}

void TestSshSync::uploadReplacesOlderCopy_data()
{
    // An empty string means that no such file is created, in which case the age and the kept flag
    // have no effect.
    QTest::addColumn<QString>("staging"); // another staging file on the server, or none
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("kept");

    QTest::newRow("no other staging file") << QString() << 0 << false;
    // 180 seconds is past the two-minute limit, so the upload must remove this file.
    QTest::newRow("a broken upload's leftover") << remoteStaging + QStringLiteral("-4f3a9c") << 180 << false;
    // The bare staging name without a suffix must be recognised as a leftover too.
    QTest::newRow("a leftover under the old staging name") << remoteStaging << 180 << false;
    QTest::newRow("another writer's upload in progress")
        << remoteStaging + QStringLiteral("-77e1b0") << 0 << true;
    // 60 seconds is still under the limit of 120, so a writer that has merely paused keeps its
    // file.
    QTest::newRow("another writer's upload, a minute quiet")
        << remoteStaging + QStringLiteral("-77e1b0") << 60 << true;
}

// A copy made before uploads were owner-only is replaced by an owner-only
// copy of the new vault. Another writer's staging file is left alone while
// it may still be written; one nobody has written for two minutes is the
// leftover of an upload that broke off, and goes.
void TestSshSync::uploadReplacesOlderCopy()
{
    QFETCH(QString, staging);
    QFETCH(int, ageSeconds);
    QFETCH(bool, kept);
    WorkFolder folder;
    const QByteArray vault = randomBytes(50000, 11);
    QVERIFY(put(folder.vaultPath(), vault));
    QVERIFY(put(m_server->remotePath(remoteName), "older copy, world-readable"));
    if (!staging.isEmpty()) {
        QVERIFY(put(m_server->remotePath(staging), "half an upload"));
        // Sets the modification time back, so the test need not wait for minutes to pass.
        QVERIFY(makeOlder(m_server->remotePath(staging), ageSeconds));
    }

    SshSync sync = client();
    QVERIFY2(sync.upload(folder.vaultPath()), qPrintable(sync.lastError()));

    // The comparison is sensitive to order, and the plain remote name is expected ahead of the
    // staging name.
    QStringList expected{remoteName};
    if (kept)
        expected << staging;
    QCOMPARE(filesIn(m_server->remoteDirectory()), expected);
    QVERIFY(bytesOf(m_server->remotePath(remoteName)) == vault);
    QCOMPARE(QFile::permissions(m_server->remotePath(remoteName)), ownerOnly);
    // It is not enough that the file is still there: its content must not have been overwritten by
    // our own upload.
    if (kept)
        QCOMPARE(bytesOf(m_server->remotePath(staging)), QByteArray("half an upload"));
}

void TestSshSync::asideCopyAfterBrokenUpload_data()
{
    QTest::addColumn<bool>("currentCopy");
    QTest::addColumn<QByteArray>("expected");

    // Broken between moving the current copy aside and renaming the new one in.
    QTest::newRow("only the aside copy") << false << QByteArray("aside copy");
    // Broken after the rename, before the aside copy was removed.
    QTest::newRow("current and aside copy") << true << QByteArray("current copy");
}

// Readers take the aside copy only when there is no current one; the next
// upload leaves just the current copy.
void TestSshSync::asideCopyAfterBrokenUpload()
{
    QFETCH(bool, currentCopy);
    QFETCH(QByteArray, expected);
    QVERIFY(put(m_server->remotePath(remoteAside), "aside copy"));
    QVERIFY(put(m_server->remotePath(remoteStaging + QStringLiteral("-4f3a9c")), "half an upload"));
    // Older than two minutes, so the upload further down has to remove it along with the aside
    // copy.
    QVERIFY(makeOlder(m_server->remotePath(remoteStaging + QStringLiteral("-4f3a9c")), 180));
    if (currentCopy)
        QVERIFY(put(m_server->remotePath(remoteName), "current copy"));
    WorkFolder folder;

    // The existence check and the download must agree: where only the aside copy exists, both
    // treat it as the remote copy.
    SshSync exists = client();
    QVERIFY2(exists.remoteFileExists(folder.vaultPath()), qPrintable(exists.lastError()));
    SshSync down = client();
    QVERIFY2(down.download(folder.vaultPath()), qPrintable(down.lastError()));
    QCOMPARE(bytesOf(folder.vaultPath()), expected);

    QVERIFY(put(folder.vaultPath(), "newest vault"));
    SshSync up = client();
    QVERIFY2(up.upload(folder.vaultPath()), qPrintable(up.lastError()));
    // Up to three files were there before the upload, and exactly one may remain.
    QCOMPARE(filesIn(m_server->remoteDirectory()), QStringList{remoteName});
    QCOMPARE(bytesOf(m_server->remotePath(remoteName)), QByteArray("newest vault"));
}

void TestSshSync::missingFiles_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("localVault");
    QTest::addColumn<bool>("remoteCopy");
    // The path of the work folder is not known while the table is built, so the test fills it in.
    QTest::addColumn<QString>("expectedError"); // %1: the local vault path

    QTest::newRow("download, no remote copy") << Operation::Download << true << false
                                              << QStringLiteral("Unable to open remote file: ") + remoteName;
    QTest::newRow("existence check, no remote copy")
        << Operation::Exists << true << false
        << QStringLiteral("Remote file ") + remoteName + QStringLiteral(" does not exist.");
    QTest::newRow("upload, no local vault")
        << Operation::Upload << false << true << QStringLiteral("Unable to open %1");
}

// Nothing that exists is changed when the other side is missing.
void TestSshSync::missingFiles()
{
    QFETCH(Operation, operation);
    QFETCH(bool, localVault);
    QFETCH(bool, remoteCopy);
    QFETCH(QString, expectedError);
    WorkFolder folder;
    if (localVault)
        QVERIFY(put(folder.vaultPath(), "local vault"));
    if (remoteCopy)
        QVERIFY(put(m_server->remotePath(remoteName), "remote copy"));

    SshSync sync = client();
    // Starts as true so that a value the switch does not handle fails the check below instead of
    // passing unnoticed.
    bool result = true;
    switch (operation) {
    case Operation::Download:
        result = sync.download(folder.vaultPath());
        break;
    case Operation::Upload:
        result = sync.upload(folder.vaultPath());
        break;
    case Operation::Exists:
        result = sync.remoteFileExists(folder.vaultPath());
        break;
    }
    QVERIFY(!result);
    // arg() is applied only where a place marker exists, since Qt prints a warning when the marker
    // is missing.
    QCOMPARE(sync.lastError(), expectedError.contains(QLatin1String("%1"))
                                   ? expectedError.arg(folder.vaultPath())
                                   : expectedError);
    // Also rules out an empty or partial vault file created by a download that found nothing.
    QCOMPARE(filesIn(folder.location()), localVault ? QStringList{Database::vaultFileName()} : QStringList());
    if (localVault)
        QCOMPARE(bytesOf(folder.vaultPath()), QByteArray("local vault"));
    QCOMPARE(filesIn(m_server->remoteDirectory()), remoteCopy ? QStringList{remoteName} : QStringList());
    if (remoteCopy)
        QCOMPARE(bytesOf(m_server->remotePath(remoteName)), QByteArray("remote copy"));
}

void TestSshSync::serverGoneMidTransfer_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("download") << Operation::Download << QStringLiteral("Error while reading remote file.");
    QTest::newRow("upload") << Operation::Upload << QStringLiteral("Copying file to sftp server failed.");
}

// The server is killed, with the connection it serves, once a megabyte has
// moved: both the local vault and the server's copy stay as they were.
void TestSshSync::serverGoneMidTransfer()
{
    QFETCH(Operation, operation);
    QFETCH(QString, expectedError);
    // Different seeds for the two sides, so bytes that crossed from one to the other would show up
    // in the comparisons.
    const QByteArray local = randomBytes(largeVault, 21);
    const QByteArray remote = randomBytes(largeVault, 22);
    WorkFolder folder;
    QVERIFY(put(folder.vaultPath(), local, ownerOnly));
    QVERIFY(put(m_server->remotePath(remoteName), remote, ownerOnly));

    // Stays at -1 until the server is stopped, which makes the observer act once only and lets the
    // test tell whether it acted at all.
    qint64 movedAtStop = -1;
    SshSync::setTransferObserverForTesting([this, &movedAtStop](qint64 moved) {
        if (movedAtStop < 0 && moved >= 1024 * 1024) {
            movedAtStop = moved;
            m_server->stop();
        }
    });
    SshSync sync = client();
    const bool result = operation == Operation::Download ? sync.download(folder.vaultPath())
                                                         : sync.upload(folder.vaultPath());
    // Taken off before the checks that may return early, and before the second download, which has
    // to run undisturbed.
    SshSync::setTransferObserverForTesting({});

    // Proves that the break fell inside the transfer. A value equal to the full size would mean
    // that everything had already moved.
    QVERIFY2(movedAtStop > 0 && movedAtStop < largeVault, qPrintable(QString::number(movedAtStop)));
    QVERIFY(!result);
    QCOMPARE(sync.lastError(), expectedError);
    QCOMPARE(filesIn(folder.location()), QStringList{Database::vaultFileName()});
    QVERIFY(bytesOf(folder.vaultPath()) == local);
    // Read straight from the disk, since the server is down at this point.
    QVERIFY(bytesOf(m_server->remotePath(remoteName)) == remote);

    // Back up again, the server still hands out its old copy.
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // A server that has been started anew has to be trusted and entered in the settings again, as
    // its key and address may be new.
    QVERIFY(m_server->trustHostKey());
    m_server->configure(m_settings.get());
    // An empty folder, so the download neither meets the differing local vault nor writes a backup
    // of it.
    WorkFolder fresh;
    SshSync down = client();
    QVERIFY2(down.download(fresh.vaultPath()), qPrintable(down.lastError()));
    QVERIFY(bytesOf(fresh.vaultPath()) == remote);
}

void TestSshSync::remoteChangesDuringDownload_data()
{
    QTest::addColumn<qint64>("newSize");

    // 5243880 bytes, about half the original, so the cut lies far beyond the point at which the
    // observer acts.
    QTest::newRow("shrinks") << qint64(5 * 1024 * 1024 + 1000);
    // 10585983 minus 100 bytes, that is 10485883 + 100000, so the file grows past the size it had
    // when the download began.
    QTest::newRow("grows") << qint64(largeVault + 100000);
}

// Pieces are asked for ahead, each at its own offset. When the server's file
// changes size underneath, what arrives is still its bytes in order, with no
// gap and nothing twice.
void TestSshSync::remoteChangesDuringDownload()
{
    QFETCH(qint64, newSize);
    const QByteArray original = randomBytes(largeVault, 41);
    const QByteArray appended = randomBytes(newSize - largeVault, 42);
    QVERIFY(put(m_server->remotePath(remoteName), original));
    WorkFolder folder;

    // Lets the observer change the file a single time, and is checked later to show that the
    // change happened.
    bool changed = false;
    SshSync::setTransferObserverForTesting([&](qint64 moved) {
        if (changed || moved < 64 * 1024)
            return;
        changed = true;
        // The file is changed in place, not replaced, so the handle the server already has open
        // sees the new size. A failing QVERIFY inside this lambda leaves only the lambda, but the
        // test is still marked as failed.
        QFile remote(m_server->remotePath(remoteName));
        if (newSize < largeVault)
            QVERIFY(remote.resize(newSize));
        else
            QVERIFY(remote.open(QIODevice::Append) && remote.write(appended) == appended.size());
    });
    SshSync sync = client();
    QVERIFY2(sync.download(folder.vaultPath()), qPrintable(sync.lastError()));

    QVERIFY(changed);
    // After shrinking, only the first newSize bytes of the original can arrive; after growing, the
    // original is followed by the appended bytes. The download reports success in both cases.
    const QByteArray expected = newSize < largeVault ? original.left(newSize) : original + appended;
    const QByteArray arrived = bytesOf(folder.vaultPath());
    // The sizes are compared first, because a wrong size gives a readable message that the byte
    // comparison cannot.
    QCOMPARE(arrived.size(), expected.size());
    QVERIFY(arrived == expected);
}

void TestSshSync::downloadKeepsLocalChanges_data()
{
    QTest::addColumn<QByteArray>("local"); // null: no local vault
    QTest::addColumn<bool>("backupExpected");

    const QByteArray server = randomBytes(70000, 31);
    QByteArray lastByteChanged = server;
    // Flipping the lowest bit guarantees a different byte, whatever value the seed produced.
    lastByteChanged[lastByteChanged.size() - 1] = static_cast<char>(server.back() ^ 1);

    QTest::newRow("local vault differs") << randomBytes(5000, 32) << true;
    QTest::newRow("differs in the last byte only") << lastByteChanged << true;
    // 65536 of the 70000 bytes: each local byte matches, so only the length shows the difference.
    // A comparison that stops at the end of the shorter file would miss it.
    QTest::newRow("local vault is a prefix") << server.left(65536) << true;
    QTest::newRow("same bytes") << server << false;
    QTest::newRow("no local vault") << QByteArray() << false;
}

// A download that replaces differing local bytes first keeps them, owner-only,
// under a name with the time; equal bytes leave the vault file alone.
void TestSshSync::downloadKeepsLocalChanges()
{
    QFETCH(QByteArray, local);
    QFETCH(bool, backupExpected);
    // Must use the same size and seed as the data function, or the "same bytes" row would no
    // longer be equal to the server's copy.
    const QByteArray server = randomBytes(70000, 31);
    WorkFolder folder;
    if (!local.isNull())
        QVERIFY(put(folder.vaultPath(), local, ownerOnly));
    QVERIFY(put(m_server->remotePath(remoteName), server));
    // Only used when there is a local vault; without one the time is invalid and is never
    // compared.
    const QDateTime modifiedBefore = QFileInfo(folder.vaultPath()).lastModified();

    // The warning is required, not just tolerated: Qt Test fails a test whose announced message
    // does not appear.
    if (backupExpected)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "differed from the server's copy.*entries\\.qmt\\."
                                               "\\d{8}-\\d{6}\\.bak")));
    // The stamp in the name has whole seconds. A backup made at 12:00:00.7 is stamped 12:00:00,
    // earlier than the true start, so the window is widened by a second on each side.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    SshSync sync = client();
    QVERIFY2(sync.download(folder.vaultPath()), qPrintable(sync.lastError()));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QVERIFY(bytesOf(folder.vaultPath()) == server);
    const QStringList backups = filesIn(folder.location()).filter(QStringLiteral(".bak"));
    if (!backupExpected) {
        QCOMPARE(backups, QStringList());
        // An unchanged modification time shows that the vault was not rewritten with identical
        // bytes.
        if (!local.isNull())
            QCOMPARE(QFileInfo(folder.vaultPath()).lastModified(), modifiedBefore);
        return;
    }
    QCOMPARE(backups.size(), 1);
    // Anchored at both ends, so a name with anything extra before or after the pattern is not
    // accepted; the captured part is the time.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^entries\\.qmt\\.(\\d{8}-\\d{6})\\.bak$")).match(backups.at(0));
    QVERIFY2(match.hasMatch(), qPrintable(backups.at(0)));
    // Text without a zone is read as local time, which matches the currentDateTime() values it is
    // compared with.
    const QDateTime stamped = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    QVERIFY2(stamped >= before && stamped <= after, qPrintable(match.captured(1)));
    const QString backupPath = folder.location() + backups.at(0);
    QVERIFY(bytesOf(backupPath) == local);
    QCOMPARE(QFile::permissions(backupPath), ownerOnly);
}

// With five backups already there, a sixth removes the oldest; files that
// only look similar are left alone.
void TestSshSync::onlyNewestBackupsKept()
{
    WorkFolder folder;
    // Listed oldest first, which the expectation below relies on. The name ending in -2 shares its
    // second with the one before it, and it has to count as a backup too.
    const QStringList older{
        QStringLiteral("entries.qmt.20200101-120000.bak"), QStringLiteral("entries.qmt.20200102-120000.bak"),
        QStringLiteral("entries.qmt.20200102-120000-2.bak"),
        QStringLiteral("entries.qmt.20200103-120000.bak"), QStringLiteral("entries.qmt.20200104-120000.bak")};
    // Each name misses the pattern in one way: no time, another base name, or a further extension.
    // Two of them carry a 2019 date, so a loose match would take them for the oldest backups and
    // delete them first.
    const QStringList unrelated{QStringLiteral("entries.qmt.old.bak"),
                                QStringLiteral("notes.20190101-120000.bak"),
                                QStringLiteral("entries.qmt.20190101-120000.bak.txt")};
    // Each file holds its own name, so the files have distinct contents.
    for (const QString& name : older + unrelated)
        QVERIFY(put(folder.location() + name, name.toUtf8(), ownerOnly));
    QVERIFY(put(folder.vaultPath(), "local changes", ownerOnly));
    QVERIFY(put(m_server->remotePath(remoteName), "server copy"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("differed from the server's copy")));
    SshSync sync = client();
    QVERIFY2(sync.download(folder.vaultPath()), qPrintable(sync.lastError()));

    // The new backup's name depends on the clock, so it is found by removing the names that are
    // already known from the listing.
    QStringList added = filesIn(folder.location());
    for (const QString& name : older + unrelated + QStringList{Database::vaultFileName()})
        added.removeAll(name);
    QCOMPARE(added.size(), 1);
    const QString newest = added.at(0);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^entries\\.qmt\\.\\d{8}-\\d{6}\\.bak$")).match(newest).hasMatch(),
        qPrintable(newest));
    // mid(1) drops only the oldest backup, 20200101-120000. Four older ones plus the new one make
    // the five that are kept.
    QStringList expected = older.mid(1) + unrelated;
    expected << newest << Database::vaultFileName();
    // The listing comes in sorted order, so the expected names have to be sorted as well.
    expected.sort();
    QCOMPARE(filesIn(folder.location()), expected);
    QCOMPARE(bytesOf(folder.location() + newest), QByteArray("local changes"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSshSync)
#include "tst_sshsync.moc"

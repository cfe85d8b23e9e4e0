// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user: the claim on the per-user socket and the private
// folder it lives in, later starts of the real program, leftovers of crashed
// runs, strangers on the socket, and the window that a later start brings
// forward.

#include "app/bringforward.h"
#include "app/singleinstance.h"
#include "mainwindow/quillmarte.h"
#include "support/childrun.h"
#include "support/passphraseanswerer.h"
#include "support/privatebus.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "vault/database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString passphrase = QStringLiteral("one window passphrase");

// Long enough for a loaded machine to start the program and its answer to
// come back; a start that hangs runs into it.
constexpr int startWaitMs = 20000;

QString toolPath(const char* name)
{
    return QStringLiteral(QUILLMARTE_TEST_TOOLS "/") + QLatin1String(name);
}

// Whether a live program answers on the socket. The probe sends nothing,
// which the server drops without a word.
bool someoneServes()
{
    QLocalSocket probe;
    probe.connectToServer(SingleInstance::socketPath());
    return probe.waitForConnected(500);
}

// The folder in the cache folder (of the test home) that stands in when the
// temporary folder's name is taken.
QString cacheFallback()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("quillmarte"));
}

// The folder that stands for the user in a temporary folder.
QString ownFolderIn(const QString& temporary)
{
    return QDir(temporary).filePath(QStringLiteral("quillmarte-") + QString::number(::getuid()));
}

// No access for group or others, and a real folder (not a link to one) of
// this user.
bool isPrivateFolder(const QString& path, QString* why)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        *why = path + QStringLiteral(": missing");
        return false;
    }
    *why = QStringLiteral("%1: mode %2, owner %3").arg(path).arg(status.st_mode, 0, 8).arg(status.st_uid);
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// How a name in the temporary folder can be taken before the program comes.
enum class Taken { OtherOwner, OpenToAll, OpenToGroup, LinkToPrivateFolder, PlainFile };

// Puts the thing in place; false (with a reason) when it cannot be made here.
bool take(const QString& path, Taken how, const QString& elsewhere, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    switch (how) {
    case Taken::OtherOwner: {
        const passwd* nobody = ::getpwnam("nobody");
        *why = QStringLiteral("chown to nobody");
        return nobody && ::mkdir(name.constData(), 0700) == 0 &&
               ::chown(name.constData(), nobody->pw_uid, nobody->pw_gid) == 0;
    }
    case Taken::OpenToAll:
    case Taken::OpenToGroup:
        // chmod after mkdir: the umask would take the bits away.
        *why = QStringLiteral("mkdir");
        return ::mkdir(name.constData(), 0700) == 0 &&
               ::chmod(name.constData(), how == Taken::OpenToAll ? 0777 : 0750) == 0;
    case Taken::LinkToPrivateFolder:
        // What it points to would pass every check: only the link itself
        // tells that someone else may have put it there.
        *why = QStringLiteral("symlink");
        return ::mkdir(QFile::encodeName(elsewhere).constData(), 0700) == 0 &&
               ::symlink(QFile::encodeName(elsewhere).constData(), name.constData()) == 0;
    case Taken::PlainFile: {
        QFile file(path);
        *why = QStringLiteral("file");
        return file.open(QIODevice::WriteOnly);
    }
    }
    return false;
}

QJsonArray sampleEntries()
{
    QJsonObject mail;
    mail.insert(QStringLiteral("title"), QStringLiteral("Mail"));
    mail.insert(QStringLiteral("user"), QStringLiteral("me"));
    mail.insert(QStringLiteral("password"), QStringLiteral("pw1"));
    mail.insert(QStringLiteral("url"), QString());
    mail.insert(QStringLiteral("notes"), QString());
    mail.insert(QStringLiteral("pinned"), false);
    mail.insert(QStringLiteral("ID"), QStringLiteral("{00000000-0000-4000-8000-0000000000a1}"));
    QJsonObject bank = mail;
    bank.insert(QStringLiteral("title"), QStringLiteral("Bank"));
    bank.insert(QStringLiteral("ID"), QStringLiteral("{00000000-0000-4000-8000-0000000000a2}"));
    return {mail, bank};
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstClaimServes_data();
    void firstClaimServes();
    void takenFolderIsRefused_data();
    void takenFolderIsRefused();
    void noPrivateFolderRunsAlone();
    void startsMeetWithoutRuntimeFolder_data();
    void startsMeetWithoutRuntimeFolder();
    void laterStartAsksRunningCopy();
    void simultaneousStartsLeaveOne();
    void staleSocketIsTakenOver();
    void claimLock_data();
    void claimLock();
    void strangerBytes_data();
    void strangerBytes();
    void commandLineRunsBesideWindow();
    void windowComesForward();

private:
    // The real program on the offscreen platform, in this test's runtime
    // folder, with a session bus on which nothing answers.
    void prepareProgram(QProcess& process) const;
    void startProgram(QProcess& process) const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::optional<ScopedEnvironmentVariable> m_runtimeVariable;
    std::optional<ScopedEnvironmentVariable> m_busVariable;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

void TestSingleInstance::initTestCase()
{
    prepareTestApplication();
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMARTE_PROGRAM)).isExecutable(), QUILLMARTE_PROGRAM);
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMARTE_CLI)).isExecutable(), QUILLMARTE_CLI);
}

// Every case has a runtime folder of its own, so no socket of the real user's
// session is ever reached, nor one left by an earlier case.
void TestSingleInstance::init()
{
    QVERIFY(QDir(cacheFallback()).removeRecursively());
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_runtimeVariable.emplace("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
    m_busVariable.emplace("DBUS_SESSION_BUS_ADDRESS",
                          QByteArray("unix:path=") +
                              m_runtime->filePath(QStringLiteral("no-bus")).toLocal8Bit());
}

void TestSingleInstance::cleanup()
{
    for (const auto& program : m_programs) {
        program->kill();
        program->waitForFinished();
    }
    m_programs.clear();
    m_busVariable.reset();
    m_runtimeVariable.reset();
    m_runtime.reset();
    QDir(cacheFallback()).removeRecursively();
}

void TestSingleInstance::prepareProgram(QProcess& process) const
{
    process.setProgram(QStringLiteral(QUILLMARTE_PROGRAM));
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
}

void TestSingleInstance::startProgram(QProcess& process) const
{
    prepareProgram(process);
    process.start();
}

void TestSingleInstance::firstClaimServes_data()
{
    QTest::addColumn<bool>("runtimeFolderSet");
    QTest::addColumn<bool>("runtimeFolderExists");
    QTest::addColumn<bool>("ownFolderThere");

    QTest::newRow("in the runtime folder") << true << true << false;
    QTest::newRow("no runtime folder: own folder made in the temporary folder") << false << false << false;
    QTest::newRow("no runtime folder: own folder found in the temporary folder") << false << false << true;
    QTest::newRow("runtime folder missing: own folder in the temporary folder") << true << false << false;
}

// The socket is where only this user reaches it, and the claim serves it.
void TestSingleInstance::firstClaimServes()
{
    QFETCH(bool, runtimeFolderSet);
    QFETCH(bool, runtimeFolderExists);
    QFETCH(bool, ownFolderThere);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedEnvironmentVariable temporaryFolder("TMPDIR", temporary.path().toLocal8Bit());
    QByteArray runtimeFolder;
    if (runtimeFolderSet)
        runtimeFolder = runtimeFolderExists ? m_runtime->path().toLocal8Bit()
                                            : m_runtime->filePath(QStringLiteral("gone")).toLocal8Bit();
    const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", runtimeFolder);
    const QString ownFolder = ownFolderIn(temporary.path());
    if (ownFolderThere) {
        QVERIFY(::mkdir(QFile::encodeName(ownFolder).constData(), 0700) == 0);
        QFile earlier(QDir(ownFolder).filePath(QStringLiteral("left by an earlier run")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
    }

    SingleInstance instance;
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    const QFileInfo socket(SingleInstance::socketPath());
    if (runtimeFolderExists) {
        QCOMPARE(socket.absolutePath(), QFileInfo(m_runtime->path()).absoluteFilePath());
    } else {
        QCOMPARE(socket.absolutePath(), QFileInfo(ownFolder).absoluteFilePath());
        QString why;
        QVERIFY2(isPrivateFolder(ownFolder, &why), qPrintable(why));
    }
    QVERIFY(socket.exists());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY2(!(socket.permissions() & others), qPrintable(QString::number(socket.permissions(), 16)));
    // The claim's guard is not held once the claim is settled.
    QVERIFY(!QFileInfo::exists(SingleInstance::lockPath()));
    QVERIFY(someoneServes());
}

void TestSingleInstance::takenFolderIsRefused_data()
{
    QTest::addColumn<Taken>("how");

    QTest::newRow("owned by another user") << Taken::OtherOwner;
    QTest::newRow("open to everyone (0777)") << Taken::OpenToAll;
    QTest::newRow("open to the group (0750)") << Taken::OpenToGroup;
    QTest::newRow("a link to a private folder") << Taken::LinkToPrivateFolder;
    QTest::newRow("a plain file") << Taken::PlainFile;
}

// Without a runtime folder, a name in the temporary folder that another user
// could have put there is never used, nor anything in it changed: the socket
// goes to the user's cache folder instead, with a warning.
void TestSingleInstance::takenFolderIsRefused()
{
    QFETCH(Taken, how);
    if (how == Taken::OtherOwner && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedEnvironmentVariable temporaryFolder("TMPDIR", temporary.path().toLocal8Bit());
    const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    const QString taken = ownFolderIn(temporary.path());
    const QString elsewhere = temporary.filePath(QStringLiteral("elsewhere"));
    QString why;
    QVERIFY2(take(taken, how, elsewhere, &why), qPrintable(why));

    SingleInstance instance;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not meeting other starts in .*") +
                                                          QRegularExpression::escape(taken)));
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    const QString fallback = cacheFallback();
    const QFileInfo socket(SingleInstance::socketPath());
    QCOMPARE(socket.absolutePath(), QFileInfo(fallback).absoluteFilePath());
    QVERIFY2(isPrivateFolder(fallback, &why), qPrintable(why));
    QVERIFY(someoneServes());
    // Nothing was made in what was found, nor in what a link points to.
    const QStringList nothing;
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             nothing);
    if (QFileInfo(taken).isDir() && !QFileInfo(taken).isSymLink())
        QCOMPARE(QDir(taken).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 nothing);
}

// With every private place taken, the program runs without meeting others
// (and says so) rather than in a folder someone else controls.
void TestSingleInstance::noPrivateFolderRunsAlone()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedEnvironmentVariable temporaryFolder("TMPDIR", temporary.path().toLocal8Bit());
    const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    const QString fallback = cacheFallback();
    QVERIFY(QDir().mkpath(QFileInfo(fallback).path()));
    QString why;
    QVERIFY2(take(ownFolderIn(temporary.path()), Taken::OpenToAll, QString(), &why), qPrintable(why));
    QVERIFY2(take(fallback, Taken::OpenToAll, QString(), &why), qPrintable(why));

    SingleInstance instance;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not meeting other starts in")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not meeting other starts in")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("running on its own")));
    QCOMPARE(instance.claim(), SingleInstance::Claim::Alone);
    QVERIFY(SingleInstance::socketPath().isEmpty());
    QVERIFY(QDir(fallback).isEmpty());
}

void TestSingleInstance::startsMeetWithoutRuntimeFolder_data()
{
    QTest::addColumn<bool>("nameTaken");

    QTest::newRow("in the own folder in the temporary folder") << false;
    QTest::newRow("name taken: in the cache folder") << true;
}

// Two starts of the real program without a runtime folder still find each
// other: the second leaves, the first goes on.
void TestSingleInstance::startsMeetWithoutRuntimeFolder()
{
    QFETCH(bool, nameTaken);

    QTemporaryDir temporary;
    QTemporaryDir cache;
    QVERIFY(temporary.isValid() && cache.isValid());
    if (nameTaken) {
        QString why;
        QVERIFY2(take(ownFolderIn(temporary.path()), Taken::OpenToAll, QString(), &why), qPrintable(why));
    }
    const QString folder =
        nameTaken ? QDir(cache.path()).filePath(QStringLiteral("quillmarte")) : ownFolderIn(temporary.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    const auto serves = [&folder] {
        QLocalSocket probe;
        probe.connectToServer(QDir(folder).filePath(QStringLiteral("quillmarte.socket")));
        return probe.waitForConnected(500);
    };

    m_programs.push_back(std::make_unique<QProcess>());
    QProcess& first = *m_programs.back();
    prepareProgram(first);
    first.setProcessEnvironment(environment);
    first.start();
    QTRY_VERIFY_WITH_TIMEOUT(serves(), startWaitMs);

    QProcess second;
    prepareProgram(second);
    second.setProcessEnvironment(environment);
    const ChildOutcome outcome = runToEnd(second);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(serves());
    QString why;
    QVERIFY2(isPrivateFolder(folder, &why), qPrintable(why));
}

// The real program started while a copy serves: it leaves at once with
// status 0, and the running copy hears the word.
void TestSingleInstance::laterStartAsksRunningCopy()
{
    SingleInstance instance;
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    QSignalSpy asked(&instance, &SingleInstance::activationRequested);

    QProcess second;
    prepareProgram(second);
    QElapsedTimer clock;
    clock.start();
    const ChildOutcome outcome = runToEnd(second);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QVERIFY2(clock.elapsed() < startWaitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 5000);
    // The running copy still serves: the later start took nothing over.
    QVERIFY(someoneServes());
}

// Several starts at the same moment: exactly one stays up, the others leave
// with status 0 after telling it.
void TestSingleInstance::simultaneousStartsLeaveOne()
{
    constexpr int starts = 4;
    for (int i = 0; i < starts; ++i) {
        m_programs.push_back(std::make_unique<QProcess>());
        startProgram(*m_programs.back());
    }
    const auto countRunning = [this] {
        int running = 0;
        for (const auto& program : m_programs)
            running += program->state() != QProcess::NotRunning;
        return running;
    };
    QTRY_VERIFY_WITH_TIMEOUT(countRunning() <= 1, startWaitMs);
    // One that is still starting might yet leave or claim: give it a moment.
    QTest::qWait(1000);
    QCOMPARE(countRunning(), 1);
    for (const auto& program : m_programs) {
        if (program->state() == QProcess::NotRunning) {
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            QCOMPARE(program->exitCode(), 0);
        }
    }
    QVERIFY(someoneServes());
}

// A run killed without a chance to clean up leaves its socket file; the next
// start takes it over instead of leaving as if someone were there.
void TestSingleInstance::staleSocketIsTakenOver()
{
    QProcess crashed;
    startProgram(crashed);
    QTRY_VERIFY_WITH_TIMEOUT(someoneServes(), startWaitMs);
    crashed.kill();
    QVERIFY(crashed.waitForFinished());
    QVERIFY(QFileInfo::exists(SingleInstance::socketPath()));
    QVERIFY(!someoneServes());

    SingleInstance instance;
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    QSignalSpy asked(&instance, &SingleInstance::activationRequested);
    QProcess second;
    prepareProgram(second);
    const ChildOutcome outcome = runToEnd(second);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 5000);
}

void TestSingleInstance::claimLock_data()
{
    QTest::addColumn<bool>("holderAlive");

    QTest::newRow("left by a killed start") << false;
    QTest::newRow("held by a start that hangs") << true;
}

// The lock that guards the claim: one left by a start killed halfway is
// taken over at once; one held for long by a live start does not keep the
// program from running, only from serving.
void TestSingleInstance::claimLock()
{
    QFETCH(bool, holderAlive);

    QProcess holder;
    holder.setProgram(toolPath("lockholder"));
    holder.setArguments({SingleInstance::lockPath()});
    holder.start();
    QVERIFY(holder.waitForReadyRead(startWaitMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    if (!holderAlive) {
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFileInfo::exists(SingleInstance::lockPath()));
    }

    SingleInstance instance;
    QElapsedTimer clock;
    clock.start();
    const SingleInstance::Claim claim = instance.claim();
    const qint64 elapsed = clock.elapsed();
    if (holderAlive) {
        QCOMPARE(claim, SingleInstance::Claim::Alone);
        QVERIFY(!someoneServes());
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        holder.kill();
        holder.waitForFinished();
    } else {
        QCOMPARE(claim, SingleInstance::Claim::Serving);
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    }
}

void TestSingleInstance::strangerBytes_data()
{
    const QByteArray word = SingleInstance::activationWord();
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<bool>("asks");

    QTest::newRow("the word") << QList<QByteArray>{word} << true;
    QTest::newRow("the word in two pieces") << QList<QByteArray>{word.left(3), word.mid(3)} << true;
    QTest::newRow("nothing") << QList<QByteArray>{} << false;
    QTest::newRow("a word of the same length") << QList<QByteArray>{QByteArray(word.size(), 'x')} << false;
    QTest::newRow("the word in capitals") << QList<QByteArray>{word.toUpper()} << false;
    QTest::newRow("the word cut short") << QList<QByteArray>{word.chopped(1)} << false;
    QTest::newRow("a megabyte of junk") << QList<QByteArray>{QByteArray(1 << 20, '\x7f')} << false;
}

// Only the word asks for the window; whatever else comes over the socket is
// dropped, the connection closed, and the server goes on serving.
void TestSingleInstance::strangerBytes()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(bool, asks);

    SingleInstance instance;
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    QSignalSpy asked(&instance, &SingleInstance::activationRequested);

    QLocalSocket stranger;
    stranger.connectToServer(SingleInstance::socketPath());
    QVERIFY(stranger.waitForConnected(2000));
    for (const QByteArray& bytes : writes) {
        stranger.write(bytes);
        QTest::qWait(20);
    }
    // The server hangs up on every peer, on one that never finishes too.
    QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(asked.size(), asks ? 1 : 0);

    QLocalSocket later;
    later.connectToServer(SingleInstance::socketPath());
    QVERIFY(later.waitForConnected(2000));
    later.write(SingleInstance::activationWord());
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), asks ? 2 : 1, 5000);
}

// The command-line program keeps no claim of its own: it works on a vault
// while the window runs.
void TestSingleInstance::commandLineRunsBesideWindow()
{
    QProcess window;
    startProgram(window);
    QTRY_VERIFY_WITH_TIMEOUT(someoneServes(), startWaitMs);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString location = folder.path() + QLatin1Char('/');
    Database database;
    database.replaceFromDocument(QJsonDocument(sampleEntries()));
    QVERIFY(database.save(reinterpret_cast<const char16_t*>(passphrase.utf16()), location, false));

    QProcess cli;
    cli.setProgram(QStringLiteral(QUILLMARTE_CLI));
    cli.setArguments({QStringLiteral("--folder"), location, QStringLiteral("ls")});
    const ChildOutcome outcome = runToEnd(cli, passphrase.toUtf8() + '\n');
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QCOMPARE(outcome.output, QByteArray("Mail\tme\nBank\tme\n"));
    QCOMPARE(window.state(), QProcess::Running);
    QVERIFY(someoneServes());
    window.kill();
    window.waitForFinished();
}

// The main window, locked by a minimise, is restored by a later start; the
// restore asks for the passphrase as usual and the list comes back.
void TestSingleInstance::windowComesForward()
{
    WindowOverVault fixture(sampleEntries(), passphrase);
    QVERIFY(fixture.unlock());
    fixture.window->showMinimized();
    QVERIFY(fixture.window->lockStatePointer()->isLocked());
    QCOMPARE(fixture.list()->count(), 0);
    // The window system confirms the minimise later; a restore that came
    // before the confirmation would be undone by it.
    QTest::qWait(50);

    SingleInstance instance;
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    QObject::connect(&instance, &SingleInstance::activationRequested, fixture.window.get(),
                     [&fixture] { bringForward(*fixture.window); });
    PassphraseAnswerer answerer(fixture.window.get(), fixture.window->settingsObject());
    answerer.enqueue(passphrase);

    QProcess second;
    prepareProgram(second);
    const ChildOutcome outcome = runToEnd(second);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));

    QTRY_VERIFY_WITH_TIMEOUT(!fixture.window->lockStatePointer()->isLocked(), 15000);
    QVERIFY(!fixture.window->isMinimized());
    QVERIFY(fixture.window->isVisible());
    QCOMPARE(answerer.dialogs().size(), 1);
    QCOMPARE(fixture.titles(), (QStringList{QStringLiteral("Mail"), QStringLiteral("Bank")}));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

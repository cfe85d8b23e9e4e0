// One running copy per user: the claim on the per-user socket, later starts of
// the real program, leftovers of crashed runs, strangers on the socket, and
// the window that a later start brings forward.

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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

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

    QTest::newRow("in the runtime folder") << true << true;
    QTest::newRow("no runtime folder: temporary folder") << false << false;
    QTest::newRow("runtime folder missing: temporary folder") << true << false;
}

// The socket is where only this user reaches it, and the claim serves it.
void TestSingleInstance::firstClaimServes()
{
    QFETCH(bool, runtimeFolderSet);
    QFETCH(bool, runtimeFolderExists);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedEnvironmentVariable temporaryFolder("TMPDIR", temporary.path().toLocal8Bit());
    QByteArray runtimeFolder;
    if (runtimeFolderSet)
        runtimeFolder = runtimeFolderExists ? m_runtime->path().toLocal8Bit()
                                            : m_runtime->filePath(QStringLiteral("gone")).toLocal8Bit();
    const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", runtimeFolder);

    SingleInstance instance;
    QCOMPARE(instance.claim(), SingleInstance::Claim::Serving);
    const QFileInfo socket(SingleInstance::socketPath());
    if (runtimeFolderExists) {
        QCOMPARE(socket.absolutePath(), QFileInfo(m_runtime->path()).absoluteFilePath());
    } else {
        QCOMPARE(socket.absolutePath(), QFileInfo(temporary.path()).absoluteFilePath());
        QVERIFY2(socket.fileName().contains(QString::number(::getuid())), qPrintable(socket.fileName()));
    }
    QVERIFY(socket.exists());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY2(!(socket.permissions() & others), qPrintable(QString::number(socket.permissions(), 16)));
    // The claim's guard is not held once the claim is settled.
    QVERIFY(!QFileInfo::exists(SingleInstance::lockPath()));
    QVERIFY(someoneServes());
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

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The synchronisation's limits against a real OpenSSH server on 127.0.0.1
// (SshdFixture), reached through a relay (TcpRelay) that can throttle the
// connection or stop forwarding: no wait without bound, cancelling from
// another thread, one connection across several operations, the lock file
// next to the remote copy, and fetching the server's copy beside the vault.
// Each failure leaves the local vault and the server's copy as they were.

#include "support/childrun.h"
#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "support/tcprelay.h"
#include "sync/sshsync.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype transferSize = 4 * 1024 * 1024 + 77;
constexpr qint64 slowRate = 256 * 1024; // bytes per second through a throttled relay

// The shortened limits, and what a failure may take beyond them on a busy machine.
constexpr auto shortConnect = 1000ms;
constexpr auto shortStall = 1000ms;
constexpr auto lockWait = 1000ms;
constexpr qint64 slackMs = 1500;
constexpr qint64 cancelWithinMs = 1000;

// A port that takes connections (the kernel completes them) and never says a word.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 8) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

// Calls cancel() from a thread of its own once told to go, after a short
// delay, and remembers when.
class Canceller
{
public:
    explicit Canceller(SshSync& sync, std::chrono::milliseconds delay)
        : m_thread([this, &sync, delay] {
              while (!m_go && !m_done)
                  std::this_thread::sleep_for(5ms);
              if (m_done)
                  return;
              std::this_thread::sleep_for(delay);
              m_clock.start();
              sync.cancel();
          })
    {
    }
    ~Canceller()
    {
        m_done = true;
        m_thread.join();
    }

    void go() { m_go = true; }
    // Milliseconds since cancel(), or -1 if it was not called.
    qint64 sinceCancel()
    {
        m_done = true;
        m_thread.join();
        m_thread = std::thread([] {});
        return m_clock.isValid() ? m_clock.elapsed() : -1;
    }

private:
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_done{false};
    QElapsedTimer m_clock;
    std::thread m_thread;
};

enum class Operation { Download, Upload, Fetch, Lock };
enum class Moment { BeforeOperation, MidTransfer };

SshSync::TrustHostKey trustAll()
{
    return [](const QString&) { return true; };
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(SshSync::Fetch)

class TestSyncBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectLimit_data();
    void connectLimit();
    void stallLimit_data();
    void stallLimit();
    void cancelFromAnotherThread_data();
    void cancelFromAnotherThread();
    void cancelledObjectFailsAtOnce();

    void openConnectionServesSeveralOperations();

    void remoteLock_data();
    void remoteLock();
    void lockReleasedDuringWait();
    void unlockRemovesOnlyOurLock();
    void lockHeldThroughSlowTransfer_data();
    void lockHeldThroughSlowTransfer();
    void uploadStopsWhenLockLost_data();
    void uploadStopsWhenLockLost();
    void staleTakeOverRechecks_data();
    void staleTakeOverRechecks();

    void concurrentUploadsStageApart();

    void fetchTo_data();
    void fetchTo();
    void fetchBrokenMidway_data();
    void fetchBrokenMidway();

private:
    SshServer through(quint16 port) const
    {
        return {QStringLiteral("127.0.0.1"), port, SshdFixture::loginUser()};
    }
    SshServer direct() const { return through(m_server->port()); }
    // Runs the operation; true on success.
    bool perform(SshSync& sync, Operation operation);
    // Another computer, in a process of its own, takes the lock of the vault
    // (staleAfter 0: the usual age) and leaves it held.
    ChildOutcome otherComputerLocks(std::chrono::milliseconds wait, std::chrono::seconds staleAfter);
    QString lockPath() const { return m_server->remotePath(SshSync::remoteLockName(m_folder.vaultPath())); }
    void expectUnchanged();

    std::unique_ptr<SshdFixture> m_server;
    WorkFolder m_folder;
    QTemporaryDir m_elsewhere;
    QByteArray m_local;
    QByteArray m_remote;
};

void TestSyncBounds::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("SSH_AUTH_SOCK");
    m_server = std::make_unique<SshdFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    SshSync::setSshDirectoryForTesting(m_server->sshDirectory());
    QVERIFY(m_folder.isValid() && m_elsewhere.isValid());
    m_local = randomBytes(transferSize, 1);
    m_remote = randomBytes(transferSize, 2);
}

// Each test starts with a local vault and a different copy on the server,
// and nothing else on either side.
void TestSyncBounds::init()
{
    QVERIFY2(m_server->ready(), qPrintable(m_server->errorString()));
    for (const QString& name : filesIn(m_folder.location()))
        QVERIFY(QFile::remove(m_folder.location() + name));
    for (const QString& name : filesIn(m_elsewhere.path()))
        QVERIFY(QFile::remove(m_elsewhere.filePath(name)));
    QVERIFY(put(m_folder.vaultPath(), m_local, ownerOnly));
    QVERIFY(put(m_server->remotePath(remoteName), m_remote, ownerOnly));
    SshSync::setTimeLimitsForTesting(shortConnect, shortStall);
    SshSync::setLockTimesForTesting(lockWait, 0s);
}

void TestSyncBounds::cleanup()
{
    SshSync::setTimeLimitsForTesting(0ms, 0ms);
    SshSync::setLockTimesForTesting(0ms, 0s);
    SshSync::setTransferObserverForTesting({});
    SshSync::setBeforeTakeOverForTesting({});
}

bool TestSyncBounds::perform(SshSync& sync, Operation operation)
{
    switch (operation) {
    case Operation::Download:
        return sync.download(m_folder.vaultPath());
    case Operation::Upload:
        return sync.upload(m_folder.vaultPath());
    case Operation::Fetch:
        return sync.fetchTo(m_folder.vaultPath(), m_elsewhere.filePath(QStringLiteral("fetched"))) ==
               SshSync::Fetch::Fetched;
    case Operation::Lock:
        return sync.lockRemote(m_folder.vaultPath());
    }
    return false;
}

ChildOutcome TestSyncBounds::otherComputerLocks(std::chrono::milliseconds wait,
                                                std::chrono::seconds staleAfter)
{
    QProcess process;
    process.setProgram(QStringLiteral(QUILLMARTE_SYNCLOCKER));
    process.setArguments({QStringLiteral("127.0.0.1"), QString::number(m_server->port()),
                          SshdFixture::loginUser(), m_server->sshDirectory(), m_folder.vaultPath(),
                          QString::number(wait.count()), QString::number(staleAfter.count())});
    return runToEnd(process);
}

// Nothing on either side changed: the vault is whole, the server's copy is
// whole, and no fetched copy appeared.
void TestSyncBounds::expectUnchanged()
{
    QCOMPARE(filesIn(m_folder.location()), QStringList{Database::vaultFileName()});
    QVERIFY(bytesOf(m_folder.vaultPath()) == m_local);
    QVERIFY(bytesOf(m_server->remotePath(remoteName)) == m_remote);
    QVERIFY(!QFile::exists(m_server->remotePath(remoteAside)));
    QCOMPARE(filesIn(m_elsewhere.path()), QStringList());
}

void TestSyncBounds::connectLimit_data()
{
    QTest::addColumn<bool>("silentServer");
    QTest::addColumn<bool>("freezeAtQuestion");
    QTest::addColumn<int>("answerAfterMs");
    QTest::addColumn<bool>("expectedResult");

    // Accepts the TCP connection and never sends the SSH banner.
    QTest::newRow("silent listener") << true << false << 0 << false;
    // Answers the key exchange, then nothing more: the log-in never ends.
    QTest::newRow("server stops answering at log-in") << false << true << 0 << false;
    // Time the user spends on the host-key question is not the server's.
    QTest::newRow("slow answer to the host-key question") << false << false << 1500 << true;
}

void TestSyncBounds::connectLimit()
{
    QFETCH(bool, silentServer);
    QFETCH(bool, freezeAtQuestion);
    QFETCH(int, answerAfterMs);
    QFETCH(bool, expectedResult);
    SilentListener silent;
    TcpRelay relay(m_server->port());
    QVERIFY(silent.port() != 0 && relay.start());

    QElapsedTimer sinceQuestion;
    const SshSync::TrustHostKey answer = [&](const QString&) {
        if (freezeAtQuestion)
            relay.freeze();
        QThread::msleep(static_cast<unsigned long>(answerAfterMs));
        sinceQuestion.start();
        return true;
    };
    SshSync sync(through(silentServer ? silent.port() : relay.port()), answer);
    QElapsedTimer clock;
    clock.start();
    const bool result = sync.remoteFileExists(m_folder.vaultPath());
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result, expectedResult);
    if (expectedResult) {
        QVERIFY2(sinceQuestion.isValid() && elapsed > answerAfterMs, qPrintable(QString::number(elapsed)));
        return;
    }
    QCOMPARE(sync.lastError(), SshSync::connectTimedOutText());
    QCOMPARE(sync.lastFailure(), SshSync::Failure::TimedOut);
    const qint64 counted = sinceQuestion.isValid() ? sinceQuestion.elapsed() : elapsed;
    QVERIFY2(counted >= shortConnect.count() - 50 && counted < shortConnect.count() + slackMs,
             qPrintable(QString::number(counted)));
    expectUnchanged();
}

void TestSyncBounds::stallLimit_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Moment>("moment");

    // The connection is up and logged in; the server says nothing more.
    QTest::newRow("download, after log-in") << Operation::Download << Moment::BeforeOperation;
    QTest::newRow("upload, after log-in") << Operation::Upload << Moment::BeforeOperation;
    QTest::newRow("lock, after log-in") << Operation::Lock << Moment::BeforeOperation;
    QTest::newRow("download, mid-transfer") << Operation::Download << Moment::MidTransfer;
    QTest::newRow("fetch, mid-transfer") << Operation::Fetch << Moment::MidTransfer;
    QTest::newRow("upload, mid-transfer") << Operation::Upload << Moment::MidTransfer;
}

// A server that stops answering fails the operation once nothing has moved
// for the stall limit, however long the transfer had been running, and the
// connection it stalled on is closed.
void TestSyncBounds::stallLimit()
{
    QFETCH(Operation, operation);
    QFETCH(Moment, moment);
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    SshSync sync(through(relay.port()), trustAll());
    QVERIFY2(sync.open(), qPrintable(sync.lastError()));

    QElapsedTimer sinceFreeze;
    if (moment == Moment::BeforeOperation) {
        relay.freeze();
        sinceFreeze.start();
    } else {
        SshSync::setTransferObserverForTesting([&](qint64 moved) {
            if (!sinceFreeze.isValid() && moved >= 512 * 1024) {
                relay.freeze();
                sinceFreeze.start();
            }
        });
    }
    QVERIFY(!perform(sync, operation));
    const qint64 elapsed = sinceFreeze.elapsed();

    QVERIFY(sinceFreeze.isValid());
    QCOMPARE(sync.lastError(), SshSync::stalledText());
    QCOMPARE(sync.lastFailure(), SshSync::Failure::TimedOut);
    QVERIFY2(elapsed >= shortStall.count() - 50 && elapsed < shortStall.count() + slackMs,
             qPrintable(QString::number(elapsed)));
    QVERIFY(!sync.isOpen());
    if (operation != Operation::Lock) {
        // An upload's staging file may stay behind on the server; a later upload removes it.
        QVERIFY(stagingFilesIn(m_server->remoteDirectory()).size() <= 1);
        for (const QString& name : stagingFilesIn(m_server->remoteDirectory()))
            QFile::remove(m_server->remotePath(name));
        expectUnchanged();
    }
}

void TestSyncBounds::cancelFromAnotherThread_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("situation");

    QTest::newRow("slow download") << Operation::Download << "throttled";
    QTest::newRow("slow fetch") << Operation::Fetch << "throttled";
    QTest::newRow("slow upload") << Operation::Upload << "throttled";
    QTest::newRow("stalled download") << Operation::Download << "frozen";
    QTest::newRow("connecting to a silent server") << Operation::Download << "silent";
    QTest::newRow("waiting for another's lock") << Operation::Lock << "locked";
}

// The cancel comes from another thread while the operation is blocked in a
// transfer, a connection or a wait, with the usual limits far off; the
// operation ends within a second and changes nothing.
void TestSyncBounds::cancelFromAnotherThread()
{
    QFETCH(Operation, operation);
    QFETCH(QString, situation);
    SshSync::setTimeLimitsForTesting(0ms, 0ms);
    SshSync::setLockTimesForTesting(0ms, 0s);
    SilentListener silent;
    TcpRelay relay(m_server->port());
    QVERIFY(silent.port() != 0 && relay.start());
    if (situation == QLatin1String("throttled"))
        relay.setRate(slowRate);
    if (situation == QLatin1String("locked"))
        QVERIFY(
            put(m_server->remotePath(remoteName + QStringLiteral(".lock")), "another computer\n", ownerOnly));

    SshSync sync(through(situation == QLatin1String("silent") ? silent.port() : relay.port()), trustAll());
    Canceller canceller(sync, 300ms);
    bool movedAny = false;
    sync.setProgress([&](qint64 moved, qint64) {
        if (moved < 128 * 1024 || movedAny)
            return;
        movedAny = true;
        if (situation == QLatin1String("frozen"))
            relay.freeze();
        canceller.go();
    });
    if (situation == QLatin1String("silent") || situation == QLatin1String("locked"))
        canceller.go();

    const bool result = perform(sync, operation);
    const qint64 sinceCancel = canceller.sinceCancel();

    QVERIFY(!result);
    QVERIFY2(sinceCancel >= 0 && sinceCancel < cancelWithinMs, qPrintable(QString::number(sinceCancel)));
    QCOMPARE(sync.lastError(), SshSync::cancelledText());
    QCOMPARE(sync.lastFailure(), SshSync::Failure::Cancelled);
    QVERIFY(sync.isCancelled());
    for (const QString& name : stagingFilesIn(m_server->remoteDirectory()))
        QFile::remove(m_server->remotePath(name));
    if (operation == Operation::Lock)
        QCOMPARE(bytesOf(m_server->remotePath(remoteName + QStringLiteral(".lock"))),
                 QByteArray("another computer\n"));
    else
        expectUnchanged();
}

// Once cancelled, an object connects no more: every operation fails at once.
void TestSyncBounds::cancelledObjectFailsAtOnce()
{
    SshSync sync(direct(), trustAll());
    QVERIFY2(sync.open(), qPrintable(sync.lastError()));
    sync.cancel();
    const int connections = m_server->connectionCount();

    QElapsedTimer clock;
    clock.start();
    for (const Operation operation :
         {Operation::Download, Operation::Upload, Operation::Fetch, Operation::Lock}) {
        QVERIFY(!perform(sync, operation));
        QCOMPARE(sync.lastError(), SshSync::cancelledText());
        QCOMPARE(sync.lastFailure(), SshSync::Failure::Cancelled);
    }
    QVERIFY(!sync.open());
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_server->connectionCount(), connections);
    expectUnchanged();
}

// Opened once, on a thread other than the one that made the settings
// snapshot, the connection carries a lock, a fetch, an upload and the
// unlock; without it each operation connects anew.
void TestSyncBounds::openConnectionServesSeveralOperations()
{
    const QString fetched = m_elsewhere.filePath(QStringLiteral("fetched"));
    const QString lockPath = m_server->remotePath(SshSync::remoteLockName(m_folder.vaultPath()));
    const int before = m_server->connectionCount();
    bool steps[5] = {};
    std::thread worker([&] {
        SshSync sync(direct(), {});
        steps[0] = sync.open();
        steps[1] = sync.lockRemote(m_folder.vaultPath()) && QFile::exists(lockPath);
        steps[2] = sync.fetchTo(m_folder.vaultPath(), fetched) == SshSync::Fetch::Fetched;
        steps[3] = sync.upload(m_folder.vaultPath());
        sync.unlockRemote(m_folder.vaultPath());
        steps[4] = !QFile::exists(lockPath);
    });
    worker.join();
    for (const bool step : steps)
        QVERIFY(step);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), before + 1, 2000);
    QVERIFY(bytesOf(fetched) == m_remote);
    QVERIFY(bytesOf(m_server->remotePath(remoteName)) == m_local);

    SshSync single(direct(), {});
    QVERIFY(single.remoteFileExists(m_folder.vaultPath()));
    QVERIFY(single.remoteFileExists(m_folder.vaultPath()));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), before + 3, 2000);
}

void TestSyncBounds::remoteLock_data()
{
    QTest::addColumn<QByteArray>("holder"); // null: no lock
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("expectedResult");

    QTest::newRow("free") << QByteArray() << 0 << true;
    QTest::newRow("held by another computer") << QByteArray("other 1 abc\n") << 0 << false;
    QTest::newRow("held for a minute") << QByteArray("other 1 abc\n") << 60 << false;
    QTest::newRow("held with an empty lock file") << QByteArray("") << 0 << false;
    QTest::newRow("stale: three minutes old") << QByteArray("other 1 abc\n") << 180 << true;
    QTest::newRow("stale and empty") << QByteArray("") << 600 << true;
}

// A free or stale lock is taken at once; a lock held by another computer is
// waited for, and then the lock fails as busy, leaving that lock alone.
void TestSyncBounds::remoteLock()
{
    QFETCH(QByteArray, holder);
    QFETCH(int, ageSeconds);
    QFETCH(bool, expectedResult);
    const QString lockPath = m_server->remotePath(SshSync::remoteLockName(m_folder.vaultPath()));
    QCOMPARE(lockPath, m_server->remotePath(remoteName + QStringLiteral(".lock")));
    if (!holder.isNull()) {
        QVERIFY(put(lockPath, holder, ownerOnly));
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    }

    SshSync sync(direct(), {});
    QElapsedTimer clock;
    clock.start();
    const bool result = sync.lockRemote(m_folder.vaultPath());
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result, expectedResult);
    if (expectedResult) {
        QVERIFY2(elapsed < lockWait.count() / 2, qPrintable(QString::number(elapsed)));
        QVERIFY(bytesOf(lockPath) != holder);
        QCOMPARE(QFile::permissions(lockPath), ownerOnly);
        QCOMPARE(filesIn(m_server->remoteDirectory()),
                 (QStringList{remoteName, remoteName + QStringLiteral(".lock")}));
        return;
    }
    QCOMPARE(sync.lastError(), SshSync::busyText());
    QCOMPARE(sync.lastFailure(), SshSync::Failure::Busy);
    QVERIFY2(elapsed >= lockWait.count() && elapsed < lockWait.count() + slackMs,
             qPrintable(QString::number(elapsed)));
    QCOMPARE(bytesOf(lockPath), holder);
    QCOMPARE(filesIn(m_server->remoteDirectory()),
             (QStringList{remoteName, remoteName + QStringLiteral(".lock")}));
}

// A lock released while we wait is taken as soon as it is gone.
void TestSyncBounds::lockReleasedDuringWait()
{
    SshSync::setLockTimesForTesting(5000ms, 0s);
    const QString lockPath = m_server->remotePath(SshSync::remoteLockName(m_folder.vaultPath()));
    QVERIFY(put(lockPath, "other 1 abc\n", ownerOnly));
    std::thread other([&] {
        std::this_thread::sleep_for(700ms);
        QFile::remove(lockPath);
    });
    SshSync sync(direct(), {});
    QElapsedTimer clock;
    clock.start();
    const bool result = sync.lockRemote(m_folder.vaultPath());
    const qint64 elapsed = clock.elapsed();
    other.join();

    QVERIFY2(result, qPrintable(sync.lastError()));
    QVERIFY2(elapsed >= 650 && elapsed < 2500, qPrintable(QString::number(elapsed)));
    QVERIFY(bytesOf(lockPath) != "other 1 abc\n");
}

// The unlock removes the lock this process made, also when another object
// made it (a sync broken off before its unlock), and never a lock another
// computer has taken since.
void TestSyncBounds::unlockRemovesOnlyOurLock()
{
    const QString lockPath = m_server->remotePath(SshSync::remoteLockName(m_folder.vaultPath()));
    {
        SshSync broken(direct(), {});
        QVERIFY(broken.lockRemote(m_folder.vaultPath()));
    }
    SshSync sync(direct(), {});
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(sync.lockRemote(m_folder.vaultPath()), qPrintable(sync.lastError()));
    QVERIFY2(clock.elapsed() < lockWait.count() / 2, qPrintable(QString::number(clock.elapsed())));
    sync.unlockRemote(m_folder.vaultPath());
    QVERIFY(!QFile::exists(lockPath));

    QVERIFY(sync.lockRemote(m_folder.vaultPath()));
    QVERIFY(put(lockPath, "other 1 abc\n", ownerOnly)); // taken over as stale meanwhile
    sync.unlockRemote(m_folder.vaultPath());
    QCOMPARE(bytesOf(lockPath), QByteArray("other 1 abc\n"));
}

void TestSyncBounds::lockHeldThroughSlowTransfer_data()
{
    QTest::addColumn<Operation>("operation");

    QTest::newRow("slow upload") << Operation::Upload;
    QTest::newRow("slow fetch") << Operation::Fetch;
}

// A transfer under the lock that takes longer than the stale age keeps the
// lock fresh: another computer trying meanwhile finds it busy, and gets it
// once it is released.
void TestSyncBounds::lockHeldThroughSlowTransfer()
{
    QFETCH(Operation, operation);
    constexpr auto staleAfter = 2s;
    SshSync::setTimeLimitsForTesting(0ms, 0ms);
    SshSync::setLockTimesForTesting(lockWait, staleAfter);
    // About eight seconds through the throttled relay.
    const QByteArray content = randomBytes(2 * 1024 * 1024, 3);
    QVERIFY(put(m_folder.vaultPath(), content, ownerOnly));
    QVERIFY(put(m_server->remotePath(remoteName), content, ownerOnly));
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    relay.setRate(slowRate);

    SshSync sync(through(relay.port()), trustAll());
    QVERIFY2(sync.open(), qPrintable(sync.lastError()));
    QVERIFY2(sync.lockRemote(m_folder.vaultPath()), qPrintable(sync.lastError()));
    const QByteArray ourLock = bytesOf(lockPath());
    std::atomic<bool> transferring{true};
    bool otherTriedDuringTransfer = false;
    ChildOutcome other;
    std::thread otherComputer([&] {
        std::this_thread::sleep_for(staleAfter + 500ms);
        other = otherComputerLocks(1500ms, staleAfter);
        otherTriedDuringTransfer = transferring;
    });
    const bool result = perform(sync, operation);
    transferring = false;
    otherComputer.join();

    QVERIFY2(result, qPrintable(sync.lastError()));
    QVERIFY2(otherTriedDuringTransfer, "the transfer ended before the other computer gave up");
    QVERIFY2(other.exited && other.output == "busy\n", qPrintable(describe(other)));
    QCOMPARE(bytesOf(lockPath()), ourLock);
    sync.unlockRemote(m_folder.vaultPath());
    QVERIFY(!QFile::exists(lockPath()));
    other = otherComputerLocks(lockWait, staleAfter);
    QVERIFY2(other.exited && other.output == "locked\n", qPrintable(describe(other)));
}

void TestSyncBounds::uploadStopsWhenLockLost_data()
{
    QTest::addColumn<QByteArray>("replacement"); // null: the lock is removed

    QTest::newRow("taken over by another computer") << QByteArray("other 1 abc\n");
    QTest::newRow("removed") << QByteArray();
}

// A lock that is no longer ours when the upload is about to replace the
// server's copy stops the upload, which leaves that copy and the other's
// lock as they were.
void TestSyncBounds::uploadStopsWhenLockLost()
{
    QFETCH(QByteArray, replacement);
    SshSync sync(direct(), {});
    QVERIFY2(sync.open(), qPrintable(sync.lastError()));
    QVERIFY2(sync.lockRemote(m_folder.vaultPath()), qPrintable(sync.lastError()));
    QVERIFY(QFile::remove(lockPath()));
    if (!replacement.isNull())
        QVERIFY(put(lockPath(), replacement, ownerOnly));

    QVERIFY(!sync.upload(m_folder.vaultPath()));
    QCOMPARE(sync.lastFailure(), SshSync::Failure::Busy);
    QCOMPARE(sync.lastError(), SshSync::busyText());
    QVERIFY(bytesOf(m_server->remotePath(remoteName)) == m_remote);
    QStringList expected{remoteName};
    if (!replacement.isNull()) {
        expected << remoteName + QStringLiteral(".lock");
        QCOMPARE(bytesOf(lockPath()), replacement);
    }
    QCOMPARE(filesIn(m_server->remoteDirectory()), expected);
    sync.unlockRemote(m_folder.vaultPath());
    if (!replacement.isNull())
        QCOMPARE(bytesOf(lockPath()), replacement);
}

void TestSyncBounds::staleTakeOverRechecks_data()
{
    QTest::addColumn<bool>("anotherComputer"); // false: the holder itself touches its lock

    QTest::newRow("another computer takes the stale lock over") << true;
    QTest::newRow("the holder touches its lock again") << false;
}

// Between judging a lock stale and taking it over, the lock becomes a live
// one again: another computer has taken it over and holds a fresh lock of
// its own, or the holder was only slow and has touched it. That lock stays
// with its holder, and the lock is busy.
void TestSyncBounds::staleTakeOverRechecks()
{
    QFETCH(bool, anotherComputer);
    SshSync::setTimeLimitsForTesting(0ms, 0ms); // the other computer's turn is no stall of ours
    const QByteArray staleHolder("crashed 1 abc\n");
    QVERIFY(put(lockPath(), staleHolder, ownerOnly));
    {
        QFile lock(lockPath());
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-180), QFileDevice::FileModificationTime));
    }

    int calls = 0;
    ChildOutcome other;
    QByteArray liveHolder;
    SshSync::setBeforeTakeOverForTesting([&] {
        if (calls++ > 0)
            return;
        if (anotherComputer) {
            other = otherComputerLocks(lockWait, 0s);
        } else {
            QFile lock(lockPath());
            if (lock.open(QIODevice::ReadWrite))
                lock.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        }
        liveHolder = bytesOf(lockPath());
    });
    SshSync sync(direct(), {});
    const bool result = sync.lockRemote(m_folder.vaultPath());
    SshSync::setBeforeTakeOverForTesting({});

    QCOMPARE(calls, 1);
    if (anotherComputer) {
        QVERIFY2(other.exited && other.exitCode == 0, qPrintable(describe(other)));
        QVERIFY(liveHolder != staleHolder);
    } else {
        QCOMPARE(liveHolder, staleHolder);
    }
    QVERIFY(!result);
    QCOMPARE(sync.lastFailure(), SshSync::Failure::Busy);
    QCOMPARE(bytesOf(lockPath()), liveHolder);
    const QDateTime touched = QFileInfo(lockPath()).lastModified();
    QVERIFY2(touched.secsTo(QDateTime::currentDateTime()) < 60, qPrintable(touched.toString()));
    QCOMPARE(filesIn(m_server->remoteDirectory()),
             (QStringList{remoteName, remoteName + QStringLiteral(".lock")}));
}

// Two computers upload at once, without the lock (as a writer that took over
// a lock judged stale would): a slow upload, and a quick one that starts and
// ends in its middle. Each stages under a name of its own, so each puts a
// whole copy of its vault in place, and nothing of either is left beside it.
void TestSyncBounds::concurrentUploadsStageApart()
{
    SshSync::setTimeLimitsForTesting(0ms, 0ms);
    const QByteArray slowVault = randomBytes(1024 * 1024, 5); // about four seconds through the relay
    const QByteArray quickVault = randomBytes(512 * 1024, 6);
    WorkFolder quickFolder;
    QVERIFY(quickFolder.isValid());
    QVERIFY(put(m_folder.vaultPath(), slowVault, ownerOnly));
    QVERIFY(put(quickFolder.vaultPath(), quickVault, ownerOnly));
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    relay.setRate(slowRate);

    SshSync slow(through(relay.port()), trustAll());
    SshSync quick(direct(), {});
    static thread_local bool onQuickThread = false;
    std::mutex mutex;
    QStringList stagedAtOnce; // the staging files while both uploads write
    bool quickResult = false;
    QByteArray copyAfterQuick;
    std::atomic<bool> slowDone{false};
    bool slowStillWriting = false;
    std::thread quickThread;
    SshSync::setTransferObserverForTesting([&](qint64 moved) {
        if (onQuickThread) {
            const QStringList staged = stagingFilesIn(m_server->remoteDirectory());
            const std::lock_guard<std::mutex> lock(mutex);
            if (staged.size() > stagedAtOnce.size())
                stagedAtOnce = staged;
        } else if (moved >= 256 * 1024 && !quickThread.joinable()) {
            quickThread = std::thread([&] {
                onQuickThread = true;
                quickResult = quick.upload(quickFolder.vaultPath());
                copyAfterQuick = bytesOf(m_server->remotePath(remoteName));
                slowStillWriting = !slowDone;
            });
        }
    });
    const bool slowResult = slow.upload(m_folder.vaultPath());
    slowDone = true;
    QVERIFY(quickThread.joinable());
    quickThread.join();
    SshSync::setTransferObserverForTesting({});

    QVERIFY2(quickResult, qPrintable(quick.lastError()));
    QVERIFY2(slowResult, qPrintable(slow.lastError()));
    QVERIFY2(slowStillWriting, "the slow upload ended before the quick one");
    QCOMPARE(stagedAtOnce.size(), 2);
    QVERIFY(copyAfterQuick == quickVault);
    QVERIFY(bytesOf(m_server->remotePath(remoteName)) == slowVault);
    QCOMPARE(filesIn(m_server->remoteDirectory()), QStringList{remoteName});
}

void TestSyncBounds::fetchTo_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("aside");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<SshSync::Fetch>("expected");

    QTest::newRow("current copy") << true << false << false << SshSync::Fetch::Fetched;
    QTest::newRow("current copy over an older target") << true << false << true << SshSync::Fetch::Fetched;
    QTest::newRow("only the aside copy") << false << true << false << SshSync::Fetch::Fetched;
    QTest::newRow("no copy at all") << false << false << false << SshSync::Fetch::Missing;
    QTest::newRow("no copy, a target from before") << false << false << true << SshSync::Fetch::Missing;
}

// The server's copy lands whole and owner-only at the target, with its
// progress reported; the local vault is never touched.
void TestSyncBounds::fetchTo()
{
    QFETCH(bool, current);
    QFETCH(bool, aside);
    QFETCH(bool, targetExists);
    QFETCH(SshSync::Fetch, expected);
    QVERIFY(QFile::remove(m_server->remotePath(remoteName)));
    if (current)
        QVERIFY(put(m_server->remotePath(remoteName), m_remote, ownerOnly));
    if (aside)
        QVERIFY(put(m_server->remotePath(remoteAside), m_remote, ownerOnly));
    const QString target = m_elsewhere.filePath(QStringLiteral("fetched"));
    if (targetExists)
        QVERIFY(put(target, "an older download"));

    SshSync sync(direct(), {});
    qint64 lastMoved = 0;
    qint64 lastTotal = 0;
    bool inOrder = true;
    sync.setProgress([&](qint64 moved, qint64 total) {
        inOrder = inOrder && moved > lastMoved && moved <= total;
        lastMoved = moved;
        lastTotal = total;
    });
    QCOMPARE(sync.fetchTo(m_folder.vaultPath(), target), expected);

    QVERIFY(bytesOf(m_folder.vaultPath()) == m_local);
    QCOMPARE(filesIn(m_folder.location()), QStringList{Database::vaultFileName()});
    if (expected == SshSync::Fetch::Missing) {
        QCOMPARE(filesIn(m_elsewhere.path()),
                 targetExists ? QStringList{QStringLiteral("fetched")} : QStringList());
        if (targetExists)
            QCOMPARE(bytesOf(target), QByteArray("an older download"));
        return;
    }
    QVERIFY(bytesOf(target) == m_remote);
    QCOMPARE(QFile::permissions(target), ownerOnly);
    QCOMPARE(filesIn(m_elsewhere.path()), QStringList{QStringLiteral("fetched")});
    QVERIFY(inOrder);
    QCOMPARE(lastMoved, transferSize);
    QCOMPARE(lastTotal, transferSize);
}

void TestSyncBounds::fetchBrokenMidway_data()
{
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("no target yet") << false;
    QTest::newRow("a target from before") << true;
}

// The server goes away part-way: the target is neither created nor replaced.
void TestSyncBounds::fetchBrokenMidway()
{
    QFETCH(bool, targetExists);
    const QString target = m_elsewhere.filePath(QStringLiteral("fetched"));
    if (targetExists)
        QVERIFY(put(target, "an older download"));
    SshSync::setTransferObserverForTesting([this](qint64 moved) {
        if (moved >= 1024 * 1024 && m_server->isRunning())
            m_server->stop();
    });
    SshSync sync(direct(), {});
    QCOMPARE(sync.fetchTo(m_folder.vaultPath(), target), SshSync::Fetch::Failed);

    QVERIFY(!m_server->isRunning());
    QCOMPARE(sync.lastError(), QStringLiteral("Error while reading remote file."));
    QCOMPARE(sync.lastFailure(), SshSync::Failure::Error);
    QCOMPARE(filesIn(m_elsewhere.path()),
             targetExists ? QStringList{QStringLiteral("fetched")} : QStringList());
    if (targetExists)
        QCOMPARE(bytesOf(target), QByteArray("an older download"));
    QVERIFY(bytesOf(m_folder.vaultPath()) == m_local);
}

QTEST_GUILESS_MAIN(TestSyncBounds)
#include "tst_syncbounds.moc"

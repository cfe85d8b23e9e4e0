// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A vaulttool child saves in a loop and is killed with SIGKILL at random
// moments; after every kill the vault must load and hold one whole entry set,
// the one of the last save the child reported or of the save it was in.
//
// The delays come from a seed printed at the start; QUILLMARTE_KILL_SEED=<n>
// runs the same delays again.

#include "support/tempvaultfolder.h"
#include "vault/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <chrono>
#include <thread>

#include <csignal>
#include <sys/stat.h>

namespace {

const QString passphrase = QStringLiteral("kill-test passphrase");
const char16_t passphraseUtf16[] = u"kill-test passphrase";
const QString entryCount = QStringLiteral("1000"); // about 320 KB, for a longer write
constexpr int minimumKills = 100;
constexpr qint64 timeBudgetMs = 45000; // more kills while time is left

QString toolPath()
{
    return QStringLiteral(QUILLMARTE_TEST_TOOLS "/vaulttool");
}

// The same summary line as "vaulttool load" and "vaulttool digest" print.
QByteArray summaryOf(const QJsonArray& entries)
{
    const QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    return QByteArray::number(entries.size()) + ' ' +
           QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex() + '\n';
}

QByteArray digestOfSet(const QString& tag)
{
    QProcess tool;
    tool.start(toolPath(), {QStringLiteral("digest"), entryCount, tag});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

// Number of the last "saved <k>" line the child wrote (0 for none), waiting
// up to timeoutMs for at least `atLeast` of them.
qint64 lastSave(QProcess& child, qint64 atLeast, int timeoutMs, qint64 previous = 0)
{
    QElapsedTimer timer;
    timer.start();
    qint64 last = previous;
    for (;;) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("saved "))
                last = line.mid(6).toLongLong();
        }
        if (last >= atLeast || timer.elapsed() >= timeoutMs || child.state() == QProcess::NotRunning)
            return last;
        child.waitForReadyRead(static_cast<int>(timeoutMs - timer.elapsed()));
    }
}

// Whether the child holds a descriptor of a file in the vault folder, i.e. is
// between creating its temporary file and closing it.
bool holdsFileIn(qint64 pid, const QString& location)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList names = fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString& name : names) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget().startsWith(location))
            return true;
    }
    return false;
}

int modeOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

} // namespace

class tst_SaveKill : public QObject
{
    Q_OBJECT

private slots:
    void vaultSurvivesKillDuringSave();
    void leftoversGoButNotALiveWritersFile();
};

void tst_SaveKill::vaultSurvivesKillDuringSave()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const QString location = QFileInfo(folder.location()).canonicalFilePath() + QLatin1Char('/');

    const QByteArray setA = digestOfSet(QStringLiteral("A"));
    const QByteArray setB = digestOfSet(QStringLiteral("B"));
    QVERIFY(!setA.isEmpty() && !setB.isEmpty());
    // The child's save k writes A when k is odd, B when it is even.
    const auto setOfSave = [&](qint64 k) { return k % 2 ? setA : setB; };

    // Every save then replaces a vault, as it does in use.
    QProcess initial;
    initial.start(toolPath(),
                  {QStringLiteral("save"), location, passphrase, entryCount, QStringLiteral("I")});
    QVERIFY(initial.waitForFinished(30000) && initial.exitCode() == 0);

    const QStringList loopArguments{QStringLiteral("saveloop"), location, passphrase, entryCount};
    const auto startLoop = [&](QProcess& child) {
        child.setReadChannel(QProcess::StandardOutput);
        child.start(toolPath(), loopArguments);
        return child.waitForStarted(10000);
    };

    // One save lasts from one "saved" line to the next.
    qint64 saveMicros = 0;
    {
        QProcess child;
        QVERIFY(startLoop(child));
        QVERIFY(lastSave(child, 1, 30000) >= 1);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(lastSave(child, 4, 30000) >= 4);
        saveMicros = timer.nsecsElapsed() / 3000;
        child.kill();
        child.waitForFinished();
    }

    bool seedGiven = false;
    const quint32 givenSeed = qEnvironmentVariable("QUILLMARTE_KILL_SEED").toUInt(&seedGiven);
    const quint32 seed = seedGiven ? givenSeed : QRandomGenerator::global()->generate();
    qInfo("seed %u, one save takes %lld ms", seed, saveMicros / 1000);
    QRandomGenerator random(seed);

    int kills = 0;
    int lastReportedOnDisk = 0; // killed before the save it was in replaced the vault
    int nextOnDisk = 0;         // killed after the replacement, before its "saved" line
    int withTemporaryOpen = 0;
    QElapsedTimer timer;
    timer.start();
    while (kills < minimumKills || timer.elapsed() < timeBudgetMs) {
        QProcess child;
        QVERIFY(startLoop(child));
        // Each round needs a complete save first, which also shows that files
        // left by earlier kills do not get in the way of saving.
        const qint64 first = lastSave(child, 1, 30000);
        QVERIFY2(first >= 1, child.readAllStandardError().constData());

        const auto delay = std::chrono::microseconds(random.bounded(quint64(saveMicros) * 3 / 2 + 1));
        std::this_thread::sleep_for(delay);
        if (holdsFileIn(child.processId(), location))
            ++withTemporaryOpen;
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                 qPrintable(QStringLiteral("the save loop ended by itself: ") +
                            QString::fromLocal8Bit(child.readAllStandardError())));
        const qint64 reported = lastSave(child, first, 0, first);
        ++kills;

        Database database;
        QVERIFY2(database.load(passphraseUtf16, location),
                 qPrintable(QStringLiteral("kill %1 (delay %2 us): the vault does not load")
                                .arg(kills)
                                .arg(delay.count())));
        const QByteArray found = summaryOf(database.entries().toJsonArray());
        if (found == setOfSave(reported)) {
            ++lastReportedOnDisk;
        } else if (found == setOfSave(reported + 1)) {
            ++nextOnDisk;
        } else {
            QFAIL(qPrintable(QStringLiteral("kill %1 (delay %2 us) after save %3: the vault holds %4 entries "
                                            "of no set it may hold")
                                 .arg(kills)
                                 .arg(delay.count())
                                 .arg(reported)
                                 .arg(database.entries().size())));
        }
    }

    QStringList leftovers = folder.fileNames();
    leftovers.removeAll(Database::vaultFileName());
    for (const QString& name : std::as_const(leftovers))
        QVERIFY2(modeOf(location + name) == 0600, qPrintable(name + QStringLiteral(" is not owner-only")));

    qInfo("%d kills in %.1f s: vault of the last reported save %d times, of the save in progress %d times; "
          "temporary file open at %d kills; %lld files left beside the vault %s",
          kills, timer.elapsed() / 1000.0, lastReportedOnDisk, nextOnDisk, withTemporaryOpen,
          static_cast<long long>(leftovers.size()), qPrintable(leftovers.join(QLatin1Char(' '))));
}

namespace {

// What a save's temporary file is called, as the removal of leftovers knows it.
QStringList temporaryFilesIn(const QString& location)
{
    static const QRegularExpression temporary(QStringLiteral("^entries\\.qmt\\.[A-Za-z0-9]{6}$"));
    QStringList found;
    const QStringList names = QDir(location).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (temporary.match(name).hasMatch())
            found << name;
    }
    return found;
}

} // namespace

// The leftovers of killed saves are removed when a vault is opened, perhaps
// while another process is saving it. The removal waits for that writer, so
// each of its saves replaces the vault; a temporary file whose writer was
// killed is removed.
void tst_SaveKill::leftoversGoButNotALiveWritersFile()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const QString location = QFileInfo(folder.location()).canonicalFilePath() + QLatin1Char('/');
    // About 6.5 MB: the temporary file stays open for a good part of each save.
    const QString largeCount = QStringLiteral("20000");
    const QStringList saveloop{QStringLiteral("saveloop"), location, passphrase, largeCount};
    QProcess initial;
    initial.start(toolPath(),
                  {QStringLiteral("save"), location, passphrase, largeCount, QStringLiteral("I")});
    QVERIFY(initial.waitForFinished(30000) && initial.exitCode() == 0);

    constexpr qint64 saves = 10;
    {
        QProcess writer;
        writer.setReadChannel(QProcess::StandardOutput);
        writer.start(toolPath(), saveloop);
        QVERIFY(writer.waitForStarted(10000));
        qint64 saved = 0;
        int removals = 0;
        int waited = 0; // removals that came while the writer held the folder
        QElapsedTimer timer;
        timer.start();
        while (saved < saves && writer.state() == QProcess::Running && timer.elapsed() < 60000) {
            QElapsedTimer removal;
            removal.start();
            Database::removeLeftoverSaveFiles(location);
            if (removal.elapsed() >= 5)
                ++waited;
            ++removals;
            // Also the pause that lets the writer take the folder.
            writer.waitForReadyRead(1);
            saved = lastSave(writer, saves, 0, saved);
        }
        const QByteArray errors = writer.readAllStandardError();
        writer.kill();
        writer.waitForFinished();
        qInfo("%d removals during %lld saves, %d of them waited for the writer", removals,
              static_cast<long long>(saved), waited);
        QVERIFY2(
            saved >= saves,
            qPrintable(QStringLiteral("after %1 saves: %2").arg(saved).arg(QString::fromLocal8Bit(errors))));
        QVERIFY(waited > 0);
    }

    // A writer killed while its temporary file is open leaves it behind.
    QStringList left;
    for (int attempt = 0; attempt < 20 && left.isEmpty(); ++attempt) {
        QProcess writer;
        writer.start(toolPath(), saveloop);
        QVERIFY(writer.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        while (temporaryFilesIn(location).isEmpty() && timer.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        left = temporaryFilesIn(location);
    }
    QVERIFY2(!left.isEmpty(), "no save was killed with its temporary file open");

    Database::removeLeftoverSaveFiles(location);
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
    Database database;
    QVERIFY(database.load(passphraseUtf16, location));
    QCOMPARE(database.entries().size(), largeCount.toInt());
}

QTEST_GUILESS_MAIN(tst_SaveKill)
#include "tst_savekill.moc"

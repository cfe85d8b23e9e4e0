// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A save must never destroy the vault it replaces. The vaulttool child saves
// while strace makes one kind of system call fail (or a file-size limit cuts
// its write short, or the folder is not writable); the old vault must stay
// byte-for-byte, and the folder must hold nothing else.

#include "support/childrun.h"
#include "support/tempvaultfolder.h"
#include "vault/database.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString passphrase = QStringLiteral("fault-test passphrase");
const QString entryCount = QStringLiteral("300"); // about 95 KB of vault
const QString vaultName = QStringLiteral("entries.qmt");

QString toolPath()
{
    return QStringLiteral(QUILLMARTE_TEST_TOOLS "/vaulttool");
}

using Outcome = ChildOutcome;

// LeakSanitizer cannot work in a traced process; a sanitizer build keeps its
// other checks there and looks for leaks in the untraced runs.
QProcessEnvironment tracedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), options.isEmpty()
                                                           ? QStringLiteral("detect_leaks=0")
                                                           : options + QStringLiteral(":detect_leaks=0"));
    return environment;
}

Outcome runChild(const QString& program, const QStringList& arguments,
                 const std::function<void()>& inChild = {})
{
    QProcess process;
    process.setProgram(program);
    if (program.endsWith(QLatin1String("/strace")))
        process.setProcessEnvironment(tracedEnvironment());
    process.setArguments(arguments);
    if (inChild)
        process.setChildProcessModifier(inChild);
    return runToEnd(process);
}

QStringList toolArguments(const QString& command, const QString& location, const QString& tag = {})
{
    QStringList arguments{toolPath(), command, location, passphrase};
    if (command == QLatin1String("save"))
        arguments << entryCount << tag;
    return arguments;
}

Outcome runTool(const QStringList& toolArgs, const std::function<void()>& inChild = {})
{
    return runChild(toolArgs.first(), toolArgs.mid(1), inChild);
}

int modeOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// The data location as the kernel reports it, so it matches strace's -y paths.
QString canonicalLocation(const TempVaultFolder& folder)
{
    return QFileInfo(folder.location()).canonicalFilePath() + QLatin1Char('/');
}

} // namespace

class tst_SaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void normalSave_data();
    void normalSave();
    void faultKeepsOldVault_data();
    void faultKeepsOldVault();
    void readOnlyFolderKeepsOldVault();

private:
    QString m_strace;
};

void tst_SaveFaults::initTestCase()
{
    QVERIFY2(QFileInfo(toolPath()).isExecutable(), qPrintable(toolPath()));
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // ptrace may be forbidden in a container even where strace is installed.
    if (!strace.isEmpty()) {
        const Outcome probe =
            runChild(strace, {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                              QStringLiteral("-e"), QStringLiteral("trace=none"), QStringLiteral("true")});
        if (probe.exited && probe.exitCode == 0)
            m_strace = strace;
    }
}

void tst_SaveFaults::normalSave_data()
{
    QTest::addColumn<int>("previousMode"); // 0: the folder is empty

    QTest::newRow("first vault") << 0;
    QTest::newRow("replaces owner-only vault") << 0600;
    QTest::newRow("replaces world-readable vault") << 0644;
}

// Runs with umask 0, so only the save itself can make the file owner-only.
void tst_SaveFaults::normalSave()
{
    QFETCH(int, previousMode);
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const QString location = canonicalLocation(folder);

    if (previousMode != 0) {
        const Outcome first = runTool(toolArguments(QStringLiteral("save"), location, QStringLiteral("I")));
        QVERIFY2(first.exited && first.exitCode == 0, qPrintable(describe(first)));
        QVERIFY(::chmod(QFile::encodeName(folder.vaultPath()).constData(),
                        static_cast<mode_t>(previousMode)) == 0);
    }

    const Outcome saved =
        runTool(toolArguments(QStringLiteral("save"), location, QStringLiteral("S")), [] { ::umask(0); });
    QVERIFY2(saved.exited && saved.exitCode == 0, qPrintable(describe(saved)));
    QCOMPARE(folder.fileNames(), QStringList{vaultName});
    QCOMPARE(modeOf(folder.vaultPath()), 0600);

    const Outcome loaded = runTool(toolArguments(QStringLiteral("load"), location));
    QVERIFY2(loaded.exited && loaded.exitCode == 0, qPrintable(describe(loaded)));
    const Outcome expected = runTool({toolPath(), QStringLiteral("digest"), entryCount, QStringLiteral("S")});
    QCOMPARE(loaded.output, expected.output);
}

void tst_SaveFaults::faultKeepsOldVault_data()
{
    // Each fault is checked twice: the same traced command without the fault
    // must save, and the log of the faulty run must show the fault landing on
    // a file of the vault folder (not only on stderr).
    QTest::addColumn<QString>("syscalls"); // traced, and injected when fault is set
    QTest::addColumn<QString>("fault");    // errno name, or empty
    QTest::addColumn<qint64>("sizeLimit"); // RLIMIT_FSIZE of the child, 0 for none
    QTest::addColumn<QString>("evidence"); // a log line on the folder must match this

    const QString writes = QStringLiteral("write,pwrite64,writev,pwritev,pwritev2");
    const QString renames = QStringLiteral("rename,renameat,renameat2");
    const auto injected = [](const char* error) {
        return QStringLiteral("= -1 %1 .*\\(INJECTED\\)$").arg(QLatin1String(error));
    };

    QTest::newRow("write: disk full") << writes << "ENOSPC" << qint64(0) << injected("ENOSPC");
    QTest::newRow("write: I/O error") << writes << "EIO" << qint64(0) << injected("EIO");
    // The first write stops at the limit, the next one gets EFBIG.
    QTest::newRow("write: cut short by file size limit")
        << writes << QString() << qint64(16384) << QStringLiteral("\\) = 16384$");
    QTest::newRow("fchmod refused") << QStringLiteral("fchmod,fchmodat") << "EPERM" << qint64(0)
                                    << injected("EPERM");
    QTest::newRow("fsync: I/O error")
        << QStringLiteral("fsync,fdatasync") << "EIO" << qint64(0) << injected("EIO");
    QTest::newRow("link of temporary file: disk full")
        << QStringLiteral("link,linkat") << "ENOSPC" << qint64(0) << injected("ENOSPC");
    QTest::newRow("rename: permission denied") << renames << "EACCES" << qint64(0) << injected("EACCES");
    QTest::newRow("rename: other file system") << renames << "EXDEV" << qint64(0) << injected("EXDEV");
}

void tst_SaveFaults::faultKeepsOldVault()
{
    QFETCH(QString, syscalls);
    QFETCH(QString, fault);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, evidence);
    if (m_strace.isEmpty())
        QSKIP("strace is missing or may not trace here");
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer runtime checks memory by writing it to a pipe; a fault on
    // every write stops the sanitizer before the save is reached. The normal
    // build covers these rows.
    if (!fault.isEmpty() && syscalls.startsWith(QLatin1String("write")))
        QSKIP("every write fails, the sanitizer's own ones too");
#endif

    TempVaultFolder folder;
    QTemporaryDir logs;
    QVERIFY(folder.isValid() && logs.isValid());
    const QString location = canonicalLocation(folder);
    const QString logPath = logs.filePath(QStringLiteral("strace.log"));

    // Lines of the log about the vault folder: -y names each descriptor's file.
    const auto folderLines = [&] {
        QFile log(logPath);
        QStringList lines;
        if (log.open(QIODevice::ReadOnly)) {
            const QStringList all = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : all)
                if (line.contains(location))
                    lines << line;
        }
        return lines;
    };
    const auto tracedSave = [&](const QString& tag, bool withFault) {
        QStringList arguments{QStringLiteral("-f"),
                              QStringLiteral("-qq"),
                              QStringLiteral("-y"),
                              QStringLiteral("-o"),
                              logPath,
                              QStringLiteral("-e"),
                              QStringLiteral("trace=") + syscalls};
        if (withFault && !fault.isEmpty())
            arguments << QStringLiteral("-e") << QStringLiteral("inject=%1:error=%2").arg(syscalls, fault);
        arguments << toolArguments(QStringLiteral("save"), location, tag);
        const qint64 limit = withFault ? sizeLimit : 0;
        return runChild(m_strace, arguments, [limit] {
            if (limit > 0) {
                // Ignored, SIGXFSZ leaves the write to fail with EFBIG.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
        });
    };

    const Outcome initial = runTool(toolArguments(QStringLiteral("save"), location, QStringLiteral("I")));
    QVERIFY2(initial.exited && initial.exitCode == 0, qPrintable(describe(initial)));

    const Outcome control = tracedSave(QStringLiteral("C"), false);
    QVERIFY2(control.exited && control.exitCode == 0, qPrintable(describe(control)));
    if (folderLines().isEmpty())
        QSKIP(qPrintable(QStringLiteral("saving here makes none of %1 on the vault folder").arg(syscalls)));

    const QByteArray oldVault = folder.vaultBytes();
    QVERIFY(!oldVault.isEmpty());

    const Outcome faulty = tracedSave(QStringLiteral("F"), true);
    const QStringList lines = folderLines();
    const QRegularExpression evidencePattern(evidence);
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&](const QString& line) { return evidencePattern.match(line).hasMatch(); }),
             qPrintable(QStringLiteral("the fault did not hit the vault folder:\n") +
                        lines.join(QLatin1Char('\n'))));

    QVERIFY2(faulty.exited && faulty.exitCode == 1, qPrintable(describe(faulty)));
    QVERIFY2(folder.vaultBytes() == oldVault, "the previous vault was changed");
    QCOMPARE(folder.fileNames(), QStringList{vaultName});
    QCOMPARE(modeOf(folder.vaultPath()), 0600);
}

// The vault file itself stays writable for the saving user, only the folder is
// not: a save that fell back to writing the file in place would pass the
// permission check and could leave half a vault.
void tst_SaveFaults::readOnlyFolderKeepsOldVault()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const QString location = canonicalLocation(folder);
    const QByteArray folderPath = QFile::encodeName(location);
    QVERIFY(::chmod(folderPath.constData(), 0755) == 0);

    // root writes anywhere, so as root the child saves as the unprivileged
    // "nobody", to which the folder belongs only during the control save.
    const bool asRoot = ::geteuid() == 0;
    const uid_t nobody = 65534;
    QStringList prefix;
    if (asRoot) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv to drop privileges");
        prefix = QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups")};
        const Outcome probe =
            runTool(prefix + QStringList{toolPath(), QStringLiteral("digest"), QStringLiteral("1")});
        if (!probe.exited || probe.exitCode != 0)
            QSKIP("uid 65534 cannot run vaulttool from this build folder");
        QVERIFY(::chown(folderPath.constData(), nobody, nobody) == 0);
    }

    const Outcome control =
        runTool(prefix + toolArguments(QStringLiteral("save"), location, QStringLiteral("C")));
    QVERIFY2(control.exited && control.exitCode == 0, qPrintable(describe(control)));
    const QByteArray oldVault = folder.vaultBytes();
    QVERIFY(!oldVault.isEmpty());

    // The control save made the vault, so it belongs to the saving user.
    if (asRoot) {
        QVERIFY(::chown(folderPath.constData(), 0, 0) == 0);
    } else {
        QVERIFY(::chmod(folderPath.constData(), 0555) == 0);
    }
    const auto restore = qScopeGuard([&] { ::chmod(folderPath.constData(), 0755); });

    const Outcome faulty =
        runTool(prefix + toolArguments(QStringLiteral("save"), location, QStringLiteral("F")));
    QVERIFY2(faulty.exited && faulty.exitCode == 1, qPrintable(describe(faulty)));
    QVERIFY2(folder.vaultBytes() == oldVault, "the previous vault was changed");
    QCOMPARE(folder.fileNames(), QStringList{vaultName});
    QCOMPARE(modeOf(folder.vaultPath()), 0600);
}

QTEST_GUILESS_MAIN(tst_SaveFaults)
#include "tst_savefaults.moc"

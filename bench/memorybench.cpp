// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory of the window over vaults of 0 to 1,000,000 ordinary
// entries and 100,000 richer ones (two tags, the times and a custom field
// each): while unlocked, at its peak, and one second after the lock, each
// size in a fresh process of its own, on the offscreen platform. The
// after-lock figure is also given as a ratio to the empty vault's: a window
// that gives its memory back after a lock ends near the empty one.

#include "app/resources.h"
#include "bench/benchentries.h"
#include "bench/processmemory.h"
#include "dialogs/masterpassworddialog.h"
#include "mainwindow/quillmarte.h"
#include "platform/heapscrub.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The parent saves each vault under this passphrase and the child types it into the dialog, so
// both sides have to use the same constant.
const char16_t passphrase[] = u"bench passphrase";

// Without WaitForMoreEvents, processEvents returns as soon as nothing is pending, so this spins
// rather than sleeps. Time is checked between rounds, so a slow event handler can stretch the wait
// beyond `ms`.
void runEventsFor(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The child: opens the vault in `folder` in the window, locks it and prints
// "unlocked peak afterLock" in KiB.
int measure(int argc, char* argv[], const QString& folder)
{
    platform::scrubFreedMemory();
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initResources();
    AppIdentity::apply();
    QStandardPaths::setTestModeEnabled(true);
    // Redirects both formats into the temporary folder, keeping the user's own settings out of the
    // run. It has to come before the first QSettings object, as setPath does not affect existing
    // ones.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder + QStringLiteral("/settings"));
    // Has to name the folder main() saved the vault in, "/data/" under the same temporary folder.
    QSettings().setValue(SettingsKeys::DatafileLocation, folder + QStringLiteral("/data/"));

    Quillmarte window(false);
    // A modal dialog can run an event loop of its own and hold up the code below; a timer still
    // fires inside that loop, so it can fill the dialog in from there. Ticks without such a dialog
    // do nothing.
    QTimer typer;
    QObject::connect(&typer, &QTimer::timeout, &window, [] {
        auto* dialog = qobject_cast<MasterPasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (const char* field : {"lineEditMasterPassphrase", "lineEditMasterPassphraseAgain"})
            dialog->findChild<QLineEdit*>(QLatin1String(field))->setText(QString::fromUtf16(passphrase));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    typer.start(10);
    window.show();
    QElapsedTimer waited;
    waited.start();
    // Running into the 60 s limit is not an error by itself: the lock state checked below decides
    // whether the run counts.
    while (window.statusBar()->currentMessage() != QLatin1String("Ready") && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    typer.stop();
    if (window.lockStatePointer()->isLocked()) {
        std::fprintf(stderr, "memorybench: the main window did not unlock\n");
        return 1;
    }
    runEventsFor(1000);
    const qint64 unlocked = processmemory::residentKiB();
    // The lock state is read straight after the trigger, with no events run in between, so the
    // action has to have locked the window by the time it returns.
    window.form()->actionEncrypt->trigger();
    if (!window.lockStatePointer()->isLocked()) {
        std::fprintf(stderr, "memorybench: the main window did not lock\n");
        return 1;
    }
    runEventsFor(1000);
    // main() splits this line at spaces and accepts exactly three parts, so nothing else may go to
    // standard output. The peak is never reset, so it covers the whole process, start-up and
    // locking included.
    std::printf("%lld %lld %lld\n", static_cast<long long>(unlocked),
                static_cast<long long>(processmemory::peakKiB()),
                static_cast<long long>(processmemory::residentKiB()));
    return 0;
}

// One decimal place: 1536 KiB becomes "1.5".
QString mib(qint64 kib)
{
    return QStringLiteral("%1").arg(kib / 1024.0, 0, 'f', 1);
}

} // namespace

int main(int argc, char* argv[])
{
    // Handled before the QCoreApplication below exists, because measure() creates a QApplication
    // and a process may hold only one application object.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return measure(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication application(argc, argv);
    // The fixed seed makes runs repeatable. All rows draw from this one generator, so reordering
    // or adding rows changes the entries of later ones.
    QRandomGenerator random(20240229);
    std::printf(
        "Resident memory of the window over a vault, MiB, each size in a fresh process;\n"
        "\"after lock\" is one second after the lock, \"ratio\" that figure over the empty vault's.\n\n");
    std::printf("%9s  %5s  %10s  %9s  %11s  %6s  %s\n", "entries", "kind", "unlocked", "peak", "after lock",
                "ratio", "target");
    qint64 emptyAfterLock = 0;
    struct Row
    {
        int count;
        bool rich;
    };
    // The empty vault has to stay first: its after-lock figure is the divisor for every later
    // ratio.
    for (const Row row :
         {Row{0, false}, Row{10000, false}, Row{100000, false}, Row{100000, true}, Row{1000000, false}}) {
        const int count = row.count;
        QTemporaryDir folder;
        Database database;
        (row.rich ? benchentries::fillRich : benchentries::fill)(database, count, random);
        const QString data = folder.path() + QStringLiteral("/data/");
        if (!folder.isValid() || !QDir().mkpath(data) || !database.save(passphrase, data, true)) {
            std::fprintf(stderr, "memorybench: the vault of %d entries was not written\n", count);
            return 1;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), folder.path()});
        // A timeout after five minutes or a non-zero exit code leaves the list empty, and empty
        // output splits into one empty part; the size check below rejects both.
        const std::vector<QByteArray> figures = [&child] {
            std::vector<QByteArray> parts;
            if (child.waitForFinished(300000) && child.exitCode() == 0)
                for (const QByteArray& part : child.readAllStandardOutput().trimmed().split(' '))
                    parts.push_back(part);
            return parts;
        }();
        if (figures.size() != 3) {
            std::fprintf(stderr, "memorybench: the child for %d entries gave no figures\n", count);
            return 1;
        }
        const qint64 unlocked = figures[0].toLongLong();
        const qint64 peak = figures[1].toLongLong();
        const qint64 afterLock = figures[2].toLongLong();
        if (count == 0)
            emptyAfterLock = afterLock;
        const auto verdict = [](bool met) { return met ? QStringLiteral("met") : QStringLiteral("MISSED"); };
        // For example, 60000 KiB after the lock against 50000 KiB for the empty vault gives 1.20.
        // The empty row compares with itself.
        const double ratio = emptyAfterLock ? double(afterLock) / double(emptyAfterLock) : 0.0;
        QString target;
        // Targets are compared in KiB, not in the rounded MiB of the table: 122881 KiB prints as
        // 120.0 yet misses the 120 MiB limit of 122880. Other rows leave the column blank.
        if (row.rich)
            target = QStringLiteral("unlocked <= 120 MiB: %1").arg(verdict(unlocked <= 120 * 1024));
        else if (count == 1000000)
            target = QStringLiteral("unlocked <= 600 MiB: %1, after lock <= 1.3x: %2")
                         .arg(verdict(unlocked <= 600 * 1024), verdict(ratio <= 1.3));
        std::printf("%9d  %5s  %10s  %9s  %11s  %6.2f  %s\n", count, row.rich ? "rich" : "plain",
                    qPrintable(mib(unlocked)), qPrintable(mib(peak)), qPrintable(mib(afterLock)), ratio,
                    qPrintable(target));
    }
    // A missed target shows only in the table; the exit code is 1 just for a vault that was not
    // written or a child without figures.
    return 0;
}

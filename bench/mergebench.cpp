// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The save that finds another writer's file and merges it, against what it
// cannot do without: loading that other copy and saving the result. At
// 100,000 entries, and at 1,000,000 when given "--million" (or
// MERGEBENCH_MILLION=1); each figure comes from a fresh process, so that its
// peak resident memory is its own.
//
// Each vault is written twice beforehand: the base, and the other writer's
// copy (the base and one entry more). A measuring process opens the base,
// waits for its versions, and then either saves with the file left as it is
// ("plain save"), saves after the other copy has been put in its place
// ("merge save"), or loads the other copy ("load").

#include "bench/benchentries.h"
#include "bench/processmemory.h"
#include "platform/heapscrub.h"
#include "vault/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char16_t passphrase[] = u"correct horse battery staple";

QString basePath(const QString& folder)
{
    return folder + QStringLiteral("/base.qmt");
}

QString otherPath(const QString& folder)
{
    return folder + QStringLiteral("/other.qmt");
}

QString vaultFolder(const QString& folder)
{
    return folder + QStringLiteral("/vault/");
}

bool placeFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Runs in the measuring process: prints "<ms> <peak KiB> <process peak KiB>",
// the peak of the step alone and that of the whole process (the load that
// opened the vault included).
int measure(const QString& what, const QString& folder)
{
    platform::scrubFreedMemory();
    const QString location = vaultFolder(folder);
    QDir().mkpath(location);
    const QString vault = Database::vaultFilePath(location);
    QElapsedTimer timer;
    bool ok = true;
    qint64 openingPeakKiB = 0;
    if (what == QLatin1String("load")) {
        ok = placeFile(otherPath(folder), vault);
        Database other;
        openingPeakKiB = processmemory::peakKiB();
        processmemory::resetPeak();
        timer.start();
        ok = other.load(passphrase, location) && ok;
    } else {
        ok = placeFile(basePath(folder), vault);
        Database mine;
        ok = mine.load(passphrase, location) && ok;
        mine.fileState(); // the versions are there, as they are long before a save
        const bool merge = what == QLatin1String("merge");
        if (merge)
            ok = placeFile(otherPath(folder), vault) && ok;
        openingPeakKiB = processmemory::peakKiB();
        processmemory::resetPeak();
        timer.start();
        const Database::SaveResult saved = mine.save(passphrase, location, false);
        ok = saved && saved.merged == merge && ok;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!ok) {
        std::fprintf(stderr, "mergebench: the %s did not succeed\n", qPrintable(what));
        return 1;
    }
    const qint64 stepPeakKiB = processmemory::peakKiB();
    std::printf("%.3f %lld %lld\n", ms, static_cast<long long>(stepPeakKiB),
                static_cast<long long>(std::max(stepPeakKiB, openingPeakKiB)));
    return 0;
}

struct Figure
{
    double ms = 0;
    qint64 peakKiB = 0;
    qint64 processPeakKiB = 0;
};

bool runChild(const QString& what, const QString& folder, Figure& figure)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), what, folder});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3)
        return false;
    figure.ms = parts[0].toDouble();
    figure.peakKiB = parts[1].toLongLong();
    figure.processPeakKiB = parts[2].toLongLong();
    return true;
}

// The median time, and the peak of the median-time run's process.
Figure median(std::vector<Figure> figures)
{
    std::sort(figures.begin(), figures.end(), [](const Figure& a, const Figure& b) { return a.ms < b.ms; });
    return figures[figures.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--measure"))
        return measure(arguments[2], arguments[3]);

    const bool million =
        arguments.contains(QStringLiteral("--million")) || qEnvironmentVariableIntValue("MERGEBENCH_MILLION");
    std::vector<int> counts{100000};
    if (million)
        counts.push_back(1000000);

    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "mergebench: no temporary folder\n");
        return 1;
    }
    QRandomGenerator random(20270101);
    std::printf("%9s  %10s  %5s  %10s  %10s  %10s  %10s  %7s  %6s  %11s  %11s  %11s  %7s  %6s\n", "entries",
                "file", "runs", "merge ms", "load ms", "save ms", "load+save", "ratio", "<=1.5x",
                "merge peak", "save peak", "load peak", "ratio", "<=2x");
    for (const int count : counts) {
        const QString folder = root.path() + QLatin1Char('/') + QString::number(count);
        const QString location = vaultFolder(folder);
        QDir().mkpath(location);
        {
            Database writer;
            benchentries::fill(writer, count, random);
            bool ok = bool(writer.save(passphrase, location, true));
            ok = QFile::copy(Database::vaultFilePath(location), basePath(folder)) && ok;
            Database other;
            ok = other.load(passphrase, location) && ok;
            benchentries::fill(other, 1, random);
            ok = other.save(passphrase, location, true) && ok;
            ok = QFile::copy(Database::vaultFilePath(location), otherPath(folder)) && ok;
            if (!ok) {
                std::fprintf(stderr, "mergebench: the vaults of %d entries could not be written\n", count);
                return 1;
            }
        }
        const int runs = count >= 1000000 ? 3 : 5;
        std::vector<Figure> merges, loads, saves;
        for (int run = 0; run < runs; ++run) {
            Figure merge, load, save;
            if (!runChild(QStringLiteral("merge"), folder, merge) ||
                !runChild(QStringLiteral("load"), folder, load) ||
                !runChild(QStringLiteral("save"), folder, save)) {
                std::fprintf(stderr, "mergebench: a measuring process failed at %d entries\n", count);
                return 1;
            }
            merges.push_back(merge);
            loads.push_back(load);
            saves.push_back(save);
        }
        const Figure merge = median(merges);
        const Figure load = median(loads);
        const Figure save = median(saves);
        const double baseline = load.ms + save.ms;
        const double timeRatio = merge.ms / baseline;
        const double peakRatio = double(merge.peakKiB) / double(save.peakKiB);
        std::printf("%9d  %6.1f MiB  %5d  %10.1f  %10.1f  %10.1f  %10.1f  %6.2fx  %6s  %7.1f MiB  %7.1f MiB  "
                    "%7.1f MiB  "
                    "%6.2fx  %6s\n",
                    count, QFileInfo(basePath(folder)).size() / (1024.0 * 1024.0), runs, merge.ms, load.ms,
                    save.ms, baseline, timeRatio, timeRatio <= 1.5 ? "met" : "MISSED", merge.peakKiB / 1024.0,
                    save.peakKiB / 1024.0, load.peakKiB / 1024.0, peakRatio,
                    peakRatio <= 2.0 ? "met" : "MISSED");
        std::printf("%9s  whole-process peaks, the opening load included: merge save %.1f MiB, plain save "
                    "%.1f MiB (%.2fx)\n",
                    "", merge.processPeakKiB / 1024.0, save.processPeakKiB / 1024.0,
                    double(merge.processPeakKiB) / double(save.processPeakKiB));
        std::fflush(stdout);
    }
    std::printf("\nMedians; every figure from a process of its own. Peaks are the process's resident peak\n"
                "during the step, the opened vault included; the targets are on these.%s\n",
                million ? "" : " 1,000,000 entries with --million.");
    return 0;
}

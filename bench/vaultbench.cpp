// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Load and save times of vaults of 1,000 to 100,000 ordinary entries, and of
// 100,000 richer ones (two tags, the times and a custom field each), given as
// multiples of one bare key derivation measured in the same run: the
// derivation is the part of a load or save no one can make faster, so the
// ratio shows what the rest costs, whatever the machine.
//
// A save normally finds the file as its store last wrote it ("save"); when
// another writer has rewritten it in between, the save opens that file and
// merges ("merge save", one derivation more). "versions" is the digest of
// every entry that a load and a save make to recognise the next merge.
// Last, the unlock of a vault that holds one attachment of the largest size,
// against a derivation and the bare read of its file.

#include "bench/benchentries.h"
#include "bench/processmemory.h"
#include "benchtiming.h"
#include "platform/heapscrub.h"
#include "vault/crypto.h"
#include "vault/database.h"
#include "vault/entrymerge.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using benchentries::fill;
using benchentries::fillRich;

namespace {

struct Row
{
    int count;
    bool rich;
};
constexpr Row rows[] = {{1000, false}, {10000, false}, {100000, false}, {100000, true}};

QString locationOf(const QTemporaryDir& folder, const Row& row)
{
    return folder.path() + QLatin1Char('/') + QString::number(row.count) +
           QLatin1String(row.rich ? "rich/" : "/");
}

const char16_t passphrase[] = u"correct horse battery staple";

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MiB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    return QStringLiteral("%1 KiB").arg(bytes / 1024.0, 0, 'f', 0);
}

} // namespace

int main(int argc, char* argv[])
{
    // As in the programs, every freed block is overwritten.
    platform::scrubFreedMemory();
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "vaultbench: no temporary folder\n");
        return 1;
    }
    QRandomGenerator random(20240229);

    const Crypto crypto;
    unsigned char salt[Crypto::saltLength()];
    for (unsigned char& byte : salt)
        byte = static_cast<unsigned char>(random.bounded(256));
    const QByteArray passphraseUtf8 = QString::fromUtf16(passphrase).toUtf8();
    const auto derive = [&] {
        bool ok = false;
        DerivedKey key = crypto.deriveKey(passphraseUtf8.constData(), salt, &ok);
        wipeDerivedKey(key);
    };
    derive(); // first use loads OpenSSL's providers
    std::vector<double> firstDerivations;
    for (int i = 0; i < 7; ++i)
        firstDerivations.push_back(timeMs(derive));
    std::printf(
        "One key derivation d (PBKDF2-HMAC-SHA256, %d iterations): median %.1f ms of 7 at the start\n",
        Crypto::iterations, median(firstDerivations));
    // Other work on the machine changes the speed within seconds, so each
    // save and load follows a derivation of its own.
    std::printf("Ratios are to the median derivation of the same row, run between its saves and loads.\n\n");

    std::printf("%9s  %5s  %10s  %9s  %9s  %7s  %9s  %7s  %9s  %7s  %9s  %7s  %9s  %s\n", "entries", "kind",
                "vault", "d ms", "save ms", "save/d", "merge ms", "merge/d", "load ms", "load/d", "versions",
                "vers/d", "peak RSS", "target");
    bool peakPerSize = true;
    for (const Row& row : rows) {
        const int count = row.count;
        peakPerSize = processmemory::resetPeak() && peakPerSize;
        const int runs = 5;

        // Each row has a folder of its own: a save merges with a vault it
        // did not write.
        const QString location = locationOf(folder, row);
        QDir().mkpath(location);
        Database source;
        (row.rich ? fillRich : fill)(source, count, random);
        std::vector<double> derivations, saves, merges, loads, versions;
        bool intact = true;
        int expected = count;
        for (int run = 0; run < runs; ++run) {
            derivations.push_back(timeMs(derive));
            saves.push_back(timeMs([&] { intact = source.save(passphrase, location, false) && intact; }));

            // Another writer adds one entry; the next save takes it in. It
            // stands for another process, so its memory is gone before the
            // timed steps.
            {
                Database other;
                intact = other.load(passphrase, location) && intact;
                (row.rich ? fillRich : fill)(other, 1, random);
                intact = other.save(passphrase, location, false) && intact;
            }
            ++expected;
            derivations.push_back(timeMs(derive));
            merges.push_back(timeMs([&] {
                const Database::SaveResult saved = source.save(passphrase, location, false);
                intact = saved && saved.merged && intact;
            }));

            derivations.push_back(timeMs(derive));
            // The load ends when the entries are there; the digests of their
            // versions are still being worked out beside what follows, and
            // the store is dropped later, when the vault locks.
            Database target;
            loads.push_back(timeMs([&] { intact = target.load(passphrase, location) && intact; }));
            intact = target.entries().size() == expected && intact;
            versions.push_back(
                timeMs([&] { intact = EntryVersions(source.entries()).size() == expected && intact; }));
        }
        if (!intact) {
            std::fprintf(stderr, "vaultbench: %d entries did not survive a save and load\n", count);
            return 1;
        }
        const double deriveMs = median(derivations);
        const double saveMs = median(saves);
        const double mergeMs = median(merges);
        const double loadMs = median(loads);
        const double versionsMs = median(versions);
        const double saveRatio = saveMs / deriveMs;
        const double mergeRatio = mergeMs / deriveMs;
        const double loadRatio = loadMs / deriveMs;
        const auto verdict = [](bool met) { return met ? QStringLiteral("met") : QStringLiteral("MISSED"); };
        QString target;
        if (row.rich) {
            target = QStringLiteral("load <= 4.5x: %1, save <= 4.5x: %2")
                         .arg(verdict(loadRatio <= 4.5), verdict(saveRatio <= 4.5));
        } else if (count == 10000) {
            target =
                QStringLiteral("save <= 2.0x: %1, merge save <= 3.5x: %2, load <= 1.5x: %3")
                    .arg(verdict(saveRatio <= 2.0), verdict(mergeRatio <= 3.5), verdict(loadRatio <= 1.5));
        } else if (count == 100000) {
            target = QStringLiteral("save <= 4.0x: %1, load <= 4.0x: %2")
                         .arg(verdict(saveRatio <= 4.0), verdict(loadRatio <= 4.0));
        }
        std::printf(
            "%9d  %5s  %10s  %9.1f  %9.1f  %6.2fx  %9.1f  %6.2fx  %9.1f  %6.2fx  %9.1f  %6.2fx  %9s  %s\n",
            count, row.rich ? "rich" : "plain",
            qPrintable(sizeText(QFileInfo(Database::vaultFilePath(location)).size())), deriveMs, saveMs,
            saveRatio, mergeMs, mergeRatio, loadMs, loadRatio, versionsMs, versionsMs / deriveMs,
            qPrintable(sizeText(processmemory::peakKiB() * 1024)), qPrintable(target));
        std::fflush(stdout);
    }
    std::printf("\nMedians of 5 runs. Peak RSS is %s.\n",
                peakPerSize ? "the peak while building, saving and loading that size"
                            : "the process peak so far (the peak mark could not be reset)");

    // What one unlocked vault holds: the process with the vault of each size
    // loaded and nothing else, then its peak while saving it, then after it
    // was dropped, as a lock drops it.
    std::printf("\n%9s  %5s  %10s  %10s  %10s  %10s  %s\n", "entries", "kind", "empty", "open", "save peak",
                "dropped", "target");
    for (const Row& row : rows) {
        const int count = row.count;
        const QString location = locationOf(folder, row);
        platform::releaseFreedMemory();
        const qint64 emptyKiB = processmemory::residentKiB();
        qint64 openKiB = 0;
        qint64 savePeakKiB = 0;
        {
            Database open;
            if (!open.load(passphrase, location))
                return 1;
            open.fileState(); // the versions are worked out
            platform::releaseFreedMemory();
            openKiB = processmemory::residentKiB();
            processmemory::resetPeak();
            if (!open.save(passphrase, location, false))
                return 1;
            savePeakKiB = processmemory::peakKiB();
        }
        platform::releaseFreedMemory();
        const qint64 droppedKiB = processmemory::residentKiB();
        QString target;
        if (count == 100000 && !row.rich) {
            const auto verdict = [](bool met) {
                return met ? QStringLiteral("met") : QStringLiteral("MISSED");
            };
            target = QStringLiteral("open <= 100 MiB: %1, save peak <= 1.5x open: %2")
                         .arg(verdict(openKiB <= 100 * 1024), verdict(savePeakKiB <= openKiB * 3 / 2));
        }
        std::printf("%9d  %5s  %10s  %10s  %10s  %10s  %s\n", count, row.rich ? "rich" : "plain",
                    qPrintable(sizeText(emptyKiB * 1024)), qPrintable(sizeText(openKiB * 1024)),
                    qPrintable(sizeText(savePeakKiB * 1024)), qPrintable(sizeText(droppedKiB * 1024)),
                    qPrintable(target));
    }

    // A vault of ordinary entries and one with an attachment of the largest
    // size. The bare read is the file read into memory, which the unlock
    // cannot do without either.
    {
        const QString location = folder.path() + QStringLiteral("/attachment/");
        QDir().mkpath(location);
        Database source;
        fill(source, 100, random);
        Entry carrier;
        carrier.title = QStringLiteral("With a file");
        carrier.id = Entry::newId();
        QByteArray data(Entry::attachmentLimit, Qt::Uninitialized);
        for (char& byte : data)
            byte = static_cast<char>(random.bounded(256));
        carrier.setAttachments({{QStringLiteral("disk.img"), data}});
        source.addEntry(carrier);
        std::vector<double> derivations, saves, reads, loads;
        bool intact = true;
        for (int run = 0; run < 5; ++run) {
            derivations.push_back(timeMs(derive));
            saves.push_back(timeMs([&] { intact = source.save(passphrase, location, false) && intact; }));
            reads.push_back(timeMs([&] {
                QFile file(Database::vaultFilePath(location));
                intact = file.open(QIODevice::ReadOnly) && file.readAll().size() == file.size() && intact;
            }));
            derivations.push_back(timeMs(derive));
            Database target;
            loads.push_back(timeMs([&] { intact = target.load(passphrase, location) && intact; }));
            intact = target.entries().size() == 101 &&
                     target.entries().entry(100).attachments().value(0).data == data && intact;
        }
        if (!intact) {
            std::fprintf(stderr, "vaultbench: the attachment did not survive a save and load\n");
            return 1;
        }
        const double deriveMs = median(derivations);
        const double readMs = median(reads);
        const double loadMs = median(loads);
        const double saveMs = median(saves);
        std::printf("\nA vault of 100 entries and one attachment of %s (%s file):\n",
                    qPrintable(sizeText(Entry::attachmentLimit)),
                    qPrintable(sizeText(QFileInfo(Database::vaultFilePath(location)).size())));
        std::printf("%9s  %9s  %9s  %9s  %9s  %s\n", "d ms", "read ms", "save ms", "unlock ms", "(u-r)/d",
                    "target");
        std::printf("%9.1f  %9.1f  %9.1f  %9.1f  %8.2fx  unlock <= 2x + read: %s\n", deriveMs, readMs, saveMs,
                    loadMs, (loadMs - readMs) / deriveMs, loadMs <= 2 * deriveMs + readMs ? "met" : "MISSED");
    }
    return 0;
}

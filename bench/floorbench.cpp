// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `quillmarte-cli ls` and `quillmarte-cli show TITLE` on vaults of 1,000 to
// 100,000 ordinary entries (1,000,000 too with --large or
// QUILLMARTE_FLOORBENCH_LARGE=1), each timed as a whole process against the
// floor: floorls, a program that does only what a listing must (read, one key
// derivation, decrypt, parse, print). Its output is checked to be the
// command's, byte for byte. One bare key derivation d is timed beside them,
// so that the figures read the same on any machine.
//
// A second table times a load and a plain save the same way: `show TITLE`
// against `floorls --load` (read, derivation, decrypt, parse every member),
// and `add --generate` (a load and a save) against `floorls --resave` (the
// same load, then the entries written out again, encrypted under a fresh
// salt, flushed and renamed over the vault).
//
// QUILLMARTE_FLOORBENCH_CLI names another quillmarte-cli to time, e.g. a build
// of an earlier commit.

#include "benchentries.h"
#include "benchtiming.h"
#include "vault/crypto.h"
#include "vault/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char16_t passphrase[] = u"correct horse battery staple";
constexpr double target = 1.3;

struct Finished
{
    bool ok = false;
    QByteArray output;
};

Finished runProcess(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    Finished finished;
    finished.output = process.readAllStandardOutput();
    finished.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!finished.ok)
        std::fprintf(stderr, "floorbench: %s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return finished;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const bool large = app.arguments().contains(QStringLiteral("--large")) ||
                       qEnvironmentVariableIntValue("QUILLMARTE_FLOORBENCH_LARGE") == 1;
    const QString cli = qEnvironmentVariableIsSet("QUILLMARTE_FLOORBENCH_CLI")
                            ? qEnvironmentVariable("QUILLMARTE_FLOORBENCH_CLI")
                            : QStringLiteral(QUILLMARTE_CLI_PROGRAM);
    const QString floor = QStringLiteral(FLOORLS_PROGRAM);

    QTemporaryDir config;
    if (!config.isValid()) {
        std::fprintf(stderr, "floorbench: no temporary folder\n");
        return 1;
    }
    // The program's settings are an empty store of its own: no sync.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const QByteArray passphraseUtf8 = QString::fromUtf16(passphrase).toUtf8();
    const QByteArray input = passphraseUtf8 + '\n';

    const Crypto crypto;
    QRandomGenerator random(20240229);
    unsigned char salt[Crypto::saltLength()];
    for (unsigned char& byte : salt)
        byte = static_cast<unsigned char>(random.bounded(256));
    const auto derive = [&] {
        bool ok = false;
        DerivedKey key = crypto.deriveKey(passphraseUtf8.constData(), salt, &ok);
        wipeDerivedKey(key);
    };
    derive(); // first use loads OpenSSL's providers

    std::vector<int> sizes{1000, 10000, 100000};
    if (large)
        sizes.push_back(1000000);

    std::printf("quillmarte-cli ls and show TITLE, whole process, against floorls (read, one key derivation "
                "d, decrypt, parse, print); d is PBKDF2-HMAC-SHA256, %d iterations\n\n",
                Crypto::iterations);
    std::printf("%9s  %8s  %9s  %8s  %9s  %8s  %9s  %8s  %s\n", "entries", "d ms", "floor ms", "floor/d",
                "ls ms", "ls/floor", "show ms", "show/fl", "target <= 1.3x (ls, show)");
    struct LoadSaveRow
    {
        int count;
        double d, floorLoad, show, floorResave, add;
    };
    std::vector<LoadSaveRow> loadSaveRows;
    for (const int count : sizes) {
        QTemporaryDir folder;
        if (!folder.isValid()) {
            std::fprintf(stderr, "floorbench: no temporary folder\n");
            return 1;
        }
        const QString location = folder.path() + QLatin1Char('/');
        // Ordinary entries, every tenth pinned; the titles are random and so
        // unique.
        QString shownTitle;
        {
            Database database;
            for (int i = 0; i < count; ++i) {
                const QString title = benchentries::randomText(random, 20);
                if (i == count / 2)
                    shownTitle = title;
                database.addEntry(title, benchentries::randomText(random, 15),
                                  benchentries::randomText(random, 26),
                                  QStringLiteral("https://") + benchentries::randomText(random, 18) +
                                      QStringLiteral(".example"),
                                  benchentries::randomText(random, 100), i % 10 == 0,
                                  QUuid::createUuid().toString(QUuid::WithBraces));
            }
            if (!database.save(passphrase, location, false)) {
                std::fprintf(stderr, "floorbench: the vault could not be written\n");
                return 1;
            }
        }
        const QString vaultFile = Database::vaultFilePath(location);
        const QStringList lsArguments{QStringLiteral("--folder"), location, QStringLiteral("ls")};
        const QStringList showArguments{QStringLiteral("--folder"), location, QStringLiteral("show"),
                                        shownTitle};
        const QStringList addArguments{QStringLiteral("--folder"), location, QStringLiteral("add"),
                                       QStringLiteral("--generate"), QStringLiteral("added by floorbench")};
        const QStringList loadArguments{QStringLiteral("--load"), vaultFile};
        const QStringList resaveArguments{QStringLiteral("--resave"), vaultFile};

        // The first runs bring the programs and the vault into the page
        // cache, and tell whether the floor prints what the command prints.
        const Finished floorOut = runProcess(floor, {vaultFile}, environment, input);
        const Finished lsOut = runProcess(cli, lsArguments, environment, input);
        const Finished showOut = runProcess(cli, showArguments, environment, input);
        if (!floorOut.ok || !lsOut.ok || !showOut.ok)
            return 1;
        if (!runProcess(floor, resaveArguments, environment, input).ok ||
            !runProcess(cli, addArguments, environment, input).ok ||
            !runProcess(floor, loadArguments, environment, input).ok)
            return 1;
        if (floorOut.output != lsOut.output || lsOut.output.count('\n') != count) {
            std::fprintf(stderr,
                         "floorbench: floorls and quillmarte-cli ls print different lists for %d entries "
                         "(%lld and %lld bytes)\n",
                         count, static_cast<long long>(floorOut.output.size()),
                         static_cast<long long>(lsOut.output.size()));
            return 1;
        }

        // Other work on the machine changes the speed within seconds, so the
        // runs take turns.
        const int runs = count >= 1000000 ? 3 : count >= 100000 ? 5 : 9;
        std::vector<double> derivations, floors, lists, shows, floorLoads, floorResaves, adds;
        bool fine = true;
        for (int run = 0; run < runs; ++run) {
            derivations.push_back(timeMs(derive));
            floors.push_back(
                timeMs([&] { fine = runProcess(floor, {vaultFile}, environment, input).ok && fine; }));
            lists.push_back(
                timeMs([&] { fine = runProcess(cli, lsArguments, environment, input).ok && fine; }));
            shows.push_back(
                timeMs([&] { fine = runProcess(cli, showArguments, environment, input).ok && fine; }));
            floorLoads.push_back(
                timeMs([&] { fine = runProcess(floor, loadArguments, environment, input).ok && fine; }));
            floorResaves.push_back(
                timeMs([&] { fine = runProcess(floor, resaveArguments, environment, input).ok && fine; }));
            adds.push_back(
                timeMs([&] { fine = runProcess(cli, addArguments, environment, input).ok && fine; }));
        }
        if (!fine)
            return 1;
        const double d = median(derivations);
        const double floorMs = median(floors);
        const double lsMs = median(lists);
        const double showMs = median(shows);
        const bool lsMet = lsMs / floorMs <= target;
        const bool showMet = showMs / floorMs <= target;
        loadSaveRows.push_back({count, d, median(floorLoads), showMs, median(floorResaves), median(adds)});
        std::printf("%9d  %8.1f  %9.1f  %7.2fx  %9.1f  %7.2fx  %9.1f  %7.2fx  %s, %s\n", count, d, floorMs,
                    floorMs / d, lsMs, lsMs / floorMs, showMs, showMs / floorMs, lsMet ? "met" : "missed",
                    showMet ? "met" : "missed");
        std::fflush(stdout);
    }
    std::printf("\nA load and a plain save against the floor's: show TITLE against floorls --load, add "
                "--generate against floorls --resave\n\n");
    std::printf("%9s  %8s  %11s  %9s  %9s  %11s  %9s  %9s  %s\n", "entries", "d ms", "fl load ms", "show ms",
                "show/fl", "fl resave", "add ms", "add/fl", "target <= 1.3x at 1M (load, save)");
    for (const LoadSaveRow& row : loadSaveRows) {
        const double loadRatio = row.show / row.floorLoad;
        const double saveRatio = row.add / row.floorResave;
        const auto verdict = [&](double ratio) {
            return row.count < 1000000 ? "-" : ratio <= target ? "met" : "missed";
        };
        std::printf("%9d  %8.1f  %11.1f  %9.1f  %8.2fx  %11.1f  %9.1f  %8.2fx  %s, %s\n", row.count, row.d,
                    row.floorLoad, row.show, loadRatio, row.floorResave, row.add, saveRatio,
                    verdict(loadRatio), verdict(saveRatio));
    }
    std::printf("\nMedians of 9 runs (5 at 100,000 entries, 3 at 1,000,000), interleaved.%s\n",
                large ? "" : " 1,000,000 entries with --large.");
    return 0;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `quillmarte-cli ls` on a vault of 10,000 ordinary entries, timed as a whole
// process (start, passphrase from standard input, load, listing, exit), given
// as a multiple of one bare key derivation measured in the same run: the
// derivation is the part no one can make faster, so the ratio shows what the
// rest of the program costs, whatever the machine.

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
constexpr int entryCount = 10000;
constexpr int runs = 7;
constexpr double target = 1.3;

QString randomText(QRandomGenerator& random, int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.";
    QString text(length, Qt::Uninitialized);
    for (QChar& c : text)
        c = QLatin1Char(alphabet[random.bounded(int(sizeof alphabet - 1))]);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QTemporaryDir config;
    if (!folder.isValid() || !config.isValid()) {
        std::fprintf(stderr, "clibench: no temporary folder\n");
        return 1;
    }
    const QString location = folder.path() + QLatin1Char('/');
    QRandomGenerator random(20240229);

    // Entries of the size people keep: title 20, user 15, password 26, URL 30
    // and notes 100 characters; every tenth pinned.
    Database database;
    for (int i = 0; i < entryCount; ++i)
        database.addEntry(randomText(random, 20), randomText(random, 15), randomText(random, 26),
                          QStringLiteral("https://") + randomText(random, 18) + QStringLiteral(".example"),
                          randomText(random, 100), i % 10 == 0,
                          QUuid::createUuid().toString(QUuid::WithBraces));
    if (!database.save(passphrase, location, false)) {
        std::fprintf(stderr, "clibench: the vault could not be written\n");
        return 1;
    }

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

    // The program's settings are an empty store of its own: no sync.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    bool listed = true;
    const auto list = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILLMARTE_CLI_PROGRAM),
                      {QStringLiteral("--folder"), location, QStringLiteral("ls")});
        process.write(passphraseUtf8 + '\n');
        process.closeWriteChannel();
        process.waitForFinished(-1);
        const QByteArray output = process.readAllStandardOutput();
        listed = listed && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                 output.count('\n') == entryCount;
    };

    // The same program started and ended with no work: what a process of it
    // costs before any vault is touched.
    const auto bare = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILLMARTE_CLI_PROGRAM), {QStringLiteral("--version")});
        process.waitForFinished(-1);
    };

    derive(); // first use loads OpenSSL's providers
    list();   // and the first start brings the program's libraries into the page cache
    // Other work on the machine changes the speed within seconds, so each
    // run follows a derivation of its own.
    std::vector<double> derivations, lists, bares;
    for (int run = 0; run < runs; ++run) {
        derivations.push_back(timeMs(derive));
        lists.push_back(timeMs(list));
        bares.push_back(timeMs(bare));
    }
    if (!listed) {
        std::fprintf(stderr, "clibench: quillmarte-cli ls did not list the %d entries\n", entryCount);
        return 1;
    }
    const double deriveMs = median(derivations);
    const double listMs = median(lists);
    const double ratio = listMs / deriveMs;
    std::printf("quillmarte-cli ls, whole process, against one key derivation d (PBKDF2-HMAC-SHA256, %d "
                "iterations)\n\n",
                Crypto::iterations);
    const double bareMs = median(bares);
    std::printf("%9s  %9s  %9s  %7s  %14s  %7s  %s\n", "entries", "d ms", "ls ms", "ls/d", "--version ms",
                "bare/d", "target");
    std::printf("%9d  %9.1f  %9.1f  %6.2fx  %14.1f  %6.2fx  ls <= %.1fx: %s\n", entryCount, deriveMs, listMs,
                ratio, bareMs, bareMs / deriveMs, target, ratio <= target ? "met" : "MISSED");
    std::printf("\nMedians of %d runs, each after a derivation of its own.\n", runs);
    return 0;
}

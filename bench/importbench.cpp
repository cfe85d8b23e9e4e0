// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `quillmarte-cli import-from` of a KeePassXC CSV export of 10,000 ordinary
// entries into an empty vault, timed as a whole process (start, passphrase
// from standard input, load, reading the CSV, adding, one save, exit), given
// as a multiple of one bare key derivation measured in the same run. Opening
// the vault derives its key once and the save derives a fresh one under a new
// salt, so two derivations are the floor; the ratio shows what the rest costs.

#include "benchtiming.h"
#include "vault/crypto.h"
#include "vault/database.h"
#include "vault/foreign/foreignexport.h"
#include "vault/foreign/kdbx.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char16_t passphrase[] = u"correct horse battery staple";
constexpr int entryCount = 10000;
constexpr int runs = 7;
constexpr double target = 2.0;

QString randomText(QRandomGenerator& random, int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.,\"";
    QString text(length, Qt::Uninitialized);
    for (QChar& c : text)
        c = QLatin1Char(alphabet[random.bounded(int(sizeof alphabet - 1))]);
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    QTemporaryDir config;
    if (!work.isValid() || !config.isValid()) {
        std::fprintf(stderr, "importbench: no temporary folder\n");
        return 1;
    }
    QRandomGenerator random(20240229);

    // Entries of the size people keep: title 20, user 15, password 26, URL 30
    // and notes 100 characters, in one of 20 groups, with KeePassXC's times.
    QList<Entry> entries;
    const QDateTime created = QDateTime::fromString(QStringLiteral("2025-01-02T03:04:05Z"), Qt::ISODate);
    for (int i = 0; i < entryCount; ++i) {
        Entry entry;
        entry.title = randomText(random, 20);
        entry.user = randomText(random, 15);
        entry.password = randomText(random, 26);
        entry.url = QStringLiteral("https://") + randomText(random, 18) + QStringLiteral(".example");
        entry.notes = randomText(random, 100);
        entry.setTags({QStringLiteral("Group %1").arg(i % 20)});
        entry.setCreated(created);
        entry.setModified(created.addSecs(i));
        entries.append(entry);
    }
    QByteArray csv = ForeignExport::write(entries, ForeignExport::Format::KeePassXcCsv);
    const QString csvPath = work.filePath(QStringLiteral("export.csv"));
    const bool csvWritten = writeFile(csvPath, csv);
    wipeSecret(csv);

    // Each run imports into an empty vault of its own, as the bytes of one.
    Database empty;
    const QString emptyLocation = work.filePath(QStringLiteral("empty")) + QLatin1Char('/');
    if (!csvWritten || !QDir().mkpath(emptyLocation) || !empty.save(passphrase, emptyLocation, false)) {
        std::fprintf(stderr, "importbench: the fixtures could not be written\n");
        return 1;
    }
    QFile emptyFile(Database::vaultFilePath(emptyLocation));
    if (!emptyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "importbench: the empty vault could not be read\n");
        return 1;
    }
    const QByteArray emptyVault = emptyFile.readAll();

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
    bool imported = true;
    int folders = 0;
    QString location;
    const auto prepare = [&] {
        location = work.filePath(QStringLiteral("vault%1").arg(folders++)) + QLatin1Char('/');
        imported =
            imported && QDir().mkpath(location) && writeFile(Database::vaultFilePath(location), emptyVault);
    };
    const auto import = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILLMARTE_CLI_PROGRAM),
                      {QStringLiteral("--folder"), location, QStringLiteral("import-from"), csvPath});
        process.write(passphraseUtf8 + '\n');
        process.closeWriteChannel();
        process.waitForFinished(-1);
        imported = imported && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                   process.readAllStandardError().contains(
                       QStringLiteral("Added %1 entries;").arg(entryCount).toUtf8());
    };

    derive(); // first use loads OpenSSL's providers
    prepare();
    import(); // and the first start brings the program's libraries into the page cache
    // Other work on the machine changes the speed within seconds, so each
    // run follows a derivation of its own.
    std::vector<double> derivations, imports;
    for (int run = 0; run < runs; ++run) {
        derivations.push_back(timeMs(derive));
        prepare();
        imports.push_back(timeMs(import));
    }
    if (!imported) {
        std::fprintf(stderr, "importbench: quillmarte-cli import-from did not add the %d entries\n",
                     entryCount);
        return 1;
    }
    const double deriveMs = median(derivations);
    const double importMs = median(imports);
    const double ratio = importMs / deriveMs;
    std::printf("quillmarte-cli import-from a KeePassXC CSV, whole process, against one key derivation d "
                "(PBKDF2-HMAC-SHA256, %d iterations)\n\n",
                Crypto::iterations);
    std::printf("%9s  %9s  %11s  %9s  %s\n", "entries", "d ms", "import ms", "import/d", "target");
    std::printf("%9d  %9.1f  %11.1f  %8.2fx  import <= %.1fx: %s\n", entryCount, deriveMs, importMs, ratio,
                target, ratio <= target ? "met" : "MISSED");
    std::printf("\nMedians of %d runs, each after a derivation of its own; the import opens the vault "
                "(one derivation) and saves it under a fresh salt (another).\n",
                runs);

    // The same entries in a KeePass database that keepassxc-cli makes from
    // their KeePass XML export (timed too: it is the peer's own import). A
    // database's key derivation is its own, so the import is measured past
    // it: the database's derivation k is timed as a read with a wrong
    // password, which fails right after it.
    const QString keepassxc = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (keepassxc.isEmpty()) {
        std::printf("\nkeepassxc-cli is not installed: no KeePass database to import.\n");
        return 0;
    }
    QByteArray xml = ForeignExport::write(entries, ForeignExport::Format::KeePassXml);
    const QString xmlPath = work.filePath(QStringLiteral("export.xml"));
    const QString kdbxPath = work.filePath(QStringLiteral("export.kdbx"));
    const bool xmlWritten = writeFile(xmlPath, xml);
    wipeSecret(xml);
    const QByteArray databasePassword = "database password";
    double peerMs = 0;
    bool made = xmlWritten;
    {
        QProcess peer;
        peer.start(keepassxc, {QStringLiteral("import"), QStringLiteral("-p"), xmlPath, kdbxPath});
        peer.write(databasePassword + '\n' + databasePassword + '\n');
        peer.closeWriteChannel();
        peerMs = timeMs([&] { peer.waitForFinished(-1); });
        made = made && peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0;
    }
    QFile kdbxFile(kdbxPath);
    if (!made || !kdbxFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "importbench: keepassxc-cli import did not make the database\n");
        return 1;
    }
    const QByteArray kdbx = kdbxFile.readAll();
    ForeignImport::Credentials wrong;
    wrong.password = QStringLiteral("not the password");
    const auto databaseDerivation = [&] {
        if (ForeignImport::readKdbx(kdbx, wrong))
            std::fprintf(stderr, "importbench: a wrong password opened the database\n");
    };
    const auto importKdbx = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILLMARTE_CLI_PROGRAM),
                      {QStringLiteral("--folder"), location, QStringLiteral("import-from"), kdbxPath});
        process.write(passphraseUtf8 + '\n' + databasePassword + '\n');
        process.closeWriteChannel();
        process.waitForFinished(-1);
        imported = imported && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                   process.readAllStandardError().contains(
                       QStringLiteral("Added %1 entries;").arg(entryCount).toUtf8());
    };
    std::vector<double> kdbxDerivations, kdbxImports, ownDerivations;
    for (int run = 0; run < runs; ++run) {
        ownDerivations.push_back(timeMs(derive));
        kdbxDerivations.push_back(timeMs(databaseDerivation));
        prepare();
        kdbxImports.push_back(timeMs(importKdbx));
    }
    if (!imported) {
        std::fprintf(stderr,
                     "importbench: quillmarte-cli import-from did not add the database's %d entries\n",
                     entryCount);
        return 1;
    }
    const double d = median(ownDerivations);
    const double k = median(kdbxDerivations);
    const double kdbxMs = median(kdbxImports);
    const double beyond = (kdbxMs - k) / d;
    std::printf(
        "\nquillmarte-cli import-from a KDBX 4 database made by keepassxc-cli import, whole process; k is "
        "the database's own key derivation\n\n");
    std::printf("%9s  %9s  %9s  %11s  %13s  %s\n", "entries", "d ms", "k ms", "import ms", "(import-k)/d",
                "target");
    std::printf("%9d  %9.1f  %9.1f  %11.1f  %12.2fx  import <= k + %.1fx d: %s\n", entryCount, d, k, kdbxMs,
                beyond, target, beyond <= target ? "met" : "MISSED");
    std::printf("\nBeside it, keepassxc-cli import of the same entries as KeePass XML: %.1f ms (one run).\n",
                peerMs);
    return 0;
}

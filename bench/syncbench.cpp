// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Upload and download of a 10 MB vault through SshSync to a local OpenSSH
// server (the tests' SshdFixture on 127.0.0.1), against scp of the same file
// to the same server in the same run, with the same key and known_hosts.
// Every figure includes connecting and logging in. Prints the medians and
// the ratios to scp; the aim is at most 1.5x.

#include "support/sshdfixture.h"
#include "sync/sshsync.h"
#include "vault/settingskeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 7;
constexpr qsizetype vaultSize = 10 * 1024 * 1024;

// Sorts its own copy, so each series keeps its round order. Seven rounds give index 3, the true
// middle; the list must hold at least one value.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds taken by `run`, or a negative value when it failed.
double timed(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = run();
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // A real duration is zero or more, so -1 cannot be mistaken for one. main() looks for negative
    // values before it takes a median.
    return ok ? elapsed : -1.0;
}

// Copies in either direction: whichever of `from` and `to` carries the user@host: prefix is the
// remote side. The time measured around it includes starting the scp process.
bool scp(const SshdFixture& server, const QString& from, const QString& to)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Batch mode (-B) makes scp fail instead of waiting for a password nobody will type. The
    // /dev/null files keep the machine's own ssh configuration and global known hosts out of the
    // run, and IdentitiesOnly limits login to the key given here.
    process.start(QStringLiteral("scp"),
                  {QStringLiteral("-q"), QStringLiteral("-B"), QStringLiteral("-F"),
                   QStringLiteral("/dev/null"), QStringLiteral("-i"), server.clientKeyPath(),
                   QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"), QStringLiteral("-o"),
                   QStringLiteral("UserKnownHostsFile=") + server.knownHostsPath(), QStringLiteral("-o"),
                   QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                   QStringLiteral("StrictHostKeyChecking=yes"), QStringLiteral("-P"),
                   QString::number(server.port()), from, to});
    // A program that could not start, or that runs beyond 60 seconds, counts as failed. The exit
    // status is checked before the code, because the code means nothing after a crash.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// An unreadable file yields an empty array, which can never equal the 10 MB vault, so main()
// reports it as a difference.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Child processes inherit this environment, so it is cleared before the first one starts;
    // otherwise scp could see keys from the user's agent.
    qunsetenv("SSH_AUTH_SOCK");

    SshdFixture server;
    if (!server.start() || !server.trustHostKey()) {
        std::fprintf(stderr, "syncbench: no SSH server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    SshSync::setSshDirectoryForTesting(server.sshDirectory());

    QTemporaryDir work;
    // Two local folders keep the downloaded copy apart from the uploaded original. Both paths end
    // in Work/entries.qmt, since a download is given only its local path and has to reach the
    // remote file the upload wrote.
    QDir(work.path()).mkpath(QStringLiteral("up/Work"));
    QDir(work.path()).mkpath(QStringLiteral("down/Work"));
    const QString upload = work.path() + QStringLiteral("/up/Work/entries.qmt");
    const QString download = work.path() + QStringLiteral("/down/Work/entries.qmt");
    QSettings settings(work.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    server.configure(&settings);

    QByteArray vault(vaultSize, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run of the program, and random bytes hardly
    // compress, so compression on the connection would not shorten a transfer.
    QRandomGenerator generator(42);
    for (char& byte : vault)
        byte = static_cast<char>(generator.generate() & 0xff);
    QFile file(upload);
    if (!file.open(QIODevice::WriteOnly) || file.write(vault) != vault.size())
        return 1;
    // Closing flushes what QFile still buffers, so the transfers read the complete file from disk.
    file.close();

    // Uses the name SshSync gives the vault, so that scp writes and reads the same remote file.
    const QString remote =
        SshdFixture::loginUser() + QStringLiteral("@127.0.0.1:") + SshSync::remoteFileName(upload);
    std::vector<double> syncUp, syncDown, scpUp, scpDown, connectOnly;
    for (int round = 0; round < rounds; ++round) {
        // Without this, the copy from the round before could pass the comparison below even if
        // nothing had been downloaded.
        QFile::remove(download);
        // Each call builds a new SshSync, so no step profits from a connection opened by an
        // earlier one. The upload comes first because the existence check and the download both
        // need the remote file.
        syncUp.push_back(timed([&] { return SshSync(&settings, nullptr).upload(upload); }));
        connectOnly.push_back(timed([&] { return SshSync(&settings, nullptr).remoteFileExists(upload); }));
        syncDown.push_back(timed([&] { return SshSync(&settings, nullptr).download(download); }));
        // Compared outside the timed calls, so reading the file back adds nothing to the figures.
        // A failed download ends here too, as its file is missing.
        if (bytesOf(download) != vault) {
            std::fprintf(stderr, "syncbench: the downloaded vault differs\n");
            return 1;
        }
        QFile::remove(download);
        scpUp.push_back(timed([&] { return scp(server, upload, remote); }));
        scpDown.push_back(timed([&] { return scp(server, remote, download); }));
    }
    for (const auto* series : {&syncUp, &syncDown, &scpUp, &scpDown, &connectOnly}) {
        // Runs before any median is taken: a single -1 would sort to the front and shift the
        // middle, giving a plausible but wrong figure.
        if (std::any_of(series->begin(), series->end(), [](double value) { return value < 0; })) {
            std::fprintf(stderr, "syncbench: a transfer failed\n");
            return 1;
        }
    }

    const double up = medianOf(syncUp), down = medianOf(syncDown);
    const double scpUpMedian = medianOf(scpUp), scpDownMedian = medianOf(scpDown);
    std::printf("10 MB vault to 127.0.0.1, median of %d rounds, connection included\n", rounds);
    // The ratio is SshSync's median over scp's, so 300 ms against 200 ms prints 1.50x, and a value
    // below 1 means SshSync was faster.
    std::printf("  upload    SshSync %7.1f ms   scp %7.1f ms   ratio %.2fx\n", up, scpUpMedian,
                up / scpUpMedian);
    std::printf("  download  SshSync %7.1f ms   scp %7.1f ms   ratio %.2fx\n", down, scpDownMedian,
                down / scpDownMedian);
    std::printf("  SshSync connecting, logging in and opening the SFTP session alone: %.1f ms\n",
                medianOf(connectOnly));
    std::printf("  target: ratio at most 1.50x\n");
    return 0;
}

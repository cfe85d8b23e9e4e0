// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Another computer for the server lock: takes the remote lock of the vault
// named by its arguments in a process of its own (so under a lock token of
// its own), says on standard output how that went, and exits without
// unlocking, as a computer that is still busy with its sync would leave the
// lock.
//
//   synclocker HOST PORT USER SSHDIR VAULTPATH WAITMS STALESECONDS
//
// Prints "locked", "busy" or "failed: <reason>" and exits with 0, 1 or 2.

#include "sync/sshsync.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 8) {
        std::fprintf(stderr, "usage: synclocker HOST PORT USER SSHDIR VAULTPATH WAITMS STALESECONDS\n");
        return 3;
    }
    SshSync::setSshDirectoryForTesting(arguments.at(4));
    SshSync::setLockTimesForTesting(std::chrono::milliseconds(arguments.at(6).toLongLong()),
                                    std::chrono::seconds(arguments.at(7).toLongLong()));
    SshSync sync(SshServer{arguments.at(1), arguments.at(2).toInt(), arguments.at(3)}, {});
    if (sync.lockRemote(arguments.at(5))) {
        std::printf("locked\n");
        return 0;
    }
    if (sync.lastFailure() == SshSync::Failure::Busy) {
        std::printf("busy\n");
        return 1;
    }
    std::printf("failed: %s\n", qPrintable(sync.lastError()));
    return 2;
}

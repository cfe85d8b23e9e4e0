// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the lock file named by its argument, says "locked" on standard output
// and holds it until it is killed: the tests kill it with SIGKILL to leave a
// lock behind as a crash would, or let it hold one while another process
// waits.

#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lockholder LOCKFILE\n");
        return 2;
    }
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock(10000)) {
        std::fprintf(stderr, "lockholder: could not take %s\n", argv[1]);
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    return application.exec();
}

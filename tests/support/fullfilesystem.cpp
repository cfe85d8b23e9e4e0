// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fullfilesystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Reads errno, so call it straight after the system call that failed.
QString systemError(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Once per thread: a mount namespace of its own, whose mounts do not
// propagate back to the one it came from.
bool privateMountNamespace(QString* error)
{
    // Per thread, because unshare moves only the calling thread; a second fixture on the same
    // thread reuses its namespace.
    static thread_local bool done = false;
    if (done)
        return true;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = systemError("private mount namespace");
        return false;
    }
    done = true;
    return true;
}

} // namespace

// Each early return leaves m_mounted false and m_error set, which is how a caller learns that the
// fixture cannot be used.
FullFilesystem::FullFilesystem() : m_mountPoint(QDir::tempPath() + QStringLiteral("/quillmarte-full-XXXXXX"))
{
    if (!m_mountPoint.isValid()) {
        m_error = QStringLiteral("no mount point");
        return;
    }
    if (!privateMountNamespace(&m_error))
        return;
    const QByteArray target = QFile::encodeName(m_mountPoint.path());
    if (::mount("quillmarte-full", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=512k,mode=0700") != 0) {
        m_error = systemError("mount tmpfs");
        return;
    }
    m_mounted = true;
    if (!QDir().mkdir(location())) {
        m_error = QStringLiteral("no data location on the file system");
        // Cleared so that the destructor does not unmount a second time.
        m_mounted = false;
        ::umount2(target.constData(), MNT_DETACH);
    }
}

// The body runs before m_mountPoint is destroyed, so the tmpfs is detached before the temporary
// directory is removed.
FullFilesystem::~FullFilesystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}

QString FullFilesystem::fillerPath() const
{
    return m_mountPoint.filePath(QStringLiteral(".filler"));
}

bool FullFilesystem::fill(int freePages)
{
    // O_APPEND lets a repeated fill() extend the filler that is already there.
    const int descriptor =
        ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    static const char block[4096] = {};
    ssize_t written;
    while ((written = ::write(descriptor, block, sizeof block)) > 0) {
    }
    // Partial pages are gone too once a one-byte write fails.
    while ((written = ::write(descriptor, block, 1)) > 0) {
    }
    bool full = written < 0 && errno == ENOSPC;
    // With freePages 2, a filler of 20480 bytes is cut to 12288. A filler smaller than the pages
    // asked for makes the result false.
    if (full && freePages > 0) {
        const off_t size = ::lseek(descriptor, 0, SEEK_END);
        full = size >= freePages * 4096 && ::ftruncate(descriptor, size - off_t(freePages) * 4096) == 0;
    }
    ::close(descriptor);
    return full;
}

void FullFilesystem::drain()
{
    // fill() has closed its descriptor, so removing the file releases its pages.
    QFile::remove(fillerPath());
}

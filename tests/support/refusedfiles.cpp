// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/refusedfiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes one awkward file system object per call, with each case reporting through the same flag so
// that a single tail can build the error text.
bool makeRefusedFile(RefusedFile kind, const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    bool made = false;
    switch (kind) {
    case RefusedFile::Fifo:
        made = ::mkfifo(name.constData(), 0600) == 0;
        break;
    case RefusedFile::Directory:
        made = QDir().mkdir(path);
        break;
    case RefusedFile::DevZeroLink:
        made = ::symlink("/dev/zero", name.constData()) == 0;
        break;
    case RefusedFile::SparseOverLimit: {
        // O_EXCL makes an existing path a failure, so a file already there is never resized.
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Growing the empty file to 537,919,488 bytes sets its length without writing data.
        made = descriptor >= 0 && ::ftruncate(descriptor, off_t(513) * 1024 * 1024) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        break;
    }
    case RefusedFile::Unreadable: {
        QFile file(path);
        made = file.open(QIODevice::WriteOnly) && file.write("[]") == 2;
        file.close();
        // The mode is cleared last, and only if both bytes were written.
        made = made && ::chmod(name.constData(), 0) == 0;
        break;
    }
    }
    if (!made)
        *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return made;
}

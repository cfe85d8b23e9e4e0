// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QString>

// Files no reader may take for data: each kind is made at a path the test
// names, as what a vault or an import file could turn out to be.
enum class RefusedFile {
    Fifo, // nobody writes to it: an open that waits would hang
    Directory,
    DevZeroLink,     // a symlink to /dev/zero: endless bytes
    SparseOverLimit, // a sparse regular file of 513 MiB that costs no disk space
    Unreadable,      // a regular file of mode 000; the reader needs WriteDenied as root
};
Q_DECLARE_METATYPE(RefusedFile)

// Makes the file; false and a reason in *error when it could not be made.
bool makeRefusedFile(RefusedFile kind, const QString& path, QString* error);

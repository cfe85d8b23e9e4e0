// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/regularfile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Reads a file the program did not write itself: a vault found in a data
// location or a file chosen for import. Only a regular file of at most
// sizeLimit() bytes is read; anything else is refused before its content is
// touched, with a message that says why. The writers of vault files keep to
// the same limit, so that no vault is written that cannot be read back.
class FileReader
{
public:
    static constexpr qint64 maximumSize = qint64(512) * 1024 * 1024;

    // The largest file read: maximumSize, unless a test lowered it.
    static qint64 sizeLimit();
    // Lowers the limit to `bytes`, for tests that cannot write files of
    // maximumSize; a value outside 1..maximumSize brings maximumSize back.
    // It never raises the limit.
    static void setMaximumSizeForTesting(qint64 bytes);
    // A size as people read it: "512 MiB", "1.06 MiB".
    static QString sizeText(qint64 bytes);

    struct Result
    {
        platform::ReadRefusal refusal = platform::ReadRefusal::None;
        QString message; // for the user; empty when the file was read

        explicit operator bool() const { return refusal == platform::ReadRefusal::None; }
    };

    // On success `contents` holds the whole file; otherwise it is left empty.
    static Result read(const QString& path, QByteArray& contents);
    // The same under a lower limit of the caller's (never above sizeLimit()).
    static Result read(const QString& path, QByteArray& contents, qint64 limit);
    // The same into room `room` gives for the file's size; what a refused
    // read put there is the caller's to wipe.
    static Result read(const QString& path, const std::function<char*(qsizetype size)>& room);
    // The first `length` bytes of the file (all of a shorter one) and the
    // whole file's size.
    static Result readHead(const QString& path, qsizetype length, QByteArray& head, qint64& fileSize);
};

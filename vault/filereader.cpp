// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/filereader.h"

#include "vault/secretwipe.h"
#include "vault/systempath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <atomic>

namespace {

// Atomic, so that sizeLimit() can be called on one thread while another stores a new limit.
std::atomic<qint64> currentSizeLimit{FileReader::maximumSize};

QString reasonText(int systemError)
{
    return QString::fromLocal8Bit(platform::systemErrorText(systemError).c_str());
}

// The default limit is looked up at each call. A read under a lower limit has to pass its own, or
// the message for TooLarge would name a size that was not the one applied.
QString refusalMessage(const platform::RegularFileRead& read, const QString& path,
                       qint64 limit = FileReader::sizeLimit())
{
    const QString name = QFileInfo(path).fileName();
    switch (read.refusal) {
    // Success leaves the switch for the empty text at the end, which is what Result promises for a
    // file that was read.
    case platform::ReadRefusal::None:
        break;
    case platform::ReadRefusal::CannotOpen:
        return QCoreApplication::translate("FileReader", "%1 cannot be opened: %2.")
            .arg(name, reasonText(read.systemError));
    case platform::ReadRefusal::NotRegularFile:
        return QCoreApplication::translate("FileReader", "%1 is not a regular file.").arg(name);
    case platform::ReadRefusal::TooLarge:
        return QCoreApplication::translate("FileReader", "%1 is larger than %2.")
            .arg(name, FileReader::sizeText(limit));
    case platform::ReadRefusal::ReadFailed:
        // Without a system error there is no reason text to show, so this failure is put down to
        // the file changing during the read.
        if (read.systemError == 0)
            return QCoreApplication::translate("FileReader", "%1 changed while it was read.").arg(name);
        return QCoreApplication::translate("FileReader", "%1 cannot be read: %2.")
            .arg(name, reasonText(read.systemError));
    }
    return {};
}

} // namespace

qint64 FileReader::sizeLimit()
{
    return currentSizeLimit.load();
}

void FileReader::setMaximumSizeForTesting(qint64 bytes)
{
    currentSizeLimit = bytes > 0 && bytes <= maximumSize ? bytes : maximumSize;
}

QString FileReader::sizeText(qint64 bytes)
{
    // Whole units without decimals, so that the limit reads as it is set.
    qint64 unit = 1;
    // Finds the largest power of 1024 that is not above `bytes`. Dividing `bytes` instead of
    // multiplying `unit` keeps the test from overflowing. For 536870912 the unit goes 1, 1024,
    // 1048576 and stops there, as 536870912 / 1024 is only 524288.
    while (unit <= bytes / 1024)
        unit *= 1024;
    // 536870912 is a multiple of 1048576 and gets no decimals; 1572864 leaves a remainder of
    // 524288 and gets two, as "1.50 MiB".
    return QLocale().formattedDataSize(bytes, bytes % unit == 0 ? 0 : 2);
}

FileReader::Result FileReader::read(const QString& path, QByteArray& contents)
{
    return read(path, contents, sizeLimit());
}

FileReader::Result FileReader::read(const QString& path, QByteArray& contents, qint64 limit)
{
    contents.clear();
    // A negative limit becomes 0 here; cast to unsigned as it is, it would turn into a huge one.
    limit = std::clamp<qint64>(limit, 0, sizeLimit());
    // The buffer is sized once from the file's own size, so a file never
    // costs more memory than it holds.
    const platform::RegularFileRead read = platform::readRegularFile(
        systemPath(path).toStdString(), static_cast<std::uint64_t>(limit), [&contents](std::size_t size) {
            // The bytes are left unset because the read fills them. The pointer handed out stays
            // good only while `contents` is not resized or assigned.
            contents = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
            return contents.data();
        });
    const Result result{read.refusal, refusalMessage(read, path, limit)};
    // What was read of a refused file may be an import's passwords in the clear.
    if (!result)
        wipeSecret(contents);
    return result;
}

FileReader::Result FileReader::read(const QString& path, const std::function<char*(qsizetype size)>& room)
{
    const platform::RegularFileRead read =
        platform::readRegularFile(systemPath(path).toStdString(), static_cast<std::uint64_t>(sizeLimit()),
                                  [&room](std::size_t size) { return room(static_cast<qsizetype>(size)); });
    return {read.refusal, refusalMessage(read, path)};
}

// `length` must not be negative, since it is cast to unsigned for the platform call.
FileReader::Result FileReader::readHead(const QString& path, qsizetype length, QByteArray& head,
                                        qint64& fileSize)
{
    head.clear();
    const platform::RegularFileRead read = platform::readRegularFile(
        systemPath(path).toStdString(), static_cast<std::uint64_t>(sizeLimit()),
        [&head](std::size_t size) {
            head = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
            return head.data();
        },
        static_cast<std::uint64_t>(length));
    // Set for a refused read as well, so callers check the result before they rely on the size.
    fileSize = static_cast<qint64>(read.size);
    const Result result{read.refusal, refusalMessage(read, path)};
    if (!result)
        wipeSecret(head);
    return result;
}

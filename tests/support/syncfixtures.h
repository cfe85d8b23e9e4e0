// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files on both sides of a synchronisation test: vault folders of a fixed
// name, so their remote copy has a known name, and small file helpers.

#include "vault/database.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

inline const QString connectionFailed = QStringLiteral("SSH connection failed, check preferences?");
inline const QString authenticationFailed = QStringLiteral("SSH authentication failed");

// Every vault lives in a folder of this name, so its remote copy is this file.
inline const QString folderName = QStringLiteral("Work");
inline const QString remoteName = QStringLiteral(".Work_quillmarte.sync");
inline const QString remoteAside = remoteName + QStringLiteral(".previous");
// Each writer stages its upload under this name followed by "-" and a token
// of its own; older versions used the name alone.
inline const QString remoteStaging = remoteName + QStringLiteral(".upload");

inline const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(missing)");
}

inline bool put(const QString& path, const QByteArray& bytes,
                QFileDevice::Permissions permissions = ownerOnly | QFileDevice::ReadGroup |
                                                       QFileDevice::ReadOther)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.setPermissions(permissions);
}

// Bytes that look like nothing in particular, the same for the same seed.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The staging files of uploads of the vault copy `remoteName` in `folder`.
inline QStringList stagingFilesIn(const QString& folder)
{
    return filesIn(folder).filter(QRegularExpression(
        QLatin1Char('^') + QRegularExpression::escape(remoteStaging) + QStringLiteral("(-.+)?$")));
}

// Sets the modification time of `path` that many seconds back.
inline bool makeOlder(const QString& path, int seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                                                               QFileDevice::FileModificationTime);
}

inline const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// A data location named `folderName` inside a temporary folder.
class WorkFolder
{
public:
    explicit WorkFolder(const QString& name = folderName)
    {
        QDir(m_parent.path()).mkdir(name);
        m_location = m_parent.path() + QLatin1Char('/') + name + QLatin1Char('/');
    }
    bool isValid() const { return m_parent.isValid() && QFileInfo(m_location).isDir(); }
    QString location() const { return m_location; }
    QString vaultPath() const { return Database::vaultFilePath(m_location); }

private:
    QTemporaryDir m_parent;
    QString m_location;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/vaultbackup.h"

#include "platform/filesync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace VaultBackup {

namespace {

// Copies a vault file to a time-stamped name beside it and removes the older copies beyond a fixed
// number. keep() writes through a QSaveFile, so a broken copy never appears under a backup's name,
// and it deletes old backups only after the new one is committed. backupsOf() serves both that
// cleanup and existing(): it reads the folder afresh each time, knows backups by their file name
// alone and sorts them oldest first.
struct Backup
{
    QString name;
    QString path;
    QString stamp;
    int sequence;
};

QList<Backup> backupsOf(const QString& vaultPath)
{
    const QFileInfo vault(vaultPath);
    // The vault's name is escaped so that its dots match only dots. For
    // "a.db.20260102-030405-2.bak" the groups are the stamp and 2; a name without a number counts
    // as 1.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(vault.fileName()) +
                                     QStringLiteral("\\.(\\d{8}-\\d{6})(?:-(\\d+))?\\.bak$"));
    const QDir folder = vault.dir();
    QList<Backup> backups;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            const int sequence = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
            backups.append({name, folder.filePath(name), match.captured(1), sequence});
        }
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        // Stamps have a fixed width, so text order is time order. Sequences are compared as
        // numbers, since as text "10" would come before "9".
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.sequence < b.sequence;
    });
    return backups;
}

bool copyWhole(QFile& source, QSaveFile& target)
{
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count < 0)
            return false;
        // Zero bytes count as success only at the end of the file.
        if (count == 0)
            return source.atEnd();
        if (target.write(buffer.constData(), count) != count)
            return false;
    }
}

} // namespace

QString keep(const QString& vaultPath, const QDateTime& when)
{
    QFile source(vaultPath);
    if (!source.open(QIODevice::ReadOnly))
        return {};

    const QString base = vaultPath + QLatin1Char('.') + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backupPath = base + QStringLiteral(".bak");
    for (int sequence = 2; QFileInfo::exists(backupPath) && sequence < 1000; ++sequence)
        backupPath = base + QLatin1Char('-') + QString::number(sequence) + QStringLiteral(".bak");

    QSaveFile target(backupPath);
    if (!target.open(QIODevice::WriteOnly))
        return {};
    // Access is restricted before the first byte is copied, and the first failure skips the rest.
    // flush() must precede flushToDisk(), which works on the handle and cannot see what Qt still
    // buffers.
    const bool whole = platform::restrictToOwner(target.handle()) && copyWhole(source, target) &&
                       target.flush() && platform::flushToDisk(target.handle());
    if (!whole) {
        target.cancelWriting();
        return {};
    }
    if (!target.commit())
        return {};

    QList<Backup> backups = backupsOf(vaultPath);
    const QString backupName = QFileInfo(backupPath).fileName();
    // The new backup is set aside because `when` may be earlier than existing stamps, which would
    // make it the first to go.
    backups.erase(std::remove_if(backups.begin(), backups.end(),
                                 [&backupName](const Backup& backup) { return backup.name == backupName; }),
                  backups.end());
    // With 6 others, 6 - 4 = 2 of the oldest go and 4 stay beside the new one. With 4 or fewer the
    // signed bound is not above 0 and nothing is removed.
    for (qsizetype i = 0; i < backups.size() - (keptCopies - 1); ++i)
        QFile::remove(backups.at(i).path);
    return backupPath;
}

QString notKeptBeforeImportText()
{
    return QCoreApplication::translate("VaultBackup",
                                       "The vault could not be kept as a backup beside it, so nothing was "
                                       "imported.");
}

QStringList existing(const QString& vaultPath)
{
    QStringList paths;
    for (const Backup& backup : backupsOf(vaultPath))
        paths << backup.path;
    return paths;
}

} // namespace VaultBackup

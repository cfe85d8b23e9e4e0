// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncstate.h"

#include "platform/filesync.h"
#include "platform/folderlock.h"
#include "vault/filereader.h"
#include "vault/systempath.h"
#include "vault/vaultbackup.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Keeps the state of a vault's synchronisation in files beside the vault: the copy both sides last
// agreed on, an optional identity digest for it, a pending pair staged for a new passphrase, and a
// fetched copy waiting to be installed. The object itself holds only the vault's path, so every
// query reads the disk afresh. A passphrase change goes through stageReencrypted() and then either
// commitReencrypted() or dropReencrypted(); recording a new agreed state drops whatever was
// staged.
SyncState::SyncState(QString vaultPath) : m_vaultPath(std::move(vaultPath)) {}

QString SyncState::agreedCopyPath(const QString& vaultPath)
{
    return vaultPath + QStringLiteral(".lastsync");
}

QString SyncState::pendingAgreedCopyPath(const QString& vaultPath)
{
    return agreedCopyPath(vaultPath) + QStringLiteral(".new");
}

QString SyncState::agreedIdentityPath(const QString& vaultPath)
{
    return agreedCopyPath(vaultPath) + QStringLiteral(".id");
}

QString SyncState::fetchedCopyPath(const QString& vaultPath)
{
    return vaultPath + QStringLiteral(".download");
}

// A missing, an unreadable and an empty file all give an empty array, which callers take as "no
// such state".
QByteArray SyncState::contentsOf(const QString& path)
{
    QByteArray bytes;
    if (!QFileInfo::exists(path) || !FileReader::read(path, bytes))
        return {};
    return bytes;
}

bool SyncState::writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Access is restricted before the first byte is written, so the contents never sit in a file
    // with wider permissions.
    if (!file.open(QIODevice::WriteOnly) || !platform::restrictToOwner(file.handle()))
        return false;
    // The bytes are flushed to disk before commit() renames the temporary file over path; on
    // failure the previous file stays.
    if (file.write(bytes) != bytes.size() || !file.flush() || !platform::flushToDisk(file.handle())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray SyncState::agreedBytes() const
{
    return contentsOf(agreedCopyPath(m_vaultPath));
}

// The identity file takes precedence because a re-encrypted agreed copy no longer has the bytes of
// the vault it stands for. Without that file the copy is itself those bytes, and its own digest
// serves.
QByteArray SyncState::agreedIdentity() const
{
    const QByteArray named = contentsOf(agreedIdentityPath(m_vaultPath));
    if (!named.isEmpty())
        return named;
    const QByteArray agreed = agreedBytes();
    return agreed.isEmpty() ? QByteArray() : Database::fileDigest(agreed);
}

bool SyncState::isAgreed(const QByteArray& vaultBytes) const
{
    const QByteArray agreed = agreedIdentity();
    return !agreed.isEmpty() && !vaultBytes.isEmpty() && Database::fileDigest(vaultBytes) == agreed;
}

EntryVersions SyncState::agreedVersions(const char16_t* passphrase) const
{
    // The pending copy is tried second: between staging and commit it is the one that opens with
    // the new passphrase.
    for (const QString& path : {agreedCopyPath(m_vaultPath), pendingAgreedCopyPath(m_vaultPath)}) {
        const QByteArray agreed = contentsOf(path);
        Database base;
        if (!agreed.isEmpty() && base.loadFromFileBytes(agreed, passphrase))
            return EntryVersions(base.entries());
    }
    return {};
}

bool SyncState::recordAgreed(const QByteArray& vaultBytes) const
{
    if (!writeWhole(agreedCopyPath(m_vaultPath), vaultBytes))
        return false;
    // A leftover identity would outrank the new copy's digest in agreedIdentity().
    QFile::remove(agreedIdentityPath(m_vaultPath));
    dropReencrypted();
    return true;
}

bool SyncState::stageReencrypted(const char16_t* oldPassphrase, const char16_t* newPassphrase) const
{
    const QByteArray agreed = agreedBytes();
    if (agreed.isEmpty())
        return true;
    Database base;
    // An agreed state that does not open is no base for a merge under any
    // passphrase; without one the next merge keeps everything of both sides.
    if (!base.loadFromFileBytes(agreed, oldPassphrase)) {
        QFile::remove(agreedCopyPath(m_vaultPath));
        QFile::remove(agreedIdentityPath(m_vaultPath));
        return true;
    }
    const QString pending = pendingAgreedCopyPath(m_vaultPath);
    // For a vault "a" the pending copy is "a.lastsync.new" and its identity
    // "a.lastsync.new.lastsync.id". Passing on agreedIdentity() rather than a fresh digest keeps
    // the original identity through repeated passphrase changes.
    return writeWhole(agreedIdentityPath(pending), agreedIdentity()) &&
           static_cast<bool>(Database::writeCopy(base.entries(), newPassphrase, pending));
}

bool SyncState::commitReencrypted() const
{
    const QString pending = pendingAgreedCopyPath(m_vaultPath);
    // Without a pending copy there is nothing to commit, which counts as success.
    if (!QFileInfo::exists(pending))
        return true;
    // The identity goes first: it names the copy the old state stood for as
    // well, so a kill between the two renames leaves them agreeing.
    const auto rename = [](const QString& from, const QString& to) {
        int systemError = 0;
        return platform::replaceFile(systemPath(from).toStdString(), systemPath(to).toStdString(),
                                     &systemError);
    };
    const bool replaced = rename(agreedIdentityPath(pending), agreedIdentityPath(m_vaultPath)) &&
                          rename(pending, agreedCopyPath(m_vaultPath));
    platform::syncFolder(systemPath(QFileInfo(m_vaultPath).absolutePath()).toStdString());
    return replaced;
}

void SyncState::dropReencrypted() const
{
    QFile::remove(pendingAgreedCopyPath(m_vaultPath));
    QFile::remove(agreedIdentityPath(pendingAgreedCopyPath(m_vaultPath)));
}

bool SyncState::hasFetched() const
{
    return QFileInfo::exists(fetchedCopyPath(m_vaultPath));
}

QByteArray SyncState::fetchedBytes() const
{
    return contentsOf(fetchedCopyPath(m_vaultPath));
}

void SyncState::discardFetched() const
{
    QFile::remove(fetchedCopyPath(m_vaultPath));
}

bool SyncState::installFetched(const QString& dataLocation, const QByteArray& fetched) const
{
    // Held until return, so the backup, the replacement and the clean-up happen under one lock.
    const platform::FolderLock folderLock(systemPath(dataLocation).toStdString());
    // An empty result from keep() stops the install before the differing local vault is
    // overwritten.
    if (QFileInfo::exists(m_vaultPath) && contentsOf(m_vaultPath) != fetched &&
        VaultBackup::keep(m_vaultPath, QDateTime::currentDateTime()).isEmpty())
        return false;
    if (!writeWhole(m_vaultPath, fetched))
        return false;
    // Discarded only after the vault is written, so a failed install leaves the fetched copy for
    // another attempt.
    discardFetched();
    platform::syncFolder(systemPath(QFileInfo(m_vaultPath).absolutePath()).toStdString());
    return true;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/database.h"
#include "vault/entrymerge.h"

#include <QByteArray>
#include <QString>

// The files a synchronised vault keeps beside itself:
//  - the last state it and the server agreed on ("entries.qmt.lastsync"),
//    the vault file's bytes as they were uploaded or taken, so encrypted
//    like the vault; during a change of passphrase the state under the new
//    passphrase waits in "entries.qmt.lastsync.new" until the vault has
//    been rewritten, so that a kill leaves one that opens with the vault's
//    passphrase. A rewritten state no longer has the bytes of the server
//    copy it stands for; "entries.qmt.lastsync.id" then names that copy by
//    its digest (which tells nothing of its content);
//  - a copy fetched from the server ("entries.qmt.download"), until it has
//    been dealt with.
class SyncState
{
public:
    explicit SyncState(QString vaultPath);

    static QString agreedCopyPath(const QString& vaultPath);
    static QString pendingAgreedCopyPath(const QString& vaultPath);
    static QString agreedIdentityPath(const QString& vaultPath);
    static QString fetchedCopyPath(const QString& vaultPath);

    QByteArray agreedBytes() const;
    // The digest (Database::fileDigest) of the vault file both sides last
    // agreed on; empty when there is no agreed state.
    QByteArray agreedIdentity() const;
    bool isAgreed(const QByteArray& vaultBytes) const;
    // The versions both sides last agreed on; none when there is no agreed
    // state or it does not open (then a merge keeps everything of both).
    EntryVersions agreedVersions(const char16_t* passphrase) const;
    // Records the vault file's bytes as agreed; false when they could not
    // be written whole.
    bool recordAgreed(const QByteArray& vaultBytes) const;

    // The agreed state rewritten under a new passphrase, set aside until
    // commitReencrypted(); nothing to do (true) when there is none.
    bool stageReencrypted(const char16_t* oldPassphrase, const char16_t* newPassphrase) const;
    bool commitReencrypted() const;
    void dropReencrypted() const;

    bool hasFetched() const;
    QByteArray fetchedBytes() const;
    void discardFetched() const;
    // Puts the fetched copy in the vault's place, under the folder lock; a
    // local vault whose bytes differ is kept as a time-stamped backup first.
    bool installFetched(const QString& dataLocation, const QByteArray& fetched) const;

    // Replaces `path` by `bytes` once they are whole on disk, owner-only.
    static bool writeWhole(const QString& path, const QByteArray& bytes);
    // The whole file, or nothing when it is missing or cannot be read.
    static QByteArray contentsOf(const QString& path);

private:
    QString m_vaultPath;
};

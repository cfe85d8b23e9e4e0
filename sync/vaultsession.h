// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/sshsync.h"
#include "vault/database.h"
#include "vault/passphrasecustody.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

// The one owner of an unlocked vault: its entries (the Database), the master
// passphrase in custody, the state of the vault file this store last read or
// wrote, and what it and the server last agreed on. The window and the
// command line drive the vault only through it:
//
//   open:  fetch (network) -> open (load the local vault, take in the
//          fetched copy; a merge of both is saved at once) -> push
//   save:  save (merge with what other writers left on disk, write) -> push
//   lock:  save -> push -> close (entries dropped, freed memory scrubbed)
//
// Every step that replaces the vault file holds the folder lock. The network
// steps (fetch, push, replaceServerCopy) may run on a worker thread while the
// caller's thread leaves the session alone; the others belong to the
// caller's thread. The passphrase is clear only inside withPassphrase(), and
// never while the network is waited on or a question is asked.
class VaultSession
{
    Q_DECLARE_TR_FUNCTIONS(VaultSession)

public:
    struct Outcome
    {
        bool ok = true;
        QString message; // for the user when !ok

        explicit operator bool() const { return ok; }
        static Outcome failure(QString message) { return {false, std::move(message)}; }
    };

    explicit VaultSession(QString dataLocation = QString());
    VaultSession(const VaultSession&) = delete;
    VaultSession& operator=(const VaultSession&) = delete;

    static QString unprotectFailedText() { return tr("Unprotecting master passphrase failed."); }
    static QString protectFailedText() { return tr("Protecting master passphrase failed."); }
    static QString serverCopyUnreadableText()
    {
        return tr("The server's copy of the vault could not be opened; the local vault was used.");
    }
    static QString serverPassphraseDiffersText()
    {
        return tr("The server's copy of the vault is under another passphrase (changed on another "
                  "computer?). It was not overwritten.");
    }
    static QString agreedStateNotWrittenText()
    {
        return tr("The record of what the server holds could not be written beside the vault.");
    }

    // A data location ends in "/"; it changes only while nothing is open.
    QString dataLocation() const { return m_dataLocation; }
    void setDataLocation(const QString& location);
    QString vaultPath() const;
    bool hasLocalVault() const;
    bool hasFetchedCopy() const;
    // A local vault, or a copy fetched from the server to open instead.
    bool hasVault() const { return hasLocalVault() || hasFetchedCopy(); }
    // Drops a fetched copy that is not to be taken in.
    void discardFetchedCopy() const;
    // Creates the data folder (owner-only) with its missing parents.
    bool makeFolder() const;
    // What killed saves left beside the vault, under the folder lock.
    void removeLeftovers() const;

    Database& database() { return m_database; }
    const Database& database() const { return m_database; }

    // Custody. setPassphrase replaces the held passphrase (false when it could
    // not be protected); the caller wipes its own copy.
    bool hasPassphrase() const { return m_custody.buffer() != nullptr; }
    bool setPassphrase(const QString& passphrase);
    // Runs `work` with the passphrase in the clear and protects it again;
    // false (and `work` not run) when it could not be taken out.
    bool withPassphrase(const std::function<void(const char16_t* passphrase)>& work);
    // Whether `candidate` is the held passphrase (false when none is held).
    bool isPassphrase(const QString& candidate);

    // Fetches the server's copy beside the vault; the local vault is not touched.
    struct Fetched
    {
        SshSync::Fetch status = SshSync::Fetch::Failed;
        QString error;
    };
    Fetched fetch(SshSync& ssh);

    // Loads the local vault (when there is one) and takes in a fetched copy
    // that opens with the passphrase. Without a local vault only such a copy
    // opens. Changes on both sides are merged and saved at once.
    struct Opened
    {
        // What became of the copy fetched from the server.
        enum class ServerCopy {
            NotFetched, // there was none
            Unchanged,  // the server holds the local vault
            Taken,      // only the server changed: its copy is now the local vault
            KeptLocal,  // only the local vault changed: it goes up at the next push
            Merged,     // both changed: the merge was saved here
            Unreadable, // it does not open with the passphrase
        };
        ServerCopy server = ServerCopy::NotFetched;
        Database::LoadResult loaded;
        // The local vault was used: the fetched copy does not open with the
        // passphrase. It stays beside the vault for adoptServerPassphrase().
        bool serverCopyUnreadable = false;
        QString unreadableReason;
        Database::SaveResult saved; // the save of a merge, when there was one
        bool pushNeeded = false;    // a merge was saved here and should go up
        QString fileError;          // a file beside the vault could not be written

        explicit operator bool() const { return static_cast<bool>(loaded); }
    };
    Opened open();
    // The server's part of open() for a vault already open.
    Opened takeFetchedCopy();
    // A data location without a vault: an empty store under the held passphrase.
    void startEmpty();

    // Writes the store (merged with other writers' changes on disk).
    Database::SaveResult save();
    // For a caller that will save after the open: the key of that save is
    // derived beside the open's own derivation (see Database::prepareSaveKey).
    void prepareSave();
    // Drops the entries and the file state and gives the freed memory back
    // to the system, wiped.
    void close();

    // After a save: under the server's lock, merges the server's copy into
    // the store when it changed since the last agreement (saving the merge),
    // uploads and records the agreement. A server copy that does not open
    // with the passphrase is never overwritten: the push stops, and the copy
    // waits beside the vault for adoptServerPassphrase() or
    // replaceServerCopy().
    struct Pushed
    {
        enum class Failure { None, Error, Busy, Cancelled, ServerPassphraseDiffers };
        Failure failure = Failure::None;
        QString error;
        bool merged = false; // the store now holds entries the server had

        explicit operator bool() const { return failure == Failure::None; }
    };
    Pushed push(SshSync& ssh);
    // Keeps the server's copy aside on the server under a time-stamped name,
    // then pushes the local vault in its place.
    Pushed replaceServerCopy(SshSync& ssh);
    // The server's copy is under `serverPassphrase`: it is opened with it,
    // merged into the store, and from now on the vault, the agreed state and
    // the custody use it. A push should follow.
    Outcome adoptServerPassphrase(const QString& serverPassphrase);

    // Rewrites the vault and the agreed state under a new passphrase at once;
    // on failure the old passphrase stays in use.
    Database::SaveResult changePassphrase(const QString& newPassphrase);

private:
    void takeIn(const char16_t* passphrase, bool hadLocalVault, Opened& opened);
    Opened settled(bool passphraseClear, Opened opened);
    Pushed upload(SshSync& ssh, const QByteArray& local, bool merged);

    QString m_dataLocation;
    Database m_database;
    PassphraseCustody m_custody;
};

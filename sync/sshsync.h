// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QSettings;
struct sftp_file_struct;
struct ssh_session_struct;

// Where the server is: a snapshot of the settings, so that a transfer can run
// on a worker thread without touching the settings object.
struct SshServer
{
    QString host;
    int port = 0;
    QString user;

    // Read without defaults: absent keys give an empty host and user and port 0.
    static SshServer from(const QSettings& settings);
};

// Client side of the vault synchronisation over SFTP. Each operation runs
// over the connection opened with open(), or else opens its own SSH
// connection and closes it again. A connection checks the server's host key
// against the user's known-hosts file, asking the caller whether to trust a
// new one, and logs in with the user's public key. After a false result
// lastError() tells why (some refusals leave it empty) and lastFailure() what
// kind of failure it was.
//
// Nothing waits without bound: setting up a connection (TCP, key exchange,
// log-in) gives up after 10 s, and any later step that makes no progress for
// 15 s fails, the socket being shut down under a blocked call. cancel() may be
// called from any thread while an operation runs on another.
//
// The remote copy of a vault is "." + the vault folder's name +
// "_quillmarte.sync" in the login's default directory. Uploads never leave the
// server without a whole copy: the new content goes to a staging file of the
// writer's own, "<name>.upload-<token of the SshSync object>", the current
// copy is moved to "<name>.previous" and the new one renamed into place. A
// reader that finds only "<name>.previous" (an upload broken between the two
// renames) takes that. A failed upload removes its staging file when it still
// can; after a successful one, staging files of that copy that nobody has
// written to for the lock's stale age are removed.
//
// One object is used from one thread at a time, apart from cancel().
class SshSync
{
    Q_DECLARE_TR_FUNCTIONS(SshSync)

public:
    // Asked when the server's key is not in the known-hosts file, with the
    // key's SHA-256 hash as colon-separated hex pairs. True trusts the key,
    // which is then recorded; an empty function trusts no new key. Called on
    // the operation's thread; the time spent answering does not count
    // against the connection's time limit.
    using TrustHostKey = std::function<bool(const QString& fingerprint)>;
    // Bytes moved so far in the current transfer and its whole size (-1 when
    // unknown); called on the operation's thread after each piece.
    using Progress = std::function<void(qint64 bytesMoved, qint64 bytesTotal)>;

    enum class Failure {
        None,      // the last operation succeeded
        Cancelled, // cancel() was called
        TimedOut,  // connecting took too long, or the server stopped answering
        Busy,      // lockRemote: another computer holds the remote lock
        Error,     // anything else; lastError() tells what
    };
    enum class Fetch { Fetched, Missing, Failed };

    // The server settings are read afresh at every connection.
    SshSync(QSettings* settings, TrustHostKey trustHostKey);
    SshSync(SshServer server, TrustHostKey trustHostKey);
    ~SshSync();
    SshSync(const SshSync&) = delete;
    SshSync& operator=(const SshSync&) = delete;

    // The words of the host-key question, for whoever asks it.
    static QString unknownHostQuestion() { return tr("The server is unknown. Do you trust the host key?"); }
    static QString fingerprintLine(const QString& fingerprint)
    {
        return tr("Public key hash: %1").arg(fingerprint);
    }
    static QString connectTimedOutText()
    {
        return tr("The server did not answer in time, check preferences?");
    }
    static QString stalledText() { return tr("The server stopped answering; the transfer was abandoned."); }
    static QString cancelledText() { return tr("The transfer was cancelled."); }
    static QString busyText()
    {
        return tr("The server is busy with another computer's sync; the vault was saved here and "
                  "will be uploaded at the next save.");
    }

    // Whether the settings turn synchronisation on ("SSHenabled", absent: off).
    static bool enabledIn(const QSettings& settings);

    QString lastError() const { return m_error; }
    Failure lastFailure() const { return m_failure; }

    static QString remoteFileName(const QString& localPath);
    static QString remoteLockName(const QString& localPath);

    // Keeps one connection for the operations that follow, until close() or
    // destruction. A connection that timed out is closed; the next operation
    // then opens one of its own.
    bool open();
    void close();
    bool isOpen() const;

    // Makes the running operation fail within a second with cancelledText(),
    // and every later one at once. The local vault and the server's copy are
    // left as they were.
    void cancel();
    bool isCancelled() const;

    void setProgress(Progress progress);

    // Replaces the local vault with the server's copy once the copy has
    // arrived whole. A local vault whose bytes differ is first kept beside it
    // as a time-stamped backup.
    bool download(const QString& localPath);
    // Writes the server's copy of the vault at localVaultPath to targetPath,
    // owner-only, replacing targetPath only once the copy is complete. The
    // local vault is not touched. Missing: the server has no copy.
    Fetch fetchTo(const QString& localVaultPath, const QString& targetPath);
    // Replaces the server's copy (or creates it, owner-only) with the local vault.
    bool upload(const QString& localPath);
    bool remoteFileExists(const QString& localPath);
    // Renames the server's copy to its name followed by `suffix`, so that an
    // upload does not replace it; true also when there is no copy.
    bool keepRemoteAside(const QString& localPath, const QString& suffix);

    // Takes the lock file remoteLockName() next to the server's copy, created
    // exclusively. A lock older than two minutes by the server's clock, or
    // left by this process, is taken over; another is waited for up to ten
    // seconds, then false with busyText() and Failure::Busy. The lock is
    // the process's: one process syncs one vault at a time.
    //
    // Until unlockRemote(), every transfer of this object touches the lock
    // at least every quarter of the stale age, so that no other computer
    // judges it stale however long the transfer takes, and an upload checks
    // that the lock is still ours before its copy replaces the server's. A
    // transfer that finds the lock gone or another's fails with busyText()
    // and Failure::Busy, leaving the server's copy as it was.
    bool lockRemote(const QString& localPath);
    // Removes the lock if it is still ours; failures are left to staleness.
    void unlockRemote(const QString& localPath);

    // Test seams. The SSH directory replaces the user's ~/.ssh (identities and
    // known_hosts) for every later connection; the observer is told the bytes
    // moved so far after each piece of a transfer. The limits replace the
    // connection, stall, lock-wait and stale-lock times; zero restores the
    // usual one. Empty values switch the others off.
    static void setSshDirectoryForTesting(const QString& directory);
    static void setTransferObserverForTesting(std::function<void(qint64 bytesMoved)> observer);
    static void setTimeLimitsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds stall);
    static void setLockTimesForTesting(std::chrono::milliseconds wait, std::chrono::seconds staleAfter);
    // Called by lockRemote() between judging a lock stale and taking it over.
    static void setBeforeTakeOverForTesting(std::function<void()> hook);

private:
    class Guard;
    class Link;

    std::unique_ptr<Link> connect();
    ssh_session_struct* connectSession();
    std::intptr_t connectSocket(const QByteArray& host, unsigned int port);
    bool verifyKnownHost(ssh_session_struct* session);
    bool askToTrust(ssh_session_struct* session, const QString& fingerprint);
    bool run(const std::function<bool(Link&)>& operation);
    bool failed();
    void reportProgress(qint64 moved, qint64 total);
    bool receive(Link& link, sftp_file_struct* remote, const std::function<bool(const char*, qint64)>& write);

    bool downloadOver(Link& link, const QString& localPath);
    bool fetchOver(Link& link, const QString& localVaultPath, const QString& targetPath, Fetch* fetch);
    bool uploadOver(Link& link, const QString& localPath);
    bool existsOver(Link& link, const QString& localPath);
    bool keepAsideOver(Link& link, const QString& localPath, const QString& suffix);
    bool lockOver(Link& link, const QString& localPath);
    bool lockRefreshDue() const;
    bool refreshLock(Link& link, bool force);
    void removeAbandonedStaging(Link& link, const QString& remoteName, const QByteArray& ours);

    QString m_error;
    Failure m_failure = Failure::None;
    QSettings* m_settings = nullptr;
    SshServer m_server;
    TrustHostKey m_trustHostKey;
    Progress m_progress;
    std::unique_ptr<Guard> m_guard;
    std::unique_ptr<Link> m_link;
    // Names this object's staging file apart from other writers'.
    QByteArray m_writer;
    // The remote lock this object took and has not released, and when it
    // was last made or touched; empty when none is held.
    QByteArray m_heldLock;
    std::chrono::steady_clock::time_point m_lockTouched;
};

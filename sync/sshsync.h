#pragma once

#include <QString>

#include <functional>

class QSettings;
struct ssh_session_struct;

// Client side of the vault synchronisation over SFTP. One object serves one
// operation: each operation opens its own SSH connection (server, port and
// user read afresh from the settings), checks the server's host key against
// the user's known-hosts file, asking the caller whether to trust a new one, logs in with
// the user's public key, transfers one file and closes everything again.
// After a false result lastError() tells why; some refusals leave it empty.
//
// The remote copy of a vault is "." + the vault folder's name +
// "_quillmarte.sync" in the login's default directory. Uploads never leave the
// server without a whole copy: the new content goes to "<name>.upload", the
// current copy is moved to "<name>.previous" and the new one renamed into
// place. A reader that finds only "<name>.previous" (an upload broken between
// the two renames) takes that.
class SshSync
{
public:
    // Asked when the server's key is not in the known-hosts file, with the
    // key's SHA-256 hash as colon-separated hex pairs. True trusts the key,
    // which is then recorded; an empty function trusts no new key.
    using TrustHostKey = std::function<bool(const QString& fingerprint)>;

    SshSync(QSettings* settings, TrustHostKey trustHostKey);

    // The words of that question, for whoever asks it.
    static QString unknownHostQuestion()
    {
        return QStringLiteral("The server is unknown. Do you trust the host key?");
    }
    static QString fingerprintLine(const QString& fingerprint)
    {
        return QStringLiteral("Public key hash: ") + fingerprint;
    }

    // Whether the settings turn synchronisation on ("SSHenabled", absent: off).
    static bool enabledIn(const QSettings& settings);

    QString lastError() const { return m_error; }

    static QString remoteFileName(const QString& localPath);

    // Replaces the local vault with the server's copy once the copy has
    // arrived whole. A local vault whose bytes differ is first kept beside it
    // as a time-stamped backup.
    bool download(const QString& localPath);
    // Replaces the server's copy (or creates it, owner-only) with the local vault.
    bool upload(const QString& localPath);
    bool remoteFileExists(const QString& localPath);

    // Test seams. The SSH directory replaces the user's ~/.ssh (identities and
    // known_hosts) for every later connection; the observer is told the bytes
    // moved so far after each piece of a transfer. Empty values switch them off.
    static void setSshDirectoryForTesting(const QString& directory);
    static void setTransferObserverForTesting(std::function<void(qint64 bytesMoved)> observer);

private:
    ssh_session_struct* connectSession();
    bool verifyKnownHost(ssh_session_struct* session);
    bool askToTrust(ssh_session_struct* session, const QString& fingerprint);

    QString m_error;
    QSettings* m_settings;
    TrustHostKey m_trustHostKey;
};

#pragma once

#include "sync/sshsync.h"
#include "vault/database.h"

#include "vault/entrystore.h"
#include <QCoreApplication>
#include <QString>

#include <functional>

// Keeps a local vault and its copy on the server in step without losing an
// entry on either side. Beside the vault it keeps the last state both sides
// agreed on ("entries.qmt.lastsync", the vault file's bytes as they were
// uploaded or taken, so encrypted like the vault) and a fetched server copy
// ("entries.qmt.download") until it has been dealt with. Nothing downloaded
// replaces the local vault before it has been opened with the passphrase.
//
// The network steps (fetch, push) may run on a worker thread; cancel() may
// then be called from any thread. reconcile() works on local files only.
class VaultSync
{
    Q_DECLARE_TR_FUNCTIONS(VaultSync)

public:
    static QString agreedCopyPath(const QString& vaultPath);
    static QString fetchedCopyPath(const QString& vaultPath);

    static QString serverCopyUnreadableText()
    {
        return tr("The server's copy of the vault could not be opened; the local vault was used.");
    }

    VaultSync(SshServer server, SshSync::TrustHostKey trustHostKey);

    void cancel();
    using Progress = std::function<void(qint64 bytesMoved, qint64 bytesTotal)>;
    void setProgress(Progress progress);

    // Fetches the server's copy beside the vault, before the passphrase is
    // known. A failure leaves no fetched copy; the local vault is used.
    struct Fetched
    {
        SshSync::Fetch status = SshSync::Fetch::Failed;
        QString error;
    };
    Fetched fetch(const QString& vaultPath);

    // After the local vault (when there is one) was loaded into `database`:
    // deals with a fetched copy. Only a copy that opens with the passphrase
    // takes part. With changes on both sides the merge is left in the store,
    // and the caller saves it (which pushes it). Without a local vault, a
    // fetched copy that does not open stays for the next attempt.
    struct Reconciled
    {
        enum class Outcome {
            NoServerCopy,         // nothing was fetched
            Unchanged,            // the server holds the local vault
            TookServerCopy,       // only the server changed: its copy is now the local vault
            KeptLocal,            // only the local vault changed: it goes up at the next save
            Merged,               // both changed: the store holds the merge, not yet saved
            ServerCopyUnreadable, // the fetched copy does not open: the local vault was used
        };
        Outcome outcome = Outcome::NoServerCopy;
        QString error;            // a local file that could not be written
        QString unreadableReason; // why the fetched copy did not open
    };
    static Reconciled reconcile(Database& database, const char16_t* passphrase, const QString& dataLocation);
    // Drops a fetched copy that is not to be tried again.
    static void discardFetchedCopy(const QString& vaultPath);

    // After the local vault was written: under the server's lock, fetches the
    // server's copy, merges it into the local vault when the server changed
    // since the last agreement, uploads, and records the new agreement. The
    // upload never happens without the merge.
    struct Pushed
    {
        bool ok = false;
        bool busy = false;   // another computer holds the server's lock
        bool merged = false; // the local vault now holds `entries`
        QString error;
        EntryStore entries;
        Database::FileState fileState;
    };
    Pushed push(const char16_t* passphrase, const QString& dataLocation);

    // A new passphrase: the agreed state is rewritten under it, so that the
    // next merge still knows what both sides held.
    static bool reencryptAgreedCopy(const QString& dataLocation, const char16_t* oldPassphrase,
                                    const char16_t* newPassphrase);

private:
    SshSync m_ssh;
};

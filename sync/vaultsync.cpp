/*
 * Keeps three versions of a vault in step: the local file, the server's copy and the copy both
 * sides last agreed on. Whole files are compared byte for byte to see which side changed; entries
 * are merged, by their versions in the agreed copy, when that comparison shows a conflict. fetch()
 * leaves the server's copy in a file beside the vault, and reconcile() picks it up once the
 * passphrase is known and the local vault is loaded. push() runs after a save and does its own
 * fetch, merge and upload under the server's lock, recording the new agreement last.
 */
#include "sync/vaultsync.h"

#include "platform/filesync.h"
#include "vault/entrymerge.h"
#include "vault/filereader.h"
#include "vault/vaultbackup.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The whole file, or an empty array when it is missing or cannot be read.
QByteArray contentsOf(const QString& path)
{
    QByteArray bytes;
    // A zero-length file gives the same empty array, so callers need only isEmpty() to tell that
    // there is nothing to use.
    if (!QFileInfo::exists(path) || !FileReader::read(path, bytes))
        return {};
    return bytes;
}

// Replaces `path` by `bytes` once they are whole on disk, owner-only.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces `path` at commit(), so every early return
    // leaves the old file as it was. Access is restricted before the first byte is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !platform::restrictToOwner(file.handle()))
        return false;
    // flush() hands Qt's buffer to the system first; otherwise flushToDisk() could miss bytes
    // still held in the process.
    if (file.write(bytes) != bytes.size() || !file.flush() || !platform::flushToDisk(file.handle())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Moves the fetched copy into the vault's place; the local vault, when it
// differs, is kept as a time-stamped backup first.
bool installFetchedCopy(const QString& fetchedPath, const QString& vaultPath, const QByteArray& fetched)
{
    // An empty result from keep() counts as a failed backup and stops here, before the vault is
    // overwritten.
    if (QFileInfo::exists(vaultPath) && VaultBackup::keep(vaultPath, QDateTime::currentDateTime()).isEmpty())
        return false;
    if (!writeWhole(vaultPath, fetched))
        return false;
    QFile::remove(fetchedPath);
    platform::syncFolder(QFile::encodeName(QFileInfo(vaultPath).absolutePath()).toStdString());
    return true;
}

// Digest and versions must describe the same content, so `entries` has to be what `fileBytes`
// decodes to.
Database::FileState stateOf(const QByteArray& fileBytes, const EntryStore& entries)
{
    return {Database::fileDigest(fileBytes), EntryVersions(entries)};
}

// The versions both sides last agreed on; none when there is no agreed copy
// or it does not open (then the merge keeps everything of both sides).
EntryVersions agreedVersions(const QString& agreedPath, const char16_t* passphrase)
{
    const QByteArray agreed = contentsOf(agreedPath);
    Database base;
    if (agreed.isEmpty() || !base.loadFromFileBytes(agreed, passphrase))
        return {};
    return EntryVersions(base.entries());
}

} // namespace

QString VaultSync::agreedCopyPath(const QString& vaultPath)
{
    return vaultPath + QStringLiteral(".lastsync");
}

QString VaultSync::fetchedCopyPath(const QString& vaultPath)
{
    return vaultPath + QStringLiteral(".download");
}

void VaultSync::discardFetchedCopy(const QString& vaultPath)
{
    QFile::remove(fetchedCopyPath(vaultPath));
}

VaultSync::VaultSync(SshServer server, SshSync::TrustHostKey trustHostKey)
    : m_ssh(std::move(server), std::move(trustHostKey))
{
}

void VaultSync::cancel()
{
    m_ssh.cancel();
}

void VaultSync::setProgress(Progress progress)
{
    m_ssh.setProgress(std::move(progress));
}

VaultSync::Fetched VaultSync::fetch(const QString& vaultPath)
{
    const QString fetchedPath = fetchedCopyPath(vaultPath);
    // reconcile() goes by the existence of this file, so one left from an earlier run must not
    // pass for the result of this fetch.
    QFile::remove(fetchedPath);
    Fetched fetched;
    fetched.status = m_ssh.fetchTo(vaultPath, fetchedPath);
    if (fetched.status == SshSync::Fetch::Failed)
        fetched.error = m_ssh.lastError();
    return fetched;
}

VaultSync::Reconciled VaultSync::reconcile(Database& database, const char16_t* passphrase,
                                           const QString& dataLocation)
{
    using Outcome = Reconciled::Outcome;
    const QString vaultPath = Database::vaultFilePath(dataLocation);
    const QString fetchedPath = fetchedCopyPath(vaultPath);
    const QString agreedPath = agreedCopyPath(vaultPath);
    if (!QFileInfo::exists(fetchedPath))
        return {Outcome::NoServerCopy, {}, {}};

    const QByteArray fetched = contentsOf(fetchedPath);
    const QByteArray local = contentsOf(vaultPath);
    // Equal bytes settle it without decrypting the fetched copy, and they become the agreed copy.
    // The emptiness check keeps two empty reads from counting as a match.
    if (!local.isEmpty() && fetched == local) {
        QFile::remove(fetchedPath);
        writeWhole(agreedPath, local);
        return {Outcome::Unchanged, {}, {}};
    }

    Database server;
    const Database::LoadResult opened = server.loadFromFileBytes(fetched, passphrase);
    if (!opened) {
        if (!local.isEmpty())
            QFile::remove(fetchedPath);
        return {Outcome::ServerCopyUnreadable, {}, opened.message};
    }

    const QByteArray agreed = contentsOf(agreedPath);
    // With agreed copy A: local A and server B takes the server's copy, local B and server A keeps
    // the local one, local B and server C merges. Without an agreed copy both sides count as
    // changed, which also merges. An empty local read counts as unchanged, so the server's copy is
    // taken.
    const bool localChanged = local.isEmpty() ? false : agreed.isEmpty() || agreed != local;
    const bool serverChanged = agreed.isEmpty() || agreed != fetched;
    // serverChanged need not be asked here: a local vault equal to the agreed copy already differs
    // from the fetched one, or the byte comparison above would have returned.
    if (!localChanged) {
        if (!installFetchedCopy(fetchedPath, vaultPath, fetched))
            return {Outcome::NoServerCopy, SshSync::tr("Unable to open file: %1").arg(vaultPath), {}};
        writeWhole(agreedPath, fetched);
        // The store follows only after the file was replaced, so a failed install leaves the
        // caller's entries as they were.
        database.setEntries(server.entries());
        database.setFileState(stateOf(fetched, server.entries()));
        return {Outcome::TookServerCopy, {}, {}};
    }
    QFile::remove(fetchedPath);
    if (!serverChanged)
        return {Outcome::KeptLocal, {}, {}};

    // The agreed copy is not rewritten here, because the server does not hold the merge yet;
    // push() records it after the upload.
    database.setEntries(
        mergeEntries(agreedVersions(agreedPath, passphrase), database.entries(), server.entries()));
    return {Outcome::Merged, {}, {}};
}

VaultSync::Pushed VaultSync::push(const char16_t* passphrase, const QString& dataLocation)
{
    const QString vaultPath = Database::vaultFilePath(dataLocation);
    const QString fetchedPath = fetchedCopyPath(vaultPath);
    const QString agreedPath = agreedCopyPath(vaultPath);
    Pushed pushed;
    const auto failed = [&] {
        pushed.error = m_ssh.lastError();
        return pushed;
    };

    // Lock, fetch, upload and unlock all run over this one connection.
    if (!m_ssh.open())
        return failed();
    if (!m_ssh.lockRemote(vaultPath)) {
        pushed.busy = m_ssh.lastFailure() == SshSync::Failure::Busy;
        return failed();
    }
    // Declared after the lock is taken, so every return below releases it, failed uploads and
    // saves included. It refers to vaultPath, which is declared earlier and so outlives it.
    struct Unlock
    {
        SshSync& ssh;
        const QString& path;
        ~Unlock() { ssh.unlockRemote(path); }
    } unlock{m_ssh, vaultPath};

    QFile::remove(fetchedPath);
    const SshSync::Fetch status = m_ssh.fetchTo(vaultPath, fetchedPath);
    if (status == SshSync::Fetch::Failed)
        return failed();
    const QByteArray fetched = status == SshSync::Fetch::Fetched ? contentsOf(fetchedPath) : QByteArray();
    // The bytes are in memory now, and a file left behind would look to reconcile() like a fresh
    // fetch.
    QFile::remove(fetchedPath);
    QByteArray local = contentsOf(vaultPath);
    const QByteArray agreed = contentsOf(agreedPath);

    const bool serverHoldsLocal = !fetched.isEmpty() && fetched == local;
    // Agreed A, server A, local B: plain upload. Server B, local B: no upload, only the agreement
    // is renewed. Server C: merge first. A server without a copy has nothing to merge, so it
    // counts as unchanged.
    const bool serverUnchanged = fetched.isEmpty() || (!agreed.isEmpty() && fetched == agreed);
    if (!serverHoldsLocal && !serverUnchanged) {
        Database server;
        Database mine;
        // A server copy under another passphrase is overwritten, as it
        // always was; its predecessor stays aside on the server until the
        // upload completes.
        if (server.loadFromFileBytes(fetched, passphrase) && mine.load(passphrase, dataLocation)) {
            const EntryStore merged =
                mergeEntries(agreedVersions(agreedPath, passphrase), mine.entries(), server.entries());
            // If the merge adds nothing to the local entries, the vault file is not rewritten and
            // goes up as it is.
            if (EntryVersions(merged) != EntryVersions(mine.entries())) {
                mine.setEntries(merged);
                const Database::SaveResult saved = mine.save(passphrase, dataLocation, false);
                if (!saved) {
                    pushed.error = saved.reason;
                    return pushed;
                }
                // The save rewrote the vault, so it is read again: the agreed copy must hold the
                // bytes that are uploaded.
                local = contentsOf(vaultPath);
                pushed.merged = true;
                // The merge was made in a Database of its own, so the caller gets the entries and
                // file state to bring its open store up to date.
                pushed.entries = mine.entries();
                pushed.fileState = mine.fileState();
            }
        }
    }
    if (!serverHoldsLocal && !m_ssh.upload(vaultPath))
        return failed();
    // Reached only when the server holds the local vault. Any earlier return keeps the old
    // agreement, against which the next push compares.
    writeWhole(agreedPath, local);
    pushed.ok = true;
    return pushed;
}

bool VaultSync::reencryptAgreedCopy(const QString& dataLocation, const char16_t* oldPassphrase,
                                    const char16_t* newPassphrase)
{
    const QString agreedPath = agreedCopyPath(Database::vaultFilePath(dataLocation));
    const QByteArray agreed = contentsOf(agreedPath);
    if (agreed.isEmpty())
        return true;
    Database base;
    if (!base.loadFromFileBytes(agreed, oldPassphrase)) {
        // Without an agreed copy the next merge starts from no versions and keeps everything of
        // both sides.
        QFile::remove(agreedPath);
        return false;
    }
    return static_cast<bool>(Database::writeCopy(base.entries(), newPassphrase, agreedPath));
}

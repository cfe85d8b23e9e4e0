// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/vaultsession.h"

#include "platform/heapscrub.h"
#include "sync/syncstate.h"
#include "vault/datalocation.h"
#include "vault/entrymerge.h"
#include "vault/filereader.h"
#include "vault/secretwipe.h"

#include <QDateTime>
#include <QFileInfo>

#include <string>

namespace {

Database::FileState stateOf(const QByteArray& fileBytes, const EntryStore& entries)
{
    return {Database::fileDigest(fileBytes), EntryVersions(entries)};
}

const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The remote name of a server copy kept aside, by the time it was replaced.
QString replacedSuffix()
{
    return QStringLiteral(".replaced-") +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// How the last step of `ssh` failed, as a push tells it.
VaultSession::Pushed failedPush(const SshSync& ssh, bool merged = false)
{
    using Failure = VaultSession::Pushed::Failure;
    Failure failure = Failure::Error;
    if (ssh.lastFailure() == SshSync::Failure::Busy)
        failure = Failure::Busy;
    else if (ssh.lastFailure() == SshSync::Failure::Cancelled)
        failure = Failure::Cancelled;
    return {failure, ssh.lastError(), merged};
}

// The server's lock on its copy, over one connection, for as long as this
// lives. The connection (and a host-key question) comes first.
class ServerLock
{
public:
    ServerLock(SshSync& ssh, QString path)
        : m_ssh(ssh), m_path(std::move(path)), m_held(ssh.open() && ssh.lockRemote(m_path))
    {
    }
    ~ServerLock()
    {
        if (m_held)
            m_ssh.unlockRemote(m_path);
    }
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    bool isHeld() const { return m_held; }

private:
    SshSync& m_ssh;
    QString m_path;
    bool m_held;
};

} // namespace

VaultSession::VaultSession(QString dataLocation) : m_dataLocation(std::move(dataLocation)) {}

void VaultSession::setDataLocation(const QString& location)
{
    m_dataLocation = location;
}

QString VaultSession::vaultPath() const
{
    return Database::vaultFilePath(m_dataLocation);
}

bool VaultSession::hasLocalVault() const
{
    return QFileInfo::exists(vaultPath());
}

bool VaultSession::hasFetchedCopy() const
{
    return SyncState(vaultPath()).hasFetched();
}

void VaultSession::discardFetchedCopy() const
{
    SyncState(vaultPath()).discardFetched();
}

bool VaultSession::makeFolder() const
{
    return makeDataFolder(m_dataLocation);
}

void VaultSession::removeLeftovers() const
{
    Database::removeLeftoverSaveFiles(m_dataLocation);
}

bool VaultSession::setPassphrase(const QString& passphrase)
{
    return m_custody.setPassphrase(passphrase);
}

bool VaultSession::withPassphrase(const std::function<void(const char16_t*)>& work)
{
    bool clear = false;
    const char16_t* passphrase = m_custody.unprotect(&clear);
    if (clear && passphrase)
        work(passphrase);
    m_custody.protect();
    return clear && passphrase;
}

bool VaultSession::isPassphrase(const QString& candidate)
{
    bool equal = false;
    withPassphrase([&](const char16_t* held) {
        const std::size_t length = std::char_traits<char16_t>::length(held);
        // Only the length may show in the time taken, not where they differ.
        equal = length == static_cast<std::size_t>(candidate.size()) &&
                secretsEqual(held, candidate.utf16(), length * sizeof(char16_t));
    });
    return equal;
}

VaultSession::Fetched VaultSession::fetch(SshSync& ssh)
{
    const SyncState state(vaultPath());
    state.discardFetched();
    Fetched fetched;
    fetched.status = ssh.fetchTo(vaultPath(), SyncState::fetchedCopyPath(vaultPath()));
    if (fetched.status == SshSync::Fetch::Failed)
        fetched.error = ssh.lastError();
    return fetched;
}

VaultSession::Opened VaultSession::open()
{
    Opened opened;
    const bool hadLocalVault = hasLocalVault();
    const bool fetched = hasFetchedCopy();
    const bool clear = withPassphrase([&](const char16_t* passphrase) {
        if (hadLocalVault || !fetched) {
            opened.loaded = m_database.load(passphrase, m_dataLocation);
        } else {
            m_database.setEntries({});
            m_database.setFileState({});
        }
        if (opened.loaded)
            takeIn(passphrase, hadLocalVault, opened);
    });
    return settled(clear, opened);
}

VaultSession::Opened VaultSession::takeFetchedCopy()
{
    Opened opened;
    const bool clear =
        withPassphrase([&](const char16_t* passphrase) { takeIn(passphrase, hasLocalVault(), opened); });
    return settled(clear, opened);
}

// A merge that took in the server's copy is saved at once, and goes up
// only once it is on disk.
VaultSession::Opened VaultSession::settled(bool passphraseClear, Opened opened)
{
    if (!passphraseClear)
        opened.loaded = {Database::LoadResult::Failure::NoKey, unprotectFailedText()};
    if (opened.loaded && opened.pushNeeded)
        opened.saved = save();
    opened.pushNeeded = opened.pushNeeded && opened.saved;
    return opened;
}

// Only a fetched copy that opens with the passphrase takes part. When only
// the server changed since the last agreement its copy becomes the local
// vault; when both changed the store takes the merge, which open() saves.
void VaultSession::takeIn(const char16_t* passphrase, bool hadLocalVault, Opened& opened)
{
    const SyncState state(vaultPath());
    if (!state.hasFetched())
        return;
    const QByteArray fetched = state.fetchedBytes();
    const QByteArray local = hadLocalVault ? SyncState::contentsOf(vaultPath()) : QByteArray();
    if (!local.isEmpty() && fetched == local) {
        opened.server = Opened::ServerCopy::Unchanged;
        state.discardFetched();
        if (!state.recordAgreed(local))
            opened.fileError = agreedStateNotWrittenText();
        return;
    }

    Database server;
    const Database::LoadResult serverOpened = server.loadFromFileBytes(fetched, passphrase);
    if (!serverOpened) {
        opened.server = Opened::ServerCopy::Unreadable;
        if (!hadLocalVault) {
            opened.loaded = {Database::LoadResult::Failure::NotAuthentic, serverOpened.message};
            return;
        }
        opened.serverCopyUnreadable = true;
        opened.unreadableReason = serverOpened.message;
        return;
    }

    const bool localChanged = hadLocalVault && !state.isAgreed(local);
    const bool serverChanged = !state.isAgreed(fetched);
    if (!localChanged) {
        if (!state.installFetched(m_dataLocation, fetched)) {
            opened.fileError = SshSync::tr("Unable to open file: %1").arg(vaultPath());
            return;
        }
        if (!state.recordAgreed(fetched))
            opened.fileError = agreedStateNotWrittenText();
        m_database.setEntries(server.entries());
        m_database.setFileState(stateOf(fetched, server.entries()));
        opened.server = Opened::ServerCopy::Taken;
        return;
    }
    state.discardFetched();
    if (!serverChanged) {
        opened.server = Opened::ServerCopy::KeptLocal;
        return;
    }
    opened.server = Opened::ServerCopy::Merged;
    m_database.setEntries(
        mergeEntries(state.agreedVersions(passphrase), m_database.entries(), server.entries()));
    opened.pushNeeded = true;
}

void VaultSession::startEmpty()
{
    m_database.setEntries({});
    m_database.setFileState({});
}

Database::SaveResult VaultSession::save()
{
    Database::SaveResult saved{false, unprotectFailedText()};
    withPassphrase(
        [&](const char16_t* passphrase) { saved = m_database.save(passphrase, m_dataLocation, false); });
    return saved;
}

void VaultSession::prepareSave()
{
    withPassphrase([&](const char16_t* passphrase) { m_database.prepareSaveKey(passphrase); });
}

void VaultSession::close()
{
    m_database.dropPreparedSaveKey();
    m_database.setEntries({});
    m_database.setFileState({});
    platform::releaseFreedMemory();
}

VaultSession::Pushed VaultSession::push(SshSync& ssh)
{
    const QString path = vaultPath();
    const SyncState state(path);
    Pushed pushed;
    const auto failed = [&ssh] { return failedPush(ssh); };

    // The connection (and a host-key question) comes before the passphrase
    // is taken out.
    const ServerLock lock(ssh, path);
    if (!lock.isHeld())
        return failed();

    state.discardFetched();
    const SshSync::Fetch status = ssh.fetchTo(path, SyncState::fetchedCopyPath(path));
    if (status == SshSync::Fetch::Failed)
        return failed();
    const QByteArray fetched = status == SshSync::Fetch::Fetched ? state.fetchedBytes() : QByteArray();
    QByteArray local = SyncState::contentsOf(path);

    const bool serverHoldsLocal = !fetched.isEmpty() && fetched == local;
    const bool serverUnchanged = fetched.isEmpty() || state.isAgreed(fetched);
    if (serverHoldsLocal || serverUnchanged) {
        state.discardFetched();
        if (serverHoldsLocal) {
            if (!state.recordAgreed(local))
                return {Pushed::Failure::Error, agreedStateNotWrittenText(), false};
            return pushed;
        }
        return upload(ssh, local, false);
    }

    // The server changed: what it has is merged into the store, which then
    // goes to disk and up.
    Database::LoadResult opened;
    Database::SaveResult saved{true, {}};
    const bool clear = withPassphrase([&](const char16_t* passphrase) {
        Database server;
        opened = server.loadFromFileBytes(fetched, passphrase);
        if (!opened)
            return;
        const EntryStore merged =
            mergeEntries(state.agreedVersions(passphrase), m_database.entries(), server.entries());
        if (EntryVersions(merged) == EntryVersions(m_database.entries()))
            return;
        m_database.setEntries(merged);
        pushed.merged = true;
        saved = m_database.save(passphrase, m_dataLocation, false);
    });
    // The server's entries passed through this thread's allocator.
    platform::releaseFreedMemory();
    if (!clear)
        return {Pushed::Failure::Error, unprotectFailedText(), false};
    // Bytes too few to be a vault, or a copy that opens with the passphrase
    // but holds no entries, are nothing a merge could take; they are still
    // kept aside. Anything else may be a vault under another passphrase.
    if (opened.failure == Database::LoadResult::Failure::TooShort ||
        opened.failure == Database::LoadResult::Failure::Damaged) {
        state.discardFetched();
        if (!ssh.keepRemoteAside(path, replacedSuffix()))
            return failed();
        return upload(ssh, local, false);
    }
    if (!opened)
        return {Pushed::Failure::ServerPassphraseDiffers, serverPassphraseDiffersText(), false};
    state.discardFetched();
    if (!saved)
        return {Pushed::Failure::Error, saved.reason, pushed.merged};
    if (pushed.merged)
        local = SyncState::contentsOf(path);
    return upload(ssh, local, pushed.merged);
}

VaultSession::Pushed VaultSession::upload(SshSync& ssh, const QByteArray& local, bool merged)
{
    const SyncState state(vaultPath());
    if (!ssh.upload(vaultPath()))
        return failedPush(ssh, merged);
    if (!state.recordAgreed(local))
        return {Pushed::Failure::Error, agreedStateNotWrittenText(), merged};
    return {Pushed::Failure::None, {}, merged};
}

VaultSession::Pushed VaultSession::replaceServerCopy(SshSync& ssh)
{
    const QString path = vaultPath();
    const auto failed = [&ssh] { return failedPush(ssh); };
    const ServerLock lock(ssh, path);
    if (!lock.isHeld())
        return failed();
    if (!ssh.keepRemoteAside(path, replacedSuffix()))
        return failed();
    SyncState(path).discardFetched();
    return upload(ssh, SyncState::contentsOf(path), false);
}

VaultSession::Outcome VaultSession::adoptServerPassphrase(const QString& serverPassphrase)
{
    const SyncState state(vaultPath());
    const QByteArray fetched = state.fetchedBytes();
    if (fetched.isEmpty())
        return Outcome::failure(serverCopyUnreadableText());
    Database server;
    const Database::LoadResult opened = server.loadFromFileBytes(fetched, utf16Of(serverPassphrase));
    if (!opened)
        return Outcome::failure(opened.message);

    // The merge's base is the agreed state under the passphrase held so far;
    // it is rewritten under the server's before the vault is.
    const EntryStore before = m_database.entries();
    bool staged = false;
    const bool clear = withPassphrase([&](const char16_t* passphrase) {
        m_database.setEntries(
            mergeEntries(state.agreedVersions(passphrase), m_database.entries(), server.entries()));
        staged = state.stageReencrypted(passphrase, utf16Of(serverPassphrase));
    });
    if (!clear)
        return Outcome::failure(unprotectFailedText());
    if (!staged) {
        m_database.setEntries(before);
        return Outcome::failure(agreedStateNotWrittenText());
    }
    const Database::SaveResult saved = m_database.save(utf16Of(serverPassphrase), m_dataLocation, false);
    if (!saved) {
        state.dropReencrypted();
        m_database.setEntries(before);
        return Outcome::failure(saved.reason);
    }
    state.commitReencrypted();
    state.discardFetched();
    if (!setPassphrase(serverPassphrase))
        return Outcome::failure(protectFailedText());
    return {};
}

Database::SaveResult VaultSession::changePassphrase(const QString& newPassphrase)
{
    const SyncState state(vaultPath());
    bool staged = false;
    if (!withPassphrase([&](const char16_t* passphrase) {
            staged = state.stageReencrypted(passphrase, utf16Of(newPassphrase));
        }))
        return {false, unprotectFailedText()};
    if (!staged)
        return {false, agreedStateNotWrittenText()};
    // The browser's file follows the vault to the new passphrase; one that
    // does not open under the old one is left as it is.
    const QString browserPath = m_dataLocation + Database::browserFileName();
    std::optional<EntryStore> browserEntries;
    if (QFileInfo::exists(browserPath)) {
        QByteArray bytes;
        if (FileReader::read(browserPath, bytes)) {
            const SecretGuard wipeBytes(bytes);
            Database browserFile;
            withPassphrase([&](const char16_t* passphrase) {
                if (browserFile.loadFromFileBytes(bytes, passphrase))
                    browserEntries = browserFile.entries();
            });
        }
    }
    Database::SaveResult saved = m_database.save(utf16Of(newPassphrase), m_dataLocation, false);
    if (!saved) {
        state.dropReencrypted();
        return saved;
    }
    // Until it is renamed into place the new agreed state is read from
    // where it was staged.
    state.commitReencrypted();
    if (browserEntries)
        Database::writeCopy(*browserEntries, utf16Of(newPassphrase), browserPath);
    if (!setPassphrase(newPassphrase))
        saved = {false, protectFailedText()};
    return saved;
}

/*
 * Holds one vault in memory and carries it to and from the disk and the sync server. Calls that
 * need the passphrase, such as load(), save(), reconcile() and push(), borrow it from custody
 * through withPassphrase(), so setPassphrase() has to come first. reconcile() follows fetch() and
 * load(), and push() follows save(). Failures of the libraries come back as an Outcome with their
 * reason as its message.
 */
#include "cli/vaultsession.h"

#include "sync/sshsync.h"
#include "sync/vaultsync.h"
#include "vault/database.h"
#include "vault/datalocation.h"
#include "vault/jsonexchange.h"
#include "vault/passphrasecustody.h"
#include "vault/passwordgenerator.h"
#include "vault/settingskeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace cli {

namespace {

// Stands in for ~/.ssh (keys and known_hosts) so that tests never reach the
// real user's; libssh finds the home folder through the password database,
// not $HOME.
QString sshDirectoryOverride()
{
    return qEnvironmentVariable("QUILLMARTE_SSH_DIR");
}

} // namespace

VaultSession::VaultSession(QString dataLocation, QSettings* settings)
    : m_dataLocation(std::move(dataLocation)), m_settings(settings), m_database(std::make_unique<Database>()),
      m_custody(std::make_unique<PassphraseCustody>())
{
    // The location ends in a slash from here on: "/data/v" becomes "/data/v/". An empty one would
    // become "/", the root folder, so it must be ruled out before, as run() does.
    if (!m_dataLocation.endsWith(QLatin1Char('/')))
        m_dataLocation += QLatin1Char('/');
    const QString sshDirectory = sshDirectoryOverride();
    if (!sshDirectory.isEmpty())
        SshSync::setSshDirectoryForTesting(sshDirectory);
}

// Defined here, where Database and PassphraseCustody are complete types, as unique_ptr needs to
// delete them.
VaultSession::~VaultSession() = default;

QString VaultSession::defaultDataLocation(QSettings* settings)
{
    return settings ? DataLocation::current(*settings) : DataLocation::defaultLocation();
}

int VaultSession::defaultPasswordLength(QSettings* settings)
{
    // The default covers a missing key; a stored value that is not a number makes toInt() return
    // 0.
    return settings
               ? settings->value(SettingsKeys::PasswordLength, SettingsKeys::DefaultPasswordLength).toInt()
               : SettingsKeys::DefaultPasswordLength;
}

QString VaultSession::vaultPath() const
{
    return Database::vaultFilePath(m_dataLocation);
}

bool VaultSession::vaultExists() const
{
    return QFileInfo::exists(vaultPath());
}

bool VaultSession::makeFolder() const
{
    return makeDataFolder(m_dataLocation);
}

Outcome VaultSession::setPassphrase(const QString& passphrase)
{
    // What the server and this vault last agreed on follows a new
    // passphrase, so that the next merge can still read it.
    if (m_custody->buffer()) {
        // Has to run before the custody takes the new passphrase, since withPassphrase() hands out
        // the one still held. Its outcome is ignored, so trouble with the agreed copy does not
        // stop the change.
        withPassphrase([&](const char16_t* previous) {
            VaultSync::reencryptAgreedCopy(m_dataLocation, previous,
                                           reinterpret_cast<const char16_t*>(passphrase.utf16()));
            return Outcome{};
        });
    }
    if (!m_custody->setPassphrase(passphrase))
        return Outcome::failure(QCoreApplication::translate("Cli", "Protecting master passphrase failed."));
    return {};
}

// The passphrase is clear only while `work` runs.
template <typename Work> Outcome VaultSession::withPassphrase(Work work)
{
    bool clear = false;
    const char16_t* passphrase = m_custody->unprotect(&clear);
    const Outcome outcome =
        clear
            ? work(passphrase)
            : Outcome::failure(QCoreApplication::translate("Cli", "Unprotecting master passphrase failed."));
    // Reached on both paths, since a return inside `work` leaves just the lambda. `work` must not
    // keep the pointer nor call withPassphrase() again, whose protect() would run while the outer
    // work still reads.
    m_custody->protect();
    return outcome;
}

Outcome VaultSession::load()
{
    return withPassphrase([this](const char16_t* passphrase) {
        const Database::LoadResult loaded = m_database->load(passphrase, m_dataLocation);
        return loaded ? Outcome{} : Outcome::failure(loaded.message);
    });
}

// The program uploads through push(), after the save, with its own host-key
// question.
Outcome VaultSession::save()
{
    return withPassphrase([this](const char16_t* passphrase) {
        const Database::SaveResult saved = m_database->save(passphrase, m_dataLocation, false);
        return saved ? Outcome{} : Outcome::failure(saved.reason);
    });
}

const EntryStore& VaultSession::entries() const
{
    return m_database->entries();
}

Entry VaultSession::entry(const QString& id) const
{
    return Entry::fromJson(m_database->findEntry(id));
}

QString VaultSession::add(Entry entry)
{
    // Replaces whatever ID came with the entry, so a copy of a stored entry does not share its ID.
    entry.id = Entry::newId();
    m_database->addEntry(entry);
    return entry.id;
}

void VaultSession::remove(const QString& id)
{
    m_database->removeEntry(id);
}

Outcome VaultSession::importFile(const QString& path)
{
    // The file is read before the store is touched, so a failed read leaves the entries as they
    // were.
    const JsonExchange::ReadResult read = JsonExchange::readFile(path);
    if (!read)
        return Outcome::failure(read.message);
    m_database->replaceFromDocument(read.document);
    return {};
}

Outcome VaultSession::exportFile(const QString& path) const
{
    const JsonExchange::WriteResult written = JsonExchange::writeFile(path, m_database->entries());
    if (!written)
        return Outcome::failure(written.reason);
    return {};
}

QVector<DuplicatePair> VaultSession::duplicates() const
{
    return findDuplicatePairs(m_database->entries());
}

QString VaultSession::generatePassword(int length, bool* sourceFailed, QString* why)
{
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::None;
    QString password = PasswordGenerator().generate(length, &failure);
    // Both out-pointers may be null. A bad length leaves *sourceFailed false, which lets the
    // caller tell it from a random source that failed.
    if (sourceFailed)
        *sourceFailed = failure == PasswordGenerator::Failure::NoRandomBytes;
    if (why)
        *why = PasswordGenerator::failureText(failure);
    return password;
}

bool VaultSession::syncEnabled() const
{
    // No settings means no sync. fetch() and push() dereference m_settings, so they may be called
    // only when this is true.
    return m_settings && SshSync::enabledIn(*m_settings);
}

Outcome VaultSession::fetch(const HostKeyQuestion& ask)
{
    VaultSync sync(SshServer::from(*m_settings), ask);
    const VaultSync::Fetched fetched = sync.fetch(vaultPath());
    if (fetched.status == SshSync::Fetch::Failed)
        return Outcome::failure(fetched.error);
    return {};
}

bool VaultSession::fetchedCopyExists() const
{
    return QFileInfo::exists(VaultSync::fetchedCopyPath(vaultPath()));
}

VaultSession::ServerCopy VaultSession::reconcile(Outcome* failure, QString* unreadable)
{
    using Outcome = VaultSync::Reconciled::Outcome;
    VaultSync::Reconciled reconciled;
    // Written as cli::Outcome because the alias above hides it. If unprotecting fails, the lambda
    // does not run and `reconciled` keeps its defaults, so the returned value counts only once
    // *failure has been checked.
    const cli::Outcome clear = withPassphrase([&](const char16_t* passphrase) {
        reconciled = VaultSync::reconcile(*m_database, passphrase, m_dataLocation);
        return reconciled.error.isEmpty() ? cli::Outcome{} : cli::Outcome::failure(reconciled.error);
    });
    if (failure)
        *failure = clear;
    if (unreadable)
        *unreadable = reconciled.unreadableReason;
    switch (reconciled.outcome) {
    case Outcome::NoServerCopy:
        return ServerCopy::NotFetched;
    case Outcome::Merged:
        return ServerCopy::MergedUnsaved;
    case Outcome::ServerCopyUnreadable:
        return ServerCopy::Unreadable;
    // These three share one answer, so Used also covers a vault that kept its local entries.
    case Outcome::Unchanged:
    case Outcome::TookServerCopy:
    case Outcome::KeptLocal:
        break;
    }
    return ServerCopy::Used;
}

Outcome VaultSession::push(const HostKeyQuestion& ask)
{
    VaultSync sync(SshServer::from(*m_settings), ask);
    return withPassphrase([&](const char16_t* passphrase) {
        const VaultSync::Pushed pushed = sync.push(passphrase, m_dataLocation);
        // Done before the upload's result is looked at, so a merge reaches this session's entries
        // even when the push reports a failure.
        if (pushed.merged) {
            m_database->setEntries(pushed.entries);
            m_database->setFileState(pushed.fileState);
        }
        return pushed.ok ? cli::Outcome{} : cli::Outcome::failure(pushed.error);
    });
}

} // namespace cli

#include "cli/vaultsession.h"

#include "sync/sshsync.h"
#include "vault/database.h"
#include "vault/datalocation.h"
#include "vault/jsonexchange.h"
#include "vault/passphrasecustody.h"
#include "vault/passwordgenerator.h"
#include "vault/settingskeys.h"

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
    if (!m_dataLocation.endsWith(QLatin1Char('/')))
        m_dataLocation += QLatin1Char('/');
    const QString sshDirectory = sshDirectoryOverride();
    if (!sshDirectory.isEmpty())
        SshSync::setSshDirectoryForTesting(sshDirectory);
}

VaultSession::~VaultSession() = default;

QString VaultSession::defaultDataLocation(QSettings* settings)
{
    return settings ? DataLocation::current(*settings) : DataLocation::defaultLocation();
}

int VaultSession::defaultPasswordLength(QSettings* settings)
{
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
    if (!m_custody->setPassphrase(passphrase))
        return Outcome::failure(QStringLiteral("Protecting master passphrase failed."));
    return {};
}

Outcome VaultSession::load()
{
    bool clear = false;
    const char16_t* passphrase = m_custody->unprotect(&clear);
    if (!clear) {
        m_custody->protect();
        return Outcome::failure(QStringLiteral("Unprotecting master passphrase failed."));
    }
    const Database::LoadResult loaded = m_database->load(passphrase, m_dataLocation);
    m_custody->protect();
    if (!loaded)
        return Outcome::failure(loaded.message);
    return {};
}

// No after-write hook is set: the program uploads through upload(), after
// the save, with its own host-key question.
Outcome VaultSession::save()
{
    bool clear = false;
    const char16_t* passphrase = m_custody->unprotect(&clear);
    if (!clear) {
        m_custody->protect();
        return Outcome::failure(QStringLiteral("Unprotecting master passphrase failed."));
    }
    const Database::SaveResult saved = m_database->save(passphrase, m_dataLocation, false);
    m_custody->protect();
    if (!saved)
        return Outcome::failure(saved.reason);
    return {};
}

const QJsonArray& VaultSession::entries() const
{
    return m_database->entries();
}

Entry VaultSession::entry(const QString& id) const
{
    return Entry::fromJson(m_database->findEntry(id));
}

QString VaultSession::add(Entry entry)
{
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
    if (sourceFailed)
        *sourceFailed = failure == PasswordGenerator::Failure::NoRandomBytes;
    if (why)
        *why = PasswordGenerator::failureText(failure);
    return password;
}

bool VaultSession::syncEnabled() const
{
    return m_settings && SshSync::enabledIn(*m_settings);
}

Outcome VaultSession::download(const HostKeyQuestion& ask)
{
    SshSync sync(m_settings, ask);
    if (!sync.download(vaultPath()))
        return Outcome::failure(sync.lastError());
    return {};
}

Outcome VaultSession::upload(const HostKeyQuestion& ask)
{
    SshSync sync(m_settings, ask);
    if (!sync.upload(vaultPath()))
        return Outcome::failure(sync.lastError());
    return {};
}

} // namespace cli

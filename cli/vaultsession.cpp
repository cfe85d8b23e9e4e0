#include "cli/vaultsession.h"

#include "app/datafolder.h"
#include "app/settingskeys.h"
#include "sync/sshsync.h"
#include "vault/crypto.h"
#include "vault/database.h"
#include "vault/filereader.h"
#include "vault/passphrasecustody.h"
#include "vault/passwordgenerator.h"
#include "vault/secretwipe.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <libssh/libssh.h>

#include <cstring>

namespace cli {

namespace {

// Stands in for ~/.ssh (keys and known_hosts) so that tests never reach the
// real user's; libssh finds the home folder through the password database,
// not $HOME.
QString sshDirectoryOverride()
{
    return qEnvironmentVariable("QUILLMARTE_SSH_DIR");
}

QString stringField(const QJsonObject& entry, const char* name)
{
    return entry.value(QLatin1String(name)).toString();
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

// For the lead: the window (mainwindow/quillmarte.cpp) and the Preferences
// dialog compute the same default; it belongs in the vault library's API.
QString VaultSession::defaultDataLocation(QSettings* settings)
{
    const QString fallback =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillmarte/");
    return settings ? settings->value(SettingsKeys::DatafileLocation, fallback).toString() : fallback;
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

// For the lead: Database::save takes a widget and a status bar for the upload
// it starts when sync is on; without settings it uploads nothing, and the
// command-line program uploads through upload() with its own host-key question.
Outcome VaultSession::save()
{
    bool clear = false;
    const char16_t* passphrase = m_custody->unprotect(&clear);
    if (!clear) {
        m_custody->protect();
        return Outcome::failure(QStringLiteral("Unprotecting master passphrase failed."));
    }
    const Database::SaveResult saved =
        m_database->save(nullptr, nullptr, nullptr, passphrase, m_dataLocation, false);
    m_custody->protect();
    if (!saved)
        return Outcome::failure(saved.reason);
    return {};
}

const QJsonArray& VaultSession::entries() const
{
    return m_database->entries();
}

QJsonObject VaultSession::entry(const QString& id) const
{
    return m_database->findEntry(id);
}

// For the lead: the window's createEntry makes the ID the same way.
QString VaultSession::add(const EntryFields& fields)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces);
    m_database->addEntry(fields.title, fields.user, fields.password, fields.url, fields.notes, fields.pinned,
                         id);
    return id;
}

void VaultSession::remove(const QString& id)
{
    m_database->removeEntry(id);
}

// For the lead: the window's import (mainwindow/importexport.cpp) applies the
// same rules; only a JSON array replaces the entries.
Outcome VaultSession::importFile(const QString& path)
{
    QByteArray bytes;
    const FileReader::Result read = FileReader::read(path, bytes);
    const SecretGuard wipeBytes(bytes);
    if (!read)
        return Outcome::failure(read.message);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return Outcome::failure(QStringLiteral("The file holds no entries to import."));
    m_database->replaceFromDocument(document);
    return {};
}

// For the lead: as the window's export, a failed write leaves the previous
// file (or none) in place.
Outcome VaultSession::exportFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failure(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray json = QJsonDocument(m_database->entries()).toJson(QJsonDocument::Indented);
    const SecretGuard wipeJson(json);
    if (file.write(json) != json.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Outcome::failure(reason);
    }
    return {};
}

// For the lead: the same pairs as findDuplicatePairs (dialogs/duplicatedialog.h),
// which lives with the report's widgets: equal passwords, different titles,
// i ascending then j ascending.
QVector<DuplicatePair> VaultSession::duplicates() const
{
    const QJsonArray& all = m_database->entries();
    QVector<QJsonObject> objects;
    objects.reserve(all.size());
    QHash<QString, QVector<qsizetype>> laterWithPassword;
    for (qsizetype i = 0; i < all.size(); ++i) {
        objects.append(all.at(i).toObject());
        laterWithPassword[stringField(objects.last(), "password")].append(i);
    }
    QVector<DuplicatePair> pairs;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QJsonObject& first = objects.at(i);
        const QVector<qsizetype>& group = laterWithPassword.value(stringField(first, "password"));
        for (const qsizetype j : group) {
            if (j <= i)
                continue;
            const QJsonObject& second = objects.at(j);
            if (stringField(first, "title") != stringField(second, "title"))
                pairs.append({stringField(first, "title"), stringField(first, "ID"),
                              stringField(second, "title"), stringField(second, "ID")});
        }
    }
    return pairs;
}

// For the lead: the generator shows a message box when the random source
// fails. Here a failing source is noted and the draw continues on zeros, so
// no box is shown; the result is then thrown away.
QString VaultSession::generatePassword(int length, bool* sourceFailed)
{
    bool failed = false;
    const PasswordGenerator generator(nullptr, [&failed](unsigned char* buffer, int count) {
        if (Crypto().randomBytes(buffer, count) != 1) {
            failed = true;
            std::memset(buffer, 0, static_cast<std::size_t>(count));
        }
        return 1;
    });
    QString password = generator.generate(length);
    if (sourceFailed)
        *sourceFailed = failed;
    if (failed)
        wipeSecret(password);
    return password;
}

bool VaultSession::syncEnabled() const
{
    return m_settings && m_settings->value(SettingsKeys::SSHenabled, false).toBool();
}

Outcome VaultSession::download(const HostKeyQuestion& ask)
{
    const Outcome trusted = trustServer(ask);
    if (!trusted)
        return trusted;
    SshSync sync(m_settings, nullptr);
    if (!sync.download(vaultPath()))
        return Outcome::failure(sync.lastError());
    return {};
}

Outcome VaultSession::upload(const HostKeyQuestion& ask)
{
    const Outcome trusted = trustServer(ask);
    if (!trusted)
        return trusted;
    SshSync sync(m_settings, nullptr);
    if (!sync.upload(vaultPath()))
        return Outcome::failure(sync.lastError());
    return {};
}

// For the lead: SshSync asks about a new host key with a message box. Before
// each transfer this connects once, asks the terminal instead and records a
// trusted key, so that SshSync then finds the key known and asks nothing.
// Every other state of the key is left to SshSync, which refuses it with its
// own text. A sync layer that takes the question as a callback makes this
// first connection unnecessary.
Outcome VaultSession::trustServer(const HostKeyQuestion& ask)
{
    ssh_session session = ssh_new();
    if (!session)
        return Outcome::failure(QStringLiteral("SSH connection failed, check preferences?"));
    const auto closeSession = [session](bool connected) {
        if (connected)
            ssh_disconnect(session);
        ssh_free(session);
    };
    const int port = m_settings->value(SettingsKeys::SSHport).toInt();
    const QByteArray server = m_settings->value(SettingsKeys::SSHserver).toString().toLocal8Bit();
    ssh_options_set(session, SSH_OPTIONS_HOST, server.constData());
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    const QString sshDirectory = sshDirectoryOverride();
    if (!sshDirectory.isEmpty())
        ssh_options_set(session, SSH_OPTIONS_SSH_DIR, QFile::encodeName(sshDirectory).constData());
    if (ssh_connect(session) != SSH_OK) {
        closeSession(false);
        return Outcome::failure(QStringLiteral("SSH connection failed, check preferences?"));
    }

    const ssh_known_hosts_e state = ssh_session_is_known_server(session);
    if (state != SSH_KNOWN_HOSTS_UNKNOWN && state != SSH_KNOWN_HOSTS_NOT_FOUND) {
        closeSession(true);
        return {};
    }

    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(session, &serverKey) != SSH_OK) {
        closeSession(true);
        return Outcome::failure(QStringLiteral("The server's host key could not be read."));
    }
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    const int hashed = ssh_get_publickey_hash(serverKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength);
    ssh_key_free(serverKey);
    if (hashed != 0) {
        closeSession(true);
        return Outcome::failure(QStringLiteral("The server's host key could not be read."));
    }
    char* hexa = ssh_get_hexa(hash, hashLength);
    const QString fingerprint = QString::fromLatin1(hexa);
    ssh_string_free_char(hexa);
    ssh_clean_pubkey_hash(&hash);

    if (!ask || !ask(fingerprint)) {
        closeSession(true);
        return Outcome::failure(QStringLiteral("The server's host key is not trusted."));
    }
    errno = 0;
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        const int error = errno;
        const QString reason = error ? QString::fromLocal8Bit(std::strerror(error))
                                     : QString::fromLocal8Bit(ssh_get_error(session));
        closeSession(true);
        return Outcome::failure(reason);
    }
    closeSession(true);
    return {};
}

} // namespace cli

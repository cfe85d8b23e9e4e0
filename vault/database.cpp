#include "vault/database.h"

#include "app/settingskeys.h"
#include "platform/filesync.h"
#include "sync/sshsync.h"
#include "vault/crypto.h"
#include "vault/secretwipe.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QUuid>

#include <climits>
#include <cstring>
#include <thread>

namespace {

QByteArray passphraseToUtf8(const char16_t* passphrase)
{
    QString text = QString::fromUtf16(passphrase);
    QByteArray utf8 = text.toUtf8();
    wipeSecret(text);
    return utf8;
}

const unsigned char* bytesOf(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

unsigned char* bytesOf(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

} // namespace

void Database::addEntry(const QString& title, const QString& user, const QString& password, const QString& url,
                        const QString& notes, bool pinned, const QString& id)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("title"), title);
    entry.insert(QStringLiteral("user"), user);
    entry.insert(QStringLiteral("password"), password);
    entry.insert(QStringLiteral("url"), url);
    entry.insert(QStringLiteral("notes"), notes);
    entry.insert(QStringLiteral("pinned"), pinned);
    entry.insert(QStringLiteral("ID"), id);
    m_entries.append(entry);
}

QJsonObject Database::findEntry(const QString& id) const
{
    for (const QJsonValue& value : m_entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("ID")) == QJsonValue(id))
            return entry;
    }
    return {};
}

void Database::removeEntry(const QString& id)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).toObject().value(QStringLiteral("ID")) == QJsonValue(id)) {
            m_entries.removeAt(i);
            return;
        }
    }
}

QJsonArray Database::entriesFromPlaintext(const QByteArray& plaintext)
{
    return QJsonDocument::fromJson(plaintext).array();
}

void Database::setEntriesFromPlaintext(const QByteArray& plaintext)
{
    m_entries = entriesFromPlaintext(plaintext);
}

bool Database::load(const char16_t* passphrase, const QString& dataLocation)
{
    if (!passphrase)
        return false;
    QFile file(vaultFilePath(dataLocation));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray contents = file.readAll();
    file.close();

    return loadFromFileBytes(contents, [passphrase](const unsigned char* salt, DerivedKey& key) {
        QByteArray passphraseUtf8 = passphraseToUtf8(passphrase);
        bool derived = false;
        key = Crypto().deriveKey(passphraseUtf8.constData(), salt, &derived);
        wipeSecret(passphraseUtf8);
        return derived;
    });
}

bool Database::loadFromFileBytes(const QByteArray& fileBytes, const KeySource& keyFor)
{
    if (fileBytes.size() < Crypto::headerLength() || fileBytes.size() - Crypto::headerLength() > INT_MAX)
        return false;

    const unsigned char* iv = bytesOf(fileBytes);
    const unsigned char* salt = iv + Crypto::ivLength();
    const unsigned char* tag = salt + Crypto::saltLength();
    const unsigned char* ciphertext = tag + Crypto::tagLength();
    const int ciphertextLength = static_cast<int>(fileBytes.size() - Crypto::headerLength());

    DerivedKey key{};
    const bool haveKey = keyFor && keyFor(salt, key);
    if (!haveKey) {
        wipeDerivedKey(key);
        return false;
    }

    QByteArray plaintext(ciphertextLength, Qt::Uninitialized);
    const int plaintextLength = Crypto().decrypt(ciphertext, ciphertextLength, tag, key.key, iv,
                                                 Crypto::ivLength(), bytesOf(plaintext));
    wipeDerivedKey(key);
    const bool decrypted = plaintextLength > 0;
    if (decrypted)
        setEntriesFromPlaintext(plaintext);
    wipeSecret(plaintext);
    return decrypted;
}

bool Database::save(QWidget* parent, QStatusBar* statusBar, QSettings* settings, const char16_t* passphrase,
                    const QString& dataLocation, bool discard)
{
    // Without a passphrase there is nothing to encrypt under; an empty key
    // would turn the vault into one anybody can open.
    if (!passphrase)
        return false;
    const Crypto crypto;
    QByteArray passphraseUtf8 = passphraseToUtf8(passphrase);

    // The new key does not depend on the text, so the derivation runs beside
    // the serialisation; the caller still gets a synchronous save.
    DerivedKey key;
    bool derived = false;
    std::thread deriver([&] { key = crypto.deriveKey(passphraseUtf8.constData(), nullptr, &derived); });
    m_document.setArray(m_entries);
    QByteArray json = m_document.toJson(QJsonDocument::Indented);
    deriver.join();
    wipeSecret(passphraseUtf8);

    bool written = false;
    if (derived && json.size() <= INT_MAX - Crypto::headerLength()) {
        QByteArray fileBytes(Crypto::headerLength() + json.size(), Qt::Uninitialized);
        unsigned char* iv = bytesOf(fileBytes);
        unsigned char* salt = iv + Crypto::ivLength();
        unsigned char* tag = salt + Crypto::saltLength();
        unsigned char* ciphertext = tag + Crypto::tagLength();
        if (crypto.randomBytes(iv, Crypto::ivLength()) == 1) {
            std::memcpy(salt, key.salt, Crypto::saltLength());
            const int encrypted = crypto.encrypt(bytesOf(json), static_cast<int>(json.size()), iv, key.key,
                                                 ciphertext, tag);
            written = encrypted > 0 && writeVaultFile(vaultFilePath(dataLocation), fileBytes);
        }
    }
    wipeDerivedKey(key);
    wipeSecret(json);
    if (!written)
        return false;

    if (discard) {
        m_document = QJsonDocument();
        m_entries = QJsonArray();
    }
    uploadIfEnabled(parent, statusBar, settings, vaultFilePath(dataLocation));
    return true;
}

// The previous vault is replaced only by a complete, durable new file: the
// bytes go to a temporary file in the same folder, which is synced and then
// renamed over the old one. Any failure leaves the old file untouched.
bool Database::writeVaultFile(const QString& path, const QByteArray& fileBytes) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool complete = platform::restrictToOwner(file.handle()) && file.write(fileBytes) == fileBytes.size() &&
                          file.flush() && platform::flushToDisk(file.handle());
    if (!complete) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    platform::syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    return true;
}

// A failed upload is shown but does not fail the save: the vault is on disk.
void Database::uploadIfEnabled(QWidget* parent, QStatusBar* statusBar, QSettings* settings,
                               const QString& vaultPath) const
{
    if (!settings || !settings->value(SettingsKeys::SSHenabled, false).toBool())
        return;
    if (statusBar) {
        statusBar->showMessage(QStringLiteral("Please wait...Syncing..."));
        statusBar->repaint();
    }
    SshSync sync(settings, parent);
    if (!sync.upload(vaultPath))
        QMessageBox::critical(parent, QStringLiteral("Quillmarte"), sync.lastError(), QMessageBox::Ok);
    if (statusBar)
        statusBar->showMessage(QStringLiteral("Sync Ready"));
}

void Database::replaceFromDocument(const QJsonDocument& imported)
{
    m_document = imported;
    QJsonArray replaced;
    const QJsonArray source = imported.array();
    for (const QJsonValue& value : source) {
        QJsonObject entry = value.toObject();
        if (!entry.contains(QStringLiteral("ID")))
            entry.insert(QStringLiteral("ID"), QUuid::createUuid().toString(QUuid::WithBraces));
        replaced.append(entry);
    }
    m_entries = replaced;
}

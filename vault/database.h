#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>

struct DerivedKey;
class QSettings;
class QStatusBar;
class QWidget;

// The in-memory entry store of an unlocked vault, and the reader and writer of
// its file. The file is IV (12 bytes), salt (64), GCM tag (16), ciphertext.
class Database
{
public:
    static QString vaultFileName() { return QStringLiteral("entries.qmt"); }
    static QString vaultFilePath(const QString& dataLocation) { return dataLocation + vaultFileName(); }

    // Removes what a save that was killed midway left beside the vault: the
    // temporary file the new vault was being written to. No other file.
    static void removeLeftoverSaveFiles(const QString& dataLocation);

    struct LoadResult
    {
        enum class Failure { None, NoKey, Unreadable, TooShort, NotAuthentic };
        Failure failure = Failure::None;
        QString message; // for the user; empty after a successful load

        explicit operator bool() const { return failure == Failure::None; }
    };

    struct SaveResult
    {
        bool saved = false;
        QString reason; // the system's reason why the vault was not written

        explicit operator bool() const { return saved; }
    };

    void addEntry(const QString& title, const QString& user, const QString& password, const QString& url,
                  const QString& notes, bool pinned, const QString& id);
    QJsonObject findEntry(const QString& id) const;
    void removeEntry(const QString& id);
    const QJsonArray& entries() const { return m_entries; }

    // passphrase: NUL-terminated UTF-16, as held in custody. The vault file
    // is read only when it is a regular file no larger than FileReader allows.
    LoadResult load(const char16_t* passphrase, const QString& dataLocation);

    // Fills `key` with the key for a vault file's salt (Crypto::saltLength()
    // bytes); false when there is none. The caller wipes the key after use.
    using KeySource = std::function<bool(const unsigned char* salt, DerivedKey& key)>;

    // Decodes the bytes of a vault file with the key `keyFor` gives for its
    // salt. On success the store holds the file's entries; a file too short,
    // a missing key or a tag that does not verify leave the store unchanged.
    LoadResult loadFromFileBytes(const QByteArray& fileBytes, const KeySource& keyFor);

    // Takes decrypted vault content as the store's entries (see
    // entriesFromPlaintext).
    void setEntriesFromPlaintext(const QByteArray& plaintext);
    SaveResult save(QWidget* parent, QStatusBar* statusBar, QSettings* settings, const char16_t* passphrase,
                    const QString& dataLocation, bool discard);

    void replaceFromDocument(const QJsonDocument& imported);

    // Parses decrypted vault content into the entry array: anything but a
    // top-level array gives no entries.
    static QJsonArray entriesFromPlaintext(const QByteArray& plaintext);

private:
    SaveResult writeVaultFile(const QString& path, const QByteArray& fileBytes) const;
    void uploadIfEnabled(QWidget* parent, QStatusBar* statusBar, QSettings* settings,
                         const QString& vaultPath) const;

    QJsonDocument m_document;
    QJsonArray m_entries;
};

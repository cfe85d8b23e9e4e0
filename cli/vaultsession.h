#pragma once

#include "vault/duplicates.h"
#include "vault/entry.h"

#include <QJsonArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class Database;
class PassphraseCustody;
class QSettings;

namespace cli {

struct Outcome
{
    bool ok = true;
    QString message; // for the user when !ok

    explicit operator bool() const { return ok; }
    static Outcome failure(const QString& message) { return {false, message}; }
};

// Asked when the sync server shows a host key the known-hosts file does not
// hold: the key's SHA-256 hash as hexadecimal pairs joined by colons. True
// trusts the key and records it.
using HostKeyQuestion = std::function<bool(const QString& fingerprint)>;

// One open vault of the command-line program. Every call into the vault and
// synchronisation libraries goes through this class, so that the program
// follows their interfaces in one place.
class VaultSession
{
public:
    VaultSession(QString dataLocation, QSettings* settings);
    ~VaultSession();
    VaultSession(const VaultSession&) = delete;
    VaultSession& operator=(const VaultSession&) = delete;

    // The data location of the settings (or the documents folder default),
    // as the window reads it.
    static QString defaultDataLocation(QSettings* settings);
    // The "PasswordLength" setting the entry editor passes to the generator.
    static int defaultPasswordLength(QSettings* settings);

    QString dataLocation() const { return m_dataLocation; }
    QString vaultPath() const;
    bool vaultExists() const;
    // Creates the data folder (owner-only) with its missing parents.
    bool makeFolder() const;

    // The passphrase goes into custody; the caller wipes its own copy. A
    // passphrase that replaces one also rewrites the last agreed sync state.
    Outcome setPassphrase(const QString& passphrase);

    Outcome load();
    // Writes the vault under a fresh salt and IV; the previous file stays
    // whole when this fails.
    Outcome save();

    const EntryStore& entries() const;
    Entry entry(const QString& id) const;
    // Appends the entry under a fresh ID and returns the ID; members the
    // program does not know go with it.
    QString add(Entry entry);
    void remove(const QString& id);

    // Reads an exchange file and takes its entries in place of the store's.
    Outcome importFile(const QString& path);
    // Writes every entry, passwords in the clear, to an owner-only file.
    Outcome exportFile(const QString& path) const;

    QVector<DuplicatePair> duplicates() const;

    // Empty when the length is out of range or the random source failed
    // (then *sourceFailed is set); `why` tells the user which.
    static QString generatePassword(int length, bool* sourceFailed, QString* why);

    // Synchronisation with the server, when "SSHenabled" is set.
    bool syncEnabled() const;
    // Fetches the server's copy beside the vault; the local vault is untouched.
    Outcome fetch(const HostKeyQuestion& ask);
    bool fetchedCopyExists() const;
    // After the load (or without a local vault): the fetched copy takes part
    // only when it opens with the passphrase.
    enum class ServerCopy { NotFetched, Used, MergedUnsaved, Unreadable };
    // `unreadable` gets the reason a fetched copy did not open.
    ServerCopy reconcile(Outcome* failure, QString* unreadable);
    // After a save: merges with the server's copy when it changed since the
    // last agreement, then uploads.
    Outcome push(const HostKeyQuestion& ask);

private:
    template <typename Work> Outcome withPassphrase(Work work);

    QString m_dataLocation;
    QSettings* m_settings;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<PassphraseCustody> m_custody;
};

} // namespace cli

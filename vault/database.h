// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"
#include "vault/entrymerge.h"
#include "vault/entrystore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

struct DerivedKey;
class QFile;

// The in-memory entry store of an unlocked vault, and the reader and writer of
// its file. The file is IV (12 bytes), salt (64), GCM tag (16), ciphertext.
class Database
{
public:
    static QString vaultFileName() { return QStringLiteral("entries.qmt"); }
    static QString vaultFilePath(const QString& dataLocation) { return dataLocation + vaultFileName(); }
    // Beside the vault, in the vault's own format and under its passphrase:
    // what the browser's connections leave (read and written by the browser's
    // side). A change of the passphrase rewrites it too.
    static QString browserFileName() { return QStringLiteral("browser.qmt"); }

    // Removes what a save that was killed midway left beside the vault: the
    // temporary file the new vault was being written to ("entries.qmt." and
    // six letters or digits). No other file, and never the file of a save
    // still running: it waits for the folder's other writers.
    static void removeLeftoverSaveFiles(const QString& dataLocation);

    struct LoadResult
    {
        // Damaged: the file is authentic, but what it holds is not the
        // array of entries a vault is.
        enum class Failure { None, NoKey, Unreadable, TooShort, NotAuthentic, Damaged };
        Failure failure = Failure::None;
        QString message; // for the user; empty after a successful load

        explicit operator bool() const { return failure == Failure::None; }
    };

    struct SaveResult
    {
        SaveResult() = default;
        SaveResult(bool written, QString why) : saved(written), reason(std::move(why)) {}

        bool saved = false;
        QString reason; // the system's reason why the vault was not written
        // Another writer had changed the file: its changes were merged into
        // the store (also when the write then failed).
        bool merged = false;
        // Another writer's file that did not open with this passphrase was
        // kept here before the vault replaced it.
        QString otherCopyKeptAt;

        explicit operator bool() const { return saved; }
    };

    // The vault file as this store last read or wrote it. A save compares
    // the file on disk with it to see whether another writer has been there,
    // and merges from these versions. No entry text is kept.
    struct FileState
    {
        QByteArray digest; // SHA-256 of the file's bytes; empty: nothing known
        EntryVersions versions;
    };
    const FileState& fileState() const;
    void setFileState(FileState state);
    // A load works out the versions of what it read beside whatever follows
    // it, and a save those of what it wrote, so that the next save finds
    // them ready. A caller that will most likely not save again asks for them
    // on demand instead: then the next save that merges (or fileState())
    // works them out, from the entries as they were loaded or written.
    void setVersionsOnDemand(bool onDemand) { m_versionsOnDemand = onDemand; }
    // Tells one vault file from another by its header (every write draws a
    // fresh IV and salt, and the tag authenticates the rest) and its size,
    // so that a save can check the file on disk without reading all of it.
    static QByteArray fileDigest(const QByteArray& fileBytes);

    void addEntry(const Entry& entry);
    // An entry already built as a record (EntryStore::recordOf).
    void addRecord(EntryRecordPointer record);
    void addEntry(const QString& title, const QString& user, const QString& password, const QString& url,
                  const QString& notes, bool pinned, const QString& id);
    // The stored object of the first entry with this ID; empty when none has it.
    QJsonObject findEntry(const QString& id) const;
    std::optional<Entry> entry(const QString& id) const;
    void removeEntry(const QString& id);
    // Removes the entry at this place of `entries()`.
    void removeEntryAt(qsizetype index);
    const EntryStore& entries() const { return m_entries; }

    // passphrase: NUL-terminated UTF-16, as held in custody. The vault file
    // is read only when it is a regular file no larger than FileReader allows.
    // A successful load remembers the file's state.
    LoadResult load(const char16_t* passphrase, const QString& dataLocation);

    // Fills `key` with the key for a vault file's salt (Crypto::saltLength()
    // bytes); false when there is none. The caller wipes the key after use.
    using KeySource = std::function<bool(const unsigned char* salt, DerivedKey& key)>;

    // Decodes the bytes of a vault file with the key `keyFor` gives for its
    // salt. On success the store holds the file's entries; a file too short,
    // a missing key, a tag that does not verify or content that is not a JSON
    // array leave the store unchanged.
    // The file's state is left to the caller, who knows where the bytes
    // came from.
    LoadResult loadFromFileBytes(const QByteArray& fileBytes, const KeySource& keyFor);
    // The same with the key of a passphrase (NUL-terminated UTF-16).
    LoadResult loadFromFileBytes(const QByteArray& fileBytes, const char16_t* passphrase);

    // Takes `entries` as the store's; the file's state is left to the caller.
    void setEntries(EntryStore entries);

    // Takes decrypted vault content as the store's entries (see
    // entriesFromPlaintext).
    void setEntriesFromPlaintext(const QByteArray& plaintext);

    // Encrypts the entries under a fresh salt and IV and replaces the vault
    // file; with `discard` the store is emptied afterwards (and the file's
    // state forgotten). An upload is the caller's, once save has returned.
    //
    // Writers of one folder take turns. When the file on disk is no longer
    // the one this store last read or wrote, it is opened with the same
    // passphrase and its entries are merged into the store before the write;
    // one that does not open is kept as a backup first.
    SaveResult save(const char16_t* passphrase, const QString& dataLocation, bool discard);

    // Starts deriving, beside whatever the caller does next, the key the next
    // save writes under (a fresh salt), for a caller that knows it will save:
    // that save waits for it instead of deriving a key of its own after the
    // load's. A save under another passphrase derives its own. The key is
    // wiped once a save has used it, and by dropPreparedSaveKey.
    void prepareSaveKey(const char16_t* passphrase);
    void dropPreparedSaveKey();

    // Writes `entries` as a vault file at `filePath` under a fresh salt and
    // IV, with the same care as the vault itself; the store is not involved.
    static SaveResult writeCopy(const EntryStore& entries, const char16_t* passphrase,
                                const QString& filePath);

    void replaceFromDocument(const QJsonDocument& imported);

    // Parses decrypted vault content into entries: anything but a
    // top-level array gives no entries.
    static EntryStore entriesFromPlaintext(const QByteArray& plaintext);

private:
    // Decrypts `fileBytes` where they lie and takes the entries they hold;
    // EntryStore::jsonTextPadding bytes past the end must be readable. The
    // caller wipes the buffer afterwards, which then holds plaintext. Each
    // record read goes through `share` when there is one.
    LoadResult loadInPlace(char* fileBytes, qsizetype size, const KeySource& keyFor,
                           const EntryStore::RecordSharing& share = {});
    // Reads the vault file at `path`, of `fileSize` bytes, without holding
    // it whole: its tag is checked in a first pass, and a second one
    // decrypts and parses it a stretch at a time. Nothing when the file is
    // to be read whole instead: it changed between the passes, or its text
    // does not read piecewise.
    std::optional<LoadResult> loadInStretches(const QString& path, qint64 fileSize, const KeySource& keyFor,
                                              const EntryStore::RecordSharing& share);
    SaveResult takeInChangesOnDisk(const QString& vaultPath, const QByteArray& passphraseUtf8,
                                   std::optional<EntryVersions>& mergedVersions);
    // Writes the entries as a vault file at `path` under `key` and a fresh
    // IV; `digest` gets the new file's digest.
    static SaveResult writeEncrypted(const EntryStore& entries, const DerivedKey& key, const QString& path,
                                     QByteArray& digest);
    // Replaces the file at `path` with what `writeContent` writes.
    static SaveResult writeVaultFile(const QString& path,
                                     const std::function<SaveResult(QFile&)>& writeContent);
    static QString temporaryNameFor(const QString& path);
    static QByteArray digestOf(QByteArrayView head, qint64 fileSize);

    EntryStore m_entries;
    void settleVersions() const;

    mutable FileState m_fileState;
    mutable std::future<EntryVersions> m_versionsBeingBuilt;
    bool m_versionsOnDemand = false;

    struct PreparedSaveKey;
    struct PreparedSaveKeyDeleter
    {
        void operator()(PreparedSaveKey* prepared) const;
    };
    std::unique_ptr<PreparedSaveKey, PreparedSaveKeyDeleter> m_preparedSaveKey;
};

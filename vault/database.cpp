// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/database.h"

#include "platform/filesync.h"
#include "platform/folderlock.h"
#include "platform/largebuffer.h"
#include "platform/regularfile.h"
#include "vault/crypto.h"
#include "vault/filereader.h"
#include "vault/recordarena.h"
#include "vault/secretwipe.h"
#include "vault/systempath.h"
#include "vault/vaultbackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <openssl/evp.h>

namespace {

QString encryptionFailedText()
{
    return QCoreApplication::translate("Database", "The vault could not be encrypted.");
}

// A full disk first takes part of a write; only the write after it tells why.
bool writeAll(QFile& file, QByteArrayView bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 chunk = file.write(bytes.data() + written, bytes.size() - written);
        if (chunk <= 0)
            return false;
        written += chunk;
    }
    return true;
}

QByteArray passphraseToUtf8(const char16_t* passphrase)
{
    QString text = QString::fromUtf16(passphrase);
    QByteArray utf8 = text.toUtf8();
    wipeSecret(text);
    return utf8;
}

unsigned char* bytesOf(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

// The key for a vault file's salt, from the passphrase's UTF-8 bytes.
Database::KeySource keyFromPassphrase(const QByteArray& passphraseUtf8)
{
    return [&passphraseUtf8](const unsigned char* salt, DerivedKey& key) {
        bool derived = false;
        key = Crypto().deriveKey(passphraseUtf8.constData(), salt, &derived);
        return derived;
    };
}

// Takes the pages of a fresh buffer on `threads` threads at once, each
// its own slice of whole large pages.
void touchOnThreads(platform::LargeBuffer& buffer, unsigned threads)
{
    constexpr std::size_t page = platform::LargeBuffer::alignment;
    const std::size_t size = buffer.size();
    const std::size_t slice = (size / std::max(1u, threads) + page - 1) / page * page;
    if (slice == 0)
        return;
    std::vector<std::thread> helpers;
    for (std::size_t from = slice; from < size; from += slice)
        helpers.emplace_back([&buffer, from, slice] { buffer.touchPages(from, from + slice); });
    buffer.touchPages(0, slice);
    for (std::thread& helper : helpers)
        helper.join();
}

// Finds, for a record read from another copy of the vault, the equal record
// the store holds, so that the entries both copies hold are kept once while
// they are merged. Records with members beyond the block are left out: they
// are rare, and equal blocks do not make them equal.
class SharedRecords
{
public:
    explicit SharedRecords(const EntryStore& entries) : m_entries(entries)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * static_cast<std::size_t>(entries.size()))
            capacity *= 2;
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const EntryRecord& record = entries.record(i);
            if (!plain(record))
                continue;
            // Of equal records, the first is the one shared.
            const std::size_t hash = hashOf(record);
            std::size_t slot = hash & m_mask;
            for (; m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
                if (heldMatches(m_slots[slot], hash, record))
                    break;
            }
            if (m_slots[slot] == 0)
                m_slots[slot] = (tagOf(hash) << 32) | (static_cast<std::uint64_t>(i) + 1);
        }
    }

    EntryRecordPointer share(EntryRecordPointer read) const
    {
        if (!plain(*read))
            return read;
        const std::size_t hash = hashOf(*read);
        for (std::size_t slot = hash & m_mask; m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
            if (heldMatches(m_slots[slot], hash, *read))
                return m_entries.recordPointer(indexOf(m_slots[slot]));
        }
        return read;
    }

private:
    static bool plain(const EntryRecord& record) { return !record.otherMembers() && !record.nonObject(); }
    static std::size_t hashOf(const EntryRecord& record) { return qHash(record.canonicalBytes()); }
    static std::uint64_t tagOf(std::size_t hash) { return static_cast<std::uint64_t>(hash) >> 32; }
    static qsizetype indexOf(std::uint64_t held) { return static_cast<qsizetype>((held & 0xffffffffu) - 1); }
    bool heldMatches(std::uint64_t held, std::size_t hash, const EntryRecord& record) const
    {
        return (held >> 32) == tagOf(hash) && m_entries.record(indexOf(held)) == record;
    }

    const EntryStore& m_entries;
    std::vector<std::uint64_t> m_slots; // tag of the hash, index + 1; 0 is free
    std::size_t m_mask = 0;
};

} // namespace

const Database::FileState& Database::fileState() const
{
    settleVersions();
    return m_fileState;
}

void Database::setFileState(FileState state)
{
    // Versions left for on demand are not worked out only to be dropped.
    if (m_versionsBeingBuilt.valid() &&
        m_versionsBeingBuilt.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
        m_versionsBeingBuilt.wait();
    m_versionsBeingBuilt = {};
    m_fileState = std::move(state);
}

void Database::settleVersions() const
{
    if (m_versionsBeingBuilt.valid())
        m_fileState.versions = m_versionsBeingBuilt.get();
}

QByteArray Database::fileDigest(const QByteArray& fileBytes)
{
    return digestOf(
        QByteArrayView(fileBytes).first(std::min<qsizetype>(fileBytes.size(), Crypto::headerLength())),
        fileBytes.size());
}

QByteArray Database::digestOf(QByteArrayView head, qint64 fileSize)
{
    QByteArray described(head.size() + static_cast<qsizetype>(sizeof fileSize), Qt::Uninitialized);
    std::memcpy(described.data(), head.data(), static_cast<std::size_t>(head.size()));
    std::memcpy(described.data() + head.size(), &fileSize, sizeof fileSize);
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(described.constData(), static_cast<size_t>(described.size()), bytesOf(digest), &length,
                   EVP_sha256(), nullptr) != 1)
        return {};
    digest.resize(static_cast<qsizetype>(length));
    return digest;
}

void Database::addEntry(const Entry& entry)
{
    m_entries.append(entry);
}

void Database::addRecord(EntryRecordPointer record)
{
    m_entries.append(std::move(record));
}

void Database::addEntry(const QString& title, const QString& user, const QString& password,
                        const QString& url, const QString& notes, bool pinned, const QString& id)
{
    Entry entry;
    entry.title = title;
    entry.user = user;
    entry.password = password;
    entry.url = url;
    entry.notes = notes;
    entry.pinned = pinned;
    entry.id = id;
    addEntry(entry);
}

QJsonObject Database::findEntry(const QString& id) const
{
    const qsizetype index = m_entries.indexOf(id);
    return index < 0 ? QJsonObject() : m_entries.object(index);
}

std::optional<Entry> Database::entry(const QString& id) const
{
    const qsizetype index = m_entries.indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_entries.entry(index);
}

void Database::removeEntry(const QString& id)
{
    const qsizetype index = m_entries.indexOf(id);
    if (index >= 0)
        m_entries.removeAt(index);
}

void Database::removeEntryAt(qsizetype index)
{
    m_entries.removeAt(index);
}

EntryStore Database::entriesFromPlaintext(const QByteArray& plaintext)
{
    return EntryStore::fromJsonText(plaintext);
}

void Database::setEntriesFromPlaintext(const QByteArray& plaintext)
{
    m_entries = entriesFromPlaintext(plaintext);
}

namespace {

Database::LoadResult loadFailure(Database::LoadResult::Failure failure)
{
    using Failure = Database::LoadResult::Failure;
    switch (failure) {
    case Failure::None:
    case Failure::Unreadable:
        break;
    case Failure::NoKey:
        return {failure,
                QCoreApplication::translate("Database", "The key could not be derived from the passphrase.")};
    case Failure::TooShort:
        return {failure, QCoreApplication::translate("Database", "The vault file is damaged (too short).")};
    case Failure::NotAuthentic:
        return {failure,
                QCoreApplication::translate("Database", "Wrong passphrase, or the vault file is damaged.")};
    case Failure::Damaged:
        return {failure, QCoreApplication::translate("Database", "The vault file is damaged.")};
    }
    return {failure, {}};
}

} // namespace

Database::LoadResult Database::load(const char16_t* passphrase, const QString& dataLocation)
{
    if (!passphrase)
        return loadFailure(LoadResult::Failure::NoKey);
    const QString vaultPath = vaultFilePath(dataLocation);
    QByteArray passphraseUtf8 = passphraseToUtf8(passphrase);
    const SecretGuard wipePassphrase(passphraseUtf8);

    // The key is derived from the salt in the file's header while the rest
    // of the file is read.
    QByteArray head;
    qint64 fileSizeAtHead = 0;
    DerivedKey earlyKey{};
    bool haveEarlyKey = false;
    std::thread deriver;
    if (FileReader::readHead(vaultPath, Crypto::headerLength(), head, fileSizeAtHead) &&
        head.size() == Crypto::headerLength()) {
        deriver = std::thread([&] {
            haveEarlyKey = keyFromPassphrase(passphraseUtf8)(bytesOf(head) + Crypto::ivLength(), earlyKey);
        });
    }
    const auto takeEarlyKey = [&] {
        if (deriver.joinable())
            deriver.join();
    };
    // Whatever way the load ends, the thread is done and its key wiped.
    const auto done = qScopeGuard([&] {
        takeEarlyKey();
        wipeDerivedKey(earlyKey);
    });

    // The file is decrypted where it was read, with room for the reader past
    // the end.
    platform::LargeBuffer contents;
    std::optional<RecordArena::Prepared> recordRoom;
    qsizetype size = 0;
    const FileReader::Result read = FileReader::read(vaultPath, [&](qsizetype fileSize) {
        size = fileSize;
        contents = platform::LargeBuffer(static_cast<std::size_t>(fileSize + EntryStore::jsonTextPadding));
        // A large file's pages are taken on a few threads beside the
        // derivation, instead of one at a time by the read.
        constexpr qsizetype manyPages = 16 * 1024 * 1024;
        if (fileSize >= manyPages) {
            // So are the pages of the store's records, about half the text.
            recordRoom.emplace(static_cast<std::size_t>(fileSize / 2));
            touchOnThreads(contents, std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
        }
        return contents.data();
    });
    if (!read)
        return {LoadResult::Failure::Unreadable, read.message};

    const QByteArray digest =
        digestOf(QByteArrayView(contents.data(), std::min<qsizetype>(size, Crypto::headerLength())), size);
    // A file replaced between the two reads has a salt of its own.
    const KeySource derive = keyFromPassphrase(passphraseUtf8);
    const LoadResult loaded =
        loadInPlace(contents.data(), size, [&](const unsigned char* salt, DerivedKey& key) {
            takeEarlyKey();
            if (haveEarlyKey && std::memcmp(earlyKey.salt, salt, Crypto::saltLength()) == 0) {
                key = earlyKey;
                return true;
            }
            return derive(salt, key);
        });
    recordRoom.reset();
    if (loaded) {
        // The versions only matter to a save that finds another writer's
        // file, so they are worked out beside whatever follows the load, or
        // by the first save that needs them.
        setFileState({digest, {}});
        m_versionsBeingBuilt = std::async(m_versionsOnDemand ? std::launch::deferred : std::launch::async,
                                          [entries = m_entries] { return EntryVersions(entries); });
    }
    return loaded;
}

Database::LoadResult Database::loadFromFileBytes(const QByteArray& fileBytes, const KeySource& keyFor)
{
    // Decrypted in a copy of its own, with room for the reader past the end.
    QByteArray copy(fileBytes.size() + EntryStore::jsonTextPadding, Qt::Uninitialized);
    copy.resize(fileBytes.size());
    if (!fileBytes.isEmpty())
        std::memcpy(copy.data(), fileBytes.constData(), static_cast<std::size_t>(fileBytes.size()));
    const LoadResult loaded = loadInPlace(copy.data(), copy.size(), keyFor);
    wipeSecret(copy);
    return loaded;
}

Database::LoadResult Database::loadInPlace(char* fileBytes, qsizetype size, const KeySource& keyFor,
                                           const EntryStore::RecordSharing& share)
{
    if (size < Crypto::headerLength())
        return loadFailure(LoadResult::Failure::TooShort);
    // Crypto counts in int; FileReader keeps vault files far below that.
    if (size - Crypto::headerLength() > INT_MAX)
        return loadFailure(LoadResult::Failure::NotAuthentic);

    unsigned char* iv = reinterpret_cast<unsigned char*>(fileBytes);
    const unsigned char* salt = iv + Crypto::ivLength();
    const unsigned char* tag = salt + Crypto::saltLength();
    unsigned char* ciphertext = iv + Crypto::headerLength();
    const int ciphertextLength = static_cast<int>(size - Crypto::headerLength());

    DerivedKey key{};
    const bool haveKey = keyFor && keyFor(salt, key);
    if (!haveKey) {
        wipeDerivedKey(key);
        return loadFailure(LoadResult::Failure::NoKey);
    }

    // GCM decrypts where the ciphertext lies; the plaintext is used only
    // once the tag has verified.
    const int plaintextLength =
        Crypto().decrypt(ciphertext, ciphertextLength, tag, key.key, iv, Crypto::ivLength(), ciphertext);
    wipeDerivedKey(key);
    if (plaintextLength <= 0)
        return loadFailure(LoadResult::Failure::NotAuthentic);
    // Authentic text that is no array of entries is not an empty vault:
    // taken as one, the next save would write over what it holds.
    std::optional<EntryStore> entries = EntryStore::fromJsonArrayText(
        QByteArrayView(reinterpret_cast<const char*>(ciphertext), plaintextLength),
        EntryStore::JsonTextPadding::Present, share);
    if (!entries)
        return loadFailure(LoadResult::Failure::Damaged);
    m_entries = std::move(*entries);
    return {};
}

std::optional<Database::LoadResult> Database::loadInStretches(const QString& path, qint64 fileSize,
                                                              const KeySource& keyFor,
                                                              const EntryStore::RecordSharing& share)
{
    // The caller found a regular file of this size a moment ago, under the
    // folder lock; a file that is something else now is read whole, by the
    // reader that refuses what is no vault.
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || fileSize < Crypto::headerLength() ||
        fileSize > FileReader::sizeLimit() || fileSize - Crypto::headerLength() > INT_MAX)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != fileSize)
        return std::nullopt;
    unsigned char header[Crypto::headerLength()];
    if (file.read(reinterpret_cast<char*>(header), Crypto::headerLength()) != Crypto::headerLength())
        return std::nullopt;
    const unsigned char* iv = header;
    const unsigned char* salt = iv + Crypto::ivLength();
    const unsigned char* tag = salt + Crypto::saltLength();
    DerivedKey key{};
    const auto wipeKey = qScopeGuard([&key] { wipeDerivedKey(key); });
    if (!keyFor || !keyFor(salt, key))
        return loadFailure(LoadResult::Failure::NoKey);

    constexpr qsizetype pieceSize = 1024 * 1024;
    constexpr qsizetype stretchSize = 16 * 1024 * 1024;
    QByteArray ciphertext(pieceSize, Qt::Uninitialized);
    // The first pass's text, never used, goes to one piece of its own.
    QByteArray plaintext(pieceSize, Qt::Uninitialized);
    const SecretGuard wipePlaintext(plaintext);
    // One pass over the file; false when it could not be read to its end.
    const auto eachPiece = [&](const std::function<bool(qsizetype length)>& take) {
        if (!file.seek(Crypto::headerLength()))
            return false;
        for (qint64 left = fileSize - Crypto::headerLength(); left > 0;) {
            const qint64 length = file.read(ciphertext.data(), std::min<qint64>(pieceSize, left));
            if (length <= 0 || !take(static_cast<qsizetype>(length)))
                return false;
            left -= length;
        }
        return true;
    };
    const auto decryptInto = [&](GcmDecryption& decryption, qsizetype length, char* out) {
        return decryption.update(reinterpret_cast<const unsigned char*>(ciphertext.constData()),
                                 static_cast<int>(length), reinterpret_cast<unsigned char*>(out));
    };

    // The text is used only once the tag has verified.
    {
        GcmDecryption check(key.key, iv);
        if (!eachPiece([&](qsizetype length) { return decryptInto(check, length, plaintext.data()); }))
            return std::nullopt;
        if (!check.finish(tag) || fileSize == Crypto::headerLength())
            return loadFailure(LoadResult::Failure::NotAuthentic);
    }
    GcmDecryption decryption(key.key, iv);
    EntryStoreStretchReader reader(stretchSize, share);
    if (!eachPiece([&](qsizetype length) {
            return decryptInto(decryption, length, reader.room(length)) && reader.fed(length);
        }))
        return std::nullopt;
    // A file written over between the passes is read again, whole.
    if (!decryption.finish(tag))
        return std::nullopt;
    std::optional<EntryStore> entries = reader.finish();
    if (!entries)
        return std::nullopt;
    m_entries = std::move(*entries);
    return LoadResult{};
}

struct Database::PreparedSaveKey
{
    QByteArray passphraseUtf8;
    DerivedKey key{};
    bool derived = false;
    std::thread deriver;
};

Database::SaveResult Database::save(const char16_t* passphrase, const QString& dataLocation, bool discard)
{
    // Without a passphrase there is nothing to encrypt under; an empty key
    // would turn the vault into one anybody can open.
    if (!passphrase)
        return {false, QCoreApplication::translate("Database", "No master passphrase is held.")};
    const Crypto crypto;
    QByteArray passphraseUtf8 = passphraseToUtf8(passphrase);
    const QString vaultPath = vaultFilePath(dataLocation);

    // The new key does not depend on the text, so the derivation runs beside
    // the check of the file on disk and the serialisation (or ran earlier,
    // when the caller prepared it); the caller still gets a synchronous save.
    DerivedKey key;
    bool derived = false;
    std::thread deriver;
    if (m_preparedSaveKey) {
        const std::unique_ptr<PreparedSaveKey, PreparedSaveKeyDeleter> prepared =
            std::move(m_preparedSaveKey);
        prepared->deriver.join();
        if (prepared->derived && prepared->passphraseUtf8.size() == passphraseUtf8.size() &&
            secretsEqual(prepared->passphraseUtf8.constData(), passphraseUtf8.constData(),
                         std::size_t(passphraseUtf8.size()))) {
            key = prepared->key;
            derived = true;
        }
    }
    if (!derived)
        deriver = std::thread([&] { key = crypto.deriveKey(passphraseUtf8.constData(), nullptr, &derived); });

    SaveResult written;
    {
        // From the read of the file on disk to its replacement, the other
        // writers of the folder wait.
        const platform::FolderLock folderLock(systemPath(dataLocation).toStdString());
        std::optional<EntryVersions> versions;
        const SaveResult taken = takeInChangesOnDisk(vaultPath, passphraseUtf8, versions);
        // What the file will hold is known from here on: its versions are
        // counted beside the writing, which only reads the entries too, or,
        // for a caller that will most likely not save again, left for on
        // demand from the entries as written.
        std::future<EntryVersions> counting;
        if (taken && !versions && !discard && m_versionsOnDemand)
            counting =
                std::async(std::launch::deferred, [entries = m_entries] { return EntryVersions(entries); });
        else if (taken && !versions && !discard)
            counting = std::async(std::launch::async, [this] { return EntryVersions(m_entries); });
        if (deriver.joinable())
            deriver.join();
        wipeSecret(passphraseUtf8);

        QByteArray digest;
        written = taken;
        if (taken && !derived)
            written = {false, encryptionFailedText()};
        else if (taken)
            written = writeEncrypted(m_entries, key, vaultPath, digest);
        wipeDerivedKey(key);
        if (counting.valid() && !m_versionsOnDemand)
            versions = counting.get();
        written.merged = taken.merged;
        written.otherCopyKeptAt = taken.otherCopyKeptAt;
        if (written && versions) {
            setFileState({digest, std::move(*versions)});
        } else if (written) {
            setFileState({digest, {}});
            m_versionsBeingBuilt = std::move(counting);
        }
    }
    if (!written)
        return written;

    if (discard) {
        m_entries.clear();
        setFileState({});
    }
    return written;
}

void Database::PreparedSaveKeyDeleter::operator()(PreparedSaveKey* prepared) const
{
    if (prepared->deriver.joinable())
        prepared->deriver.join();
    wipeSecret(prepared->passphraseUtf8);
    wipeDerivedKey(prepared->key);
    delete prepared;
}

void Database::prepareSaveKey(const char16_t* passphrase)
{
    m_preparedSaveKey.reset();
    if (!passphrase)
        return;
    m_preparedSaveKey.reset(new PreparedSaveKey);
    PreparedSaveKey* prepared = m_preparedSaveKey.get();
    prepared->passphraseUtf8 = passphraseToUtf8(passphrase);
    prepared->deriver = std::thread([prepared] {
        const Crypto crypto;
        prepared->key = crypto.deriveKey(prepared->passphraseUtf8.constData(), nullptr, &prepared->derived);
    });
}

void Database::dropPreparedSaveKey()
{
    m_preparedSaveKey.reset();
}

// A fresh IV, the key's salt, the tag and the ciphertext. The text is
// encrypted and written a piece at a time, so neither it nor the file is
// ever whole in memory; the tag, known at the end, goes back into the header.
Database::SaveResult Database::writeEncrypted(const EntryStore& entries, const DerivedKey& key,
                                              const QString& path, QByteArray& digest)
{
    constexpr qsizetype chunkSize = 1024 * 1024;
    return writeVaultFile(path, [&](QFile& file) -> SaveResult {
        unsigned char header[Crypto::headerLength()];
        unsigned char* iv = header;
        unsigned char* salt = iv + Crypto::ivLength();
        unsigned char* tag = salt + Crypto::saltLength();
        if (Crypto().randomBytes(iv, Crypto::ivLength()) != 1)
            return {false, encryptionFailedText()};
        std::memcpy(salt, key.salt, Crypto::saltLength());
        std::memset(tag, 0, Crypto::tagLength());
        const QByteArrayView headerBytes(reinterpret_cast<const char*>(header), Crypto::headerLength());

        // The header goes out with the first piece, in one write.
        GcmEncryption encryption(key.key, iv);
        QByteArray out(Crypto::headerLength() + chunkSize, Qt::Uninitialized);
        std::memcpy(out.data(), header, Crypto::headerLength());
        qsizetype pending = Crypto::headerLength();
        qint64 fileSize = 0;
        bool writeFailed = false;
        // A file the reader would refuse is no vault: the write stops at the
        // piece that passes the reader's limit, before the old file is replaced.
        const qint64 sizeLimit = FileReader::sizeLimit();
        qint64 sizeReached = 0;
        const auto writePending = [&] {
            writeFailed = !writeAll(file, QByteArrayView(out.constData(), pending));
            fileSize += pending;
            pending = 0;
            return !writeFailed;
        };
        const bool encrypted = entries.writeIndentedJson(chunkSize, [&](QByteArrayView piece) {
            if (piece.size() > INT_MAX)
                return false;
            if (fileSize + pending + piece.size() > sizeLimit) {
                sizeReached = fileSize + pending + piece.size();
                return false;
            }
            if (pending + piece.size() > out.size())
                out.resize(pending + piece.size());
            const auto length = static_cast<int>(piece.size());
            if (!encryption.update(reinterpret_cast<const unsigned char*>(piece.data()), length,
                                   reinterpret_cast<unsigned char*>(out.data() + pending)))
                return false;
            pending += length;
            return writePending();
        });
        if (!writeFailed && pending > 0)
            writePending();
        if (writeFailed)
            return {false, file.errorString()};
        if (sizeReached > 0)
            return {false,
                    QCoreApplication::translate(
                        "Database", "The vault would be larger than %1 (the write stopped at %2 bytes); it "
                                    "was not written.")
                        .arg(FileReader::sizeText(sizeLimit), QLocale().toString(sizeReached))};
        if (!encrypted || !encryption.finish(tag))
            return {false, encryptionFailedText()};
        if (!file.seek(Crypto::ivLength() + Crypto::saltLength()) ||
            !writeAll(file, headerBytes.sliced(Crypto::ivLength() + Crypto::saltLength())))
            return {false, file.errorString()};
        digest = digestOf(headerBytes, fileSize);
        return {true, {}};
    });
}

Database::SaveResult Database::writeCopy(const EntryStore& entries, const char16_t* passphrase,
                                         const QString& filePath)
{
    if (!passphrase)
        return {false, QCoreApplication::translate("Database", "No master passphrase is held.")};
    QByteArray passphraseUtf8 = passphraseToUtf8(passphrase);
    bool derived = false;
    DerivedKey key = Crypto().deriveKey(passphraseUtf8.constData(), nullptr, &derived);
    wipeSecret(passphraseUtf8);
    QByteArray digest;
    const SaveResult written =
        derived ? writeEncrypted(entries, key, filePath, digest) : SaveResult{false, encryptionFailedText()};
    wipeDerivedKey(key);
    return written;
}

Database::LoadResult Database::loadFromFileBytes(const QByteArray& fileBytes, const char16_t* passphrase)
{
    if (!passphrase)
        return loadFailure(LoadResult::Failure::NoKey);
    QByteArray passphraseUtf8 = passphraseToUtf8(passphrase);
    const LoadResult loaded = loadFromFileBytes(fileBytes, keyFromPassphrase(passphraseUtf8));
    wipeSecret(passphraseUtf8);
    return loaded;
}

void Database::setEntries(EntryStore entries)
{
    m_entries = std::move(entries);
}

// Runs under the folder lock. A file that is missing or cannot be read is
// replaced as it always was; so is the file this store last read or wrote.
Database::SaveResult Database::takeInChangesOnDisk(const QString& vaultPath, const QByteArray& passphraseUtf8,
                                                   std::optional<EntryVersions>& mergedVersions)
{
    SaveResult taken{true, {}};
    QByteArray head;
    qint64 fileSize = 0;
    if (!FileReader::readHead(vaultPath, Crypto::headerLength(), head, fileSize) ||
        digestOf(head, fileSize) == m_fileState.digest)
        return taken;
    // The key for the other copy's salt is derived beside the lookup of the
    // store's records below.
    DerivedKey earlyKey{};
    bool haveEarlyKey = false;
    std::thread deriver;
    if (head.size() == Crypto::headerLength()) {
        deriver = std::thread([&] {
            haveEarlyKey = keyFromPassphrase(passphraseUtf8)(bytesOf(head) + Crypto::ivLength(), earlyKey);
        });
    }
    const auto takeEarlyKey = [&] {
        if (deriver.joinable())
            deriver.join();
    };
    // The store's records are looked up meanwhile, for the other copy's
    // reader to share those it reads again.
    std::optional<SharedRecords> shared;
    std::thread lookup([&] { shared.emplace(m_entries); });
    const auto done = qScopeGuard([&] {
        takeEarlyKey();
        wipeDerivedKey(earlyKey);
        if (lookup.joinable())
            lookup.join();
    });
    Database other;
    LoadResult opened;
    EntryRecordPointer dropped;
    const KeySource keyForSalt = [&](const unsigned char* salt, DerivedKey& key) {
        takeEarlyKey();
        if (haveEarlyKey && std::memcmp(earlyKey.salt, salt, Crypto::saltLength()) == 0) {
            key = earlyKey;
            return true;
        }
        return keyFromPassphrase(passphraseUtf8)(salt, key);
    };
    const EntryStore::RecordSharing shareRecord = [&](EntryRecordPointer read) {
        if (lookup.joinable())
            lookup.join();
        EntryRecordPointer kept = shared->share(read);
        // The record read last and not kept lives until the next one is
        // read: the records' allocator gives a chunk back as soon as nothing
        // in it is alive, and would otherwise take and give back a chunk for
        // every record.
        if (kept != read)
            dropped = std::move(read);
        return kept;
    };
    // The other copy is read a stretch at a time where it can be, so that
    // neither its file nor its text is ever whole in memory beside the
    // store; otherwise whole, into one large buffer sized from the file,
    // where it is decrypted and parsed, and which is wiped as it goes back.
    if (std::optional<LoadResult> inStretches =
            other.loadInStretches(vaultPath, fileSize, keyForSalt, shareRecord))
        opened = std::move(*inStretches);
    else {
        platform::LargeBuffer contents;
        // Where the system has no large buffer to give, the heap's, as
        // before: a copy nobody has seen is never written over for want of
        // room to read it.
        QByteArray heapContents;
        const SecretGuard wipeHeapContents(heapContents);
        qsizetype size = 0;
        const FileReader::Result read = FileReader::read(vaultPath, [&](qsizetype bytes) {
            size = bytes;
            contents = platform::LargeBuffer(static_cast<std::size_t>(bytes + EntryStore::jsonTextPadding));
            if (contents.data())
                return contents.data();
            heapContents = QByteArray(bytes + EntryStore::jsonTextPadding, Qt::Uninitialized);
            return heapContents.data();
        });
        if (!read)
            return taken;
        char* const bytes = contents.data() ? contents.data() : heapContents.data();
        opened = other.loadInPlace(bytes, size, keyForSalt, shareRecord);
    }
    if (lookup.joinable())
        lookup.join();
    if (opened) {
        settleVersions();
        mergedVersions.emplace();
        EntryStore merged = mergeEntries(m_fileState.versions, m_entries, other.m_entries, &*mergedVersions);
        // The result shares the records it took; it holds no entry of
        // theirs and drops none of mine exactly when it is mine again.
        bool same = merged.size() == m_entries.size();
        for (qsizetype i = 0; same && i < merged.size(); ++i)
            same = merged.recordPointer(i) == m_entries.recordPointer(i);
        taken.merged = !same;
        m_entries = std::move(merged);
        return taken;
    }
    // Another passphrase or a damaged file: it is kept, never overwritten
    // unseen.
    taken.otherCopyKeptAt = VaultBackup::keep(vaultPath, QDateTime::currentDateTime());
    if (taken.otherCopyKeptAt.isEmpty())
        return {false,
                QCoreApplication::translate(
                    "Database", "Another copy of the vault is in its place and could not be kept aside.")};
    return taken;
}

// The previous vault is replaced only by a complete, durable new file: the
// bytes go to a temporary file in the same folder, which is synced and then
// renamed over the old one. Any failure leaves the old file untouched and
// removes the temporary one. (QSaveFile would sync the file a second time
// when it commits, and ignore a failure of that sync.)
Database::SaveResult Database::writeVaultFile(const QString& path,
                                              const std::function<SaveResult(QFile&)>& writeContent)
{
    QFile file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        file.setFileName(temporaryNameFor(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            !file.exists())
            return {false, file.errorString()};
    }
    if (!file.isOpen())
        return {false,
                QCoreApplication::translate("Database", "No temporary file could be made beside the vault.")};

    const auto failed = [&file](const QString& reason) {
        file.close();
        file.remove();
        return SaveResult{false, reason};
    };
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };

    if (!platform::restrictToOwner(file.handle()))
        return failed(systemReason());
    const SaveResult content = writeContent(file);
    if (!content)
        return failed(content.reason);
    if (!file.flush())
        return failed(file.errorString());
    if (!platform::flushToDisk(file.handle()))
        return failed(systemReason());
    file.close();

    int systemError = 0;
    if (!platform::replaceFile(systemPath(file.fileName()).toStdString(), systemPath(path).toStdString(),
                               &systemError)) {
        file.remove();
        return {false, QString::fromLocal8Bit(platform::systemErrorText(systemError).c_str())};
    }
    platform::syncFolder(systemPath(QFileInfo(path).absolutePath()).toStdString());
    return {true, {}};
}

// The vault's name, a dot and six letters or digits, as removeLeftoverSaveFiles
// expects of what a killed save left.
QString Database::temporaryNameFor(const QString& path)
{
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(
            characters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof characters - 1))]);
    return name;
}

void Database::removeLeftoverSaveFiles(const QString& dataLocation)
{
    // The temporary file of a save: the vault's name and six letters or digits.
    static const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(vaultFileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    // A writer's temporary file looks the same while it is being written;
    // writers hold the folder lock until theirs is renamed or removed.
    const platform::FolderLock folderLock(systemPath(dataLocation).toStdString());
    const QDir folder(dataLocation);
    const QStringList candidates = folder.entryList({vaultFileName() + QStringLiteral(".??????")},
                                                    QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : candidates) {
        if (leftover.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

void Database::replaceFromDocument(const QJsonDocument& imported)
{
    EntryStore replaced;
    const QJsonArray source = imported.array();
    replaced.reserve(source.size());
    for (const QJsonValue& value : source) {
        QJsonObject entry = value.toObject();
        if (!entry.contains(Entry::idKey()))
            entry.insert(Entry::idKey(), Entry::newId());
        replaced.append(QJsonValue(entry));
    }
    m_entries = std::move(replaced);
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/kdbx.h"

#include "vault/filereader.h"
#include "vault/foreign/kdbxcrypto.h"
#include "vault/foreign/keepassxml.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace ForeignImport {

namespace {

using namespace kdbx;

// Decrypts a KeePass 2 database held in memory and hands the XML inside it to readKeePassXml.
// readKdbx drives the work: it reads the plain header, builds a composite key from password and
// key file, runs the header's key derivation on it, and lets openKdbx3 or openKdbx4 check, decrypt
// and unpack the content into a Payload. The cheap header checks come before the derivation, which
// can take long. The helpers report failure by returning false with a translated message in
// `error`, which ends the read. The derivation limits are shared between threads and guarded by a
// mutex.
constexpr quint32 signature1 = 0x9AA2D903;
constexpr quint32 signature2 = 0xB54BFB67;
constexpr quint32 keePass1Signature2 = 0xB54BFB65;
// Refused in readHeader together with keePass1Signature2 and with the same message, but still
// recognised by looksLikeKdbx, so that the user gets to see that message.
constexpr quint32 preReleaseSignature2 = 0xB54BFB66;

// The header's fields, by their one-byte IDs.
enum Field : quint8 {
    // The enum is unscoped so that its values convert to numbers: they serve as keys of
    // Header::fields and as the %1 of damagedHeaderField, where a missing MasterSeed is reported
    // as "field 4".
    EndOfHeader = 0,
    CipherId = 2,
    CompressionFlags = 3,
    MasterSeed = 4,
    // Read for version 3 alone, like TransformRounds; version 4 carries seed and rounds inside
    // KdfParameters.
    TransformSeed = 5,
    TransformRounds = 6,
    EncryptionIv = 7,
    ProtectedStreamKey = 8,
    // Version 3's proof of the key: the decrypted content has to begin with these same 32 bytes.
    StreamStartBytes = 9,
    InnerRandomStreamId = 10,
    KdfParameters = 11,
};

// The inner header's fields in a KDBX 4 database's decrypted content.
enum InnerField : quint8 {
    InnerEnd = 0,
    InnerStreamId = 1,
    InnerStreamKey = 2,
    InnerBinary = 3,
};

// These IDs are compared as raw bytes, 16 from 32 hex digits, with the header's cipher field and
// with the "$UUID" entry of the KDF parameters. An ID that matches none of them ends the read with
// a message of its own.
const QByteArray aesCipher = QByteArray::fromHex("31c1f2e6bf714350be5805216afc5aff");
const QByteArray chaCha20Cipher = QByteArray::fromHex("d6038a2b8b6f4cb5a524339a31dbb59a");
const QByteArray twofishCipher = QByteArray::fromHex("ad68f29f576f4bb9a36ad47af965346c");
const QByteArray aesKdfId = QByteArray::fromHex("c9d9f39a628a4460bf740d08c18a4fea");
const QByteArray argon2dId = QByteArray::fromHex("ef636ddf8c29444b91f7a9a403e30a0c");
const QByteArray argon2idId = QByteArray::fromHex("9e298b1956db4773b23dfc3ec6f0a1e6");

// Held for each read and write of currentLimits, which goes through kdbxLimits and
// setKdbxLimitsForTesting.
std::mutex limitsMutex;
KdbxLimits currentLimits;

// Wipes and frees a buffer of secrets when the scope ends.
class Secret
{
public:
    Secret() = default;
    // Takes the array over by move. Qt arrays share their buffer when copied, so pass a temporary
    // or a moved array; otherwise a second owner of the secret remains outside this object.
    explicit Secret(QByteArray bytes) : data(std::move(bytes)) {}
    ~Secret() { wipeSecret(data); }
    // Not copyable, so that two objects never hold the same buffer, with one of them wiping what
    // the other still uses.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret& operator=(QByteArray bytes)
    {
        // The old secret is wiped before the assignment drops it; afterwards its memory could no
        // longer be reached. This matters for a field that may occur twice, such as the inner
        // stream key.
        wipeSecret(data);
        data = std::move(bytes);
        return *this;
    }
    QByteArray data;
};

// The hash of keys put together, its input wiped.
template <typename Hash> QByteArray hashOf(Hash hash, std::initializer_list<QByteArrayView> parts);

// Serves for absent fields as well as for those of the wrong size, since both look alike to the
// checks that call it.
QString damagedHeaderField(int field)
{
    return QCoreApplication::translate(
               "ForeignImport", "The KeePass database's header is damaged: field %1 is missing or not valid.")
        .arg(field);
}

QString damagedBlock(qint64 index)
{
    return QCoreApplication::translate(
               "ForeignImport", "The KeePass database is damaged: block %1 does not match its checksum.")
        .arg(index);
}

QString wrongKey()
{
    return QCoreApplication::translate(
        "ForeignImport", "The password or the key file is wrong. Databases protected by a hardware key "
                         "(challenge-response) cannot be read.");
}

QString damagedContent()
{
    return QCoreApplication::translate("ForeignImport",
                                       "The KeePass database's encrypted content is damaged.");
}

// A read position in a buffer whose every length field is checked against
// what the buffer still holds before anything is taken or allocated.
struct Cursor
{
    QByteArrayView data;
    qsizetype at = 0;

    // Never negative as long as `at` advances through take() and number() after a successful
    // has().
    qsizetype left() const { return data.size() - at; }
    // Compares with what is left instead of adding to `at`, so a huge length cannot overflow. A
    // negative length, possible where the format's lengths are signed, is refused here too.
    bool has(qint64 length) const { return length >= 0 && length <= left(); }
    // Does no checking that reports an error: call has() with the same length first. The view
    // returned points into `data` and lives no longer than that buffer.
    QByteArrayView take(qsizetype length)
    {
        const QByteArrayView part = data.sliced(at, length);
        at += length;
        return part;
    }
    // Needs has(sizeof(T)) beforehand. The bytes are read as little-endian whatever the machine's
    // own order, and need not be aligned.
    template <typename T> T number()
    {
        const T value = qFromLittleEndian<T>(data.constData() + at);
        at += sizeof(T);
        return value;
    }
};

// Succeeds only on the exact size: a quint32 needs 4 bytes, so 2 or 8 bytes fail, and so does the
// empty array of a missing header field. On failure `value` keeps what it had.
template <typename T> bool numberOf(QByteArrayView bytes, T& value)
{
    if (bytes.size() != sizeof(T))
        return false;
    value = qFromLittleEndian<T>(bytes.constData());
    return true;
}

// The parts one after the other in a new buffer, for hashing keys together:
// the caller wipes it, so no copy of a key is left behind.
QByteArray concatenated(std::initializer_list<QByteArrayView> parts)
{
    // The sizes are added up first so that the buffer is allocated once. Growing it part by part
    // could leave pieces of a key in memory already freed.
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    QByteArray joined(size, Qt::Uninitialized);
    qsizetype at = 0;
    for (const QByteArrayView part : parts) {
        // An empty view may have a null pointer, which memcpy must not be given even for a length
        // of zero.
        if (!part.isEmpty())
            std::memcpy(joined.data() + at, part.data(), std::size_t(part.size()));
        at += part.size();
    }
    return joined;
}

// Fixes the byte order of the block index for the KDBX 4 block keys and HMACs: 1 becomes 01
// followed by seven zero bytes.
QByteArray littleEndian64(quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

template <typename Hash> QByteArray hashOf(Hash hash, std::initializer_list<QByteArrayView> parts)
{
    // The joined input is wiped when this returns; the hash returned is itself key material in
    // most uses here, so callers keep it in a Secret.
    Secret joined(concatenated(parts));
    return hash(joined.data);
}

// Fields are kept undecoded and checked where they are used. A missing one comes back from value()
// as an empty array, so the size checks there catch absence as well.
struct Header
{
    int major = 0;
    QHash<quint8, QByteArray> fields;
    // Also the length of the stretch that version 4's checksum and HMAC cover, and the place where
    // the bytes after the header start.
    qsizetype end = 0; // where the header's last field ends
};

// A KDBX 4 header's KDF parameters: a typed key-value list.
class VariantDictionary
{
public:
    // Walks the entries until a type byte of 0, which is the sole way to succeed; running out of
    // bytes earlier is a failure. A key that occurs twice keeps its last value, and bytes after
    // the end mark are ignored.
    bool parse(QByteArrayView bytes)
    {
        Cursor cursor{bytes};
        if (!cursor.has(2))
            return false;
        const quint16 version = cursor.number<quint16>();
        // The high byte alone decides: 0x0100 and 0x01FF are accepted, 0x0200 is refused.
        if ((version & 0xFF00) > 0x0100)
            return false;
        while (true) {
            if (!cursor.has(1))
                return false;
            const quint8 type = cursor.number<quint8>();
            if (type == 0)
                return true;
            if (!cursor.has(4))
                return false;
            // Lengths are signed in this list; has() turns down a negative one before it reaches
            // take().
            const qint32 keyLength = cursor.number<qint32>();
            if (!cursor.has(keyLength))
                return false;
            const QByteArray key = cursor.take(keyLength).toByteArray();
            if (!cursor.has(4))
                return false;
            const qint32 valueLength = cursor.number<qint32>();
            if (!cursor.has(valueLength))
                return false;
            m_items.insert(key, {type, cursor.take(valueLength).toByteArray()});
        }
    }
    bool contains(const char* key) const { return m_items.contains(key); }
    // The numbers passed to get() are the type codes stored with each value: 0x42 for bytes, 0x04
    // for a 32-bit and 0x05 for a 64-bit unsigned number.
    bool bytes(const char* key, QByteArray& value) const { return get(key, 0x42, value); }
    bool uint32(const char* key, quint32& value) const
    {
        // The type code alone does not prove the length, so numberOf still checks that there are
        // exactly four bytes.
        QByteArray bytes;
        return get(key, 0x04, bytes) && numberOf(bytes, value);
    }
    bool uint64(const char* key, quint64& value) const
    {
        QByteArray bytes;
        return get(key, 0x05, bytes) && numberOf(bytes, value);
    }

private:
    bool get(const char* key, quint8 type, QByteArray& value) const
    {
        // A key stored under another type counts as not found here, though contains() says it is
        // there. transformKey uses that difference to refuse a badly typed optional entry instead
        // of ignoring it.
        const auto item = m_items.constFind(key);
        if (item == m_items.cend() || item->first != type)
            return false;
        value = item->second;
        return true;
    }
    QHash<QByteArray, std::pair<quint8, QByteArray>> m_items;
};

// Reads the outer header's fields up to its end field; `error` says why not.
bool readHeader(QByteArrayView content, Header& header, QString& error)
{
    Cursor cursor{content};
    // Two signatures and the version, four bytes each.
    if (!cursor.has(12)) {
        error = QCoreApplication::translate("ForeignImport", "This is not a KeePass database.");
        return false;
    }
    const quint32 first = cursor.number<quint32>();
    const quint32 second = cursor.number<quint32>();
    if (first == signature1 && (second == keePass1Signature2 || second == preReleaseSignature2)) {
        error = QCoreApplication::translate("ForeignImport",
                                            "This is a KeePass 1 database, which cannot be read; "
                                            "KeePass 2 databases (KDBX 3.1 and 4) can.");
        return false;
    }
    if (first != signature1 || second != signature2) {
        error = QCoreApplication::translate("ForeignImport", "This is not a KeePass database.");
        return false;
    }
    const quint32 version = cursor.number<quint32>();
    // The upper 16 bits are the major version and the lower 16 the minor one: 0x00040001 is 4.1,
    // 0x00030001 is 3.1.
    header.major = int(version >> 16);
    const int minor = int(version & 0xFFFF);
    if ((header.major != 3 && header.major != 4) || (header.major == 3 && minor < 1) ||
        (header.major == 4 && minor > 1)) {
        error = QCoreApplication::translate("ForeignImport",
                                            "This KeePass database has version %1.%2, which cannot be "
                                            "read; versions 3.1 and 4 can.")
                    .arg(header.major)
                    .arg(minor);
        return false;
    }
    // Version 3 stores a field's size in 2 bytes and version 4 in 4, so the fixed start of a field
    // takes 3 or 5 bytes.
    const qsizetype sizeBytes = header.major == 3 ? 2 : 4;
    while (true) {
        if (!cursor.has(1 + sizeBytes)) {
            error = QCoreApplication::translate(
                "ForeignImport", "The KeePass database is truncated: it ends inside its header.");
            return false;
        }
        const quint8 id = cursor.number<quint8>();
        const qint64 size =
            sizeBytes == 2 ? qint64(cursor.number<quint16>()) : qint64(cursor.number<quint32>());
        if (!cursor.has(size)) {
            // A cut file and a damaged length look alike here.
            error = QCoreApplication::translate(
                        "ForeignImport", "The KeePass database is truncated or damaged: header field %1 "
                                         "declares %2 bytes, but only %3 follow.")
                        .arg(id)
                        .arg(size)
                        .arg(cursor.left());
            return false;
        }
        // The end field has a size and data too. They are taken before the loop stops, so that
        // header.end lies behind them; stopping earlier would shift everything read after the
        // header.
        const QByteArrayView data = cursor.take(qsizetype(size));
        if (id == EndOfHeader)
            break;
        // Unknown IDs are stored and ignored. If an ID repeats, the last one counts.
        header.fields.insert(id, data.toByteArray());
    }
    header.end = cursor.at;
    return true;
}

bool cipherOf(const Header& header, Cipher& cipher, QString& error)
{
    const QByteArray id = header.fields.value(CipherId);
    if (id.size() != 16) {
        error = damagedHeaderField(CipherId);
        return false;
    }
    if (id == aesCipher)
        cipher = Cipher::Aes256;
    else if (id == chaCha20Cipher)
        cipher = Cipher::ChaCha20;
    else if (id == twofishCipher)
        cipher = Cipher::Twofish;
    else {
        error = QCoreApplication::translate(
            "ForeignImport", "The KeePass database is encrypted with a cipher that cannot be read.");
        return false;
    }
    // The nonce of ChaCha20 is 12 bytes long; AES and Twofish take an IV of one 16-byte block.
    const qsizetype ivSize = cipher == Cipher::ChaCha20 ? 12 : 16;
    if (header.fields.value(EncryptionIv).size() != ivSize) {
        error = damagedHeaderField(EncryptionIv);
        return false;
    }
    return true;
}

// Whether the content is gzip-compressed (true) or stored as it is.
bool compressionOf(const Header& header, bool& gzip, QString& error)
{
    quint32 flags = 0;
    // The field must be present with exactly 4 bytes. Values other than 0 and 1 are refused, as
    // there is no way to unpack them.
    if (!numberOf(QByteArrayView(header.fields.value(CompressionFlags)), flags) || flags > 1) {
        error = damagedHeaderField(CompressionFlags);
        return false;
    }
    gzip = flags == 1;
    return true;
}

// The key of a key file: an XML key file's data, 32 raw bytes, 64 hex
// digits, or else the SHA-256 of the whole file.
bool keyFileKey(const QString& path, QByteArray& key, QString& error)
{
    Secret contents;
    const FileReader::Result read = FileReader::read(path, contents.data);
    if (!read) {
        error = read.message;
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    const QByteArray& bytes = contents.data;
    const QByteArrayView trimmed = QByteArrayView(bytes).trimmed();
    if (trimmed.startsWith("<?xml") || trimmed.startsWith("<KeyFile")) {
        QXmlStreamReader xml(bytes);
        QString version;
        QString hash;
        Secret data;
        bool sawData = false;
        bool sawRoot = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            // Any other XML document is a key file like any other file.
            if (!sawRoot && xml.name() != QLatin1String("KeyFile"))
                break;
            sawRoot = true;
            if (xml.name() == QLatin1String("Version")) {
                version = xml.readElementText().trimmed();
            } else if (xml.name() == QLatin1String("Data")) {
                hash = xml.attributes().value(QLatin1String("Hash")).toString();
                QString text = xml.readElementText();
                // The text passes through a QString on its way out of the reader; that copy is
                // wiped right after the bytes are in `data`.
                data = text.toLatin1();
                wipeSecret(text);
                sawData = true;
            }
        }
        if (sawRoot && !xml.hasError() && sawData) {
            const QString invalid =
                QCoreApplication::translate("ForeignImport", "The key file %1 is not a valid key file.")
                    .arg(name);
            // Version 1 files hold the key in Base64: 44 characters with padding give the 32 bytes
            // required.
            if (version.startsWith(QLatin1String("1."))) {
                Secret text(QByteArrayView(data.data).trimmed().toByteArray());
                Secret decoded(QByteArray::fromBase64(text.data));
                if (decoded.data.size() != 32) {
                    error = invalid;
                    return false;
                }
                // Builds a separate buffer. A plain assignment would share the one that `decoded`
                // wipes on return.
                key = QByteArray(decoded.data.constData(), decoded.data.size());
                return true;
            }
            // Version 2 files hold the key as hex digits, which may be split by white space, with
            // an optional check value in the Hash attribute.
            if (version.startsWith(QLatin1String("2."))) {
                Secret digits;
                digits.data.reserve(data.data.size()); // no reallocation leaves a copy behind
                for (const char c : std::as_const(data.data)) {
                    if (!QChar::isSpace(uchar(c)))
                        digits.data.append(c);
                }
                // Needed besides the size check because fromHex skips characters that are not hex
                // digits, so a mistyped key could otherwise decode to something without any
                // complaint.
                const bool hex = std::all_of(digits.data.cbegin(), digits.data.cend(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c));
                });
                Secret decoded(QByteArray::fromHex(digits.data));
                if (!hex || decoded.data.size() != 32) {
                    error = invalid;
                    return false;
                }
                // The attribute holds the first 4 bytes of the key's SHA-256 as 8 hex digits,
                // compared without regard to case. A file without the attribute is accepted
                // unchecked.
                if (!hash.isEmpty() && sha256(decoded.data).left(4).toHex() != hash.toLatin1().toLower()) {
                    error =
                        QCoreApplication::translate(
                            "ForeignImport", "The key file %1 is damaged: its hash does not match its key.")
                            .arg(name);
                    return false;
                }
                key = QByteArray(decoded.data.constData(), decoded.data.size());
                return true;
            }
            error = invalid;
            return false;
        }
    }
    // Size is measured on the untrimmed file. One with 64 hex digits and a final line break has 65
    // bytes, so it is not decoded but hashed whole below.
    if (bytes.size() == 32) {
        key = QByteArray(bytes.constData(), bytes.size());
        return true;
    }
    if (bytes.size() == 64 && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        key = QByteArray::fromHex(bytes);
        return true;
    }
    key = sha256(bytes);
    return true;
}

// Hashes together the SHA-256 of the password and the key of the key file, in that order: with
// both, 64 bytes go into the final SHA-256, with one of them 32. The result is 32 bytes either
// way.
bool compositeKey(const Credentials& credentials, QByteArray& key, QString& error)
{
    Secret parts;
    // An empty password is left out when there is a key file, but hashed when there is none. "No
    // password" and "empty password" thus differ only by whether a key file is given.
    if (!credentials.password.isEmpty() || credentials.keyFile.isEmpty()) {
        Secret password(credentials.password.toUtf8());
        parts = sha256(password.data);
    }
    if (!credentials.keyFile.isEmpty()) {
        Secret fileKey;
        if (!keyFileKey(credentials.keyFile, fileKey.data, error))
            return false;
        // Copied, never shared: the key file's key is wiped below.
        parts.data.append(fileKey.data.constData(), fileKey.data.size());
    }
    key = sha256(parts.data);
    return true;
}

QString tooMuchWork(quint64 asked, quint64 limit)
{
    return QCoreApplication::translate(
               "ForeignImport", "The KeePass database's key derivation asks for %1 rounds, more than %2.")
        .arg(asked)
        .arg(limit);
}

QString badKdfParameters()
{
    return QCoreApplication::translate("ForeignImport",
                                       "The KeePass database's key derivation parameters are not valid.");
}

// The transformed key: the KDF of the header applied to the composite key.
bool transformKey(const Header& header, QByteArrayView composite, QByteArray& transformed, QString& error)
{
    // A copy taken once, so the whole check uses the same limits even if another thread sets new
    // ones meanwhile.
    const KdbxLimits limits = kdbxLimits();
    if (header.major == 3) {
        const QByteArray seed = header.fields.value(TransformSeed);
        quint64 rounds = 0;
        if (seed.size() != 32) {
            error = damagedHeaderField(TransformSeed);
            return false;
        }
        if (!numberOf(QByteArrayView(header.fields.value(TransformRounds)), rounds)) {
            error = damagedHeaderField(TransformRounds);
            return false;
        }
        if (rounds > limits.aesRounds) {
            error = tooMuchWork(rounds, limits.aesRounds);
            return false;
        }
        transformed = aesKdf(composite, seed, rounds);
    } else {
        VariantDictionary parameters;
        QByteArray uuid;
        // The order counts: parse() fills `parameters`, and bytes() then looks up the ID in it.
        if (!header.fields.contains(KdfParameters) || !parameters.parse(header.fields.value(KdfParameters)) ||
            !parameters.bytes("$UUID", uuid)) {
            error = damagedHeaderField(KdfParameters);
            return false;
        }
        // The same derivation as in version 3, with seed and rounds taken from the dictionary
        // instead of separate header fields.
        if (uuid == aesKdfId) {
            QByteArray seed;
            quint64 rounds = 0;
            if (!parameters.bytes("S", seed) || seed.size() != 32 || !parameters.uint64("R", rounds)) {
                error = badKdfParameters();
                return false;
            }
            if (rounds > limits.aesRounds) {
                error = tooMuchWork(rounds, limits.aesRounds);
                return false;
            }
            transformed = aesKdf(composite, seed, rounds);
        } else if (uuid == argon2dId || uuid == argon2idId) {
            Argon2Parameters argon;
            // Both variants share the parameters and checks below; this flag tells argon2Kdf which
            // to run.
            argon.id = uuid == argon2idId;
            if (!parameters.bytes("S", argon.salt) || !parameters.uint32("P", argon.parallelism) ||
                !parameters.uint64("M", argon.memoryBytes) || !parameters.uint64("I", argon.iterations) ||
                !parameters.uint32("V", argon.version) ||
                (parameters.contains("K") && !parameters.bytes("K", argon.secret)) ||
                (parameters.contains("A") && !parameters.bytes("A", argon.associated))) {
                error = badKdfParameters();
                return false;
            }
            if (argon.memoryBytes > limits.argon2MemoryBytes) {
                error = QCoreApplication::translate("ForeignImport",
                                                    "The KeePass database's key derivation asks for %1 of "
                                                    "memory, more than %2.")
                            .arg(FileReader::sizeText(
                                     qint64(std::min<quint64>(argon.memoryBytes, quint64(1) << 62))),
                                 FileReader::sizeText(qint64(limits.argon2MemoryBytes)));
                return false;
            }
            if (argon.iterations > limits.argon2Iterations) {
                error = tooMuchWork(argon.iterations, limits.argon2Iterations);
                return false;
            }
            // Argon2's own bounds: a salt of 8 bytes or more, at least 8 KiB
            // of memory for each lane, the versions 1.0 and 1.3.
            if (argon.parallelism < 1 || argon.parallelism > limits.argon2Parallelism ||
                argon.iterations < 1 || argon.salt.size() < 8 ||
                argon.memoryBytes / 1024 < 8 * quint64(argon.parallelism) ||
                (argon.version != 0x10 && argon.version != 0x13)) {
                error = badKdfParameters();
                return false;
            }
            transformed = argon2Kdf(composite, argon);
        } else {
            error = QCoreApplication::translate(
                "ForeignImport", "The KeePass database uses a key derivation that cannot be read.");
            return false;
        }
    }
    // An empty key is how a failed derivation shows up here, whichever branch ran; it must not go
    // on into the hashes that make the cipher key.
    if (transformed.isEmpty()) {
        error = QCoreApplication::translate("ForeignImport", "The KeePass database's key cannot be derived.");
        return false;
    }
    return true;
}

// Unpacks gzip-compressed content, refusing output beyond `limit` bytes.
// The whole content is unpacked at once into a buffer of the size the gzip
// trailer gives (within a bound set by the input, so that a false size
// allocates no more than the input could plausibly hold), trying a larger
// one if it does not fit. Unpacking whole needs no window of its own, so no
// clear text lies outside the buffer; each buffer outgrown is wiped.
bool gunzip(QByteArrayView input, qint64 limit, QByteArray& output, QString& error)
{
    const QString damaged = QCoreApplication::translate(
        "ForeignImport", "The KeePass database's content is damaged and cannot be unpacked.");
    const QString tooLarge =
        QCoreApplication::translate("ForeignImport",
                                    "The KeePass database's content is larger than %1 once unpacked.")
            .arg(FileReader::sizeText(limit));
    // The deleter frees the decompressor on each way out. An allocation that failed leaves a null
    // pointer, caught by the next check.
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    // A gzip header takes 10 bytes and its trailer 8. The check also makes the read of the last 4
    // bytes below valid.
    if (!decompressor || input.size() < 18) {
        error = damaged;
        return false;
    }
    // One byte more than the limit, to tell output at the limit from output
    // beyond it.
    const qint64 room = limit + 1;
    constexpr qint64 plausibleRatio = 16;
    const qint64 stated = qFromLittleEndian<quint32>(input.data() + input.size() - 4);
    // For 1000 bytes of input whose trailer states 50000, the first try has 16000 bytes, as 16
    // times the input is the smaller number. The next tries have 32000 and 64000, and the last one
    // fits. A trailer that states 0 still gets 4096 bytes.
    qint64 size = std::clamp<qint64>(std::min(stated, input.size() * plausibleRatio), 4096, room);
    for (;;) {
        // Declared inside the loop so that a buffer found too small is wiped before the next one
        // is allocated.
        Secret buffer(QByteArray(qsizetype(size), Qt::Uninitialized));
        std::size_t read = 0;
        std::size_t produced = 0;
        const libdeflate_result result =
            libdeflate_gzip_decompress_ex(decompressor.get(), input.data(), std::size_t(input.size()),
                                          buffer.data.data(), std::size_t(size), &read, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            if (qint64(produced) > limit) {
                error = tooLarge;
                return false;
            }
            buffer.data.truncate(qsizetype(produced));
            output = std::move(buffer.data);
            // Leaves the destructor of `buffer` nothing of the output to wipe.
            buffer.data = QByteArray();
            return true;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            error = damaged;
            return false;
        }
        // Even limit + 1 bytes did not suffice, so the content is beyond the limit and trying
        // again is pointless.
        if (size >= room) {
            error = tooLarge;
            return false;
        }
        size = std::min(size * 2, room);
    }
}

// Filled by openKdbx3 or openKdbx4 and owned by readKdbx, which keeps it alive while the XML is
// read.
struct Payload
{
    Secret data; // the decrypted (and unpacked) content
    // Where the XML starts in `data`: 0 for version 3, behind the inner header for version 4. An
    // offset avoids another copy of the clear text.
    qsizetype xmlAt = 0;
    // Null when the database names no stream for its protected values.
    std::unique_ptr<InnerStream> stream;
    BinaryPool binaries;
};

// ID 2 selects Salsa20 and 3 ChaCha20. ID 0 succeeds with the stream left null, whatever the key.
// A stream that cannot be created gives the same error as an unknown ID.
bool innerStream(quint32 id, QByteArrayView key, Payload& payload, QString& error)
{
    if (id == 2 || id == 3) {
        payload.stream =
            InnerStream::create(id == 2 ? InnerStream::Kind::Salsa20 : InnerStream::Kind::ChaCha20, key);
        if (payload.stream)
            return true;
    } else if (id == 0) {
        return true;
    }
    error = QCoreApplication::translate(
        "ForeignImport", "The KeePass database protects its values with a cipher that cannot be read.");
    return false;
}

QString truncatedBlock(qint64 index)
{
    return QCoreApplication::translate("ForeignImport",
                                       "The KeePass database is truncated: it ends inside block %1.")
        .arg(index);
}

// A block whose length runs past the end: the file was cut, or the length
// is damaged.
QString oversizedBlock(qint64 index, qint64 size, qint64 left)
{
    return QCoreApplication::translate(
               "ForeignImport", "The KeePass database is truncated or damaged: block %1 declares %2 bytes, "
                                "but only %3 follow.")
        .arg(index)
        .arg(size)
        .arg(left);
}

// Version 3 encrypts everything after the header in one piece, and the checksummed blocks lie
// inside the encryption. So the content is decrypted first, the key is judged by the start bytes,
// and after that the blocks are checked, joined and unpacked.
bool openKdbx3(QByteArrayView content, const Header& header, QByteArrayView masterSeed,
               QByteArrayView transformed, Cipher cipher, bool gzip, Payload& payload, QString& error)
{
    const QByteArray startBytes = header.fields.value(StreamStartBytes);
    quint32 streamId = 0;
    if (startBytes.size() != 32) {
        error = damagedHeaderField(StreamStartBytes);
        return false;
    }
    if (!numberOf(QByteArrayView(header.fields.value(InnerRandomStreamId)), streamId)) {
        error = damagedHeaderField(InnerRandomStreamId);
        return false;
    }
    if (!header.fields.contains(ProtectedStreamKey)) {
        error = damagedHeaderField(ProtectedStreamKey);
        return false;
    }
    const QByteArrayView encrypted = content.sliced(header.end);
    // The block ciphers work on 16 bytes at a time, so any remainder means that the file was cut.
    // ChaCha20 is a stream cipher and has no such rule.
    if (cipher != Cipher::ChaCha20 && encrypted.size() % 16 != 0) {
        error = QCoreApplication::translate(
            "ForeignImport", "The KeePass database is truncated: its encrypted content ends early.");
        return false;
    }
    Secret masterKey(hashOf(sha256, {masterSeed, transformed}));
    // A copy of the encrypted bytes, because decrypt works in place and `content` belongs to the
    // caller.
    Secret plain(encrypted.toByteArray());
    bool padding = true;
    if (!decrypt(cipher, masterKey.data, header.fields.value(EncryptionIv), plain.data, padding)) {
        error = damagedContent();
        return false;
    }
    // Comes before the look at `padding`: a wrong key would usually spoil the padding too, and the
    // user would be told of damage instead of a wrong password. Fewer than 32 encrypted bytes
    // cannot hold the start bytes under any key, hence the other message.
    if (plain.data.size() < 32 || !secretsEqual(plain.data.constData(), startBytes.constData(), 32)) {
        error =
            encrypted.size() < 32
                ? QCoreApplication::translate(
                      "ForeignImport", "The KeePass database is truncated: its encrypted content ends early.")
                : wrongKey();
        return false;
    }
    if (!padding) {
        error = damagedContent();
        return false;
    }
    // The hashed blocks: checked first, then joined into one buffer of the
    // size they add up to.
    Cursor cursor{QByteArrayView(plain.data).sliced(32)};
    QList<std::pair<qsizetype, qsizetype>> blocks;
    qint64 total = 0;
    for (quint32 index = 0;; ++index) {
        // Each block begins with its index, a SHA-256 and a size, 40 bytes in all. With 100 bytes
        // of data in block 0, its data is at 40 and block 1 begins at 140.
        if (!cursor.has(4 + 32 + 4)) {
            error = truncatedBlock(index);
            return false;
        }
        // Blocks must be numbered 0, 1, 2 and so on, which shows a block that is missing, repeated
        // or out of place.
        if (cursor.number<quint32>() != index) {
            error = damagedBlock(index);
            return false;
        }
        const QByteArrayView hash = cursor.take(32);
        const qint64 size = cursor.number<quint32>();
        if (!cursor.has(size)) {
            error = oversizedBlock(index, size, cursor.left());
            return false;
        }
        const qsizetype at = cursor.at;
        const QByteArrayView data = cursor.take(qsizetype(size));
        // An empty block ends the list, and its hash must be all zeros rather than the hash of no
        // data. Without such a block the read fails as truncated.
        if (size == 0) {
            if (std::any_of(hash.cbegin(), hash.cend(), [](char c) { return c != 0; })) {
                error = damagedBlock(index);
                return false;
            }
            break;
        }
        if (sha256(data) != hash) {
            error = damagedBlock(index);
            return false;
        }
        blocks.append({at, qsizetype(size)});
        total += size;
    }
    // Allocated once at its final size, so that no outgrown buffer with clear text is left behind.
    Secret joined(QByteArray(qsizetype(total), Qt::Uninitialized));
    qsizetype offset = 0;
    for (const auto& [at, size] : std::as_const(blocks)) {
        // Copies from the cursor's view, which the positions refer to.
        std::memcpy(joined.data.data() + offset, cursor.data.constData() + at, std::size_t(size));
        offset += size;
    }
    if (gzip) {
        if (!gunzip(joined.data, FileReader::sizeLimit(), payload.data.data, error))
            return false;
    } else {
        payload.data.data = std::move(joined.data);
        joined.data = QByteArray();
    }
    return innerStream(streamId, header.fields.value(ProtectedStreamKey), payload, error);
}

// Version 4 authenticates before it decrypts: the header's HMAC proves the key, each block's HMAC
// proves its encrypted data, and the joined blocks are then decrypted and unpacked. The clear text
// begins with an inner header, which ends where the XML starts.
bool openKdbx4(QByteArrayView content, const Header& header, QByteArrayView masterSeed,
               QByteArrayView transformed, Cipher cipher, bool gzip, Payload& payload, QString& error)
{
    Cursor cursor{content, header.end};
    if (!cursor.has(64)) {
        error = QCoreApplication::translate("ForeignImport",
                                            "The KeePass database is truncated: it ends inside its header.");
        return false;
    }
    cursor.take(32); // the header's SHA-256, checked before the key was derived
    const QByteArrayView headerMac = cursor.take(32);
    // The byte 1 at the end sets this hash apart from the cipher key, which comes from the same
    // seed and transformed key. The length is given explicitly so that the view holds that one
    // byte.
    Secret hmacBase(hashOf(sha512, {masterSeed, transformed, QByteArrayView("\x01", 1)}));
    // Each block has an HMAC key of its own: the SHA-512 of its 8-byte index and the base.
    const auto blockKey = [&hmacBase](quint64 index) {
        return hashOf(sha512, {littleEndian64(index), hmacBase.data});
    };
    {
        // The header uses the highest 64-bit index, all bits set, which keeps its key apart from
        // those of the data blocks counted from 0.
        Secret key(blockKey(~quint64(0)));
        const QByteArray mac = hmacSha256(key.data, content.first(header.end));
        // The header's checksum already matched in readKdbx, so a mismatch here points to the key.
        if (mac.size() != 32 || !secretsEqual(mac.constData(), headerMac.data(), 32)) {
            error = wrongKey();
            return false;
        }
    }
    // The HMAC blocks, each checked before its data is kept.
    QByteArray encrypted;
    for (quint64 index = 0;; ++index) {
        if (!cursor.has(32 + 4)) {
            error = truncatedBlock(qint64(index));
            return false;
        }
        const QByteArrayView mac = cursor.take(32);
        const qsizetype sizeAt = cursor.at;
        // Signed in this format, so a damaged length can come out negative; it is then reported as
        // damage and not as a cut file.
        const qint32 size = cursor.number<qint32>();
        if (!cursor.has(size)) {
            error =
                size < 0 ? damagedBlock(qint64(index)) : oversizedBlock(qint64(index), size, cursor.left());
            return false;
        }
        const QByteArrayView data = cursor.take(size);
        Secret key(blockKey(index));
        const QByteArray expected =
            hmacSha256(key.data, littleEndian64(index) + content.sliced(sizeAt, 4 + size).toByteArray());
        if (expected.size() != 32 || !secretsEqual(expected.constData(), mac.data(), 32)) {
            error = damagedBlock(qint64(index));
            return false;
        }
        // Tested after the HMAC, so the empty block that ends the list is authenticated too, and a
        // file cut between two blocks cannot pass as complete.
        if (size == 0)
            break;
        encrypted.append(data);
    }
    Secret cipherKey(hashOf(sha256, {masterSeed, transformed}));
    // Takes over the encrypted bytes, which decrypt then replaces with clear text in the same
    // buffer.
    Secret plain(std::move(encrypted));
    bool padding = true;
    // The HMACs have already vouched for key and data, so bad padding needs no message of its own,
    // unlike in openKdbx3.
    if (!decrypt(cipher, cipherKey.data, header.fields.value(EncryptionIv), plain.data, padding) ||
        !padding) {
        error = damagedContent();
        return false;
    }
    if (gzip) {
        if (!gunzip(plain.data, FileReader::sizeLimit(), payload.data.data, error))
            return false;
    } else {
        payload.data.data = std::move(plain.data);
        plain.data = QByteArray();
    }
    // The inner header: the protected values' stream and the binaries.
    const QString damagedInner =
        QCoreApplication::translate("ForeignImport", "The KeePass database's inner header is damaged.");
    // The inner header is part of the unpacked content, so this has to wait until payload.data is
    // final. `inner` and the views taken from it point into that buffer.
    Cursor inner{payload.data.data};
    quint32 streamId = 0;
    bool sawStreamId = false;
    Secret streamKey;
    while (true) {
        // One byte of ID and four of size. Fields with an unknown ID are passed over by their
        // size.
        if (!inner.has(5)) {
            error = damagedInner;
            return false;
        }
        const quint8 id = inner.number<quint8>();
        const qint64 size = inner.number<quint32>();
        if (!inner.has(size)) {
            error = damagedInner;
            return false;
        }
        const QByteArrayView data = inner.take(qsizetype(size));
        if (id == InnerEnd)
            break;
        if (id == InnerStreamId) {
            if (!numberOf(data, streamId)) {
                error = damagedInner;
                return false;
            }
            sawStreamId = true;
        } else if (id == InnerStreamKey) {
            streamKey = data.toByteArray();
        } else if (id == InnerBinary) {
            // The flag byte has to be there, as sliced(1) below needs at least one byte. A binary
            // of no bytes is thus stored as a field of size 1.
            if (data.isEmpty()) {
                error = damagedInner;
                return false;
            }
            // The first byte says whether the binary was protected in memory.
            payload.binaries.append(data.sliced(1).toByteArray());
        }
    }
    // Required even if nothing is protected, in which case the ID is 0. A missing key is not
    // refused here but left to innerStream, because ID 0 needs none.
    if (!sawStreamId) {
        error = damagedInner;
        return false;
    }
    payload.xmlAt = inner.at;
    return innerStream(streamId, streamKey.data, payload, error);
}

} // namespace

// Returns a copy, so the caller holds no reference to the shared value once the lock is released.
KdbxLimits kdbxLimits()
{
    std::lock_guard lock(limitsMutex);
    return currentLimits;
}

void setKdbxLimitsForTesting(const KdbxLimits& limits)
{
    // Derivations that have already taken their copy keep the old limits.
    std::lock_guard lock(limitsMutex);
    currentLimits = limits;
}

// Looks at the first 8 bytes alone and not at the version, so a true result does not mean that
// readKdbx can open the file.
bool looksLikeKdbx(QByteArrayView content)
{
    // KeePass 1's signature too, so that such a file is refused with its
    // own message rather than as an unknown format.
    if (content.size() < 8 || qFromLittleEndian<quint32>(content.constData()) != signature1)
        return false;
    const quint32 second = qFromLittleEndian<quint32>(content.constData() + 4);
    return second == signature2 || second == keePass1Signature2 || second == preReleaseSignature2;
}

// On failure the result carries the message in `error` and no content read from the XML. `content`
// must stay valid during the call, as header and blocks are read through views of it.
Result readKdbx(QByteArrayView content, const Credentials& credentials)
{
    Result result;
    Header header;
    Cipher cipher = Cipher::Aes256;
    bool gzip = false;
    if (!readHeader(content, header, result.error) || !cipherOf(header, cipher, result.error) ||
        !compressionOf(header, gzip, result.error))
        return result;
    const QByteArray masterSeed = header.fields.value(MasterSeed);
    // Checked here because both versions mix the seed into their keys.
    if (masterSeed.size() != 32) {
        result.error = damagedHeaderField(MasterSeed);
        return result;
    }
    if (header.major == 4) {
        // The header's checksum tells damage from a wrong key, which only
        // its HMAC shows.
        if (content.size() - header.end < 32) {
            result.error = QCoreApplication::translate(
                "ForeignImport", "The KeePass database is truncated: it ends inside its header.");
            return result;
        }
        if (sha256(content.first(header.end)) != content.sliced(header.end, 32)) {
            result.error = QCoreApplication::translate(
                "ForeignImport", "The KeePass database's header is damaged: it does not match its checksum.");
            return result;
        }
    }
    Secret composite;
    Secret transformed;
    // The || keeps the order: the derivation runs only once the composite key exists, and not at
    // all if the key file could not be read.
    if (!compositeKey(credentials, composite.data, result.error) ||
        !transformKey(header, composite.data, transformed.data, result.error))
        return result;
    Payload payload;
    const bool opened =
        header.major == 3
            ? openKdbx3(content, header, masterSeed, transformed.data, cipher, gzip, payload, result.error)
            : openKdbx4(content, header, masterSeed, transformed.data, cipher, gzip, payload, result.error);
    if (!opened)
        return result;
    // The stream is lent, not given away, and may be null.
    return readKeePassXml(QByteArrayView(payload.data.data).sliced(payload.xmlAt), payload.stream.get(),
                          payload.binaries);
}

} // namespace ForeignImport

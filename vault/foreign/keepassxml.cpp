// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/keepassxml.h"

#include "vault/foreign/inparallel.h"
#include "vault/foreign/xmlevents.h"

#include "vault/filereader.h"
#include "vault/secretwipe.h"
#include "vault/totp.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <optional>

namespace ForeignImport {

namespace {

// Deeper trees than this are not written by any manager; a hostile file
// could otherwise make each entry's group path as large as the file.
constexpr int groupDepthLimit = 1000;
// Counted in UTF-16 units with the slashes between names. The path is copied into every entry of
// the group and becomes a tag on each of its versions, so its length multiplies.
constexpr qsizetype groupPathLimit = 4096;

// Anything but "true", in whatever case and with spaces around it, counts as false, an empty
// element included.
bool isTrue(QStringView text)
{
    return text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Grows a buffer to at least `size` bytes of capacity, wiping the old one
// when it has to move: the buffers hold decrypted content.
void reserveWiped(QByteArray& buffer, qsizetype size)
{
    if (buffer.capacity() >= size)
        return;
    // Reserving first makes append() copy the bytes into the new block rather than share the old
    // one. Doubling keeps the number of moves small: a full 128 KiB buffer asked for 192 KiB gets
    // 256 KiB.
    QByteArray larger;
    larger.reserve(qMax(size, buffer.capacity() * 2));
    larger.append(buffer);
    wipeSecret(buffer);
    buffer = larger;
}

// Bad covers damaged data, data that ends early and a failure to set zlib up; TooLarge means the
// data was sound as far as it was read.
enum class Inflated { Ok, TooLarge, Bad };

// Gunzips `in` into `out`, giving up beyond `limit` bytes.
Inflated gunzip(const QByteArray& in, qsizetype limit, QByteArray& out)
{
    z_stream zs;
    // Zeroed allocator fields make zlib use its own default allocator.
    std::memset(&zs, 0, sizeof zs);
    // Adding 16 to the window bits makes zlib accept a gzip header and nothing else.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return Inflated::Bad;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    Inflated outcome = Inflated::Bad;
    for (;;) {
        constexpr qsizetype chunk = 64 * 1024;
        // Room is made before resize() so that resize() does not have to reallocate, which would
        // leave the old decrypted block behind unwiped.
        reserveWiped(out, out.size() + chunk);
        const qsizetype before = out.size();
        out.resize(before + chunk);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        zs.avail_out = static_cast<uInt>(chunk);
        const int status = inflate(&zs, Z_NO_FLUSH);
        // Cuts the buffer back to what inflate() wrote. For 70000 bytes of output the first pass
        // fills 65536; the second writes 4464 and leaves 61072 free, so the size becomes 65536 +
        // 65536 - 61072 = 70000.
        out.resize(before + chunk - qsizetype(zs.avail_out));
        // Tested after each chunk and before the end of the stream is looked at, so the buffer
        // passes the limit by at most one chunk, and a stream that ends just beyond the limit is
        // still too large.
        if (out.size() > limit) {
            outcome = Inflated::TooLarge;
            break;
        }
        if (status == Z_STREAM_END) {
            outcome = Inflated::Ok;
            break;
        }
        // With the input used up and room left in the output, the stream was cut short. A full
        // output buffer is no such sign: zlib may hold more to write, so the loop goes round
        // again.
        if (status != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0))
            break;
    }
    inflateEnd(&zs);
    if (outcome != Inflated::Ok)
        wipeSecret(out);
    return outcome;
}

// Accepts both ways of writing a time: the text form is tried first, then the base64 form. Text
// that is neither gives a null QDateTime instead of an error, so a bad date does not stop the
// import.
QDateTime timeOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QDateTime iso = Entry::timeFromText(trimmed);
    if (iso.isValid())
        return iso.toUTC();
    // KDBX 4 writes seconds since 0001-01-01 as 8 bytes, little-endian.
    const auto decoded =
        QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 8)
        return {};
    const qint64 seconds = qFromLittleEndian<qint64>(decoded.decoded.constData());
    // Up to the year 9999.
    if (seconds < 0 || seconds > qint64(315537897599))
        return {};
    // The count starts at midnight UTC: 0 is 0001-01-01 00:00 and 86400 is 0001-01-02 00:00.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
}

// Turns the base64 of 16 bytes into a UUID in braces. A malformed or all-zero UUID gives an empty
// string, so the entry is left without an ID from the file.
QString idOf(const QString& text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 16)
        return {};
    const QUuid uuid = QUuid::fromRfc4122(decoded.decoded);
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithBraces);
}

// A copy of its own, so that the source can be wiped.
QString deepCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

// One <String> of an entry. Its protection mark is carried on only for custom fields; build() does
// not look at it for the standard keys.
struct RawString
{
    QString key;
    QString value;
    bool isProtected = false;
};

// One <Binary> of an entry, which either names a file through ref or carries its own bytes in
// data. resolve() tells the two apart by whether ref is empty.
struct RawBinary
{
    QString key;
    QString ref;           // the pool's ID or index; empty for data of the entry's own
    QByteArray data;       // the entry's own data, already decoded
    bool tooLarge = false; // the entry's own data was over the limit
    qint64 line = 0;
};

// An entry as its elements gave it, with times, tags and UUID still as text; build() interprets
// them later. wipe() clears string values and file bytes, here and in the history, but not keys,
// tags or times.
struct RawEntry
{
    QString uuid;
    QString created;
    QString modified;
    QString tags;
    QList<RawString> strings;
    QList<RawBinary> binaries;
    QList<RawEntry> history; // the newest versions, oldest first
    bool autoType = false;   // it has auto-type settings of its own
    QString groupPath;
    bool inRecycleBin = false;

    void wipe()
    {
        for (RawString& string : strings)
            wipeSecret(string.value);
        for (RawBinary& binary : binaries)
            wipeSecret(binary.data);
        for (RawEntry& version : history)
            version.wipe();
    }
};

// Roughly what an entry takes in memory once it is read, in bytes: its
// texts, its group's path (which each version gets too) and what every
// entry costs beside them, so that a file of many tiny entries in deep
// groups is measured by what it becomes rather than by its own size.
qint64 sizeOf(const RawEntry& entry, qsizetype pathSize)
{
    constexpr qint64 perEntry = 256;
    constexpr qint64 perMember = 64;
    // Characters count double at the end, as UTF-16 takes two bytes each, while file data counts
    // once. An entry with a 24-character UUID, a 10-character path and one string of 5 + 5
    // characters comes to 256 + 64 + 2 * 44 = 408 bytes.
    qint64 characters =
        entry.uuid.size() + entry.created.size() + entry.modified.size() + entry.tags.size() + pathSize;
    qint64 size = perEntry;
    for (const RawString& string : entry.strings) {
        characters += string.key.size() + string.value.size();
        size += perMember;
    }
    for (const RawBinary& binary : entry.binaries) {
        characters += binary.key.size() + binary.ref.size();
        size += perMember + binary.data.size();
    }
    for (const RawEntry& version : entry.history)
        size += sizeOf(version, pathSize);
    return size + 2 * characters;
}

// A file from the document's own pool. It stays compressed until an attachment first refers to it;
// resolve() then unpacks it once and remembers the result, or that it was too large, for later
// references.
struct PoolBinary
{
    QByteArray data;
    bool compressed = false;
    bool inflated = false;
    bool tooLarge = false;
    qint64 line = 0;
};

// An entry of the document, found by the first reading and read on its own.
struct PendingEntry
{
    qsizetype at = 0; // its start in the events
    qint64 line = 0;
    QString groupPath;
    bool inRecycleBin = false;
    // The three results are filled in this order: raw by the entry's own reader, built by build(),
    // attachments by attach(). read() joins the last two at the end.
    RawEntry raw;
    Entry built;
    QList<Attachment> attachments;
    std::optional<XmlCursor> failed; // where reading it went wrong
};

// Reads a document's events; the entries on cursors of their own, each
// in a reader of its own.
class Reader
{
public:
    // The reader of the whole document leaves `at` at its default, while a reader for one entry
    // starts at that entry's place. The events and binaries are held by reference and must outlive
    // the reader.
    Reader(const XmlEvents& events, const BinaryPool& binaries, qsizetype at = -1)
        : m_events(events), m_xml(events, at), m_binaries(binaries)
    {
    }

    // Runs on the failing paths too, so raw values left over from an import that broke off, or
    // from entries in the recycle bin, are wiped here.
    ~Reader()
    {
        for (PendingEntry& entry : m_entries)
            entry.raw.wipe();
        for (PoolBinary& binary : m_pool)
            wipeSecret(binary.data);
    }

    Result read();

private:
    // The error is kept on the cursor. Callers return after raising it, and read() turns it into
    // the result's message.
    void fail(const QString& message) { m_xml.raiseError(message); }

    // Reads past the current element, checking every protected value in it
    // as reading it would.
    void skip();
    // The current element's text; a value protected in the database is
    // taken out of its protection, and *isProtected says whether the value
    // is one to keep protected.
    QString readValue(bool* isProtected = nullptr);
    // The current element's bytes, base64-decoded and unprotected.
    // `badBase64` says what is wrong when the text is not base64, naming
    // the line.
    bool readBytes(QByteArray& bytes, qint64 line, const std::function<QString()>& badBase64);

    void readMeta();
    void readPoolBinaries();
    void readRoot();
    void readGroup(int depth, const QString& parentPath, bool isRoot);
    RawEntry readEntry(bool isVersion);
    void readString(RawEntry& entry);
    void readBinary(RawEntry& entry);
    void readAutoType(RawEntry& entry);
    // Reads the entries found, side by side, and checks in document order
    // what they come to.
    void readEntries();

    Entry build(RawEntry& raw, bool isVersion);
    // Finds the entry's attachments, in document order: the limits count
    // the entries before it.
    void attach(PendingEntry& pending, int* dropped, int* missing);
    // Finds the attachment's data and puts it in `data` when it is there.
    enum class Resolved { Ok, Missing, TooLarge, Failed };
    Resolved resolve(const RawBinary& binary, QByteArray& data);

    const XmlEvents& m_events;
    XmlCursor m_xml;
    const BinaryPool& m_binaries;

    // KeePass uses its recycle bin unless the file says otherwise.
    bool m_recycleBinEnabled = true;
    // Kept as the trimmed base64 text and compared as such with the UUID text of each group.
    QString m_recycleBinUuid;
    int m_customIcons = 0;
    // Set once a <Binaries> element is met, even an empty one. From then on references are looked
    // up in m_pool by ID and not in m_binaries by index.
    bool m_hasPool = false;
    QHash<QString, PoolBinary> m_pool;
    // In document order, which the error reporting, the size limits and the order of the result
    // depend on.
    QList<PendingEntry> m_entries;
    // Counts each attachment kept, so a pool file that three entries refer to counts three times.
    qint64 m_attachmentsTotal = 0;
    // What the entries read so far come to (see sizeOf); no vault holding
    // more can be written.
    qint64 m_size = 0;
};

void Reader::skip()
{
    // Starts at 1 for the element the cursor stands on, whose own end brings it to 0. A protected
    // child is read to its end by readValue(), so its end tag is not seen here and the depth must
    // not be raised for it.
    int depth = 1;
    while (depth > 0 && !m_xml.atEnd()) {
        const XmlCursor::Token token = m_xml.readNext();
        if (token == XmlCursor::StartElement) {
            if (m_xml.hasFlag(XmlEvents::Protected)) {
                QString value = readValue();
                wipeSecret(value);
            } else {
                ++depth;
            }
        } else if (token == XmlCursor::EndElement) {
            --depth;
        }
    }
}

bool Reader::readBytes(QByteArray& bytes, qint64 line, const std::function<QString()>& badBase64)
{
    // The flags belong to the element the cursor is on now, so they are taken before reading the
    // text moves it on.
    const bool isProtected = m_xml.hasFlag(XmlEvents::Protected);
    const bool badProtected = m_xml.hasFlag(XmlEvents::BadBase64);
    const bool noKey = m_xml.hasFlag(XmlEvents::NoKey);
    const QByteArrayView text = m_xml.readElementBytes();
    if (m_xml.hasError())
        return false;
    if (isProtected) {
        // The value came out of its protection as the document was read.
        if (badProtected) {
            fail(badBase64());
            return false;
        }
        if (noKey) {
            fail(
                QCoreApplication::translate(
                    "ForeignImport", "Line %1: the value is protected, but the file holds no key to read it.")
                    .arg(line));
            return false;
        }
        bytes = text.toByteArray();
        return true;
    }
    // Base64 may be wrapped or indented in the XML, and the strict decoder below would refuse the
    // white space.
    QByteArray base64;
    base64.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            base64.append(c);
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // The length test also refuses text whose padding is missing: "QUI=" gives "AB", but "QUI" is
    // an error.
    if (!decoded || base64.size() % 4 != 0) {
        fail(badBase64());
        return false;
    }
    bytes = decoded.decoded;
    return true;
}

QString Reader::readValue(bool* isProtected)
{
    // Two of these flags mark values that stand in the document as plain text but are still to be
    // kept protected, so the answer can be true when nothing had to be decrypted.
    if (isProtected) {
        *isProtected = m_xml.hasFlag(XmlEvents::Protected) || m_xml.hasFlag(XmlEvents::ProtectInMemory) ||
                       m_xml.hasFlag(XmlEvents::ProtectValue);
    }
    if (!m_xml.hasFlag(XmlEvents::Protected))
        return m_xml.readElementText();
    QByteArray bytes;
    // Noted before reading, so that the message names the line where the element begins.
    const qint64 line = m_xml.lineNumber();
    if (!readBytes(bytes, line, [line] {
            return QCoreApplication::translate("ForeignImport",
                                               "Line %1: the protected value is not valid base64.")
                .arg(line);
        }))
        return {};
    QString value = QString::fromUtf8(bytes);
    wipeSecret(bytes);
    return value;
}

// Works in stages. One walk over the document collects the metadata and the places of the entries,
// readEntries() reads and builds them in parallel, attach() resolves their files one entry after
// another, and the finished entries are then moved out in document order. An error at any stage
// gives a result without entries.
Result Reader::read()
{
    Result result;
    if (m_xml.readNextStartElement()) {
        if (m_xml.name() != QLatin1String("KeePassFile")) {
            fail(QCoreApplication::translate(
                     "ForeignImport",
                     "The file is not a KeePass XML document: its root element is <%1>, not <KeePassFile>.")
                     .arg(m_xml.nameText()));
        }
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Meta"))
                readMeta();
            else if (m_xml.name() == QLatin1String("Root"))
                readRoot();
            else
                skip();
        }
        // Reads on past the root element, so that broken content after it is reported as well.
        while (!m_xml.atEnd())
            m_xml.readNext();
    }
    // Reached without an error only when no root element was found, since otherwise the loop above
    // has run to the end of the document.
    if (!m_xml.hasError() && m_xml.tokenType() != XmlCursor::EndDocument)
        fail(QCoreApplication::translate(
            "ForeignImport", "The file is not a KeePass XML document: it has no <KeePassFile> element."));
    // Called even after an error: an entry collected before the broken place may hold an earlier
    // fault, and that is the one to report.
    readEntries();

    int inRecycleBin = 0;
    int autoType = 0;
    int dropped = 0;
    int missing = 0;
    // This loop stays on one thread because attach() adds to a total shared by all entries and
    // unpacks pool files in place. Entries in the recycle bin are skipped, so their files are not
    // looked up and take up none of the limit.
    for (PendingEntry& pending : m_entries) {
        if (m_xml.hasError())
            break;
        if (pending.inRecycleBin) {
            ++inRecycleBin;
            continue;
        }
        if (pending.raw.autoType)
            ++autoType;
        attach(pending, &dropped, &missing);
        pending.raw.wipe();
    }
    if (!m_xml.hasError()) {
        // Each range touches only its own entries, so no lock is needed.
        inParallel(m_entries.size(), [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i)
                m_entries[i].built.setAttachments(m_entries[i].attachments);
        });
        for (PendingEntry& pending : m_entries) {
            if (!pending.inRecycleBin)
                result.entries.append(std::move(pending.built));
        }
    }
    if (m_xml.hasError()) {
        result.entries.clear();
        // Messages raised by the reader are whole sentences already; a plain XML error gets its
        // line number and an introduction added.
        if (m_xml.customError())
            result.error = m_xml.errorString();
        else
            result.error =
                QCoreApplication::translate("ForeignImport", "The KeePass XML is malformed at line %1: %2")
                    .arg(m_xml.lineNumber())
                    .arg(m_xml.errorString());
        return result;
    }

    // Singular and plural are separate source texts, so the sentence reads right even when no
    // translation with plural forms is loaded.
    if (inRecycleBin > 0) {
        result.notCarried.append(
            inRecycleBin == 1
                ? QCoreApplication::translate("ForeignImport", "%n entry in the recycle bin (left out)",
                                              nullptr, inRecycleBin)
                : QCoreApplication::translate("ForeignImport", "%n entries in the recycle bin (left out)",
                                              nullptr, inRecycleBin));
    }
    if (dropped > 0) {
        result.notCarried.append(
            dropped == 1 ? QCoreApplication::translate("ForeignImport", "%n attachment too large (left out)",
                                                       nullptr, dropped)
                         : QCoreApplication::translate("ForeignImport", "%n attachments too large (left out)",
                                                       nullptr, dropped));
    }
    if (missing > 0) {
        result.notCarried.append(
            missing == 1
                ? QCoreApplication::translate("ForeignImport", "%n attachment whose file the export lacks",
                                              nullptr, missing)
                : QCoreApplication::translate("ForeignImport", "%n attachments whose files the export lacks",
                                              nullptr, missing));
    }
    if (m_customIcons > 0) {
        result.notCarried.append(
            m_customIcons == 1
                ? QCoreApplication::translate("ForeignImport", "%n custom icon", nullptr, m_customIcons)
                : QCoreApplication::translate("ForeignImport", "%n custom icons", nullptr, m_customIcons));
    }
    if (autoType > 0) {
        result.notCarried.append(
            autoType == 1 ? QCoreApplication::translate("ForeignImport", "auto-type settings of %n entry",
                                                        nullptr, autoType)
                          : QCoreApplication::translate("ForeignImport", "auto-type settings of %n entries",
                                                        nullptr, autoType));
    }
    return result;
}

void Reader::readMeta()
{
    while (m_xml.readNextStartElement()) {
        const QLatin1StringView name = m_xml.name();
        if (name == QLatin1String("RecycleBinEnabled")) {
            m_recycleBinEnabled = isTrue(readValue());
        } else if (name == QLatin1String("RecycleBinUUID")) {
            m_recycleBinUuid = readValue().trimmed();
        } else if (name == QLatin1String("CustomIcons")) {
            // Icons are only counted, for the list of what was not carried over. skip() is needed
            // for each child, an icon included, to move the cursor past it.
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("Icon"))
                    ++m_customIcons;
                skip();
            }
        } else if (name == QLatin1String("Binaries")) {
            readPoolBinaries();
        } else {
            skip();
        }
    }
}

void Reader::readPoolBinaries()
{
    // Set before anything is read, so that a reference into an empty pool is an error and is not
    // taken for a file kept apart from the XML.
    m_hasPool = true;
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() != QLatin1String("Binary")) {
            skip();
            continue;
        }
        const qint64 line = m_xml.lineNumber();
        // The ID and the flag are attributes of the element and must be read before readBytes()
        // moves on to its end.
        const QString id = m_xml.id().trimmed();
        PoolBinary binary;
        binary.compressed = m_xml.hasFlag(XmlEvents::Compressed);
        binary.line = line;
        if (!readBytes(binary.data, line, [&] {
                return QCoreApplication::translate("ForeignImport",
                                                   "Line %1: the attachment file %2 is not valid base64.")
                    .arg(line)
                    .arg(id);
            }))
            return;
        // When an ID comes twice the later file wins, and the earlier one's bytes are wiped before
        // they are replaced. For a new ID the lookup makes an empty record, which the insert then
        // fills.
        wipeSecret(m_pool[id].data);
        m_pool.insert(id, binary);
    }
}

// A group directly under <Root> is a root group: its own name stays out of the paths, which would
// otherwise all begin with it.
void Reader::readRoot()
{
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("Group"))
            readGroup(0, QString(), true);
        else
            skip();
    }
}

void Reader::readGroup(int depth, const QString& parentPath, bool isRoot)
{
    // The root group is at depth 0, so 1000 levels are read and the next one fails. This also
    // bounds the recursion of this method.
    if (depth >= groupDepthLimit) {
        fail(QCoreApplication::translate("ForeignImport", "Line %1: the groups are nested more than %2 deep.")
                 .arg(m_xml.lineNumber())
                 .arg(groupDepthLimit));
        return;
    }
    // Entries found in this group or in groups inside it are appended from this index on, so the
    // range from here to the end of the list is the whole subtree.
    const qsizetype first = m_entries.size();
    QString path = parentPath;
    QString uuid;
    while (m_xml.readNextStartElement()) {
        const QLatin1StringView name = m_xml.name();
        if (name == QLatin1String("UUID")) {
            uuid = readValue().trimmed();
        } else if (name == QLatin1String("Name")) {
            // Below a root group, "Work" holding "Mail" gives the path "Work/Mail". The name
            // applies to the entries and groups that come after it; those before it would get the
            // parent's path.
            const QString groupName = readValue();
            if (!isRoot)
                path = parentPath.isEmpty() ? groupName : parentPath + QLatin1Char('/') + groupName;
            if (path.size() > groupPathLimit) {
                fail(QCoreApplication::translate("ForeignImport",
                                                 "Line %1: the group path is longer than %2 characters.")
                         .arg(m_xml.lineNumber())
                         .arg(groupPathLimit));
                return;
            }
        } else if (name == QLatin1String("Entry")) {
            // Only the extent of the entry is needed now. Its contents are read in readEntries(),
            // and the cursor jumps to the end of the element.
            const qsizetype end = m_xml.endOfElement();
            if (end < 0) {
                // The document breaks off inside the entry: reading it
                // here finds where.
                readEntry(false).wipe();
                return;
            }
            // Read later, beside the others.
            PendingEntry pending;
            // The path is stored here because the entry's own reader starts at the entry and does
            // not see the groups around it.
            pending.at = m_xml.position();
            pending.line = m_xml.lineNumber();
            pending.groupPath = path;
            m_entries.append(std::move(pending));
            m_xml.skipTo(end);
        } else if (name == QLatin1String("Group")) {
            readGroup(depth + 1, path, false);
        } else {
            skip();
        }
    }
    // The whole subtree of the recycle bin stays out.
    if (m_recycleBinEnabled && !uuid.isEmpty() && uuid == m_recycleBinUuid) {
        for (qsizetype i = first; i < m_entries.size(); ++i)
            m_entries[i].inRecycleBin = true;
    }
}

// Reads one <Entry>, starting with the cursor on it. A version inside the history is read by the
// same method with isVersion set, and a history within a version is skipped, so the recursion goes
// only one level down.
RawEntry Reader::readEntry(bool isVersion)
{
    RawEntry entry;
    while (m_xml.readNextStartElement()) {
        const QLatin1StringView name = m_xml.name();
        if (name == QLatin1String("UUID")) {
            entry.uuid = readValue();
        } else if (name == QLatin1String("Tags")) {
            entry.tags = readValue();
        } else if (name == QLatin1String("Times")) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("CreationTime"))
                    entry.created = readValue();
                else if (m_xml.name() == QLatin1String("LastModificationTime"))
                    entry.modified = readValue();
                else
                    skip();
            }
        } else if (name == QLatin1String("String")) {
            readString(entry);
        } else if (name == QLatin1String("Binary")) {
            readBinary(entry);
        } else if (name == QLatin1String("AutoType")) {
            readAutoType(entry);
        } else if (name == QLatin1String("History") && !isVersion) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("Entry")) {
                    skip();
                    continue;
                }
                entry.history.append(readEntry(true));
                // Only the newest versions are kept: the older ones go as
                // soon as they are passed.
                if (entry.history.size() > Entry::historyLimit) {
                    // Removing the element would free its memory with the values still in it, so
                    // it is wiped first. The list runs from oldest to newest, which makes the
                    // first one the oldest.
                    entry.history.first().wipe();
                    entry.history.removeFirst();
                }
            }
        } else {
            skip();
        }
    }
    return entry;
}

// Key and value may come in either order. If either is repeated the last one counts, and the value
// replaced is wiped. A string without a key is kept with an empty one, for which build() finds a
// name.
void Reader::readString(RawEntry& entry)
{
    RawString string;
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("Key")) {
            string.key = readValue();
        } else if (m_xml.name() == QLatin1String("Value")) {
            wipeSecret(string.value);
            string.value = readValue(&string.isProtected);
        } else {
            skip();
        }
    }
    entry.strings.append(string);
}

void Reader::readBinary(RawEntry& entry)
{
    RawBinary binary;
    binary.line = m_xml.lineNumber();
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("Key")) {
            binary.key = readValue();
        } else if (m_xml.name() == QLatin1String("Value")) {
            // A value with a reference holds no data of its own here; skip() only moves the cursor
            // past it.
            if (m_xml.hasFlag(XmlEvents::HasRef)) {
                binary.ref = m_xml.ref().trimmed();
                skip();
                continue;
            }
            // Data of the entry's own, as early versions of the format kept it.
            const bool compressed = m_xml.hasFlag(XmlEvents::Compressed);
            QByteArray data;
            const qint64 line = m_xml.lineNumber();
            if (!readBytes(data, line, [line] {
                    return QCoreApplication::translate("ForeignImport",
                                                       "Line %1: the attachment is not valid base64.")
                        .arg(line);
                }))
                return;
            if (compressed) {
                QByteArray inflated;
                // The limit stops a small compressed value from growing without bound. Data beyond
                // it is no error: the flag set below makes attach() count the file as dropped, and
                // the rest of the entry is still read.
                const Inflated outcome = gunzip(data, Entry::attachmentLimit, inflated);
                wipeSecret(data);
                if (outcome == Inflated::Bad) {
                    fail(QCoreApplication::translate("ForeignImport",
                                                     "Line %1: the attachment is not valid gzip data.")
                             .arg(binary.line));
                    return;
                }
                binary.tooLarge = outcome == Inflated::TooLarge;
                data = inflated;
            }
            // Wipes the bytes of an earlier <Value> if the element has more than one.
            wipeSecret(binary.data);
            binary.data = data;
        } else {
            skip();
        }
    }
    entry.binaries.append(binary);
}

// The settings themselves are not kept, only whether the entry has any: an association or a
// default sequence that is not blank. Other children do not count.
void Reader::readAutoType(RawEntry& entry)
{
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() == QLatin1String("Association")) {
            entry.autoType = true;
            skip();
        } else if (m_xml.name() == QLatin1String("DefaultSequence")) {
            if (!readValue().trimmed().isEmpty())
                entry.autoType = true;
        } else {
            skip();
        }
    }
}

// Looks in one of three places: the entry's own data, the pool inside the XML, or the files handed
// in beside it. A file that is too large or missing only costs the attachment, while a reference
// to nothing fails the whole import.
Reader::Resolved Reader::resolve(const RawBinary& binary, QByteArray& data)
{
    if (binary.ref.isEmpty()) {
        data = binary.data;
        return binary.tooLarge ? Resolved::TooLarge : Resolved::Ok;
    }
    // Raises the error and returns Failed, so that callers can leave with a single return.
    const auto beyond = [&] {
        fail(QCoreApplication::translate(
                 "ForeignImport",
                 "Line %1: the attachment \"%2\" refers to file %3, which is not in the file.")
                 .arg(binary.line)
                 .arg(binary.key, binary.ref));
        return Resolved::Failed;
    };
    if (m_hasPool) {
        const auto found = m_pool.find(binary.ref);
        if (found == m_pool.end())
            return beyond();
        // A reference into the pool and not a copy, so that the unpacked data and the flags set
        // below are there for the next attachment that names this file.
        PoolBinary& pooled = *found;
        if (pooled.compressed && !pooled.inflated) {
            QByteArray inflated;
            const Inflated outcome = gunzip(pooled.data, Entry::attachmentLimit, inflated);
            wipeSecret(pooled.data);
            if (outcome == Inflated::Bad) {
                fail(QCoreApplication::translate("ForeignImport",
                                                 "Line %1: the attachment file %2 is not valid gzip data.")
                         .arg(pooled.line)
                         .arg(binary.ref));
                return Resolved::Failed;
            }
            pooled.inflated = true;
            pooled.tooLarge = outcome == Inflated::TooLarge;
            pooled.data = inflated;
        }
        if (pooled.tooLarge)
            return Resolved::TooLarge;
        // QByteArray shares its bytes on copying, so many attachments of one pool file do not each
        // take its size in memory.
        data = pooled.data;
        return Resolved::Ok;
    }
    // A KDBX 4 database keeps its files apart from the XML; an XML export
    // of one has none at all.
    if (m_binaries.isEmpty())
        return Resolved::Missing;
    // Here the reference is an index from 0: "2" is the third file. Text that is no number, a
    // negative index or one past the end is an error.
    bool number = false;
    const qsizetype index = binary.ref.toLongLong(&number);
    if (!number || index < 0 || index >= m_binaries.size())
        return beyond();
    data = m_binaries.at(index);
    return Resolved::Ok;
}

// Turns the raw texts into an Entry and wipes them on the way. It runs on several threads at once,
// so it must touch only `raw` and its own locals and none of the reader's members.
Entry Reader::build(RawEntry& raw, bool isVersion)
{
    Entry entry;
    entry.id = idOf(raw.uuid);

    QString otp;
    QString seed;
    QString settings;
    QList<CustomField> fields;
    QSet<QString> taken;
    QHash<QString, int> nextSuffix;
    for (const RawString& string : raw.strings) {
        const QString& key = string.key;
        if (key == QLatin1String("Title")) {
            // The standard values are copied because the raw strings are wiped further down. If a
            // standard key is repeated the last one counts.
            entry.title = deepCopy(string.value);
        } else if (key == QLatin1String("UserName")) {
            entry.user = deepCopy(string.value);
        } else if (key == QLatin1String("Password")) {
            entry.password = deepCopy(string.value);
        } else if (key == QLatin1String("URL")) {
            entry.url = deepCopy(string.value);
        } else if (key == QLatin1String("Notes")) {
            entry.notes = deepCopy(string.value);
        } else if (key == QLatin1String("otp")) {
            otp = deepCopy(string.value);
        } else if (key == QLatin1String("TOTP Seed")) {
            seed = deepCopy(string.value);
        } else if (key == QLatin1String("TOTP Settings")) {
            settings = string.value;
        } else {
            // KeePass tells keys apart by case and keeps spaces around
            // them; an entry here does not, and some names are its own.
            QString base = key.trimmed();
            if (base.isEmpty())
                base = QCoreApplication::translate("ForeignImport", "Field");
            const QString folded = base.toCaseFolded();
            QString name = base;
            // Remembers where numbering stopped for each name, so that many equal names do not
            // each count up from 2 again. If the names are otherwise allowed, the keys "PIN",
            // "pin" and "Pin" become "PIN", "pin 2" and "Pin 3".
            int n = nextSuffix.value(folded, 2);
            while (taken.contains(name.toCaseFolded()) || !Entry::fieldNameProblem(name, {}).isEmpty())
                name = base + QLatin1Char(' ') + QString::number(n++);
            nextSuffix.insert(folded, n);
            taken.insert(name.toCaseFolded());
            fields.append({name, string.value, string.isProtected});
        }
    }
    entry.setFields(fields);
    for (CustomField& field : fields)
        wipeSecret(field.value);

    // The "otp" string takes precedence; the older seed is looked at only when that one is blank.
    if (!otp.trimmed().isEmpty()) {
        entry.setOtp(otp);
    } else if (!seed.trimmed().isEmpty()) {
        // KeePassXC's older keys: a Base32 seed and "period;digits".
        Totp::Parsed parsed = Totp::parse(seed);
        // A seed that is a URI already, or that cannot be parsed, goes to setOtp() unchanged in
        // the branch below, without the separate settings applied.
        if (parsed && !seed.contains(QLatin1String("://"))) {
            // "60;8" sets a period of 60 seconds and 8 digits. A part that is absent, not a number
            // or out of range leaves the parsed default, because value() gives an empty string for
            // an absent part and toInt() then fails.
            const QStringList parts = settings.split(QLatin1Char(';'));
            bool number = false;
            const int period = parts.value(0).trimmed().toInt(&number);
            if (number && period > 0)
                parsed.parameters.period = period;
            const int digits = parts.value(1).trimmed().toInt(&number);
            if (number && digits >= 6 && digits <= 8)
                parsed.parameters.digits = digits;
            parsed.parameters.label = entry.title;
            QString uri = Totp::uri(parsed.parameters);
            // Steam's codes ("S") are five characters of its own alphabet:
            // the URI says so as KeePassXC writes it, though no code is
            // made of it here.
            if (parts.value(1).trimmed() == QLatin1String("S")) {
                // The text searched for has to match the way Totp::uri() writes the digit count,
                // or the count stays as it was.
                uri.replace(QLatin1String("digits=") + QString::number(parsed.parameters.digits),
                            QLatin1String("digits=5"));
                uri += QLatin1String("&encoder=steam");
            }
            entry.setOtp(uri);
            wipeSecret(uri);
        } else {
            entry.setOtp(seed);
        }
        wipeSecret(parsed.parameters.secret);
    }
    wipeSecret(otp);
    wipeSecret(seed);

    QStringList tags;
    // The path goes in as one tag of its own and is not split at separators. The tag text is:
    // "a,b;c" gives a, b and c.
    if (!raw.groupPath.isEmpty())
        tags.append(raw.groupPath);
    QString tagText = raw.tags;
    tagText.replace(QLatin1Char(','), QLatin1Char(';'));
    tags.append(tagText.split(QLatin1Char(';')));
    entry.setTags(tags);

    entry.setCreated(timeOf(raw.created));
    entry.setModified(timeOf(raw.modified));

    if (!isVersion) {
        QList<Entry> versions;
        for (RawEntry& version : raw.history) {
            // A version has no place of its own in the tree, so it takes the entry's path and with
            // it the same group tag.
            version.groupPath = raw.groupPath;
            versions.append(build(version, true));
        }
        entry.setHistory(versions);
        for (Entry& version : versions) {
            wipeSecret(version.password);
        }
        // The attachments are left for attach().
        for (RawString& string : raw.strings)
            wipeSecret(string.value);
        for (RawEntry& version : raw.history)
            version.wipe();
    } else {
        // A version is wiped whole, its binaries included, as attachments are resolved only for
        // the current entry.
        raw.wipe();
    }
    return entry;
}

void Reader::attach(PendingEntry& pending, int* dropped, int* missing)
{
    QList<Attachment>& attachments = pending.attachments;
    qint64 total = 0;
    for (const RawBinary& binary : pending.raw.binaries) {
        QByteArray data;
        const Resolved resolved = resolve(binary, data);
        // The error is already on the cursor, and read() stops at it before the next entry.
        if (resolved == Resolved::Failed)
            return;
        if (resolved == Resolved::Missing) {
            ++*missing;
            continue;
        }
        // All the entries' files together stay within what a vault can
        // hold: many entries may name one large file.
        if (resolved == Resolved::TooLarge || data.size() > Entry::attachmentLimit ||
            total + data.size() > Entry::entryAttachmentsLimit ||
            m_attachmentsTotal + data.size() > FileReader::sizeLimit()) {
            // Goes on with the next file, since a smaller one may still fit. If an entry could
            // hold 10 MiB, files of 6, 5 and 3 MiB would keep the first and the third.
            ++*dropped;
            continue;
        }
        total += data.size();
        m_attachmentsTotal += data.size();
        attachments.append({binary.key, data});
    }
}

void Reader::readEntries()
{
    // Each entry is read on its own cursor; the first fault in document
    // order wins, as if they had been read one after another.
    const bool structureFailed = m_xml.hasError();
    inParallel(m_entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            PendingEntry& pending = m_entries[i];
            // A reader of its own keeps the cursor and the error apart from the other threads. The
            // events are shared but only read. Pool files are not needed yet, as references are
            // only noted at this point.
            Reader reader(m_events, m_binaries, pending.at);
            pending.raw = reader.readEntry(false);
            pending.raw.groupPath = pending.groupPath;
            // The cursor is copied with its error and position, because the reader goes away at
            // the end of this pass.
            if (reader.m_xml.hasError())
                pending.failed = reader.m_xml;
        }
    });
    // Runs on one thread and stops at the first entry that fails, which makes the outcome the same
    // however the threads were scheduled. The size is added up here for the same reason.
    for (const PendingEntry& pending : m_entries) {
        if (pending.failed) {
            m_xml.takeError(*pending.failed);
            break;
        }
        m_size += sizeOf(pending.raw, pending.groupPath.size());
        if (m_size > FileReader::sizeLimit()) {
            m_xml.raiseError(
                QCoreApplication::translate("ForeignImport",
                                            "Line %1: the entries come to more than a vault can hold (%2).")
                    .arg(pending.line)
                    .arg(FileReader::sizeText(FileReader::sizeLimit())));
            break;
        }
    }
    if (m_xml.hasError() || structureFailed)
        return;
    // A second pass, begun only once all entries have been read and measured, so that nothing is
    // built for a document that is going to be refused.
    inParallel(m_entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            PendingEntry& pending = m_entries[i];
            if (!pending.inRecycleBin)
                pending.built = build(pending.raw, false);
            // What the entry no longer needs goes on this thread, beside
            // the others.
            RawEntry& raw = pending.raw;
            // For entries in the recycle bin this is the only wiping before the reader goes, as
            // they are not built. The binaries and the auto-type mark stay, since read() and
            // attach() still use them.
            for (RawString& string : raw.strings)
                wipeSecret(string.value);
            raw.strings = {};
            for (RawEntry& version : raw.history)
                version.wipe();
            raw.history = {};
        }
    });
}

} // namespace

Result readKeePassXml(QByteArrayView xml, ProtectedValueStream* stream, const BinaryPool& binaries)
{
    // The protected values are taken out of the stream while the events are made, in document
    // order. After that the entries can be read in any order and side by side. The events are
    // declared before the reader and so outlive it.
    const XmlEvents events(xml, stream);
    Reader reader(events, binaries);
    return reader.read();
}

bool looksLikeKeePassXml(QByteArrayView content)
{
    // The content is wrapped without being copied and is read only as far as the root element's
    // start tag, so a document that breaks off later still counts as one.
    QXmlStreamReader xml(QByteArray::fromRawData(content.data(), content.size()));
    return xml.readNextStartElement() && xml.name() == QLatin1String("KeePassFile");
}

} // namespace ForeignImport

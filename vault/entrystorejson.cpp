// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The store's own JSON text: written straight from the records, and read with
// simdjson into them. Both give what Qt's JSON classes give for the same
// entries, byte for byte and value for value; the few pieces where matching
// Qt by hand is not worth it go through Qt itself.

#include "vault/entrystore.h"

#include "platform/heapscrub.h"
#include "platform/largebuffer.h"
#include "vault/secretwipe.h"

#include <QJsonDocument>
#include <QStringList>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

static_assert(EntryStore::jsonTextPadding >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING),
              "the reader needs this many readable bytes after the text");

namespace {

using Field = EntryRecord::Field;

// The known members: the six text fields, "pinned", then the rich ones.
constexpr int pinnedMember = EntryRecord::fieldCount;
constexpr int knownMemberCount = EntryRecord::memberCount;
constexpr int tagsMember = static_cast<int>(EntryRecord::Rich::Tags);
constexpr int fieldsMember = static_cast<int>(EntryRecord::Rich::Fields);

QLatin1String knownKey(int member)
{
    if (member < EntryRecord::fieldCount)
        return EntryStore::keyOf(static_cast<Field>(member));
    static constexpr QLatin1String others[] = {QLatin1String("pinned"), QLatin1String("created"),
                                               QLatin1String("modified"), QLatin1String("tags"),
                                               QLatin1String("fields")};
    return others[member - EntryRecord::fieldCount];
}

bool holds(const EntryRecord& record, int member)
{
    if (member < EntryRecord::fieldCount)
        return record.has(static_cast<Field>(member));
    if (member == pinnedMember)
        return record.hasPinned();
    return record.has(static_cast<EntryRecord::Rich>(member));
}

// The keys of a custom field's object.
enum FieldPart { FieldName, FieldValue, FieldProtected, fieldPartCount };
constexpr QLatin1String fieldPartKeys[fieldPartCount] = {QLatin1String("name"), QLatin1String("value"),
                                                         QLatin1String("protected")};

// ---- Writing ----

// How Qt's writer puts a byte of UTF-8 text between quotes: the quote, the
// backslash and the control characters escaped, in JSON's short forms where
// there is one and as \u00xx in lower-case hex otherwise; every other byte,
// "/" and 0x7f among them, as it is.
struct Escapes
{
    std::uint8_t length[256] = {}; // bytes written for the byte
    char shortForm[256] = {};      // the letter after the backslash; 0 for \u00xx
};

constexpr Escapes makeEscapes()
{
    Escapes escapes;
    for (int byte = 0; byte < 256; ++byte)
        escapes.length[byte] = byte < 0x20 ? 6 : 1;
    const char shortForms[][2] = {{'"', '"'},  {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                                  {'\n', 'n'}, {'\r', 'r'},  {'\t', 't'}};
    for (const auto& form : shortForms) {
        escapes.length[static_cast<unsigned char>(form[0])] = 2;
        escapes.shortForm[static_cast<unsigned char>(form[0])] = form[1];
    }
    return escapes;
}

constexpr Escapes escapes = makeEscapes();

// The order in which Qt's writer puts the known members and the keys of a
// custom field, and the text before each one's value; asked of Qt once,
// since it is Qt's own order of keys.
struct KnownMembers
{
    std::array<int, knownMemberCount> order{};
    std::array<QByteArray, knownMemberCount> prefix; // by member
    std::array<int, fieldPartCount> fieldOrder{};
    std::array<QByteArray, fieldPartCount> fieldPrefix; // by part
};

// The order Qt gives `count` keys in, as indexes into `keys`.
template <std::size_t count> std::array<int, count> qtOrder(const std::function<QLatin1String(int)>& keyOf)
{
    QJsonObject object;
    for (int key = 0; key < static_cast<int>(count); ++key)
        object.insert(keyOf(key), QJsonValue());
    const QStringList keys = object.keys();
    std::array<int, count> order{};
    for (std::size_t place = 0; place < count; ++place) {
        int key = 0;
        while (keys[static_cast<qsizetype>(place)] != keyOf(key))
            ++key;
        order[place] = key;
    }
    return order;
}

const KnownMembers& knownMembers()
{
    static const KnownMembers members = [] {
        KnownMembers result;
        result.order = qtOrder<knownMemberCount>(knownKey);
        for (int member = 0; member < knownMemberCount; ++member)
            result.prefix[static_cast<std::size_t>(member)] =
                "        \"" + QByteArray(knownKey(member).data(), knownKey(member).size()) + "\": ";
        result.fieldOrder = qtOrder<fieldPartCount>([](int part) { return fieldPartKeys[part]; });
        for (int part = 0; part < fieldPartCount; ++part)
            result.fieldPrefix[static_cast<std::size_t>(part)] =
                "                \"" + QByteArray(fieldPartKeys[part].data(), fieldPartKeys[part].size()) +
                "\": ";
        return result;
    }();
    return members;
}

int knownMemberOf(const QString& key)
{
    for (int member = 0; member < knownMemberCount; ++member) {
        if (key == knownKey(member))
            return member;
    }
    return -1;
}

// Counts the bytes the text will have.
class SizeCount
{
public:
    void put(QByteArrayView bytes) { m_size += bytes.size(); }
    void putString(QByteArrayView utf8)
    {
        qsizetype size = 2;
        for (const char c : utf8)
            size += escapes.length[static_cast<unsigned char>(c)];
        m_size += size;
    }
    qsizetype size() const { return m_size; }

private:
    qsizetype m_size = 0;
};

// Writes the text into a buffer counted beforehand.
class BufferWrite
{
public:
    explicit BufferWrite(char* out) : m_out(out) {}

    void put(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        std::memcpy(m_out, bytes.data(), static_cast<std::size_t>(bytes.size()));
        m_out += bytes.size();
    }

    void putString(QByteArrayView utf8)
    {
        static constexpr char hexDigits[] = "0123456789abcdef";
        *m_out++ = '"';
        const char* run = utf8.data();
        const char* const end = run + utf8.size();
        for (const char* at = run; at != end; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            if (escapes.length[byte] == 1)
                continue;
            put(QByteArrayView(run, at));
            *m_out++ = '\\';
            if (const char letter = escapes.shortForm[byte]) {
                *m_out++ = letter;
            } else {
                std::memcpy(m_out, "u00", 3);
                m_out[3] = hexDigits[byte >> 4];
                m_out[4] = hexDigits[byte & 0xf];
                m_out += 5;
            }
            run = at + 1;
        }
        put(QByteArrayView(run, end));
        *m_out++ = '"';
    }

    const char* position() const { return m_out; }

private:
    char* m_out;
};

// Text that Qt renders, for what the records do not hold in their blocks:
// rendered while the size is counted, written from here afterwards, and
// wiped at the end.
class QtPieces
{
public:
    QtPieces() = default;
    QtPieces(const QtPieces&) = delete;
    QtPieces& operator=(const QtPieces&) = delete;
    ~QtPieces()
    {
        for (Piece& piece : m_pieces)
            wipeSecret(piece.text);
    }

    // An element that is no object: the indentation and the value.
    QByteArrayView element(const QJsonValue& value)
    {
        return get([&] {
            // "[\n", the element, "\n]\n".
            return Piece{QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Indented), 2, 5};
        });
    }

    // A member of an element: the indentation, the key and the value.
    QByteArrayView member(const QString& key, const QJsonValue& value)
    {
        return get([&] {
            // "[\n    {\n", the member, "\n    }\n]\n".
            const QJsonArray array{QJsonObject{{key, value}}};
            return Piece{QJsonDocument(array).toJson(QJsonDocument::Indented), 8, 17};
        });
    }

    void rewind() { m_next = 0; }

private:
    struct Piece
    {
        QByteArray text;
        qsizetype from;
        qsizetype around;
    };

    template <typename Render> QByteArrayView get(Render render)
    {
        if (m_next == m_pieces.size())
            m_pieces.push_back(render());
        const Piece& piece = m_pieces[m_next++];
        return QByteArrayView(piece.text).sliced(piece.from, piece.text.size() - piece.around);
    }

    std::vector<Piece> m_pieces;
    std::size_t m_next = 0;
};

template <typename Sink> void writeKnownValue(const EntryRecord& record, int member, Sink& sink)
{
    if (member == pinnedMember) {
        sink.put(record.pinned() ? QByteArrayView("true") : QByteArrayView("false"));
        return;
    }
    if (member < EntryRecord::fieldCount) {
        sink.putString(record.text(static_cast<Field>(member)));
        return;
    }
    const auto rich = static_cast<EntryRecord::Rich>(member);
    if (member != tagsMember && member != fieldsMember) {
        sink.putString(record.text(rich));
        return;
    }
    // Qt's indented form, an element of the vault's array being one level
    // in and its members two.
    EntryRecord::ListCursor cursor(record.text(rich));
    if (cursor.atEnd()) {
        sink.put("[\n        ]");
        return;
    }
    const KnownMembers& known = knownMembers();
    sink.put("[\n");
    bool first = true;
    while (!cursor.atEnd()) {
        if (!first)
            sink.put(",\n");
        first = false;
        if (member == tagsMember) {
            sink.put("            ");
            sink.putString(cursor.nextTag());
            continue;
        }
        const EntryRecord::FieldText field = cursor.nextField();
        sink.put("            {\n");
        for (std::size_t place = 0; place < fieldPartCount; ++place) {
            if (place > 0)
                sink.put(",\n");
            const int part = known.fieldOrder[place];
            sink.put(known.fieldPrefix[static_cast<std::size_t>(part)]);
            if (part == FieldName)
                sink.putString(field.name);
            else if (part == FieldValue)
                sink.putString(field.value);
            else
                sink.put(field.isProtected ? QByteArrayView("true") : QByteArrayView("false"));
        }
        sink.put("\n            }");
    }
    sink.put("\n        ]");
}

template <typename Sink> void writeElement(const EntryRecord& record, Sink& sink, QtPieces& pieces)
{
    if (const QJsonValue* value = record.nonObject()) {
        sink.put(pieces.element(*value));
        return;
    }
    const KnownMembers& known = knownMembers();
    sink.put("    {\n");
    bool first = true;
    const auto separate = [&] {
        if (!first)
            sink.put(",\n");
        first = false;
    };
    const QJsonObject* others = record.otherMembers();
    if (!others || others->isEmpty()) {
        for (const int member : known.order) {
            if (!holds(record, member))
                continue;
            separate();
            sink.put(known.prefix[static_cast<std::size_t>(member)]);
            writeKnownValue(record, member, sink);
        }
    } else {
        // Qt's order of all the keys, the block's and the others'.
        QJsonObject keys = *others;
        for (int member = 0; member < knownMemberCount; ++member) {
            if (holds(record, member))
                keys.insert(knownKey(member), QJsonValue());
        }
        const QStringList orderedKeys = keys.keys();
        for (const QString& key : orderedKeys) {
            separate();
            const int member = knownMemberOf(key);
            if (member >= 0 && holds(record, member)) {
                sink.put(known.prefix[static_cast<std::size_t>(member)]);
                writeKnownValue(record, member, sink);
            } else {
                sink.put(pieces.member(key, others->value(key)));
            }
        }
    }
    sink.put(first ? QByteArrayView("    }") : QByteArrayView("\n    }"));
}

// ---- Reading ----

namespace ondemand = simdjson::ondemand;

constexpr QByteArrayView byteOrderMark("\xef\xbb\xbf");

// A string's text as UTF-8 when its raw text has no escape: the raw text
// itself. Qt keeps such a string as UTF-8 and reads it with
// QString::fromUtf8, which drops a byte order mark at the start.
std::optional<QByteArrayView> unescapedText(QByteArrayView raw)
{
    if (std::memchr(raw.data(), '\\', static_cast<std::size_t>(raw.size())))
        return std::nullopt;
    return raw.startsWith(byteOrderMark) ? raw.sliced(byteOrderMark.size()) : raw;
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The raw text between the quotes of a string token; the token runs up to
// the next one and so may end in whitespace.
std::optional<QByteArrayView> stringContent(std::string_view token)
{
    std::size_t end = token.size();
    while (end > 0 && isJsonSpace(token[end - 1]))
        --end;
    if (end < 2 || token[0] != '"' || token[end - 1] != '"')
        return std::nullopt;
    return QByteArrayView(token.data() + 1, static_cast<qsizetype>(end - 2));
}

// The raw text of a key whose opening quote lies right before `start`.
QByteArrayView keyContent(const char* start)
{
    const char* at = start;
    while (*at != '"')
        at += *at == '\\' ? 2 : 1;
    return QByteArrayView(start, at);
}

// Takes a scalar off the parser. One only looked at would be skipped by
// simdjson's lenient skip, which does not check what follows it; taken, the
// separator after it is checked.
bool consumeScalar(ondemand::value& value, ondemand::json_type type)
{
    switch (type) {
    case ondemand::json_type::string:
        return !value.get_raw_json_string().error();
    case ondemand::json_type::boolean:
        return !value.get_bool().error();
    case ondemand::json_type::null: {
        bool isNull = false;
        return !value.is_null().get(isNull) && isNull;
    }
    case ondemand::json_type::number:
        return !value.get_number().error();
    default:
        return false;
    }
}

QByteArrayView viewOf(std::string_view text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads the document with simdjson where that gives Qt's reading for sure;
// gives nothing for a document Qt may read otherwise, which Qt then reads.
class DirectReader
{
public:
    explicit DirectReader(const EntryStore::RecordSharing& share) : m_share(share) {}
    std::optional<EntryStore> read(QByteArrayView paddedText);

private:
    // The part of a parser's buffer that decoded strings were written to.
    struct Decoded
    {
        const char* start = nullptr;
        const char* end = nullptr;
        void wipe();
    };

    bool readElement(ondemand::value value);
    // simdjson's reading of a string with escapes, which it writes into the
    // parser's own buffer; the part of the buffer used is wiped when the
    // reading ends.
    static std::optional<QByteArrayView> decodedText(ondemand::value& value, Decoded& decoded);
    void wipeDecoded();
    bool readMember(ondemand::field field);
    // "tags" and "fields" of their own shape, read from their raw text by a
    // parser of their own; false for anything else, which Qt then reads.
    bool readList(int member, std::string_view raw);
    bool readListElements(int member, ondemand::array& elements);
    std::optional<QByteArrayView> listString(ondemand::value& value);
    bool readMemberWithQt(QByteArrayView rawKey, std::string_view rawValue);
    bool readContainerWithQt(QByteArrayView rawKey, std::string_view rawValue);
    bool readNonObject(std::string_view rawValue);
    static std::optional<QJsonArray> readWithQt(std::initializer_list<QByteArrayView> parts);

    const EntryStore::RecordSharing& m_share;
    EntryRecord::Builder m_builder;
    Decoded m_decoded;
    ondemand::parser m_listParser;
    Decoded m_listDecoded;
    std::vector<QByteArrayView> m_tags;
    std::vector<EntryRecord::FieldText> m_fields;
};

std::optional<EntryStore> DirectReader::read(QByteArrayView paddedText)
{
    ondemand::parser parser;
    const auto size = static_cast<std::size_t>(paddedText.size());
    {
        // The parser's buffers are sized for the worst case of the text and
        // only partly used; they hold offsets, and decoded strings that are
        // wiped below. The used part of them is first touched in large pages.
        const platform::FillPaused paused;
        const platform::NewMappingsInLargePages largePages;
        if (parser.allocate(size))
            return std::nullopt;
    }
    struct WipeDecoded
    {
        DirectReader* reader;
        ~WipeDecoded() { reader->wipeDecoded(); }
    } wipeWhenDone{this};
    ondemand::document document;
    if (parser.iterate(paddedText.data(), size, size + simdjson::SIMDJSON_PADDING).get(document))
        return std::nullopt;
    ondemand::json_type type;
    if (document.type().get(type))
        return std::nullopt;
    // Whether the text is an array at all is Qt's to say (see readPadded).
    if (type != ondemand::json_type::array)
        return std::nullopt;
    ondemand::array elements;
    if (document.get_array().get(elements))
        return std::nullopt;
    EntryStore store;
    for (auto element : elements) {
        ondemand::value value;
        if (std::move(element).get(value) || !readElement(value))
            return std::nullopt;
        store.append(m_share ? m_share(m_builder.build()) : m_builder.build());
    }
    // Qt takes nothing but whitespace after the array.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;
    return store;
}

bool DirectReader::readElement(ondemand::value value)
{
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    if (type == ondemand::json_type::object) {
        ondemand::object object;
        if (value.get_object().get(object))
            return false;
        for (auto member : object) {
            ondemand::field field;
            if (std::move(member).get(field) || !readMember(std::move(field)))
                return false;
        }
        return true;
    }
    if (type == ondemand::json_type::array) {
        ondemand::array array;
        std::string_view raw;
        if (value.get_array().get(array) || array.raw_json().get(raw))
            return false;
        return readNonObject(raw);
    }
    const std::string_view token = value.raw_json_token();
    return consumeScalar(value, type) && readNonObject(token);
}

bool DirectReader::readMember(ondemand::field field)
{
    const QByteArrayView rawKey = keyContent(field.key().raw());
    ondemand::value& value = field.value();
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case ondemand::json_type::string: {
        const std::string_view token = value.raw_json_token();
        const std::optional<QByteArrayView> rawText = stringContent(token);
        if (!rawText)
            return false;
        const std::optional<QByteArrayView> key = unescapedText(rawKey);
        std::optional<QByteArrayView> text = unescapedText(*rawText);
        if (key && !text)
            text = decodedText(value, m_decoded);
        else if (!consumeScalar(value, type))
            return false;
        if (!key || !text)
            return readMemberWithQt(rawKey, token);
        m_builder.setString(*key, *text);
        return true;
    }
    case ondemand::json_type::boolean: {
        const std::string_view token = value.raw_json_token();
        bool flag = false;
        if (value.get_bool().get(flag))
            return false;
        const std::optional<QByteArrayView> key = unescapedText(rawKey);
        if (!key)
            return readMemberWithQt(rawKey, token);
        m_builder.setBool(*key, flag);
        return true;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        std::string_view raw;
        if (value.get_array().get(array) || array.raw_json().get(raw))
            return false;
        if (const std::optional<QByteArrayView> key = unescapedText(rawKey)) {
            const int member = *key == QByteArrayView("tags")     ? tagsMember
                               : *key == QByteArrayView("fields") ? fieldsMember
                                                                  : -1;
            if (member >= 0 && readList(member, raw))
                return true;
        }
        return readContainerWithQt(rawKey, raw);
    }
    case ondemand::json_type::object: {
        ondemand::object object;
        std::string_view raw;
        if (value.get_object().get(object) || object.raw_json().get(raw))
            return false;
        return readContainerWithQt(rawKey, raw);
    }
    default:
        // Numbers and null: Qt decides what a number reads as.
        const std::string_view token = value.raw_json_token();
        return consumeScalar(value, type) && readMemberWithQt(rawKey, token);
    }
}

std::optional<QByteArrayView> DirectReader::decodedText(ondemand::value& value, Decoded& decoded)
{
    std::string_view text;
    // simdjson refuses what UTF-8 cannot carry (an unpaired surrogate);
    // Qt then reads the member.
    if (value.get_string().get(text))
        return std::nullopt;
    const char* const start = text.data();
    const char* const end = start + text.size();
    decoded.start = decoded.start ? std::min(decoded.start, start) : start;
    decoded.end = std::max(decoded.end, end);
    return viewOf(text);
}

// The parser writes each decoded string after the one before, so the range
// from the first to the end of the last covers every one.
void DirectReader::Decoded::wipe()
{
    if (start)
        wipeSecret(const_cast<char*>(start), static_cast<std::size_t>(end - start));
    start = end = nullptr;
}

void DirectReader::wipeDecoded()
{
    m_decoded.wipe();
    m_listDecoded.wipe();
}

bool DirectReader::readList(int member, std::string_view raw)
{
    // The raw text lies inside the padded document, so the padding the
    // parser reads after it is there.
    ondemand::document document;
    if (m_listParser.iterate(raw.data(), raw.size(), raw.size() + simdjson::SIMDJSON_PADDING).get(document))
        return false;
    ondemand::array elements;
    const bool read = !document.get_array().get(elements) && readListElements(member, elements) &&
                      document.current_location().error() == simdjson::OUT_OF_BOUNDS;
    if (read) {
        // The builder copies the texts, which may lie in the list parser's
        // buffer.
        if (member == tagsMember)
            m_builder.setTags(m_tags.data(), static_cast<qsizetype>(m_tags.size()));
        else
            m_builder.setFields(m_fields.data(), static_cast<qsizetype>(m_fields.size()));
    }
    m_tags.clear();
    m_fields.clear();
    m_listDecoded.wipe();
    return read;
}

bool DirectReader::readListElements(int member, ondemand::array& elements)
{
    for (auto element : elements) {
        ondemand::value value;
        ondemand::json_type type;
        if (std::move(element).get(value) || value.type().get(type))
            return false;
        if (member == tagsMember) {
            if (type != ondemand::json_type::string)
                return false;
            const std::optional<QByteArrayView> tag = listString(value);
            if (!tag)
                return false;
            m_tags.push_back(*tag);
            continue;
        }
        ondemand::object object;
        if (type != ondemand::json_type::object || value.get_object().get(object))
            return false;
        // Exactly the three keys, each once and unescaped; any other object
        // is Qt's to read.
        EntryRecord::FieldText field;
        unsigned seen = 0;
        for (auto part : object) {
            ondemand::field partField;
            if (std::move(part).get(partField))
                return false;
            const QByteArrayView key = keyContent(partField.key().raw());
            int which = 0;
            while (which < fieldPartCount &&
                   key != QByteArrayView(fieldPartKeys[which].data(), fieldPartKeys[which].size()))
                ++which;
            if (which == fieldPartCount || seen & (1u << which))
                return false;
            seen |= 1u << which;
            ondemand::value& partValue = partField.value();
            if (partValue.type().get(type))
                return false;
            if (which == FieldProtected) {
                if (type != ondemand::json_type::boolean || partValue.get_bool().get(field.isProtected))
                    return false;
                continue;
            }
            if (type != ondemand::json_type::string)
                return false;
            const std::optional<QByteArrayView> text = listString(partValue);
            if (!text)
                return false;
            (which == FieldName ? field.name : field.value) = *text;
        }
        if (seen != (1u << fieldPartCount) - 1)
            return false;
        m_fields.push_back(field);
    }
    return true;
}

// A string as readMember reads one: its raw text when it has no escape,
// else simdjson's decoding of it.
std::optional<QByteArrayView> DirectReader::listString(ondemand::value& value)
{
    const std::string_view token = value.raw_json_token();
    const std::optional<QByteArrayView> rawText = stringContent(token);
    if (!rawText)
        return std::nullopt;
    if (const std::optional<QByteArrayView> text = unescapedText(*rawText))
        return consumeScalar(value, ondemand::json_type::string) ? text : std::nullopt;
    return decodedText(value, m_listDecoded);
}

// The member inside an object inside an array, at the depth it has in the
// document, so that Qt's limit on nesting falls where it falls there.
bool DirectReader::readMemberWithQt(QByteArrayView rawKey, std::string_view rawValue)
{
    const std::optional<QJsonArray> array = readWithQt({"[{\"", rawKey, "\":", viewOf(rawValue), "}]"});
    if (!array)
        return false;
    m_builder.setObject(array->at(0).toObject());
    return true;
}

namespace {

// How many arrays and objects deep a value goes: a scalar is 0.
int nestingOf(const QJsonValue& value)
{
    int inner = 0;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            inner = std::max(inner, nestingOf(element));
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member)
            inner = std::max(inner, nestingOf(member.value()));
    } else {
        return 0;
    }
    return inner + 1;
}

// Qt reads a document up to this many arrays and objects deep; a member's
// value lies inside the list and the entry.
constexpr int qtNestingLimit = 1024;
constexpr int memberNestingLimit = qtNestingLimit - 2;

} // namespace

// An array or object read by Qt where it lies, without the copy that puts it
// inside a list and an entry (an attachment's text is megabytes long): Qt
// reads a value alike wherever it stands, but for how deep it may go, which
// is checked after.
bool DirectReader::readContainerWithQt(QByteArrayView rawKey, std::string_view rawValue)
{
    const std::optional<QByteArrayView> key = unescapedText(rawKey);
    if (!key)
        return readMemberWithQt(rawKey, rawValue);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(rawValue.data(), static_cast<qsizetype>(rawValue.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    const QJsonValue value =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    if (nestingOf(value) > memberNestingLimit)
        return false;
    m_builder.setOther(*key, value);
    return true;
}

bool DirectReader::readNonObject(std::string_view rawValue)
{
    const std::optional<QJsonArray> array = readWithQt({"[", viewOf(rawValue), "]"});
    if (!array)
        return false;
    m_builder.setNonObject(array->at(0));
    return true;
}

std::optional<QJsonArray> DirectReader::readWithQt(std::initializer_list<QByteArrayView> parts)
{
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    QByteArray text(size, Qt::Uninitialized);
    SecretGuard guard(text);
    char* out = text.data();
    for (const QByteArrayView part : parts) {
        if (!part.isEmpty())
            std::memcpy(out, part.data(), static_cast<std::size_t>(part.size()));
        out += part.size();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.array();
}

std::optional<EntryStore> readPadded(QByteArrayView paddedText, const EntryStore::RecordSharing& share)
{
    if (std::optional<EntryStore> store = DirectReader(share).read(paddedText))
        return store;
    // Qt reads some documents simdjson refuses (a byte order mark, control
    // characters in strings, an escaped unpaired surrogate, escapes JSON has
    // not) and refuses some it takes (text after the array); its reading is
    // the one the vault has always had.
    const QByteArray text = QByteArray::fromRawData(paddedText.data(), paddedText.size());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    EntryStore store = EntryStore::fromJsonArray(document.array());
    if (!share)
        return store;
    EntryStore shared;
    shared.reserve(store.size());
    for (qsizetype i = 0; i < store.size(); ++i)
        shared.append(share(store.recordPointer(i)));
    return shared;
}

} // namespace

EntryStore EntryStore::fromJsonText(QByteArrayView text, JsonTextPadding padding)
{
    std::optional<EntryStore> store = fromJsonArrayText(text, padding);
    return store ? std::move(*store) : EntryStore();
}

std::optional<EntryStore> EntryStore::fromJsonArrayText(QByteArrayView text, JsonTextPadding padding)
{
    return fromJsonArrayText(text, padding, RecordSharing());
}

std::optional<EntryStore> EntryStore::fromJsonArrayText(QByteArrayView text, JsonTextPadding padding,
                                                        const RecordSharing& share)
{
    if (padding == JsonTextPadding::Present)
        return readPadded(text, share);
    QByteArray padded(text.size() + jsonTextPadding, Qt::Uninitialized);
    SecretGuard guard(padded);
    if (!text.isEmpty())
        std::memcpy(padded.data(), text.data(), static_cast<std::size_t>(text.size()));
    std::memset(padded.data() + text.size(), ' ', static_cast<std::size_t>(jsonTextPadding));
    return readPadded(QByteArrayView(padded.constData(), text.size()), share);
}

EntryStoreStretchReader::EntryStoreStretchReader(qsizetype stretchSize, EntryStore::RecordSharing share)
    : m_stretchSize(std::max<qsizetype>(1, stretchSize)), m_share(std::move(share))
{
}

EntryStoreStretchReader::~EntryStoreStretchReader()
{
    wipeSecret(m_window);
}

void EntryStoreStretchReader::makeRoom(qsizetype size)
{
    const qsizetype needed = size + EntryStore::jsonTextPadding;
    if (needed <= m_window.size())
        return;
    QByteArray larger(std::max(needed, std::max(2 * m_window.size(), m_stretchSize + m_stretchSize / 2)),
                      Qt::Uninitialized);
    if (m_used > 0)
        std::memcpy(larger.data(), m_window.constData(), static_cast<std::size_t>(m_used));
    wipeSecret(m_window);
    m_window = std::move(larger);
}

// Reads the first `length` bytes of the window, which end in the array's
// closing bracket, as an array of entries.
bool EntryStoreStretchReader::readStretch(qsizetype length)
{
    std::optional<EntryStore> read = EntryStore::fromJsonArrayText(
        QByteArrayView(m_window.constData(), length), EntryStore::JsonTextPadding::Present, m_share);
    // "[" and "]" alone read as an array, but in the whole text they stand
    // for two commas in a row or one before the closing bracket.
    if (!read || (!m_first && read->isEmpty()))
        return false;
    m_first = false;
    if (m_store.isEmpty()) {
        m_store = std::move(*read);
    } else {
        m_store.reserve(m_store.size() + read->size());
        for (qsizetype i = 0; i < read->size(); ++i)
            m_store.append(read->recordPointer(i));
    }
    return true;
}

bool EntryStoreStretchReader::feed(QByteArrayView piece)
{
    if (m_failed)
        return false;
    if (!piece.isEmpty())
        std::memcpy(room(piece.size()), piece.data(), static_cast<std::size_t>(piece.size()));
    return fed(piece.size());
}

char* EntryStoreStretchReader::room(qsizetype size)
{
    makeRoom(m_used + size);
    return m_window.data() + m_used;
}

bool EntryStoreStretchReader::fed(qsizetype size)
{
    if (m_failed)
        return false;
    m_used += size;
    // The end of a top-level entry in the indented form: no string of that
    // form holds a line break, so the pattern is found outside strings only.
    // Were it found elsewhere, the stretch would not read.
    static constexpr QByteArrayView entryEnd("\n    },\n");
    while (m_used - m_searchFrom >= entryEnd.size() && m_used >= m_stretchSize) {
        const qsizetype from = std::max(m_searchFrom, m_stretchSize - entryEnd.size());
        const qsizetype found = QByteArrayView(m_window.constData(), m_used).indexOf(entryEnd, from);
        if (found < 0) {
            m_searchFrom = std::max<qsizetype>(from, m_used - entryEnd.size() + 1);
            return true;
        }
        // The comma becomes the stretch's closing bracket, then the next
        // stretch's opening one.
        const qsizetype comma = found + entryEnd.size() - 2;
        m_window[comma] = ']';
        if (!readStretch(comma + 1)) {
            m_failed = true;
            wipeSecret(m_window);
            m_used = 0;
            return false;
        }
        m_window[comma] = '[';
        const qsizetype rest = m_used - comma;
        std::memmove(m_window.data(), m_window.constData() + comma, static_cast<std::size_t>(rest));
        wipeSecret(m_window.data() + rest, static_cast<std::size_t>(m_used - rest));
        m_used = rest;
        m_searchFrom = 0;
    }
    return true;
}

std::optional<EntryStore> EntryStoreStretchReader::finish()
{
    if (m_failed)
        return std::nullopt;
    makeRoom(m_used);
    const bool read = readStretch(m_used);
    wipeSecret(m_window);
    m_used = 0;
    m_failed = true;
    if (!read)
        return std::nullopt;
    return std::move(m_store);
}

QByteArray EntryStore::toIndentedJson(qsizetype headroom) const
{
    // Counted first and then written into a buffer of that size, so that no
    // growing buffer leaves a copy of the passwords behind in freed memory.
    constexpr qsizetype chunkSize = 64 * 1024;
    qsizetype size = 0;
    writeIndentedJson(chunkSize, [&size](QByteArrayView piece) {
        size += piece.size();
        return true;
    });
    QByteArray text(headroom + size, Qt::Uninitialized);
    char* out = text.data() + headroom;
    writeIndentedJson(chunkSize, [&out](QByteArrayView piece) {
        std::memcpy(out, piece.data(), static_cast<std::size_t>(piece.size()));
        out += piece.size();
        return true;
    });
    return text;
}

namespace {

// One stretch of elements, written on a thread of its own: its text, with
// the separator before its first element, in a buffer of its exact size.
struct Stretch
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray text;
    bool ready = false;
};

// What an element's text comes to, roughly, for the planning of stretches:
// its members' texts with their keys and indentation; an element with members
// outside the block is counted exactly.
qsizetype estimatedSize(const EntryRecord& record)
{
    if (record.otherMembers() || record.nonObject()) {
        QtPieces pieces;
        SizeCount count;
        writeElement(record, count, pieces);
        return count.size();
    }
    constexpr qsizetype perMember = 24;
    return record.canonicalBytes().size() + EntryRecord::memberCount * perMember;
}

} // namespace

bool EntryStore::writeIndentedJson(qsizetype chunkSize,
                                   const std::function<bool(QByteArrayView piece)>& take) const
{
    // A small store is written here; a large one by several threads at once,
    // in stretches of about a piece each, handed on in order.
    constexpr qsizetype parallelFrom = 2000;
    const unsigned threads = std::min(std::thread::hardware_concurrency(), 4u);
    if (size() < parallelFrom || threads < 2)
        return writeIndentedJsonHere(chunkSize, take);

    std::vector<Stretch> stretches;
    qsizetype planned = 0;
    for (qsizetype i = 0; i < size(); ++i) {
        const qsizetype element = estimatedSize(record(i));
        if (stretches.empty() || planned + element > chunkSize) {
            stretches.push_back({i, i, {}, false});
            planned = 0;
        }
        stretches.back().end = i + 1;
        planned += element;
    }

    // No more than a few stretches wait to be handed on, so that the text is
    // never whole in memory.
    const std::size_t ahead = 2 * threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;     // the first stretch no thread has taken
    std::size_t handedOn = 0; // the stretches handed on so far
    bool stopped = false;
    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock,
                         [&] { return stopped || next >= stretches.size() || next < handedOn + ahead; });
            if (stopped || next >= stretches.size())
                return;
            Stretch& stretch = stretches[next++];
            lock.unlock();
            QByteArray text;
            {
                // Counted and then written into a buffer of that size.
                QtPieces pieces;
                SizeCount count;
                for (qsizetype i = stretch.begin; i < stretch.end; ++i)
                    writeElement(record(i), count, pieces);
                pieces.rewind();
                const qsizetype separators = 2 * (stretch.end - stretch.begin);
                text = QByteArray(count.size() + separators, Qt::Uninitialized);
                BufferWrite write(text.data());
                for (qsizetype i = stretch.begin; i < stretch.end; ++i) {
                    write.put(i == 0 ? QByteArrayView("[\n") : QByteArrayView(",\n"));
                    writeElement(record(i), write, pieces);
                }
                Q_ASSERT(write.position() == text.constData() + text.size());
            }
            lock.lock();
            stretch.text = std::move(text);
            stretch.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> writers;
    for (unsigned i = 0; i < threads; ++i)
        writers.emplace_back(work);

    bool taken = true;
    for (Stretch& stretch : stretches) {
        QByteArray text;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stretch.ready; });
            text = std::move(stretch.text);
        }
        taken = take(text);
        wipeSecret(text);
        text = QByteArray();
        std::unique_lock lock(mutex);
        ++handedOn;
        stopped = !taken;
        changed.notify_all();
        if (!taken)
            break;
    }
    for (std::thread& writer : writers)
        writer.join();
    for (Stretch& stretch : stretches)
        wipeSecret(stretch.text);
    return taken && take(QByteArrayView("\n]\n"));
}

bool EntryStore::writeIndentedJsonHere(qsizetype chunkSize,
                                       const std::function<bool(QByteArrayView piece)>& take) const
{
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    const SecretGuard wipeChunk(chunk);
    qsizetype used = 0;
    bool taken = true;
    const auto handOn = [&] {
        if (used > 0 && taken)
            taken = take(QByteArrayView(chunk.constData(), used));
        wipeSecret(chunk.data(), static_cast<std::size_t>(used));
        used = 0;
    };
    // Puts `size` bytes, which `write` writes at the place it is given.
    const auto put = [&](qsizetype size, const auto& write) {
        if (used + size > chunkSize)
            handOn();
        if (!taken)
            return;
        if (size > chunkSize) {
            QByteArray alone(size, Qt::Uninitialized);
            const SecretGuard wipeAlone(alone);
            write(alone.data());
            taken = take(alone);
            return;
        }
        write(chunk.data() + used);
        used += size;
    };
    const auto putText = [&](QByteArrayView text) {
        put(text.size(),
            [&text](char* out) { std::memcpy(out, text.data(), static_cast<std::size_t>(text.size())); });
    };

    putText("[\n");
    for (qsizetype i = 0; i < size() && taken; ++i) {
        if (i > 0)
            putText(",\n");
        // Each element is counted and then written straight into the chunk.
        QtPieces pieces;
        SizeCount count;
        writeElement(record(i), count, pieces);
        pieces.rewind();
        put(count.size(), [&](char* out) {
            BufferWrite write(out);
            writeElement(record(i), write, pieces);
            Q_ASSERT(write.position() == out + count.size());
        });
    }
    putText(isEmpty() ? QByteArrayView("]\n") : QByteArrayView("\n]\n"));
    handOn();
    return taken;
}

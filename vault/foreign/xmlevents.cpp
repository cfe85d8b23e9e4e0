// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/xmlevents.h"

#include "vault/foreign/keepassxml.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringDecoder>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace ForeignImport {

namespace {

// Qt's own texts for faults its stream reader found, in its own
// translations; named through a variable so that they are not taken for
// texts of this program.
const char* const qtXmlContext = "QXmlStream";

// The attribute value runs from `begin` up to `end` and need not end in a zero, so its length
// comes from the two pointers. The exact spellings settle most calls without building a string;
// after them " true " still counts as true, while "1" does not.
bool isTrue(const xmlChar* begin, const xmlChar* end)
{
    // As KeePass writes them; anything else is compared as text.
    const QByteArrayView value(begin, end - begin);
    if (value == "True")
        return true;
    if (value == "False")
        return false;
    return QString::fromUtf8(reinterpret_cast<const char*>(begin), end - begin)
               .trimmed()
               .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool named(const xmlChar* name, const char* wanted)
{
    return std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

// The names the readers look for, known before the document is read so
// that they keep their meaning however many others it has.
const char* const knownNames[] = {
    "KeePassFile",
    "Meta",
    "Root",
    "Group",
    "Entry",
    "UUID",
    "Name",
    "Times",
    "CreationTime",
    "LastModificationTime",
    "String",
    "Key",
    "Value",
    "Binary",
    "Binaries",
    "AutoType",
    "Association",
    "DefaultSequence",
    "History",
    "Tags",
    "RecycleBinEnabled",
    "RecycleBinUUID",
    "CustomIcons",
    "Icon",
};

constexpr qsizetype padding = 1024;

// Every other name beyond this many shares one entry, which no reader
// looks for.
constexpr quint16 otherName = 0xffff;

// What a document's first bytes say of its encoding: empty for UTF-8,
// else the encoding's name.
QByteArray declaredEncoding(QByteArrayView xml)
{
    // Takes an explicit size because several of the patterns contain zero bytes, at which a string
    // comparison would stop.
    const auto startsWith = [&](const char* bytes, qsizetype size) {
        return xml.size() >= size && std::memcmp(xml.data(), bytes, std::size_t(size)) == 0;
    };
    if (startsWith("\xef\xbb\xbf", 3))
        return {};
    if (startsWith("\x00\x00\xfe\xff", 4))
        return "UTF-32BE";
    // Must come before the UTF-16LE test below: its four bytes begin with FF FE, the UTF-16LE
    // mark, and would be taken for that.
    if (startsWith("\xff\xfe\x00\x00", 4))
        return "UTF-32LE";
    if (startsWith("\xfe\xff", 2) || startsWith("\x00<\x00?", 4))
        return "UTF-16BE";
    if (startsWith("\xff\xfe", 2) || startsWith("<\x00?\x00", 4))
        return "UTF-16LE";
    if (!startsWith("<?xml", 5))
        return {};
    // Looks only at the first 512 bytes, and within them only as far as the declaration's closing
    // "?>", so that the word "encoding" in the document itself is not taken for the declaration's.
    const QByteArrayView prolog = xml.first(std::min<qsizetype>(xml.size(), 512));
    const qsizetype close = prolog.indexOf("?>");
    const QByteArrayView declaration = close < 0 ? prolog : prolog.first(close);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    // Steps over the eight letters of "encoding", then over blanks and the equals sign. For
    // encoding = "ISO-8859-1" this stops at the opening quote, and the name is what lies before
    // the next quote of the same kind.
    at += 8;
    while (at < declaration.size() &&
           (declaration[at] == ' ' || declaration[at] == '=' || declaration[at] == '\t' ||
            declaration[at] == '\r' || declaration[at] == '\n'))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at];
    const qsizetype end = declaration.indexOf(quote, at + 1);
    if (end < 0)
        return {};
    const QByteArray name = declaration.sliced(at + 1, end - at - 1).toByteArray();
    if (name.compare("UTF-8", Qt::CaseInsensitive) == 0 || name.compare("UTF8", Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

} // namespace

// The SAX handlers' state while the document is read.
struct XmlEventsBuilder
{
    // One entry for each element begun and not yet ended, innermost last. The start is kept as an
    // index, since the event list may move as it grows.
    struct Open
    {
        quint32 start;      // its start's index
        std::size_t textAt; // where its text begins in the buffer
        bool hasChild;
    };

    XmlEventsBuilder(XmlEvents& events, ProtectedValueStream* stream) : events(events), stream(stream) {}

    XmlEvents& events;
    ProtectedValueStream* stream;
    xmlParserCtxtPtr context = nullptr;
    std::vector<Open> open;
    // Has to be a power of two: intern() masks with cacheSize - 1 to get the slot.
    static constexpr std::size_t cacheSize = 256;
    struct Cached
    {
        const xmlChar* name = nullptr;
        quint16 index = 0;
    };
    Cached cache[cacheSize];
    // Keyed by the address of the parser's own copy of a name, so the entries hold only while that
    // parser context lives.
    QHash<const void*, quint16> byAddress;
    QHash<QByteArray, quint16> byName;
    bool failed = false;

    // Never below 1, even where the parser has no line to give.
    quint32 line() const { return quint32(std::max(xmlSAX2GetLineNumber(context), 1)); }

    quint16 intern(const xmlChar* name)
    {
        // The parser gives each name from a dictionary of its own, at one
        // address: a small cache by address spares most lookups.
        const std::size_t slot = (reinterpret_cast<std::uintptr_t>(name) >> 3) & (cacheSize - 1);
        // The slot comes from the address without its low three bits: 0x1238 gives 0x247, masked
        // to 0x47, slot 71. 0x1a38 falls in the same slot, and the two then displace each other,
        // which costs a lookUp() but never gives a wrong index, as the whole address is compared
        // here.
        if (cache[slot].name == name)
            return cache[slot].index;
        const quint16 index = lookUp(name);
        cache[slot] = {name, index};
        return index;
    }

    // Finds the index by address first and by spelling second, so that a name met at a new address
    // still gets the index it had. The known names are found by spelling the first time they
    // occur.
    quint16 lookUp(const xmlChar* name)
    {
        const auto found = byAddress.constFind(name);
        if (found != byAddress.cend())
            return *found;
        const QByteArray text(reinterpret_cast<const char*>(name));
        quint16 index = byName.value(text, otherName);
        // The highest index given out is 0xfffe, so 0xffff can mean both "not found" and "one name
        // too many". Names turned away here are still remembered by address, which spares them the
        // second search next time.
        if (index == otherName && events.m_names.size() < otherName) {
            index = quint16(events.m_names.size());
            events.m_names.push_back(text);
            byName.insert(text, index);
        }
        byAddress.insert(name, index);
        return index;
    }

    // Ends the list with a Failure event. Only the first call counts, so later errors from the
    // stopping parser neither add events nor replace the message.
    void fail(bool custom, const QString& message, quint32 at)
    {
        if (failed)
            return;
        // Set before the parser is told to stop: start(), text() and end() check it, which keeps
        // the Failure the last event. Elements still open then keep `none` as the index of their
        // end.
        failed = true;
        XmlEvents::Event event;
        event.kind = XmlEvents::Failure;
        event.line = at;
        events.m_events.push_back(event);
        events.m_failureIsCustom = custom;
        events.m_failure = message;
        xmlStopParser(context);
    }

    // Returns an offset rather than a pointer, since the buffer may move when it grows.
    quint32 store(const xmlChar* begin, const xmlChar* end)
    {
        const quint32 at = quint32(events.m_textSize);
        events.append(reinterpret_cast<const char*>(begin), std::size_t(end - begin));
        return at;
    }

    // Records an element's start with its attributes and drops the text its parent has gathered,
    // as an element with others inside keeps none.
    void start(const xmlChar* name, int attributeCount, const xmlChar** attributes)
    {
        if (failed)
            return;
        if (!open.empty()) {
            open.back().hasChild = true;
            // Cuts back only to the parent's textAt, which end() has moved past the texts of
            // earlier children. In <a>xx<b>yy</b>zz<c/></a>, "xx" goes when b starts, "yy" then
            // takes offsets 0 to 2, and "zz" is cut back to offset 2 when c starts.
            events.truncate(open.back().textAt);
        }
        XmlEvents::Event event;
        event.kind = XmlEvents::Start;
        event.name = intern(name);
        event.line = line();
        event.a = XmlEvents::none;
        event.b = XmlEvents::none;
        XmlEvents::Attributes stored;
        for (int i = 0; i < attributeCount; ++i) {
            // The parser hands over five pointers for each attribute: local name, prefix,
            // namespace URI, and the value's begin and end. The second attribute therefore starts
            // at pointer 5.
            const xmlChar** attribute = attributes + 5 * i;
            // A prefixed name is another attribute than the one looked for.
            if (attribute[1] != nullptr)
                continue;
            const xmlChar* begin = attribute[3];
            const xmlChar* end = attribute[4];
            if (named(attribute[0], "Protected")) {
                if (isTrue(begin, end))
                    event.flags |= XmlEvents::Protected;
            } else if (named(attribute[0], "ProtectInMemory")) {
                if (isTrue(begin, end))
                    event.flags |= XmlEvents::ProtectInMemory;
            } else if (named(attribute[0], "ProtectValue")) {
                if (isTrue(begin, end))
                    event.flags |= XmlEvents::ProtectValue;
            } else if (named(attribute[0], "Compressed")) {
                if (isTrue(begin, end))
                    event.flags |= XmlEvents::Compressed;
            } else if (named(attribute[0], "Ref")) {
                event.flags |= XmlEvents::HasRef;
                stored.refAt = store(begin, end);
                stored.refSize = quint32(end - begin);
            } else if (named(attribute[0], "ID")) {
                event.flags |= XmlEvents::HasId;
                stored.idAt = store(begin, end);
                stored.idSize = quint32(end - begin);
            }
        }
        // Only elements with a Ref or an ID get an Attributes entry; for the others `a` stays
        // `none`. One entry serves both attributes.
        if (event.flags & (XmlEvents::HasRef | XmlEvents::HasId)) {
            event.a = quint32(events.m_attributes.size());
            events.m_attributes.push_back(stored);
        }
        // Comes after the attributes are stored, so that textAt lies behind their bytes and
        // cutting this element's text cannot take them away. It comes before the event is pushed,
        // so the list's size is this start's index.
        open.push_back({quint32(events.m_events.size()), events.m_textSize, false});
        events.m_events.push_back(event);
    }

    // The parser may give one text in several pieces; appended one after another, they form a
    // single run from the open element's textAt. Text outside the root element is dropped.
    void text(const xmlChar* text, int size)
    {
        if (!failed && !open.empty() && size > 0)
            events.append(reinterpret_cast<const char*>(text), std::size_t(size));
    }

    // Takes the protection off the text from `at` to the buffer's end, in
    // place.
    void unprotect(std::size_t at, quint8& flags)
    {
        QByteArray base64;
        base64.reserve(qsizetype(events.m_textSize - at));
        // Line breaks and blanks inside the value are left out here, because the strict decoding
        // below would reject them.
        for (std::size_t i = at; i < events.m_textSize; ++i) {
            const char c = events.m_text[i];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                base64.append(c);
        }
        // Wipes the protected text and frees its place, so that the plain bytes go to the same
        // offset and textAt still marks their start.
        events.truncate(at);
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // A length that is no multiple of four, such as the three characters "QUI", is refused
        // whether or not the decoder accepts it. A refused value leaves no text behind and does
        // not reach the stream.
        if (!decoded || base64.size() % 4 != 0) {
            flags |= XmlEvents::BadBase64;
        } else if (!stream) {
            flags |= XmlEvents::NoKey;
        } else {
            // Called as elements end, which for elements without children is their order in the
            // document; the values must reach the stream in that order.
            stream->unprotect(decoded.decoded);
            events.append(decoded.decoded.constData(), std::size_t(decoded.decoded.size()));
        }
        wipeSecret(decoded.decoded);
    }

    // Closes the innermost element in one of three shapes. <Value>abc</Value> on one line becomes
    // a single Leaf; with its end tag on the next line it becomes Start, Text and End; an element
    // with children becomes Start, its children's events and End.
    void end()
    {
        if (failed || open.empty())
            return;
        const Open top = open.back();
        open.pop_back();
        const quint32 at = line();
        // Text after the last child is dropped here, as the text before each child was in start().
        if (top.hasChild) {
            events.truncate(top.textAt);
        } else {
            XmlEvents::Event& start = events.m_events[top.start];
            quint8 flags = start.flags;
            if (flags & XmlEvents::Protected)
                unprotect(top.textAt, flags);
            start.flags = flags;
            // A Leaf has room for one line number and uses `a` for its text, so an element that
            // spans lines, or needs `a` for its Ref or ID, keeps separate events.
            if (!(flags & (XmlEvents::HasRef | XmlEvents::HasId)) && start.line == at) {
                start.kind = XmlEvents::Leaf;
                start.a = quint32(top.textAt);
                start.b = quint32(events.m_textSize - top.textAt);
                // Moves the parent's textAt past the text just kept; otherwise the next child's
                // start would cut that text away.
                if (!open.empty())
                    open.back().textAt = events.m_textSize;
                return;
            }
            // An element without text gets no Text event, so its End directly follows its Start.
            if (events.m_textSize > top.textAt) {
                XmlEvents::Event text;
                text.kind = XmlEvents::Text;
                text.line = at;
                text.a = quint32(top.textAt);
                text.b = quint32(events.m_textSize - top.textAt);
                events.m_events.push_back(text);
            }
        }
        XmlEvents::Event event;
        event.kind = XmlEvents::End;
        event.line = at;
        // The size before the push is the index the End is about to get. The start is looked up
        // again by index, because pushing the Text may have moved the list.
        events.m_events[top.start].b = quint32(events.m_events.size());
        events.m_events.push_back(event);
        if (!open.empty())
            open.back().textAt = events.m_textSize;
    }
};

namespace {

// The parser passes its userData to the handlers, which the constructor sets to the builder. The
// parser's own context is reached through the builder's `context`.
XmlEventsBuilder& builderOf(void* context)
{
    return *static_cast<XmlEventsBuilder*>(context);
}

// Prefix, namespace URI and namespace declarations are ignored, so elements are told apart by
// local name alone.
void onStart(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes)
{
    builderOf(context).start(name, attributeCount, attributes);
}

// The name is not needed: the parser checks that the tags match, and the end belongs to the
// innermost open element.
void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    builderOf(context).end();
}

// Serves ordinary text, ignorable whitespace and CDATA sections alike, so all three join into one
// text.
void onText(void* context, const xmlChar* text, int size)
{
    builderOf(context).text(text, size);
}

// KeePass never writes a document type; refusing it leaves no entity to
// expand and nothing to fetch.
void onDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    XmlEventsBuilder& builder = builderOf(context);
    builder.fail(true,
                 QCoreApplication::translate("ForeignImport",
                                             "Line %1: the file declares a document type (<!DOCTYPE>), "
                                             "which a KeePass XML document never has.")
                     .arg(builder.line()),
                 builder.line());
}

void onError(void* context, xmlErrorPtr error)
{
    // Warnings let the reading go on; an error of any other level ends it, even one the parser
    // could recover from.
    if (!error || error->level == XML_ERR_WARNING)
        return;
    XmlEventsBuilder& builder = builderOf(context);
    const QString message = QString::fromUtf8(error->message ? error->message : "").trimmed();
    builder.fail(false, message, quint32(std::max(error->line, 1)));
}

} // namespace

// Seeds the names, brings the document into UTF-8, then lets the parser fill the list through the
// builder. Unreadable input does not throw: it leaves a Failure event for the cursor to report.
// Only failed allocations throw.
XmlEvents::XmlEvents(QByteArrayView xml, ProtectedValueStream* stream)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    for (const char* name : knownNames)
        m_names.push_back(QByteArray(name));
    XmlEventsBuilder builder(*this, stream);
    // Gives each known name its place in the table as its index, KeePassFile 0 and Group 3, before
    // any name of the document can take one.
    for (quint16 i = 0; i < quint16(m_names.size()); ++i)
        builder.byName.insert(m_names[i], i);

    // The parser reads UTF-8 only: a document in another encoding is
    // turned into UTF-8 first.
    const QByteArray encoding = declaredEncoding(xml);
    if (!encoding.isEmpty()) {
        QStringDecoder decoder(encoding.constData());
        if (!decoder.isValid()) {
            Event event;
            event.kind = Failure;
            event.line = 1;
            m_events.push_back(event);
            m_failureIsCustom = true;
            m_failure =
                QCoreApplication::translate("ForeignImport", "The KeePass XML is written in the encoding %1, "
                                                             "which cannot be read.")
                    .arg(QString::fromLatin1(encoding));
            return;
        }
        QString text = decoder.decode(xml);
        // Checked after the whole document is decoded; what was decoded up to then is wiped and no
        // element is reported.
        if (decoder.hasError()) {
            wipeSecret(text);
            Event event;
            event.kind = Failure;
            event.line = 1;
            m_events.push_back(event);
            m_failure = QCoreApplication::translate(qtXmlContext, "Encountered incorrectly encoded content.");
            return;
        }
        if (!text.isEmpty() && text.front() == QChar::ByteOrderMark)
            text.remove(0, 1);
        m_input = text.toUtf8();
        // The UTF-16 copy holds the whole document, so it is wiped as soon as the UTF-8 one
        // exists.
        wipeSecret(text);
    } else {
        // Reserves the blanks' room as well, so that appending them need not move the buffer and
        // leave an unwiped copy of the document behind.
        m_input.reserve(xml.size() + padding);
        m_input.append(xml);
    }
    // Taken before the blanks are added: an empty document is 1024 bytes long afterwards and could
    // no longer be recognised.
    const qsizetype inputSize = m_input.size();
    // The parser reads the document where it lies, in a buffer that is
    // wiped, and keeps no copy of it. Blanks after the document keep it
    // away from the buffer's end, where this version of the parser
    // mishandles a buffer it does not own.
    m_input.append(QByteArray(padding, ' '));
    QByteArrayView input(m_input);

    // First sizes only, counted with the blanks: a document of 20000 bytes gives 21024, hence
    // 10512 bytes for text and room for 2628 events. Both grow if that is not enough.
    m_textCapacity = std::max<std::size_t>(std::size_t(input.size() / 2), 4096);
    m_text = static_cast<char*>(std::malloc(m_textCapacity));
    if (!m_text)
        throw std::bad_alloc();
    // About one event in ten bytes of a KeePass document; pages reserved
    // and not used cost nothing.
    m_events.reserve(std::size_t(input.size() / 8));

    // The parser takes the buffer's length as an int, so a larger document is refused before the
    // conversion could overflow.
    if (inputSize == 0 || input.size() > std::numeric_limits<int>::max()) {
        Event event;
        event.kind = Failure;
        event.line = 1;
        m_events.push_back(event);
        m_failure =
            inputSize == 0 ? QStringLiteral("Document is empty") : QStringLiteral("Document is too large");
        return;
    }

    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        throw std::bad_alloc();
    // Needed before parsing starts, as line() and fail() both go through it.
    builder.context = context;
    // NONET forbids network access and HUGE lifts the parser's built-in size limits, which large
    // attachments could exceed. IGNORE_ENC is needed because converted text still names its old
    // encoding in its declaration, and would otherwise be decoded a second time.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC);
    xmlSAXHandler sax;
    // Handlers left null are not called, and with none of the default ones in place the parser
    // builds no tree of the document.
    std::memset(&sax, 0, sizeof sax);
    // Without this mark the parser would use the older SAX1 handlers, and neither the
    // namespace-aware ones nor `serror` would be called.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onText;
    sax.ignorableWhitespace = onText;
    sax.cdataBlock = onText;
    sax.internalSubset = onDocumentType;
    sax.serror = onError;
    *context->sax = sax;
    context->userData = &builder;

    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateStatic(input.data(), int(input.size()), XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr stream_ =
        buffer ? xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    // Until a stream has taken the buffer over, it has to be freed separately from the context.
    if (!stream_) {
        if (buffer)
            xmlFreeParserInputBuffer(buffer);
        xmlFreeParserCtxt(context);
        throw std::bad_alloc();
    }
    // From here the context owns the stream and its buffer, and xmlFreeParserCtxt releases them
    // together.
    inputPush(context, stream_);
    xmlParseDocument(context);
    // Covers a parser that gave up without reporting an error through onError(), so that a broken
    // document never looks complete. It has to run before the context is freed, since line() reads
    // it.
    if (!builder.failed && !context->wellFormed)
        builder.fail(false, QStringLiteral("The document is not well-formed"), builder.line());
    xmlFreeParserCtxt(context);
}

XmlEvents::~XmlEvents()
{
    if (m_text) {
        // What lay beyond the size was wiped when it was given up.
        wipeSecret(m_text, m_textSize);
        std::free(m_text);
    }
    wipeSecret(m_input);
}

// Grows to twice the capacity or to what is needed, whichever is more: 4000 bytes used of 4096 and
// 10000 more give 14000. `data` must not point into the buffer itself, which may be freed before
// the copy below.
void XmlEvents::append(const char* data, std::size_t size)
{
    if (m_textSize + size > m_textCapacity) {
        const std::size_t capacity = std::max(m_textCapacity * 2, m_textSize + size);
        // A new block instead of realloc, which could move the text and release the old place
        // before it is wiped.
        char* larger = static_cast<char*>(std::malloc(capacity));
        if (!larger)
            throw std::bad_alloc();
        std::memcpy(larger, m_text, m_textSize);
        wipeSecret(m_text, m_textSize);
        std::free(m_text);
        m_text = larger;
        m_textCapacity = capacity;
    }
    std::memcpy(m_text + m_textSize, data, size);
    m_textSize += size;
}

// Only ever shortens. Wiping the part given up keeps the rule the destructor relies on, that no
// text is left beyond m_textSize.
void XmlEvents::truncate(std::size_t size)
{
    if (size >= m_textSize)
        return;
    wipeSecret(m_text + size, m_textSize - size);
    m_textSize = size;
}

// The view points into the name table and lasts as long as this object. The shared index for
// surplus names is always out of range and gives an empty name, which matches none looked for.
QLatin1StringView XmlEvents::name(quint16 index) const
{
    if (index >= m_names.size())
        return {};
    return QLatin1StringView(m_names[index].constData(), m_names[index].size());
}

// Decodes the name as UTF-8, unlike name(), whose Latin-1 view is right only for ASCII names.
QString XmlEvents::nameText(quint16 index) const
{
    return index < m_names.size() ? QString::fromUtf8(m_names[index]) : QString();
}

// With the default of -1 the cursor stands before the first event, and the first readNext() moves
// to index 0.
XmlCursor::XmlCursor(const XmlEvents& events, qsizetype at) : m_events(&events), m_at(at)
{
    if (at >= 0 && at < events.size()) {
        const XmlEvents::Event& event = events.at(at);
        m_line = event.line;
        m_inLeaf = event.kind == XmlEvents::Leaf;
        m_token = event.kind == XmlEvents::Start || m_inLeaf ? StartElement
                  : event.kind == XmlEvents::End             ? EndElement
                  : event.kind == XmlEvents::Text            ? Characters
                                                             : Invalid;
    }
}

// Moves one token on. Once there is an error or the end is reached, further calls give the same
// answer.
XmlCursor::Token XmlCursor::readNext()
{
    if (m_hasError)
        return Invalid;
    if (m_token == EndDocument)
        return m_token;
    // A Leaf is one event but two tokens, so its end is given without moving on. Its text is not
    // reported as Characters; only readElementBytes() hands it out.
    if (m_inLeaf) {
        m_inLeaf = false;
        m_token = EndElement;
        return m_token;
    }
    ++m_at;
    if (m_at >= m_events->size()) {
        m_at = m_events->size();
        m_token = EndDocument;
        return m_token;
    }
    const XmlEvents::Event& event = m_events->at(m_at);
    m_line = event.line;
    switch (event.kind) {
    case XmlEvents::Start:
        m_token = StartElement;
        break;
    case XmlEvents::Leaf:
        m_token = StartElement;
        m_inLeaf = true;
        break;
    case XmlEvents::End:
        m_token = EndElement;
        break;
    case XmlEvents::Text:
        m_token = Characters;
        break;
    case XmlEvents::Failure:
        // Turns the list's last event into the cursor's own error, which also makes the token
        // Invalid.
        fail(m_events->failureIsCustom(), m_events->failure(), event.line);
        break;
    }
    return m_token;
}

// Passes over texts and returns false at the parent's end. The caller has to finish each child
// first, by reading its text or skipping it, or the next call goes into that child.
bool XmlCursor::readNextStartElement()
{
    while (readNext() != Invalid) {
        if (m_token == EndElement || m_token == EndDocument)
            return false;
        if (m_token == StartElement)
            return true;
    }
    return false;
}

QLatin1StringView XmlCursor::name() const
{
    // End and Text events carry the default name 0, which is the index of KeePassFile, so the
    // table must not be asked for them.
    if (m_token != StartElement)
        return {};
    return m_events->name(m_events->at(m_at).name);
}

QString XmlCursor::nameText() const
{
    if (m_token != StartElement)
        return {};
    return m_events->nameText(m_events->at(m_at).name);
}

bool XmlCursor::hasFlag(quint8 flag) const
{
    return m_token == StartElement && (m_events->at(m_at).flags & flag) != 0;
}

QString XmlCursor::ref() const
{
    // The flag has to be checked first: without a Ref or ID, `a` is no attribute index but `none`
    // or, in a Leaf, a text offset.
    if (!hasFlag(XmlEvents::HasRef))
        return {};
    const XmlEvents::Attributes& stored = m_events->attributes(m_events->at(m_at).a);
    return QString::fromUtf8(m_events->bytes(stored.refAt, stored.refSize));
}

QString XmlCursor::id() const
{
    if (!hasFlag(XmlEvents::HasId))
        return {};
    const XmlEvents::Attributes& stored = m_events->attributes(m_events->at(m_at).a);
    return QString::fromUtf8(m_events->bytes(stored.idAt, stored.idSize));
}

// Leaves the cursor at the element's end, ready for the next sibling. The view points into the
// list's buffer and lasts as long as the list. An empty view can mean an empty element or a
// failure, which hasError() tells apart.
QByteArrayView XmlCursor::readElementBytes()
{
    if (m_token != StartElement)
        return {};
    if (m_inLeaf) {
        const XmlEvents::Event& event = m_events->at(m_at);
        m_inLeaf = false;
        m_token = EndElement;
        return m_events->bytes(event.a, event.b);
    }
    QByteArrayView text;
    if (readNext() == Characters) {
        const XmlEvents::Event& event = m_events->at(m_at);
        text = m_events->bytes(event.a, event.b);
        // A text is only kept for an element without others inside, and
        // its end follows.
        readNext();
    }
    // Reached when the first event inside the element is another element's start.
    if (m_token == StartElement) {
        fail(false, QCoreApplication::translate(qtXmlContext, "Expected character data."), m_line);
        return {};
    }
    return m_token == EndElement ? text : QByteArrayView();
}

qsizetype XmlCursor::endOfElement() const
{
    if (m_token != StartElement)
        return -1;
    // A Leaf ends at its own index, so skipTo() works on it as on any other element.
    if (m_inLeaf)
        return m_at;
    const quint32 end = m_events->at(m_at).b;
    return end == XmlEvents::none ? -1 : qsizetype(end);
}

// `end` has to come from endOfElement() and must not be -1, as it is used as an index unchecked.
// With a start at 5 and its end at 12, skipTo(12) makes the next readNext() read event 13.
void XmlCursor::skipTo(qsizetype end)
{
    m_at = end;
    m_token = EndElement;
    // Otherwise the end of a skipped Leaf would be given a second time.
    m_inLeaf = false;
    m_line = m_events->at(end).line;
}

void XmlCursor::raiseError(const QString& message)
{
    fail(true, message, m_line);
}

// Meant for a cursor that has an error: the token becomes Invalid in either case. The line is
// taken over too, so the message points to where the other cursor met the fault.
void XmlCursor::takeError(const XmlCursor& other)
{
    m_hasError = other.m_hasError;
    m_custom = other.m_custom;
    m_error = other.m_error;
    m_line = other.m_line;
    m_token = Invalid;
    m_inLeaf = false;
}

// Unlike the builder's fail(), a later error replaces an earlier one. The position stays where it
// was.
void XmlCursor::fail(bool custom, const QString& message, qint64 line)
{
    m_hasError = true;
    m_custom = custom;
    m_error = message;
    m_line = line;
    m_token = Invalid;
    m_inLeaf = false;
}

} // namespace ForeignImport

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <vector>

namespace ForeignImport {

class ProtectedValueStream;

// A KeePass XML document read once, front to back, into a list of its
// elements' starts and ends and of the text of the elements that hold no
// other: what the readers then walk, on several threads if they like.
// Protected values are taken out of their protection in that one pass, in
// the order they stand in the document. The texts are kept in one buffer,
// wiped when the list goes.
class XmlEvents
{
public:
    // A Leaf is an element without others inside, start, text and end on
    // one line: most of a KeePass document.
    enum Kind : quint8 { Start, End, Text, Failure, Leaf };
    // What a start knows of its element's attributes (those the readers
    // look at) and, for a protected value, what became of it.
    enum Flag : quint8 {
        Protected = 1,
        ProtectInMemory = 2,
        ProtectValue = 4,
        Compressed = 8,
        HasRef = 16,
        HasId = 32,
        BadBase64 = 64, // protected, and its text is not base64
        NoKey = 128,    // protected, and there is no stream to take it off
    };

    struct Event
    {
        Kind kind = Start;
        quint8 flags = 0;
        quint16 name = 0;
        quint32 line = 0;
        // Start: the index of its attributes (or none); Text, Leaf: the
        // offset of the text.
        quint32 a = 0;
        // Start: the index of its end (or none); Text, Leaf: the length.
        quint32 b = 0;
    };
    static constexpr quint32 none = 0xffffffffu;

    struct Attributes
    {
        quint32 refAt = 0;
        quint32 refSize = 0;
        quint32 idAt = 0;
        quint32 idSize = 0;
    };

    // Reads `xml`; a malformed or refused document gives the events up to
    // the fault and then a Failure.
    XmlEvents(QByteArrayView xml, ProtectedValueStream* stream);
    ~XmlEvents();
    XmlEvents(const XmlEvents&) = delete;
    XmlEvents& operator=(const XmlEvents&) = delete;

    qsizetype size() const { return qsizetype(m_events.size()); }
    const Event& at(qsizetype index) const { return m_events[std::size_t(index)]; }
    QByteArrayView bytes(quint32 at, quint32 size) const { return QByteArrayView(m_text + at, size); }
    const Attributes& attributes(quint32 index) const { return m_attributes[index]; }
    QLatin1StringView name(quint16 index) const;
    QString nameText(quint16 index) const;

    // The fault the list ends with: a refusal of the readers' own wording,
    // or the parser's account of where the XML is malformed.
    bool failureIsCustom() const { return m_failureIsCustom; }
    const QString& failure() const { return m_failure; }

private:
    friend struct XmlEventsBuilder;

    // The text buffer grows by moving, and the old place is wiped.
    void append(const char* data, std::size_t size);
    void truncate(std::size_t size);

    std::vector<Event> m_events;
    std::vector<Attributes> m_attributes;
    std::vector<QByteArray> m_names;
    char* m_text = nullptr;
    std::size_t m_textSize = 0;
    std::size_t m_textCapacity = 0;
    QByteArray m_input; // the document as the parser reads it, in UTF-8
    bool m_failureIsCustom = false;
    QString m_failure;
};

// Walks an XmlEvents list the way a pull parser walks a document: the
// element structure, the texts and the errors a reader raises.
class XmlCursor
{
public:
    enum Token { NoToken, StartElement, EndElement, Characters, EndDocument, Invalid };

    // At `at`, an event of the list, as if it had just been read.
    explicit XmlCursor(const XmlEvents& events, qsizetype at = -1);

    Token readNext();
    Token tokenType() const { return m_token; }
    bool atEnd() const { return m_token == EndDocument || m_token == Invalid; }
    bool readNextStartElement();
    // The current element's local name.
    QLatin1StringView name() const;
    QString nameText() const;
    bool hasFlag(quint8 flag) const;
    QString ref() const;
    QString id() const;
    // The current element's text; an element inside it is an error.
    QByteArrayView readElementBytes();
    QString readElementText() { return QString::fromUtf8(readElementBytes()); }

    qint64 lineNumber() const { return m_line; }
    qsizetype position() const { return m_at; }
    // Where the current element ends, or -1 when the document breaks off
    // inside it.
    qsizetype endOfElement() const;
    // To the current element's end, as if it had been read through.
    void skipTo(qsizetype end);

    void raiseError(const QString& message);
    // Takes `other`'s error as its own, in place of any it had.
    void takeError(const XmlCursor& other);
    bool hasError() const { return m_hasError; }
    bool customError() const { return m_custom; }
    QString errorString() const { return m_error; }

private:
    void fail(bool custom, const QString& message, qint64 line);

    const XmlEvents* m_events;
    qsizetype m_at;
    Token m_token = NoToken;
    bool m_inLeaf = false; // at a Leaf's start, its end still to come
    qint64 m_line = 1;
    bool m_hasError = false;
    bool m_custom = false;
    QString m_error;
};

} // namespace ForeignImport

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One element of the store, immutable once made: the six text members an
// entry has, "pinned", the times "created" and "modified", "tags" and
// "fields", as UTF-8 one after the other in a single block, and whatever else
// the element holds. A record is shared between copies of a store and wipes
// its text when the last of them lets go.
//
// The split is canonical: a known member of its own shape whose strings
// UTF-8 carries (a string for the texts and times, a boolean "pinned", the
// shapes Entry::readsAsTags and Entry::readsAsFields read) is always held in
// the block; every other member (an unknown key, a known key with a value of
// another shape, a string with an unpaired surrogate) is always held in
// `otherMembers`. Two records of equal elements are therefore equal byte for
// byte.
class EntryRecord final : public QSharedData
{
public:
    enum class Field : std::uint8_t { Title, User, Password, Url, Notes, Id };
    static constexpr int fieldCount = 6;
    // The richer members the block holds; numbered after the fields and
    // "pinned".
    enum class Rich : std::uint8_t { Created = fieldCount + 1, Modified, Tags, Fields };
    // Every member the block can hold: the fields, "pinned", the rich ones.
    static constexpr int memberCount = fieldCount + 5;

    // A custom field as the block holds it.
    struct FieldText
    {
        QByteArrayView name;
        QByteArrayView value;
        bool isProtected = false;
    };
    // Walks the tags or fields of a block: each tag and each name and value
    // as a 32-bit length and its UTF-8, each "protected" as one byte.
    class ListCursor
    {
    public:
        explicit ListCursor(QByteArrayView list) : m_at(list.data()), m_end(list.data() + list.size()) {}
        bool atEnd() const { return m_at == m_end; }
        QByteArrayView nextTag() { return nextText(); }
        FieldText nextField()
        {
            FieldText field;
            field.name = nextText();
            field.value = nextText();
            field.isProtected = *m_at++ != 0;
            return field;
        }

    private:
        QByteArrayView nextText();
        const char* m_at;
        const char* m_end;
    };

    // Whether the element holds this member as a string in the block.
    bool has(Field field) const { return block().present & (1u << static_cast<unsigned>(field)); }
    // The UTF-8 text of a member held in the block; empty when it is not.
    QByteArrayView text(Field field) const;
    bool has(Rich member) const { return block().present & (1u << static_cast<unsigned>(member)); }
    // A time's UTF-8 text, or the encoded list of "tags" or "fields" for a
    // ListCursor; empty when the block does not hold the member.
    QByteArrayView text(Rich member) const { return segment(static_cast<int>(member)); }
    bool hasPinned() const { return block().present & pinnedBit; }
    bool pinned() const { return block().pinned != 0; }
    // A text member as Entry reads it: empty when missing or not a string.
    QString entryText(Field field) const;
    // "pinned" as Entry reads it: false when missing or not a boolean.
    bool entryPinned() const { return hasPinned() && pinned(); }
    // "tags" and "fields" as Entry reads them: empty when missing or of
    // another shape.
    QStringList entryTags() const;
    QList<CustomField> entryFields() const;
    // Members not held in the block; null when there are none.
    const QJsonObject* otherMembers() const { return m_rare ? &m_rare->otherMembers : nullptr; }
    // An element of the array that is not an object; null for an object.
    const QJsonValue* nonObject() const
    {
        return m_rare && m_rare->isNonObject ? &m_rare->nonObject : nullptr;
    }

    // The block: presence bits, "pinned", the ends of the members' texts and
    // the texts, for digests and comparison.
    QByteArrayView canonicalBytes() const;

    bool operator==(const EntryRecord& other) const;

    ~EntryRecord();
    static void operator delete(void* record);

    class Builder;

private:
    static constexpr unsigned pinnedBit = 1u << fieldCount;

    // Lies in the same allocation, right after the record, followed by the
    // texts.
    // Every member has a segment of text ("pinned" an empty one).
    struct Block
    {
        std::uint32_t present = 0;
        std::uint32_t pinned = 0;
        std::uint32_t ends[memberCount] = {};
    };

    struct Rare
    {
        QJsonObject otherMembers;
        QJsonValue nonObject;
        bool isNonObject = false;
    };

    EntryRecord() = default;
    QByteArrayView segment(int member) const;
    const Block& block() const { return *reinterpret_cast<const Block*>(this + 1); }
    const char* texts() const { return reinterpret_cast<const char*>(&block() + 1); }

    std::unique_ptr<Rare> m_rare;
};

using EntryRecordPointer = QExplicitlySharedDataPointer<const EntryRecord>;

// Gathers the members of one element and makes its record. A later member
// of the same key replaces an earlier one, as JSON readers do.
class EntryRecord::Builder
{
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The key's text as UTF-8, a string value that UTF-8 carries. `key` is
    // any key: an unknown one goes to the other members. A known member's
    // text is not copied but read by build(), so it must stay as it is
    // until then (a reader's text, parsed in place).
    void setString(QByteArrayView key, QByteArrayView utf8);
    void setString(const QString& key, const QString& value);
    void setBool(QByteArrayView key, bool value);
    // Any value; a known member of its own shape still goes to the block.
    void setOther(const QString& key, const QJsonValue& value);
    void setOther(QByteArrayView key, const QJsonValue& value);
    // "tags" and "fields" of their own shape, as UTF-8 that need not stay
    // once the call returns.
    void setTags(const QByteArrayView* tags, qsizetype count);
    void setFields(const FieldText* fields, qsizetype count);
    void setNonObject(const QJsonValue& value);
    void setObject(const QJsonObject& object);

    // The record of what was set; the builder is empty again afterwards.
    EntryRecordPointer build();

private:
    void dropKnown(int slot);
    void dropOther(const QString& key);
    void dropOther(QLatin1String key);

    void setText(int slot, QByteArrayView utf8);
    // The builder's own text for the slot, to be filled; marks it present.
    QByteArray& ownText(int slot, qsizetype size);
    bool setRichOther(int slot, const QJsonValue& value);

    QByteArrayView m_text[memberCount];
    QByteArray m_ownText[memberCount]; // what m_text shows, when the builder made it; wiped when done
    unsigned m_present = 0;
    bool m_pinned = false;
    QJsonObject m_otherMembers;
    QJsonValue m_nonObject;
    bool m_isNonObject = false;
};

// The entries of an unlocked vault, in file order. Holds each entry in one
// compact record instead of the JSON classes' per-member objects, and gives
// it back in the forms the program reads: an Entry, its summary, a single
// member, or the element as JSON. Copies share the records.
class EntryStore
{
public:
    using Field = EntryRecord::Field;
    static QLatin1String keyOf(Field field);

    EntryStore() = default;

    static EntryStore fromJsonArray(const QJsonArray& array);
    QJsonArray toJsonArray() const;

    // Bytes a caller may leave readable after the text it hands to
    // fromJsonText, so that the text is read where it lies instead of being
    // copied; their content does not matter.
    static constexpr qsizetype jsonTextPadding = 64;
    enum class JsonTextPadding { Absent, Present };

    // The vault's text. A document that is not an array gives no entries;
    // what it reads is what QJsonDocument::fromJson would read. With
    // JsonTextPadding::Present the caller promises jsonTextPadding readable
    // bytes after the text.
    static EntryStore fromJsonText(QByteArrayView text, JsonTextPadding padding = JsonTextPadding::Absent);
    // The same, but nothing for text that does not parse or whose top-level
    // value is not an array, so that a caller can tell such text from an
    // empty array.
    static std::optional<EntryStore> fromJsonArrayText(QByteArrayView text,
                                                       JsonTextPadding padding = JsonTextPadding::Absent);
    // Gives, for each record read, the record the store holds in its place:
    // the one read, or an equal one the caller already holds, so that what
    // both hold is kept once.
    using RecordSharing = std::function<EntryRecordPointer(EntryRecordPointer read)>;
    // The same, each record read handed to `share` first.
    static std::optional<EntryStore> fromJsonArrayText(QByteArrayView text, JsonTextPadding padding,
                                                       const RecordSharing& share);
    // The text QJsonDocument::toJson(QJsonDocument::Indented) gives for the
    // same entries, byte for byte; written into a buffer of its exact size.
    // `headroom` bytes are left before the text (uninitialised), for a
    // caller that puts a header there.
    QByteArray toIndentedJson(qsizetype headroom = 0) const;
    // The same text in pieces of about `chunkSize` bytes (an element larger
    // than that comes alone), each handed to `take` and then wiped; false as
    // soon as `take` refuses one. No whole copy of the text exists: a large
    // store is written by a few threads, a few pieces ahead of `take`.
    bool writeIndentedJson(qsizetype chunkSize, const std::function<bool(QByteArrayView piece)>& take) const;

    qsizetype size() const { return static_cast<qsizetype>(m_records.size()); }
    bool isEmpty() const { return m_records.empty(); }

    // The element as JSON; an object for every element that is one.
    QJsonValue value(qsizetype i) const;
    // The element as an object; an element that is no object reads as empty.
    QJsonObject object(qsizetype i) const;
    Entry entry(qsizetype i) const;
    Entry::Summary summary(qsizetype i) const;
    // A text member as Entry reads it: empty when missing or not a string.
    QString text(qsizetype i, Field field) const;
    // "pinned" as Entry reads it: false when missing or not a boolean.
    bool pinned(qsizetype i) const;
    // Every tag the entries have, each once, sorted ignoring case.
    QStringList tags() const;
    // The first element whose "ID" is this string; -1 when none has it.
    qsizetype indexOf(const QString& id) const;
    // Where this very record stands (not an equal one); -1 when the store
    // does not hold it. Tells apart entries that share an ID.
    qsizetype indexOfRecord(const EntryRecord& record) const;

    void append(const Entry& entry);
    void append(const QJsonValue& value);
    void append(EntryRecordPointer record);
    // The record append(entry) would store; records may be built on several
    // threads at once and appended afterwards.
    static EntryRecordPointer recordOf(const Entry& entry);
    void removeAt(qsizetype i);
    void clear() { m_records.clear(); }
    void reserve(qsizetype count) { m_records.reserve(static_cast<std::size_t>(count)); }

    const EntryRecord& record(qsizetype i) const { return *m_records[static_cast<std::size_t>(i)]; }
    const EntryRecordPointer& recordPointer(qsizetype i) const
    {
        return m_records[static_cast<std::size_t>(i)];
    }

    bool operator==(const EntryStore& other) const;
    bool operator!=(const EntryStore& other) const { return !(*this == other); }

private:
    // The same text, written on this thread alone.
    bool writeIndentedJsonHere(qsizetype chunkSize,
                               const std::function<bool(QByteArrayView piece)>& take) const;

    std::vector<EntryRecordPointer> m_records;
};

// Reads the vault's text handed over a piece at a time, parsing it a stretch
// of about `stretchSize` bytes at a time, so that the whole text is never in
// memory at once. A stretch ends where a top-level entry closes in the
// indented form the vault is written in; each is read as an array of its
// own, and the text reads as the entries of all of them. Text that cannot be
// cut so (another layout, a stretch that does not read, a stretch after the
// first that holds no entry) gives nothing from finish(): it is then to be
// read whole, which alone says what such text holds.
class EntryStoreStretchReader
{
public:
    EntryStoreStretchReader(qsizetype stretchSize, EntryStore::RecordSharing share);
    ~EntryStoreStretchReader();
    EntryStoreStretchReader(const EntryStoreStretchReader&) = delete;
    EntryStoreStretchReader& operator=(const EntryStoreStretchReader&) = delete;

    // The next piece of the text; false once it is known not to read
    // piecewise.
    bool feed(QByteArrayView piece);
    // The same, for a caller that writes the piece itself: room for `size`
    // bytes of it, and then how many it wrote there.
    char* room(qsizetype size);
    bool fed(qsizetype size);
    // The entries of the whole text, or nothing (see above).
    std::optional<EntryStore> finish();

private:
    bool readStretch(qsizetype length);
    void makeRoom(qsizetype size);

    qsizetype m_stretchSize;
    EntryStore::RecordSharing m_share;
    QByteArray m_window; // the text not read yet; wiped whenever it moves or goes
    qsizetype m_used = 0;
    qsizetype m_searchFrom = 0;
    bool m_first = true;
    bool m_failed = false;
    EntryStore m_store;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/entrystore.h"

#include "vault/recordarena.h"
#include "vault/secretwipe.h"

#include <QStringDecoder>

#include <cstring>
#include <new>
#include <vector>

namespace {

// Static data of other files that is constant-initialised, so safe to read here.
const QLatin1String memberKeys[EntryRecord::memberCount] = {
    Entry::titleKey(),    Entry::userKey(), Entry::passwordKey(), Entry::urlKey(),
    Entry::notesKey(),    Entry::idKey(),   Entry::pinnedKey(),   Entry::createdKey(),
    Entry::modifiedKey(), Entry::tagsKey(), Entry::fieldsKey()};
const QLatin1String pinnedKey = Entry::pinnedKey();
// A slot is a member's index in memberKeys, in the block's ends and in the bits of the present
// mask, so all of them must keep one order. The plain text fields come first and pinned follows
// them.
constexpr int pinnedSlot = EntryRecord::fieldCount;
constexpr int createdSlot = static_cast<int>(EntryRecord::Rich::Created);
constexpr int modifiedSlot = static_cast<int>(EntryRecord::Rich::Modified);
constexpr int tagsSlot = static_cast<int>(EntryRecord::Rich::Tags);
constexpr int fieldsSlot = static_cast<int>(EntryRecord::Rich::Fields);
constexpr int unknownSlot = -1;
// canonicalBytes takes the end of the last slot as the end of all the text, and the arrays are
// sized by memberCount, so a new member must be given its slot here too.
static_assert(fieldsSlot + 1 == EntryRecord::memberCount);

const QLatin1String fieldNameKey("name");
const QLatin1String fieldValueKey("value");
const QLatin1String fieldProtectedKey("protected");

// Whether the block holds the slot's member as a string.
bool isTextSlot(int slot)
{
    // Pinned is left out because it is a flag in the block, tags and fields because they are
    // stored as lists with lengths. An unknown slot is no text slot either.
    return (slot >= 0 && slot < EntryRecord::fieldCount) || slot == createdSlot || slot == modifiedSlot;
}

// The member's place in the block, or none.
int slotOf(QByteArrayView key)
{
    for (int slot = 0; slot < EntryRecord::memberCount; ++slot) {
        if (key == QByteArrayView(memberKeys[slot].data(), memberKeys[slot].size()))
            return slot;
    }
    return unknownSlot;
}

int slotOf(const QString& key)
{
    for (int slot = 0; slot < EntryRecord::memberCount; ++slot) {
        if (key == memberKeys[slot])
            return slot;
    }
    return unknownSlot;
}

// UTF-8 cannot carry a surrogate that is not half of a pair; Qt's writer
// escapes such text, so it stays a QString.
bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        // A proper pair is stepped over as a whole. A low half met on its own, or a high half with
        // no low half after it, ends the search.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else
            return true;
    }
    return false;
}

// QString::fromUtf8 drops a byte order mark at the start, but a text may
// well begin with U+FEFF.
QString fromUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

} // namespace

// ---- EntryRecord ----

QByteArrayView EntryRecord::ListCursor::nextText()
{
    std::uint32_t length = 0;
    // The length is copied out rather than read in place, since it may lie at any address: after
    // the two-byte text "ab" the next length starts six bytes further on. The view returned points
    // into the record and lasts no longer than it does.
    std::memcpy(&length, m_at, sizeof length);
    const QByteArrayView text(m_at + sizeof length, static_cast<qsizetype>(length));
    m_at += sizeof length + length;
    return text;
}

QByteArrayView EntryRecord::segment(int member) const
{
    // The block stores running ends, not lengths. With the title "Mail" and the user "ann" the
    // ends are 4 and 7, so member 1 is the three bytes from 4 up to 7.
    const std::uint32_t start = member == 0 ? 0 : block().ends[member - 1];
    return QByteArrayView(texts() + start, block().ends[member] - start);
}

QByteArrayView EntryRecord::text(Field field) const
{
    // An absent member and a present but empty one both give no bytes; a caller that must tell
    // them apart asks has().
    if (!has(field))
        return {};
    return segment(static_cast<int>(field));
}

QByteArrayView EntryRecord::canonicalBytes() const
{
    // build() puts the text directly behind the block, so one view covers the present mask, the
    // pinned flag, the ends and all the text. Equality, the wipe and the version digests rely on
    // this.
    return QByteArrayView(reinterpret_cast<const char*>(&block()),
                          static_cast<qsizetype>(sizeof(Block) + block().ends[memberCount - 1]));
}

bool EntryRecord::operator==(const EntryRecord& other) const
{
    if (this == &other)
        return true;
    if (canonicalBytes() != other.canonicalBytes())
        return false;
    const QJsonObject* mine = otherMembers();
    const QJsonObject* theirs = other.otherMembers();
    // Having no other members and having an empty object of them count as the same.
    if ((mine && !mine->isEmpty()) != (theirs && !theirs->isEmpty()))
        return false;
    if (mine && theirs && *mine != *theirs)
        return false;
    const QJsonValue* myValue = nonObject();
    const QJsonValue* theirValue = other.nonObject();
    // At least one pointer is null here, so comparing them is true only when both records are
    // objects.
    if (!myValue || !theirValue)
        return myValue == theirValue;
    return *myValue == *theirValue;
}

EntryRecord::~EntryRecord()
{
    // The length comes from the block itself, so it has to be read before the wipe. The wipe
    // belongs in the destructor because operator delete, which runs next, hands the memory back.
    const QByteArrayView bytes = canonicalBytes();
    wipeSecret(const_cast<char*>(bytes.data()), static_cast<std::size_t>(bytes.size()));
}

namespace {

// Each record's memory starts with a word that says where it came from.
constexpr std::size_t originPrefix = 16;
enum Origin : std::uintptr_t { FromHeap, FromArena };

void* allocateRecord(std::size_t size)
{
    // The prefix takes 16 bytes, more than the word needs, so that a record keeps a 16-byte
    // alignment when the memory under it has one.
    const std::size_t total = originPrefix + size;
    void* block = RecordArena::allocate(total);
    // The arena may give nothing, and the heap then serves instead. The origin is noted per
    // record, so records of both kinds can live side by side and each goes back where it came
    // from.
    const Origin origin = block ? FromArena : FromHeap;
    if (!block)
        block = ::operator new(total);
    *static_cast<std::uintptr_t*>(block) = origin;
    return static_cast<char*>(block) + originPrefix;
}

// Writes the lists of the block, in the form ListCursor reads.
class ListWrite
{
public:
    // Callers add up these sizes to allocate the buffer before writing, so this must agree with
    // what text() writes: "home" takes 4 + 4 = 8 bytes.
    static qsizetype textSize(QByteArrayView text) { return qsizetype(sizeof(std::uint32_t)) + text.size(); }
    explicit ListWrite(char* out) : m_out(out) {}
    void text(QByteArrayView text)
    {
        const auto length = static_cast<std::uint32_t>(text.size());
        std::memcpy(m_out, &length, sizeof length);
        // An empty view may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (length > 0)
            std::memcpy(m_out + sizeof length, text.data(), length);
        m_out += sizeof length + length;
    }
    // Takes one byte, which is the extra 1 that setFields counts for each field.
    void flag(bool value) { *m_out++ = value ? 1 : 0; }

private:
    char* m_out;
};

} // namespace

void EntryRecord::operator delete(void* record)
{
    // The origin word lies in front of the record, outside what the destructor wiped, so it can
    // still be read here.
    char* block = static_cast<char*>(record) - originPrefix;
    if (*reinterpret_cast<const std::uintptr_t*>(block) == FromArena)
        RecordArena::release(block);
    else
        ::operator delete(block);
}

// ---- EntryRecord::Builder ----

EntryRecord::Builder::Builder() = default;

EntryRecord::Builder::~Builder()
{
    // Covers a builder that is dropped without build(); build() itself wipes each text as soon as
    // it is copied.
    for (QByteArray& text : m_ownText)
        wipeSecret(text);
}

// Keeps only a view, so bytes that belong to the caller must stay valid until build(). A text the
// builder owned for this slot is wiped first. The present bit is left to the caller.
void EntryRecord::Builder::setText(int slot, QByteArrayView utf8)
{
    if (!m_ownText[slot].isNull())
        wipeSecret(m_ownText[slot]);
    m_text[slot] = utf8;
}

// Gives the slot a buffer of its own, marks the member present and removes any JSON value under
// the same key, so that a member is never held in both places. The buffer is uninitialised and the
// caller must fill all of it.
QByteArray& EntryRecord::Builder::ownText(int slot, qsizetype size)
{
    setText(slot, {});
    m_ownText[slot] = QByteArray(size, Qt::Uninitialized);
    m_text[slot] = m_ownText[slot];
    m_present |= 1u << static_cast<unsigned>(slot);
    dropOther(memberKeys[slot]);
    return m_ownText[slot];
}

// Takes a member out of the block when its new value has to stay JSON. The pinned flag is reset
// too, since canonicalBytes includes it and a leftover would make equal entries differ.
void EntryRecord::Builder::dropKnown(int slot)
{
    if (slot == pinnedSlot) {
        m_pinned = false;
    } else {
        setText(slot, {});
    }
    m_present &= ~(1u << static_cast<unsigned>(slot));
}

void EntryRecord::Builder::dropOther(const QString& key)
{
    if (!m_otherMembers.isEmpty())
        m_otherMembers.remove(key);
}

void EntryRecord::Builder::dropOther(QLatin1String key)
{
    if (!m_otherMembers.isEmpty())
        m_otherMembers.remove(key);
}

void EntryRecord::Builder::setString(QByteArrayView key, QByteArrayView utf8)
{
    const int slot = slotOf(key);
    // Also true for a string under "tags", "fields" or "pinned": these are known members, but a
    // string is not their shape, so it stays JSON.
    if (!isTextSlot(slot)) {
        setOther(fromUtf8(key), fromUtf8(utf8));
        return;
    }
    setText(slot, utf8);
    m_present |= 1u << static_cast<unsigned>(slot);
    dropOther(memberKeys[slot]);
}

void EntryRecord::Builder::setString(const QString& key, const QString& value)
{
    const int slot = slotOf(key);
    // setOther makes the same surrogate check before it calls back here, so the two cannot send a
    // value back and forth.
    if (!isTextSlot(slot) || hasUnpairedSurrogate(value)) {
        setOther(key, value);
        return;
    }
    // ownText is called for its bookkeeping. The assignment then replaces the buffer it made,
    // which is why the view must be set again afterwards.
    QByteArray& out = ownText(slot, 0);
    out = value.toUtf8();
    m_text[slot] = out;
}

void EntryRecord::Builder::setBool(QByteArrayView key, bool value)
{
    if (slotOf(key) != pinnedSlot) {
        setOther(fromUtf8(key), value);
        return;
    }
    m_pinned = value;
    m_present |= pinnedBit;
    dropOther(pinnedKey);
}

void EntryRecord::Builder::setTags(const QByteArrayView* tags, qsizetype count)
{
    // Measures first and writes second, so the buffer is exactly full: "Work" and "Bank" take (4 +
    // 4) + (4 + 4) = 16 bytes. The texts are copied, so the views need to last only for the call.
    // An empty list takes no bytes but is still marked present, unlike a missing one.
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i)
        size += ListWrite::textSize(tags[i]);
    ListWrite write(ownText(tagsSlot, size).data());
    for (qsizetype i = 0; i < count; ++i)
        write.text(tags[i]);
}

void EntryRecord::Builder::setFields(const FieldText* fields, qsizetype count)
{
    // Each field is its name, its value and one flag byte, in the order the cursor reads them:
    // "PIN" with "1234" takes 4 + 3 + 4 + 4 + 1 = 16 bytes.
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i)
        size += ListWrite::textSize(fields[i].name) + ListWrite::textSize(fields[i].value) + 1;
    ListWrite write(ownText(fieldsSlot, size).data());
    for (qsizetype i = 0; i < count; ++i) {
        write.text(fields[i].name);
        write.text(fields[i].value);
        write.flag(fields[i].isProtected);
    }
}

// "tags" or "fields" of its own shape, when UTF-8 carries its strings.
bool EntryRecord::Builder::setRichOther(int slot, const QJsonValue& value)
{
    // Returning false, here or further down, leaves the builder as it was, so setOther can still
    // store the value as JSON.
    if (slot == tagsSlot ? !Entry::readsAsTags(value) : !Entry::readsAsFields(value))
        return false;
    const QJsonArray array = value.toArray();
    std::vector<QByteArray> utf8;
    utf8.reserve(static_cast<std::size_t>(array.size()) * (slot == tagsSlot ? 1 : 2));
    // The UTF-8 copies may hold protected values. Wiping them in a destructor covers the early
    // returns as well as the normal end.
    struct WipeAll
    {
        std::vector<QByteArray>& texts;
        ~WipeAll()
        {
            for (QByteArray& text : texts)
                wipeSecret(text);
        }
    } wipe{utf8};
    const auto take = [&utf8](const QString& text) {
        if (hasUnpairedSurrogate(text))
            return false;
        utf8.push_back(text.toUtf8());
        return true;
    };
    if (slot == tagsSlot) {
        for (const QJsonValue& tag : array) {
            if (!take(tag.toString()))
                return false;
        }
        std::vector<QByteArrayView> tags(utf8.begin(), utf8.end());
        setTags(tags.data(), static_cast<qsizetype>(tags.size()));
        return true;
    }
    std::vector<FieldText> fields;
    for (const QJsonValue& element : array) {
        const QJsonObject field = element.toObject();
        if (!take(field.value(fieldNameKey).toString()) || !take(field.value(fieldValueKey).toString()))
            return false;
        // Name and value stay blank until all texts are collected. Only the flag is taken now.
        fields.push_back({{}, {}, field.value(fieldProtectedKey).toBool()});
    }
    // Each field added two texts, name before value, so the third field (i = 2) finds them at 4
    // and 5.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i].name = utf8[2 * i];
        fields[i].value = utf8[2 * i + 1];
    }
    setFields(fields.data(), static_cast<qsizetype>(fields.size()));
    return true;
}

// Decides where a member lives: in the block if its type and text fit there, otherwise among the
// JSON members. A "title" that is a number, or a "pinned" that is a string, is kept unchanged as
// JSON, and an earlier value of that member in the block is dropped so that it cannot hide the new
// one.
void EntryRecord::Builder::setOther(const QString& key, const QJsonValue& value)
{
    const int slot = slotOf(key);
    if (slot != unknownSlot) {
        if (isTextSlot(slot) && value.isString() && !hasUnpairedSurrogate(value.toString())) {
            setString(key, value.toString());
            return;
        }
        if (slot == pinnedSlot && value.isBool()) {
            setBool(QByteArrayView(pinnedKey.data(), pinnedKey.size()), value.toBool());
            return;
        }
        if ((slot == tagsSlot || slot == fieldsSlot) && setRichOther(slot, value))
            return;
        dropKnown(slot);
    }
    m_otherMembers.insert(key, value);
}

void EntryRecord::Builder::setOther(QByteArrayView key, const QJsonValue& value)
{
    setOther(fromUtf8(key), value);
}

// A list element that is no object is kept whole, so that toJsonArray can give it back in its
// place.
void EntryRecord::Builder::setNonObject(const QJsonValue& value)
{
    m_nonObject = value;
    m_isNonObject = true;
}

void EntryRecord::Builder::setObject(const QJsonObject& object)
{
    for (auto member = object.begin(); member != object.end(); ++member) {
        const QJsonValue value = member.value();
        if (value.isString())
            setString(member.key(), value.toString());
        else
            setOther(member.key(), value);
    }
}

EntryRecordPointer EntryRecord::Builder::build()
{
    std::size_t textLength = 0;
    for (const QByteArrayView text : m_text)
        textLength += static_cast<std::size_t>(text.size());

    // Record, block and text share one allocation, in this order. That is what lets canonicalBytes
    // return a single view and the destructor wipe everything in one go.
    void* memory = allocateRecord(sizeof(EntryRecord) + sizeof(Block) + textLength);
    auto* record = new (memory) EntryRecord;
    auto* block = new (record + 1) Block;
    block->present = m_present;
    block->pinned = m_pinned ? 1 : 0;
    char* out = reinterpret_cast<char*>(block + 1);
    std::uint32_t end = 0;
    for (int slot = 0; slot < memberCount; ++slot) {
        const QByteArrayView text = m_text[slot];
        if (!text.isEmpty())
            std::memcpy(out + end, text.data(), static_cast<std::size_t>(text.size()));
        end += static_cast<std::uint32_t>(text.size());
        // An absent member still gets an end, equal to the one before it, so its segment is empty:
        // the title "Mail" without a user gives 4 and 4.
        block->ends[slot] = end;
        // Must come after the copy, as it wipes the builder's own buffer that the view may point
        // into.
        setText(slot, {});
    }
    // Only an entry with leftover JSON members, or one that is no object, pays for this second
    // allocation.
    if (!m_otherMembers.isEmpty() || m_isNonObject) {
        record->m_rare = std::make_unique<Rare>();
        record->m_rare->otherMembers = std::move(m_otherMembers);
        record->m_rare->nonObject = std::move(m_nonObject);
        record->m_rare->isNonObject = m_isNonObject;
    }
    // Leaves the builder empty, so that it can be used again without carrying members into the
    // next record.
    m_present = 0;
    m_pinned = false;
    m_otherMembers = QJsonObject();
    m_nonObject = QJsonValue();
    m_isNonObject = false;
    return EntryRecordPointer(record);
}

// ---- EntryStore ----

namespace {

// A rich member the block holds, as JSON.
QJsonValue richValue(const EntryRecord& record, EntryRecord::Rich member)
{
    const QByteArrayView text = record.text(member);
    if (member == EntryRecord::Rich::Created || member == EntryRecord::Rich::Modified)
        return fromUtf8(text);
    QJsonArray array;
    EntryRecord::ListCursor cursor(text);
    // The list has no count; it ends where the segment does. Tags and fields must be read back in
    // the order setTags and setFields wrote them.
    while (!cursor.atEnd()) {
        if (member == EntryRecord::Rich::Tags) {
            array.append(fromUtf8(cursor.nextTag()));
        } else {
            const EntryRecord::FieldText field = cursor.nextField();
            array.append(QJsonObject{{fieldNameKey, fromUtf8(field.name)},
                                     {fieldValueKey, fromUtf8(field.value)},
                                     {fieldProtectedKey, field.isProtected}});
        }
    }
    return array;
}

constexpr EntryRecord::Rich richMembers[] = {EntryRecord::Rich::Created, EntryRecord::Rich::Modified,
                                             EntryRecord::Rich::Tags, EntryRecord::Rich::Fields};

void insertRich(const EntryRecord& record, QJsonObject& object)
{
    for (const EntryRecord::Rich member : richMembers) {
        // Absent members are skipped, so an entry read from JSON without "tags" is not written
        // back with an empty list.
        if (record.has(member))
            object.insert(memberKeys[static_cast<int>(member)], richValue(record, member));
    }
}

} // namespace

QLatin1String EntryStore::keyOf(Field field)
{
    return memberKeys[static_cast<std::size_t>(field)];
}

EntryStore EntryStore::fromJsonArray(const QJsonArray& array)
{
    EntryStore store;
    store.reserve(array.size());
    for (const QJsonValue& value : array)
        store.append(value);
    return store;
}

QJsonArray EntryStore::toJsonArray() const
{
    QJsonArray array;
    for (qsizetype i = 0; i < size(); ++i)
        array.append(value(i));
    return array;
}

QJsonValue EntryStore::value(qsizetype i) const
{
    // An element that is no object goes out as it came in; object() would give an empty object for
    // it.
    if (const QJsonValue* nonObject = record(i).nonObject())
        return *nonObject;
    return object(i);
}

QJsonObject EntryStore::object(qsizetype i) const
{
    const EntryRecord& entry = record(i);
    if (entry.nonObject())
        return {};
    QJsonObject object;
    if (const QJsonObject* others = entry.otherMembers())
        object = *others;
    // The builder keeps a key either in the block or among the other members, so these inserts add
    // to the copied members and replace none of them.
    for (int slot = 0; slot < EntryRecord::fieldCount; ++slot) {
        const auto field = static_cast<Field>(slot);
        if (entry.has(field))
            object.insert(memberKeys[slot], fromUtf8(entry.text(field)));
    }
    // Presence is asked first, so a pinned value of false is written while a missing one stays
    // missing.
    if (entry.hasPinned())
        object.insert(pinnedKey, entry.pinned());
    insertRich(entry, object);
    return object;
}

Entry EntryStore::entry(qsizetype i) const
{
    Entry entry;
    entry.title = text(i, Field::Title);
    entry.user = text(i, Field::User);
    entry.password = text(i, Field::Password);
    entry.url = text(i, Field::Url);
    entry.notes = text(i, Field::Notes);
    entry.pinned = pinned(i);
    entry.id = text(i, Field::Id);
    const EntryRecord& record = this->record(i);
    if (record.nonObject())
        return entry;
    if (const QJsonObject* others = record.otherMembers()) {
        entry.otherMembers = *others;
        // The loop includes pinnedSlot: the members with a place of their own in Entry go,
        // whatever their JSON type. Created, modified, tags and fields stay, because Entry holds
        // those among its other members.
        for (int slot = 0; slot <= pinnedSlot; ++slot)
            entry.otherMembers.remove(memberKeys[slot]);
    }
    insertRich(record, entry.otherMembers);
    return entry;
}

Entry::Summary EntryStore::summary(qsizetype i) const
{
    // Decodes just what is listed here, so no copy of a password is made.
    return {text(i, Field::Title), text(i, Field::Id), pinned(i)};
}

QString EntryRecord::entryText(Field field) const
{
    if (has(field))
        return fromUtf8(text(field));
    // A text UTF-8 cannot carry is found here. A value that is not a string reads as empty.
    if (const QJsonObject* others = otherMembers(); others && !nonObject())
        return others->value(EntryStore::keyOf(field)).toString();
    return {};
}

QStringList EntryRecord::entryTags() const
{
    if (has(Rich::Tags)) {
        QStringList tags;
        ListCursor cursor(text(Rich::Tags));
        while (!cursor.atEnd())
            tags.append(fromUtf8(cursor.nextTag()));
        return tags;
    }
    // A list of its own shape that UTF-8 cannot carry.
    const QJsonObject* others = otherMembers();
    if (!others || nonObject() || !others->contains(Entry::tagsKey()))
        return {};
    // A temporary Entry lends its own reading of the JSON list, so both forms of storage give the
    // same kind of result.
    Entry entry;
    entry.otherMembers.insert(Entry::tagsKey(), others->value(Entry::tagsKey()));
    return entry.tags();
}

// Returns protected values in plain text as well; a caller that has no more use for them wipes
// them, as EntrySearch does.
QList<CustomField> EntryRecord::entryFields() const
{
    if (has(Rich::Fields)) {
        QList<CustomField> fields;
        ListCursor cursor(text(Rich::Fields));
        while (!cursor.atEnd()) {
            const FieldText field = cursor.nextField();
            fields.append({fromUtf8(field.name), fromUtf8(field.value), field.isProtected});
        }
        return fields;
    }
    const QJsonObject* others = otherMembers();
    if (!others || nonObject() || !others->contains(Entry::fieldsKey()))
        return {};
    Entry entry;
    entry.otherMembers.insert(Entry::fieldsKey(), others->value(Entry::fieldsKey()));
    return entry.fields();
}

QString EntryStore::text(qsizetype i, Field field) const
{
    return record(i).entryText(field);
}

bool EntryStore::pinned(qsizetype i) const
{
    return record(i).entryPinned();
}

QStringList EntryStore::tags() const
{
    QStringList all;
    for (qsizetype i = 0; i < size(); ++i)
        all += record(i).entryTags();
    // Sorting ignores case but removing duplicates does not, so "work" and "Work" both remain.
    all.sort(Qt::CaseInsensitive);
    all.removeDuplicates();
    return all;
}

qsizetype EntryStore::indexOf(const QString& id) const
{
    const QByteArray wanted = id.toUtf8();
    // An ID with an unpaired surrogate can only be among the JSON members, and its UTF-8 form is
    // altered, so it must not be compared with the block. Other IDs are compared as bytes, without
    // decoding each record. The first match wins, and an entry with no ID is not found even by an
    // empty one.
    const bool carried = !hasUnpairedSurrogate(id);
    for (qsizetype i = 0; i < size(); ++i) {
        const EntryRecord& entry = record(i);
        if (entry.has(Field::Id)) {
            if (carried && entry.text(Field::Id) == wanted)
                return i;
        } else if (!carried && entry.otherMembers() && !entry.nonObject()) {
            const QJsonValue value = entry.otherMembers()->value(keyOf(Field::Id));
            if (value.isString() && value.toString() == id)
                return i;
        }
    }
    return -1;
}

qsizetype EntryStore::indexOfRecord(const EntryRecord& record) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        // Compares addresses, not content, so that of two equal entries the very one asked for is
        // found.
        if (&this->record(i) == &record)
            return i;
    }
    return -1;
}

void EntryStore::append(const Entry& entry)
{
    append(recordOf(entry));
}

EntryRecordPointer EntryStore::recordOf(const Entry& entry)
{
    EntryRecord::Builder builder;
    // The other members go in first, so that the entry's own title, password and so on win over a
    // member with the same key. Those texts and the pinned flag are then always present in the
    // record, even when empty or false.
    builder.setObject(entry.otherMembers);
    builder.setString(keyOf(Field::Title), entry.title);
    builder.setString(keyOf(Field::User), entry.user);
    builder.setString(keyOf(Field::Password), entry.password);
    builder.setString(keyOf(Field::Url), entry.url);
    builder.setString(keyOf(Field::Notes), entry.notes);
    builder.setBool(QByteArrayView(pinnedKey.data(), pinnedKey.size()), entry.pinned);
    builder.setString(keyOf(Field::Id), entry.id);
    return builder.build();
}

void EntryStore::append(const QJsonValue& value)
{
    EntryRecord::Builder builder;
    if (value.isObject())
        builder.setObject(value.toObject());
    else
        builder.setNonObject(value);
    append(builder.build());
}

void EntryStore::append(EntryRecordPointer record)
{
    // The pointer may be one another store holds too, as in a merge, so a record in a store can be
    // shared.
    m_records.push_back(std::move(record));
}

void EntryStore::removeAt(qsizetype i)
{
    // The entries behind it move down by one, so indexes held from before no longer fit. The index
    // must be a valid one.
    m_records.erase(m_records.begin() + i);
}

bool EntryStore::operator==(const EntryStore& other) const
{
    // Order counts: the same entries in another order are a different list, while EntryVersions
    // would call them equal.
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!(record(i) == other.record(i)))
            return false;
    }
    return true;
}

#include "vault/entrystore.h"

#include "vault/recordarena.h"
#include "vault/secretwipe.h"

#include <QStringDecoder>

#include <cstring>
#include <new>

namespace {

// Static data of other files that is constant-initialised, so safe to read here.
const QLatin1String fieldKeys[EntryRecord::fieldCount] = {Entry::titleKey(),    Entry::userKey(),
                                                          Entry::passwordKey(), Entry::urlKey(),
                                                          Entry::notesKey(),    Entry::idKey()};
const QLatin1String pinnedKey = Entry::pinnedKey();
constexpr int pinnedSlot = EntryRecord::fieldCount;
constexpr int unknownSlot = -1;

// The member's place in the block: a text field, "pinned", or none.
int slotOf(QByteArrayView key)
{
    for (int slot = 0; slot < EntryRecord::fieldCount; ++slot) {
        if (key == QByteArrayView(fieldKeys[slot].data(), fieldKeys[slot].size()))
            return slot;
    }
    if (key == QByteArrayView(pinnedKey.data(), pinnedKey.size()))
        return pinnedSlot;
    return unknownSlot;
}

int slotOf(const QString& key)
{
    for (int slot = 0; slot < EntryRecord::fieldCount; ++slot) {
        if (key == fieldKeys[slot])
            return slot;
    }
    return key == pinnedKey ? pinnedSlot : unknownSlot;
}

// UTF-8 cannot carry a surrogate that is not half of a pair; Qt's writer
// escapes such text, so it stays a QString.
bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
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

QByteArrayView EntryRecord::text(Field field) const
{
    const auto index = static_cast<std::size_t>(field);
    if (!has(field))
        return {};
    const std::uint32_t start = index == 0 ? 0 : block().ends[index - 1];
    return QByteArrayView(texts() + start, block().ends[index] - start);
}

QByteArrayView EntryRecord::canonicalBytes() const
{
    return QByteArrayView(reinterpret_cast<const char*>(&block()),
                          static_cast<qsizetype>(sizeof(Block) + block().ends[fieldCount - 1]));
}

bool EntryRecord::operator==(const EntryRecord& other) const
{
    if (this == &other)
        return true;
    if (canonicalBytes() != other.canonicalBytes())
        return false;
    const QJsonObject* mine = otherMembers();
    const QJsonObject* theirs = other.otherMembers();
    if ((mine && !mine->isEmpty()) != (theirs && !theirs->isEmpty()))
        return false;
    if (mine && theirs && *mine != *theirs)
        return false;
    const QJsonValue* myValue = nonObject();
    const QJsonValue* theirValue = other.nonObject();
    if (!myValue || !theirValue)
        return myValue == theirValue;
    return *myValue == *theirValue;
}

EntryRecord::~EntryRecord()
{
    const QByteArrayView bytes = canonicalBytes();
    wipeSecret(const_cast<char*>(bytes.data()), static_cast<std::size_t>(bytes.size()));
}

namespace {

// Each record's memory starts with a word that says where it came from.
constexpr std::size_t originPrefix = 16;
enum Origin : std::uintptr_t { FromHeap, FromArena };

void* allocateRecord(std::size_t size)
{
    const std::size_t total = originPrefix + size;
    void* block = RecordArena::allocate(total);
    const Origin origin = block ? FromArena : FromHeap;
    if (!block)
        block = ::operator new(total);
    *static_cast<std::uintptr_t*>(block) = origin;
    return static_cast<char*>(block) + originPrefix;
}

} // namespace

void EntryRecord::operator delete(void* record)
{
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
    for (QByteArray& text : m_ownText)
        wipeSecret(text);
}

void EntryRecord::Builder::setText(int slot, QByteArrayView utf8)
{
    if (!m_ownText[slot].isNull())
        wipeSecret(m_ownText[slot]);
    m_text[slot] = utf8;
}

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
    if (slot == unknownSlot || slot == pinnedSlot) {
        setOther(fromUtf8(key), fromUtf8(utf8));
        return;
    }
    setText(slot, utf8);
    m_present |= 1u << static_cast<unsigned>(slot);
    dropOther(fieldKeys[slot]);
}

void EntryRecord::Builder::setString(const QString& key, const QString& value)
{
    const int slot = slotOf(key);
    if (slot == unknownSlot || slot == pinnedSlot || hasUnpairedSurrogate(value)) {
        setOther(key, value);
        return;
    }
    setText(slot, {});
    m_ownText[slot] = value.toUtf8();
    m_text[slot] = m_ownText[slot];
    m_present |= 1u << static_cast<unsigned>(slot);
    dropOther(key);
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

void EntryRecord::Builder::setOther(const QString& key, const QJsonValue& value)
{
    const int slot = slotOf(key);
    if (slot != unknownSlot)
        dropKnown(slot);
    m_otherMembers.insert(key, value);
}

void EntryRecord::Builder::setNonObject(const QJsonValue& value)
{
    m_nonObject = value;
    m_isNonObject = true;
}

void EntryRecord::Builder::setObject(const QJsonObject& object)
{
    for (auto member = object.begin(); member != object.end(); ++member) {
        const QJsonValue value = member.value();
        if (value.isString()) {
            setString(member.key(), value.toString());
        } else if (value.isBool() && member.key() == pinnedKey) {
            setBool(QByteArrayView(pinnedKey.data(), pinnedKey.size()), value.toBool());
        } else {
            setOther(member.key(), value);
        }
    }
}

EntryRecordPointer EntryRecord::Builder::build()
{
    std::size_t textLength = 0;
    for (const QByteArrayView text : m_text)
        textLength += static_cast<std::size_t>(text.size());

    void* memory = allocateRecord(sizeof(EntryRecord) + sizeof(Block) + textLength);
    auto* record = new (memory) EntryRecord;
    auto* block = new (record + 1) Block;
    block->present = m_present;
    block->pinned = m_pinned ? 1 : 0;
    char* out = reinterpret_cast<char*>(block + 1);
    std::uint32_t end = 0;
    for (int slot = 0; slot < fieldCount; ++slot) {
        const QByteArrayView text = m_text[slot];
        if (!text.isEmpty())
            std::memcpy(out + end, text.data(), static_cast<std::size_t>(text.size()));
        end += static_cast<std::uint32_t>(text.size());
        block->ends[slot] = end;
        setText(slot, {});
    }
    if (!m_otherMembers.isEmpty() || m_isNonObject) {
        record->m_rare = std::make_unique<Rare>();
        record->m_rare->otherMembers = std::move(m_otherMembers);
        record->m_rare->nonObject = std::move(m_nonObject);
        record->m_rare->isNonObject = m_isNonObject;
    }
    m_present = 0;
    m_pinned = false;
    m_otherMembers = QJsonObject();
    m_nonObject = QJsonValue();
    m_isNonObject = false;
    return EntryRecordPointer(record);
}

// ---- EntryStore ----

QLatin1String EntryStore::keyOf(Field field)
{
    return fieldKeys[static_cast<std::size_t>(field)];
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
    for (int slot = 0; slot < EntryRecord::fieldCount; ++slot) {
        const auto field = static_cast<Field>(slot);
        if (entry.has(field))
            object.insert(fieldKeys[slot], fromUtf8(entry.text(field)));
    }
    if (entry.hasPinned())
        object.insert(pinnedKey, entry.pinned());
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
    if (const QJsonObject* others = record(i).otherMembers()) {
        entry.otherMembers = *others;
        for (const QLatin1String key : fieldKeys)
            entry.otherMembers.remove(key);
        entry.otherMembers.remove(pinnedKey);
    }
    return entry;
}

Entry::Summary EntryStore::summary(qsizetype i) const
{
    return {text(i, Field::Title), text(i, Field::Id), pinned(i)};
}

QString EntryRecord::entryText(Field field) const
{
    if (has(field))
        return fromUtf8(text(field));
    if (const QJsonObject* others = otherMembers(); others && !nonObject())
        return others->value(EntryStore::keyOf(field)).toString();
    return {};
}

QStringList EntryRecord::entryTags() const
{
    const QJsonObject* others = otherMembers();
    if (!others || nonObject() || !others->contains(Entry::tagsKey()))
        return {};
    Entry entry;
    entry.otherMembers.insert(Entry::tagsKey(), others->value(Entry::tagsKey()));
    return entry.tags();
}

QList<CustomField> EntryRecord::entryFields() const
{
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

qsizetype EntryStore::indexOf(const QString& id) const
{
    const QByteArray wanted = id.toUtf8();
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
        if (&this->record(i) == &record)
            return i;
    }
    return -1;
}

void EntryStore::append(const Entry& entry)
{
    EntryRecord::Builder builder;
    builder.setObject(entry.otherMembers);
    builder.setString(keyOf(Field::Title), entry.title);
    builder.setString(keyOf(Field::User), entry.user);
    builder.setString(keyOf(Field::Password), entry.password);
    builder.setString(keyOf(Field::Url), entry.url);
    builder.setString(keyOf(Field::Notes), entry.notes);
    builder.setBool(QByteArrayView(pinnedKey.data(), pinnedKey.size()), entry.pinned);
    builder.setString(keyOf(Field::Id), entry.id);
    append(builder.build());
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
    m_records.push_back(std::move(record));
}

void EntryStore::removeAt(qsizetype i)
{
    m_records.erase(m_records.begin() + i);
}

bool EntryStore::operator==(const EntryStore& other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (!(record(i) == other.record(i)))
            return false;
    }
    return true;
}

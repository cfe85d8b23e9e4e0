// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/entry.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>
#include <QSet>
#include <QUuid>
#include <QVariant>

#include <cstdio>
#include <utility>

namespace {

// Turns a credential into JSON and back and applies the rules for changing one. Seven members
// become plain fields of the entry; the others stay as JSON in otherMembers, where the getters
// check a member's shape on each call and the setters rewrite or remove it. What a getter cannot
// read therefore survives until its setter is called. Adding, editing and cloning build on this:
// they stamp the times, and an edit files the previous state in the history.
constexpr QLatin1String titleName("title");
constexpr QLatin1String userName("user");
constexpr QLatin1String passwordName("password");
constexpr QLatin1String urlName("url");
constexpr QLatin1String notesName("notes");
constexpr QLatin1String pinnedName("pinned");
constexpr QLatin1String idName("ID");
constexpr QLatin1String otpName("otp");
constexpr QLatin1String neverInBrowserName("browserNever");

} // namespace

Entry Entry::fromJson(const QJsonObject& object)
{
    Entry entry;
    entry.title = object.value(titleName).toString();
    entry.user = object.value(userName).toString();
    entry.password = object.value(passwordName).toString();
    entry.url = object.value(urlName).toString();
    entry.notes = object.value(notesName).toString();
    entry.pinned = object.value(pinnedName).toBool(false);
    entry.id = object.value(idName).toString();
    entry.otherMembers = object;
    // With a copy of a known member left behind, two entries with equal fields could compare as
    // different because of a stale value in otherMembers.
    for (const QLatin1String known :
         {titleName, userName, passwordName, urlName, notesName, pinnedName, idName})
        entry.otherMembers.remove(known);
    return entry;
}

QJsonObject Entry::toJson() const
{
    // The fields are inserted over otherMembers, so on a name found in both the field wins.
    QJsonObject object = otherMembers;
    object.insert(titleName, title);
    object.insert(userName, user);
    object.insert(passwordName, password);
    object.insert(urlName, url);
    object.insert(notesName, notes);
    object.insert(pinnedName, pinned);
    object.insert(idName, id);
    return object;
}

QString Entry::newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QLatin1String Entry::idKey()
{
    return idName;
}

QLatin1String Entry::titleKey()
{
    return titleName;
}

QLatin1String Entry::userKey()
{
    return userName;
}

QLatin1String Entry::passwordKey()
{
    return passwordName;
}

QLatin1String Entry::urlKey()
{
    return urlName;
}

QLatin1String Entry::notesKey()
{
    return notesName;
}

QLatin1String Entry::pinnedKey()
{
    return pinnedName;
}

// Stricter than sameContent: the ID counts, and so do the times and the history, which sit in
// otherMembers.
bool Entry::operator==(const Entry& other) const
{
    return title == other.title && user == other.user && password == other.password && url == other.url &&
           notes == other.notes && pinned == other.pinned && id == other.id &&
           otherMembers == other.otherMembers;
}

QLatin1String Entry::otpKey()
{
    return otpName;
}

QString Entry::otp() const
{
    return otherMembers.value(otpName).toString();
}

void Entry::setOtp(const QString& value)
{
    if (value.isEmpty())
        otherMembers.remove(otpName);
    else
        otherMembers.insert(otpName, value);
}

QLatin1String Entry::neverInBrowserKey()
{
    return neverInBrowserName;
}

bool Entry::neverInBrowser() const
{
    return otherMembers.value(neverInBrowserName).toBool(false);
}

void Entry::setNeverInBrowser(bool never)
{
    if (never)
        otherMembers.insert(neverInBrowserName, true);
    else
        otherMembers.remove(neverInBrowserName);
}

namespace {

constexpr QLatin1String tagsName("tags");
constexpr QLatin1String fieldsName("fields");
constexpr QLatin1String createdName("created");
constexpr QLatin1String modifiedName("modified");
constexpr QLatin1String historyName("history");
constexpr QLatin1String attachmentsName("attachments");
constexpr QLatin1String fieldNameName("name");
constexpr QLatin1String fieldValueName("value");
constexpr QLatin1String fieldProtectedName("protected");
constexpr QLatin1String attachmentNameName("name");
constexpr QLatin1String attachmentDataName("data");

// Emptiness comes as a flag of its own because the value may be an array or a string. Removing an
// empty member leaves one form for "nothing there", so an entry whose tags were cleared equals one
// that never had tags.
void setOrRemove(QJsonObject& members, QLatin1String key, const QJsonValue& value, bool empty)
{
    if (empty)
        members.remove(key);
    else
        members.insert(key, value);
}

// The number of bytes base64 text decodes to, read from its length alone,
// or -1 when it is not base64 (padded or not, no line breaks). Checking the
// text instead of decoding it keeps a large file from being decoded, and
// its bytes from being copied, whenever the attachments are only looked at.
qint64 base64Size(const QString& text)
{
    // After the loop, end is the length without padding. At most two "=" are taken off; a third
    // stays in the range and fails the letter check below.
    qsizetype end = text.size();
    while (end > 0 && text.size() - end < 2 && text.at(end - 1) == QLatin1Char('='))
        --end;
    // Padded text must fill whole groups of four, so "QQ=" is refused while "QQ" and "QQ==" pass.
    // A single character left over carries only 6 bits, less than a byte, so no data encodes to
    // that length.
    if ((end < text.size() && text.size() % 4 != 0) || end % 4 == 1)
        return -1;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
              c == u'/'))
            return -1;
    }
    // Four characters carry three bytes, and a rest of two or three carries one or two. "QUJDRA=="
    // has end = 6: 6 / 4 * 3 = 3, plus 6 % 4 - 1 = 1, makes 4 bytes.
    return qint64(end) / 4 * 3 + (end % 4 == 0 ? 0 : end % 4 - 1);
}

// An attachment as kept: a string "name" and a string "data" in base64.
bool readsAsAttachments(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject object = element.toObject();
        // Exactly two members are required because setAttachments writes just these two; an object
        // with a third would lose it on rewriting. One element that fails makes the whole list
        // unreadable, while an empty array passes.
        if (!element.isObject() || object.size() != 2 || !object.value(attachmentNameName).isString() ||
            !object.value(attachmentDataName).isString())
            return false;
        if (base64Size(object.value(attachmentDataName).toString()) < 0)
            return false;
    }
    return true;
}

// Looser than the other shape checks: each element need only be an object, since fromJson has a
// default for each member it looks for.
bool readsAsHistory(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return false;
    }
    return true;
}

// One decimal in units of 1024, so 1536 bytes reads as "1.5 KiB" in an English locale.
QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

// A size beside the limit it passes, in bytes where the rounded texts would
// read alike.
std::pair<QString, QString> sizeTexts(qint64 size, qint64 limit)
{
    // A file one byte over 16 MiB would otherwise be reported as "16.0 MiB" against a limit of
    // "16.0 MiB"; in that case both are written out, as 16777217 and 16777216 bytes.
    if (sizeText(size) != sizeText(limit))
        return {sizeText(size), sizeText(limit)};
    const auto inBytes = [](qint64 bytes) {
        return QCoreApplication::translate("Entry", "%1 bytes").arg(QLocale().toString(bytes));
    };
    return {inBytes(size), inBytes(limit)};
}

// Every built-in member's name, which no custom field may take.
const QLatin1String builtInNames[] = {titleName,   userName,     passwordName, urlName,        notesName,
                                      pinnedName,  idName,       otpName,      tagsName,       fieldsName,
                                      createdName, modifiedName, historyName,  attachmentsName};

} // namespace

QLatin1String Entry::tagsKey()
{
    return tagsName;
}

QLatin1String Entry::fieldsKey()
{
    return fieldsName;
}

QLatin1String Entry::createdKey()
{
    return createdName;
}

QLatin1String Entry::modifiedKey()
{
    return modifiedName;
}

QLatin1String Entry::historyKey()
{
    return historyName;
}

QLatin1String Entry::attachmentsKey()
{
    return attachmentsName;
}

bool Entry::readsAsTags(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return false;
    }
    return true;
}

bool Entry::readsAsFields(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject object = element.toObject();
        if (!element.isObject() || object.size() != 3 || !object.value(fieldNameName).isString() ||
            !object.value(fieldValueName).isString() || !object.value(fieldProtectedName).isBool())
            return false;
    }
    return true;
}

// " Work / /Servers/" splits into " Work ", " ", "Servers" and "", and comes out as
// "Work/Servers". A tag of nothing but spaces and slashes comes out empty. Trimming has to come
// before removeAll, or the part holding a space would stay.
QString Entry::tidyTag(const QString& tag)
{
    QStringList parts = tag.split(QLatin1Char('/'));
    for (QString& part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1Char('/'));
}

QStringList Entry::tags() const
{
    const QJsonValue value = otherMembers.value(tagsName);
    if (!readsAsTags(value))
        return {};
    // The shape check has already refused arrays with anything but strings, so no number or object
    // is turned into a tag here.
    return value.toVariant().toStringList();
}

void Entry::setTags(const QStringList& tags)
{
    QJsonArray kept;
    // A set, not a list: an imported entry may come with very many tags.
    QSet<QString> seen;
    for (const QString& tag : tags) {
        const QString tidy = tidyTag(tag);
        // Tags are compared in tidied form, so "Work/ Servers" after "Work/Servers" is a repeat
        // and the first one keeps its place. Case counts: "Work" and "work" both stay.
        if (tidy.isEmpty() || seen.contains(tidy))
            continue;
        seen.insert(tidy);
        kept.append(tidy);
    }
    setOrRemove(otherMembers, tagsName, kept, kept.isEmpty());
}

QList<CustomField> Entry::fields() const
{
    const QJsonValue value = otherMembers.value(fieldsName);
    if (!readsAsFields(value))
        return {};
    QList<CustomField> fields;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject object = element.toObject();
        fields.append({object.value(fieldNameName).toString(), object.value(fieldValueName).toString(),
                       object.value(fieldProtectedName).toBool()});
    }
    return fields;
}

// Names are stored as given, neither trimmed nor checked; fieldNameProblem is the check to make
// beforehand.
void Entry::setFields(const QList<CustomField>& fields)
{
    QJsonArray array;
    for (const CustomField& field : fields) {
        array.append(QJsonObject{{fieldNameName, field.name},
                                 {fieldValueName, field.value},
                                 {fieldProtectedName, field.isProtected}});
    }
    setOrRemove(otherMembers, fieldsName, array, array.isEmpty());
}

// Tests for an empty name first, then the built-in names, then the other fields, and reports the
// first problem found. " OTP " is trimmed to "OTP" and matches "otp". When a field is being
// renamed, otherNames must leave out its own present name, or keeping that name would be reported
// as a repeat.
QString Entry::fieldNameProblem(const QString& name, const QStringList& otherNames)
{
    // Spaces around a name do not make it another one.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("Entry", "A custom field needs a name.");
    for (const QLatin1String builtIn : builtInNames) {
        if (trimmed.compare(builtIn, Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("Entry", "\"%1\" is the name of a built-in field.")
                .arg(trimmed);
    }
    for (const QString& other : otherNames) {
        if (trimmed.compare(other.trimmed(), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("Entry", "The entry already has a field named \"%1\".")
                .arg(other.trimmed());
    }
    return {};
}

namespace {

// Only a text that reads as UTC counts. "2026-12-16T03:12:24" without the "Z" would be local time
// and mean another moment on another machine, so it gives an invalid time.
QDateTime timeOf(const QJsonObject& members, QLatin1String key)
{
    const QJsonValue value = members.value(key);
    if (!value.isString())
        return {};
    const QDateTime time = Entry::timeFromText(value.toString());
    return time.isValid() && time.timeSpec() == Qt::UTC ? time : QDateTime();
}

} // namespace

QDateTime Entry::created() const
{
    return timeOf(otherMembers, createdName);
}

QDateTime Entry::modified() const
{
    return timeOf(otherMembers, modifiedName);
}

// Written by hand: an import sets two times on each of thousands of entries,
// and QDateTime's own text goes through the locale's number formatting.
QString Entry::timeText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // The fixed layout below has room for four year digits and no sign; other years go through
    // QDateTime's own text.
    if (date.year() < 0 || date.year() > 9999)
        return utc.toString(Qt::ISODate);
    // The text is 20 characters long, 21 with the closing zero. Fractions of a second are not
    // written.
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(),
                                     date.month(), date.day(), clock.hour(), clock.minute(), clock.second());
    return QString::fromLatin1(text, length);
}

// Read by hand for the same reason: QDateTime's reading of ISO text takes
// microseconds, and every entry's times are read at an import.
QDateTime Entry::timeFromText(QStringView text)
{
    // Reads count decimal digits starting at the given place: "2026" builds up as 2, 20, 202,
    // 2026. It does no bounds check, so the caller must know that the text is long enough. Signs
    // and spaces fail, as do digits outside ASCII.
    const auto digits = [&text](qsizetype at, qsizetype count, int& value) {
        value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The length test must stay first: the indexing and the digits calls after it rely on there
    // being 20 characters. The ranges are checked last, on the numbers read. Whatever fails here,
    // such as a month of 13, is not refused but handed to QDateTime below, which decides.
    if (text.size() == 20 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':' &&
        text[16] == u':' && text[19] == u'Z' && digits(0, 4, year) && digits(5, 2, month) &&
        digits(8, 2, day) && digits(11, 2, hour) && digits(14, 2, minute) && digits(17, 2, second) &&
        year > 0 && QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second))
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    return QDateTime::fromString(text.toString(), Qt::ISODate);
}

void Entry::setCreated(const QDateTime& time)
{
    setOrRemove(otherMembers, createdName, time.isValid() ? timeText(time) : QString(), !time.isValid());
}

void Entry::setModified(const QDateTime& time)
{
    setOrRemove(otherMembers, modifiedName, time.isValid() ? timeText(time) : QString(), !time.isValid());
}

QList<Entry> Entry::history() const
{
    const QJsonValue value = otherMembers.value(historyName);
    if (!readsAsHistory(value))
        return {};
    QList<Entry> versions;
    for (const QJsonValue& element : value.toArray()) {
        versions.append(fromJson(element.toObject()));
        // edited stores versions without a history, but a vault written elsewhere may nest one.
        // Dropping it keeps the result one level deep.
        versions.last().otherMembers.remove(historyName);
    }
    return versions;
}

void Entry::setHistory(const QList<Entry>& versions)
{
    QJsonArray array;
    for (const Entry& version : versions) {
        QJsonObject object = version.toJson();
        // An entry passed in may carry a history of its own, which would otherwise be nested
        // inside the list.
        object.remove(historyName);
        array.append(object);
    }
    setOrRemove(otherMembers, historyName, array, array.isEmpty());
}

QList<Attachment> Entry::attachments() const
{
    const QJsonValue value = otherMembers.value(attachmentsName);
    if (!readsAsAttachments(value))
        return {};
    QList<Attachment> attachments;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject object = element.toObject();
        // toLatin1 loses nothing here, as readsAsAttachments let through only base64 characters
        // and padding.
        attachments.append({object.value(attachmentNameName).toString(),
                            QByteArray::fromBase64(object.value(attachmentDataName).toString().toLatin1())});
    }
    return attachments;
}

void Entry::setAttachments(const QList<Attachment>& attachments)
{
    QJsonArray array;
    for (const Attachment& attachment : attachments) {
        array.append(QJsonObject{{attachmentNameName, attachment.name},
                                 {attachmentDataName, QString::fromLatin1(attachment.data.toBase64())}});
    }
    setOrRemove(otherMembers, attachmentsName, array, array.isEmpty());
}

qint64 Entry::attachmentsSize() const
{
    const QJsonValue value = otherMembers.value(attachmentsName);
    if (!readsAsAttachments(value))
        return 0;
    qint64 size = 0;
    // No file is decoded for the sum. The check above has ruled out the -1 of base64Size, which
    // would make the total too small.
    for (const QJsonValue& element : value.toArray())
        size += base64Size(element.toObject().value(attachmentDataName).toString());
    return size;
}

// The limit for one file is tested before the one for the entry, so a file that breaks both is
// reported for its own size. A size equal to a limit is accepted: beside 50 MiB of others, 14 MiB
// still fits and 15 MiB is refused with a total of 65 MiB. othersSize must not include the file
// itself.
QString Entry::attachmentSizeProblem(qint64 size, qint64 othersSize)
{
    if (size > attachmentLimit) {
        return QCoreApplication::translate("Entry", "The file is %1; an attachment may be at most %2.")
            .arg(sizeTexts(size, attachmentLimit).first, sizeTexts(size, attachmentLimit).second);
    }
    if (othersSize + size > entryAttachmentsLimit) {
        return QCoreApplication::translate(
                   "Entry", "With this file of %1 the attachments of the entry would be %2; they may be at "
                            "most %3 together.")
            .arg(sizeText(size), sizeTexts(othersSize + size, entryAttachmentsLimit).first,
                 sizeTexts(othersSize + size, entryAttachmentsLimit).second);
    }
    return {};
}

// Times the entry brought along are overwritten, and its ID is left as it came.
Entry Entry::added(Entry entry, const QDateTime& now)
{
    entry.setCreated(now);
    entry.setModified(now);
    return entry;
}

// Comparing the JSON forms brings in the unknown members too, so a change to one of them counts as
// a change of content. The creation time is compared as well; edited makes it equal in both before
// it asks.
bool Entry::sameContent(const Entry& a, const Entry& b)
{
    QJsonObject first = a.toJson();
    QJsonObject second = b.toJson();
    for (QJsonObject* object : {&first, &second}) {
        object->remove(idName);
        object->remove(modifiedName);
        object->remove(historyName);
    }
    return first == second;
}

// The order matters: the program's own members are restored first, so that they cannot count as a
// change; then the contents are compared, and only after that are the new time and the history
// written.
Entry Entry::edited(const Entry& before, Entry after, const QDateTime& now)
{
    // The members that say when and how the entry came to be are the
    // program's, whatever the edit brought.
    for (const QLatin1String key : {createdName, modifiedName, historyName}) {
        // A member that the earlier entry lacked is removed, so an edit cannot bring in a creation
        // time or a history either.
        if (before.otherMembers.contains(key))
            after.otherMembers.insert(key, before.otherMembers.value(key));
        else
            after.otherMembers.remove(key);
    }
    // An edit that changed nothing returns with its old modified time and no new version. A
    // changed ID does not count but is still in the result.
    if (sameContent(before, after))
        return after;
    after.setModified(now);
    // A history of a foreign shape is kept as it is, and this version is
    // not added to it.
    const QJsonValue kept = before.otherMembers.value(historyName);
    // A missing history is undefined and passes on to start a new list. With a foreign one the
    // edit still stands and has its new modified time.
    if (!kept.isUndefined() && !readsAsHistory(kept))
        return after;
    // The versions already kept stay as they were written (reading and
    // writing them again would fill in members they lack and drop any of a
    // shape the program reads otherwise); only the version that ends now is
    // added.
    QJsonArray versions = kept.toArray();
    // Taken from the entry before the edit, so the version carries its own modified time rather
    // than the time of this edit.
    QJsonObject version = before.toJson();
    // Left in, each version would contain all the versions before it, and the history would
    // roughly double with every edit.
    version.remove(historyName);
    // The files stay with the entry itself: twenty copies of them would
    // soon outgrow what a vault can hold.
    version.remove(attachmentsName);
    versions.append(version);
    // A loop rather than a single removal, because a stored list may already be over the limit: 25
    // versions and the new one make 26, and the six oldest go.
    while (versions.size() > historyLimit)
        versions.removeFirst();
    after.otherMembers.insert(historyName, versions);
    return after;
}

// Tags, custom fields, attachments and unknown members come along. The creation time is that of
// the clone, set by added, and the ID is not changed here.
Entry Entry::cloned(Entry entry, const QDateTime& now)
{
    entry.otherMembers.remove(historyName);
    return added(std::move(entry), now);
}

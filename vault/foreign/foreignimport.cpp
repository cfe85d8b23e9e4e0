// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/foreignimport.h"

#include "vault/filereader.h"
#include "vault/foreign/bitwardenjson.h"
#include "vault/foreign/csv.h"
#include "vault/foreign/inparallel.h"
#include "vault/foreign/kdbx.h"
#include "vault/foreign/keepassxml.h"
#include "vault/foreign/onepux.h"
#include "vault/foreign/passstore.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <QUrl>

#include <array>
#include <vector>

namespace ForeignImport {

namespace {

// Reads the exports of other password managers into entries, from format detection to an error the
// user can read. A path goes through readPath, which loads the file, then readFileContent and
// read, which picks the format's own reader or, for a CSV, readCsv with a row function. The row
// functions run on several threads, each stretch of records filling its own Result, so they must
// touch nothing but their arguments. They leave single words in notCarried, which read turns into
// counted sentences once the stretches are joined.
struct Described
{
    Format format;
    QLatin1String name;
    const char* title;
};

// Format::Unknown has no row, so formats() leaves it out, formatFromName never gives it and
// formatTitle has a text of its own for it. The size must match the rows: a row too few would
// leave a value-initialised one, which carries Format::Unknown and a null title.
const std::array<Described, 11> described{{
    {Format::Kdbx, QLatin1String("kdbx"),
     QT_TRANSLATE_NOOP("ForeignImport", "KeePass or KeePassXC database")},
    {Format::KeePassXml, QLatin1String("keepass-xml"), QT_TRANSLATE_NOOP("ForeignImport", "KeePass XML")},
    {Format::KeePassXcCsv, QLatin1String("keepassxc-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "KeePassXC CSV")},
    {Format::BitwardenJson, QLatin1String("bitwarden-json"),
     QT_TRANSLATE_NOOP("ForeignImport", "Bitwarden JSON")},
    {Format::BitwardenCsv, QLatin1String("bitwarden-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "Bitwarden CSV")},
    {Format::OnePasswordPux, QLatin1String("1password-1pux"),
     QT_TRANSLATE_NOOP("ForeignImport", "1Password 1PUX")},
    {Format::OnePasswordCsv, QLatin1String("1password-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "1Password CSV")},
    {Format::ChromeCsv, QLatin1String("chrome-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "Chrome, Chromium, Edge or Brave CSV")},
    {Format::FirefoxCsv, QLatin1String("firefox-csv"), QT_TRANSLATE_NOOP("ForeignImport", "Firefox CSV")},
    {Format::SafariCsv, QLatin1String("safari-csv"), QT_TRANSLATE_NOOP("ForeignImport", "Safari CSV")},
    {Format::PassStore, QLatin1String("pass"), QT_TRANSLATE_NOOP("ForeignImport", "pass password store")},
}};

// A CSV export's columns, found by their names in its header line without
// regard to case, so that exports with columns added, dropped or moved read.
class Columns final
{
public:
    // A repeated name keeps its last position: the header "Title, URL ,url" gives the keys "title"
    // at 0 and "url" at 2.
    explicit Columns(const QStringList& header)
    {
        for (qsizetype i = 0; i < header.size(); ++i)
            m_index.insert(header[i].trimmed().toLower(), i);
        // Counted from the header and not from the map, which has fewer keys when names repeat:
        // the width of a record is checked against this.
        m_count = header.size();
    }

    // Names are asked for in lower case, since the keys were lowered and the lookup itself is
    // exact.
    bool has(QLatin1String name) const { return m_index.contains(name); }
    qsizetype count() const { return m_count; }
    // The value of a column in a record, empty when the header lacks it.
    QString value(const QStringList& record, QLatin1String name) const
    {
        // The index is not checked against the record here: readCsv passes on only records exactly
        // as wide as the header, and a row function called any other way must keep to that.
        const qsizetype i = m_index.value(name, -1);
        return i < 0 ? QString() : record[i];
    }

private:
    QHash<QString, qsizetype> m_index;
    qsizetype m_count = 0;
};

QStringList headerOf(QByteArrayView content)
{
    // Only the first record is asked for, since detection needs nothing beyond the column names.
    CsvReader reader(content);
    QStringList header;
    reader.next(header);
    return header;
}

// Columns beyond the names asked for do not matter, so a header can satisfy several formats' lists
// and the order of the tests in detect decides between them.
bool hasAll(const Columns& columns, std::initializer_list<QLatin1String> names)
{
    for (const QLatin1String name : names) {
        if (!columns.has(name))
            return false;
    }
    return true;
}

bool isTrue(const QString& value)
{
    // Whatever is not one of these words is false, and so is the empty text that a missing column
    // gives.
    const QString v = value.trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

QString hostOf(const QString& url)
{
    const QString host = QUrl(url.trimmed()).host();
    return host.isEmpty() ? url.trimmed() : host;
}

QDateTime isoTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The form the vault writes is tried first, then Qt's ISO reading, which also takes fractions
    // of a second. Text that neither can read gives an invalid time, and ImportAdd fills that in
    // when the entry is prepared.
    QDateTime time = Entry::timeFromText(trimmed);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    return time;
}

QDateTime millisecondsTime(const QString& text)
{
    bool ok = false;
    const qint64 ms = text.trimmed().toLongLong(&ok);
    // Zero counts as no time, or an entry would seem to date from 1970. "1700000000000" passes and
    // gives 2023-11-14 22:13:20 UTC.
    if (!ok || ms <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

using RowReader = void (*)(const Columns&, const QStringList&, Result&);

// Reads every record after the header through `row`, after checking that the
// header has the columns the format cannot do without.
Result readCsv(QByteArrayView content, std::initializer_list<QLatin1String> required, RowReader row)
{
    Result result;
    CsvReader reader(content);
    QStringList record;
    // No first record means either input without one or a fault in it; the reader's error text
    // tells which.
    if (!reader.next(record)) {
        result.error = reader.error().isEmpty()
                           ? QCoreApplication::translate("ForeignImport", "The file is empty.")
                           : reader.error();
        return result;
    }
    const Columns columns(record);
    // Only the columns the format needs are checked; others may be missing, and the row functions
    // then get empty text for them.
    for (const QLatin1String name : required) {
        if (!columns.has(name)) {
            result.error = QCoreApplication::translate("ForeignImport", "Line %1 lacks the column \"%2\".")
                               .arg(reader.line())
                               .arg(name);
            return result;
        }
    }
    // The records are split into stretches read on several threads at once;
    // the entries keep the input's order and the first fault is the one told.
    struct Stretch
    {
        Result result;
        QString error;
    };
    // Split only after the header has been taken, so that no stretch reads it as a record.
    const std::vector<CsvReader::Start> starts = reader.split(parallelThreads());
    // One slot for each stretch, made before the threads start: each thread writes only to the
    // slots of its own range, so no lock is needed and the vector never moves under them.
    std::vector<Stretch> stretches(starts.size());
    inParallel(
        qsizetype(starts.size()),
        [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                const std::size_t at = std::size_t(i);
                // A stretch ends where the next begins. Offsets count from the start of the whole
                // content, so the view is cut only at its end: with starts at 20 and 900 in 1500
                // bytes, the first reader gets the first 900 bytes and begins at 20, the second
                // gets all 1500 and begins at 900.
                const qsizetype stop = at + 1 < starts.size() ? starts[at + 1].at : content.size();
                CsvReader stretch(content.first(stop), starts[at]);
                Stretch& read = stretches[at];
                QStringList record;
                while (stretch.next(record)) {
                    // This check is what keeps the indexing in Columns::value within the record,
                    // so it must come before the row function is called.
                    if (record.size() != columns.count()) {
                        read.error = QCoreApplication::translate(
                                         "ForeignImport", "Line %1 has %2 fields where the header has %3.")
                                         .arg(stretch.line())
                                         .arg(record.size())
                                         .arg(columns.count());
                        break;
                    }
                    row(columns, record, read.result);
                }
                // The loop also ends when the reader meets a fault of its own. A wrong field count
                // found before is kept, being the reason this stretch stopped.
                if (read.error.isEmpty())
                    read.error = stretch.error();
            }
        },
        1);
    // Joined in the order of the input, not in the order the threads finished, so the fault
    // reported is the one in the earliest stretch even if a later stretch failed sooner.
    for (Stretch& stretch : stretches) {
        if (!stretch.error.isEmpty()) {
            // Drops what earlier stretches had already added, so that an error never comes with
            // part of the entries.
            result = Result();
            result.error = stretch.error;
            return result;
        }
        result.entries.append(std::move(stretch.result.entries));
        result.notCarried.append(std::move(stretch.result.notCarried));
    }
    return result;
}

void readKeePassXcRow(const Columns& columns, const QStringList& record, Result& result)
{
    Entry entry;
    entry.title = columns.value(record, QLatin1String("title"));
    entry.user = columns.value(record, QLatin1String("username"));
    entry.password = columns.value(record, QLatin1String("password"));
    entry.url = columns.value(record, QLatin1String("url"));
    entry.notes = columns.value(record, QLatin1String("notes"));
    // The root group's name is the database's own, not a tag of its entries.
    const QString group = columns.value(record, QLatin1String("group"));
    // "Root/Web/Mail" gives the single tag "Web/Mail", and "Root" alone gives none. This undoes
    // the export, which writes "Root/" before an entry's first tag.
    const qsizetype slash = group.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        entry.setTags({group.mid(slash + 1)});
    entry.setOtp(columns.value(record, QLatin1String("totp")));
    // The times and the one-time code are not among the required columns; an export without them
    // is still read.
    entry.setCreated(isoTime(columns.value(record, QLatin1String("created"))));
    entry.setModified(isoTime(columns.value(record, QLatin1String("last modified"))));
    result.entries.append(entry);
}

// Bitwarden writes custom fields one a line, as "name: value".
void addBitwardenFields(Entry& entry, const QString& text)
{
    QList<CustomField> fields;
    QStringList names;
    QStringList unnamed;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString each = line;
        // Splitting at LF leaves the CR of a CRLF line end on the line, where it would become part
        // of the value.
        if (each.endsWith(QLatin1Char('\r')))
            each.chop(1);
        if (each.isEmpty())
            continue;
        // Only the first colon followed by a space divides the line: "PIN: 12: 34" gives the name
        // "PIN" and the value "12: 34". A line without one is a name with an empty value.
        const qsizetype colon = each.indexOf(QLatin1String(": "));
        CustomField field;
        field.name = (colon < 0 ? each : each.left(colon)).trimmed();
        field.value = colon < 0 ? QString() : each.mid(colon + 2);
        // A field whose name the entry cannot take keeps its text in the notes.
        if (!Entry::fieldNameProblem(field.name, names).isEmpty()) {
            unnamed.append(each);
            continue;
        }
        // Names taken so far are handed to the next check, so that a repeated name can be refused
        // and its whole line, value included, goes to the notes.
        names.append(field.name);
        fields.append(field);
    }
    entry.setFields(fields);
    // Added after the notes the entry already has, so the caller must set them before this call;
    // setting them later would lose these lines.
    if (!unnamed.isEmpty()) {
        if (!entry.notes.isEmpty())
            entry.notes += QLatin1Char('\n');
        entry.notes += unnamed.join(QLatin1Char('\n'));
    }
}

void readBitwardenRow(const Columns& columns, const QStringList& record, Result& result)
{
    const QString type = columns.value(record, QLatin1String("type")).trimmed().toLower();
    // A record without a type, or an export without that column's text, is taken as a login.
    const bool login = type.isEmpty() || type == QLatin1String("login");
    // Other types, such as "card", give no entry: only their type is left in notCarried.
    if (!login && type != QLatin1String("note")) {
        // Counted in read() once all records are in.
        result.notCarried.append(type);
        return;
    }
    Entry entry;
    entry.title = columns.value(record, QLatin1String("name"));
    entry.notes = columns.value(record, QLatin1String("notes"));
    entry.pinned = isTrue(columns.value(record, QLatin1String("favorite")));
    entry.setTags({columns.value(record, QLatin1String("folder"))});
    addBitwardenFields(entry, columns.value(record, QLatin1String("fields")));
    // A note takes just the members set above; its login columns are not read.
    if (login) {
        entry.url = columns.value(record, QLatin1String("login_uri"));
        entry.user = columns.value(record, QLatin1String("login_username"));
        entry.password = columns.value(record, QLatin1String("login_password"));
        entry.setOtp(columns.value(record, QLatin1String("login_totp")));
    }
    result.entries.append(entry);
}

void readOnePasswordRow(const Columns& columns, const QStringList& record, Result& result)
{
    Entry entry;
    entry.title = columns.value(record, QLatin1String("title"));
    entry.url = columns.value(record, QLatin1String("url"));
    entry.user = columns.value(record, QLatin1String("username"));
    entry.password = columns.value(record, QLatin1String("password"));
    entry.notes = columns.value(record, QLatin1String("notes"));
    entry.setOtp(columns.value(record, QLatin1String("otpauth")).trimmed());
    entry.pinned = isTrue(columns.value(record, QLatin1String("favorite")));
    QString tags = columns.value(record, QLatin1String("tags"));
    // Both separators are accepted by making them one: "work,home;bank" becomes "work;home;bank"
    // and so three tags.
    tags.replace(QLatin1Char(','), QLatin1Char(';'));
    entry.setTags(tags.split(QLatin1Char(';')));
    // The entry is still added below; the word only lets the user be told that the archived mark
    // was lost.
    if (isTrue(columns.value(record, QLatin1String("archived"))))
        result.notCarried.append(QLatin1String("archived"));
    result.entries.append(entry);
}

void readChromeRow(const Columns& columns, const QStringList& record, Result& result)
{
    Entry entry;
    entry.url = columns.value(record, QLatin1String("url"));
    entry.title = columns.value(record, QLatin1String("name"));
    // An entry saved without a name is titled by its site's host, or by the address text when no
    // host can be read from it.
    if (entry.title.isEmpty())
        entry.title = hostOf(entry.url);
    entry.user = columns.value(record, QLatin1String("username"));
    entry.password = columns.value(record, QLatin1String("password"));
    entry.notes = columns.value(record, QLatin1String("note"));
    result.entries.append(entry);
}

void readFirefoxRow(const Columns& columns, const QStringList& record, Result& result)
{
    Entry entry;
    entry.url = columns.value(record, QLatin1String("url"));
    // No title column is read for this format, so the host always serves as the title.
    entry.title = hostOf(entry.url);
    entry.user = columns.value(record, QLatin1String("username"));
    entry.password = columns.value(record, QLatin1String("password"));
    entry.setCreated(millisecondsTime(columns.value(record, QLatin1String("timecreated"))));
    // The time the password was changed stands for the entry's modification time; both columns
    // count milliseconds since 1970, unlike the ISO text in KeePassXC's export.
    entry.setModified(millisecondsTime(columns.value(record, QLatin1String("timepasswordchanged"))));
    result.entries.append(entry);
}

void readSafariRow(const Columns& columns, const QStringList& record, Result& result)
{
    Entry entry;
    entry.title = columns.value(record, QLatin1String("title"));
    entry.url = columns.value(record, QLatin1String("url"));
    // The same fallback as for Chrome, and it needs the address, which is therefore read first.
    if (entry.title.isEmpty())
        entry.title = hostOf(entry.url);
    entry.user = columns.value(record, QLatin1String("username"));
    entry.password = columns.value(record, QLatin1String("password"));
    entry.notes = columns.value(record, QLatin1String("notes"));
    entry.setOtp(columns.value(record, QLatin1String("otpauth")).trimmed());
    result.entries.append(entry);
}

// The rows readers leave a word in notCarried for each thing they could not
// carry; here each word becomes one sentence with its count.
void countNotCarried(Result& result)
{
    // A copy is taken because the sentences go into the same list the words came from. The words
    // "card", "archived" and "identity" become "2 card or identity items" and the sentence for one
    // archived entry.
    const QStringList words = result.notCarried;
    result.notCarried.clear();
    const qsizetype archived = words.count(QLatin1String("archived"));
    // Every word but "archived" is the type of a Bitwarden record that was left out, so a row
    // function that adds a new kind of word needs a count of its own here.
    const qsizetype other = words.size() - archived;
    const auto counted = [](const char* one, const char* many, qsizetype n) {
        // The singular or plural source text is picked here, so that the English reads right even
        // with no translation loaded; translate puts the number in place of %n.
        return QCoreApplication::translate("ForeignImport", n == 1 ? one : many, nullptr, int(n));
    };
    if (other > 0)
        result.notCarried.append(counted(QT_TRANSLATE_NOOP("ForeignImport", "%n card or identity item"),
                                         QT_TRANSLATE_NOOP("ForeignImport", "%n card or identity items"),
                                         other));
    if (archived > 0)
        result.notCarried.append(counted(
            QT_TRANSLATE_NOOP("ForeignImport", "%n entry marked as archived (added as an ordinary entry)"),
            QT_TRANSLATE_NOOP("ForeignImport", "%n entries marked as archived (added as ordinary entries)"),
            archived));
}

} // namespace

QString formatName(Format format)
{
    for (const Described& each : described) {
        if (each.format == format)
            return each.name;
    }
    return {};
}

std::optional<Format> formatFromName(const QString& name)
{
    for (const Described& each : described) {
        // Case does not matter, so "KDBX" finds "kdbx".
        if (name.compare(each.name, Qt::CaseInsensitive) == 0)
            return each.format;
    }
    return std::nullopt;
}

QString formatTitle(Format format)
{
    for (const Described& each : described) {
        if (each.format == format)
            return QCoreApplication::translate("ForeignImport", each.title);
    }
    return QCoreApplication::translate("ForeignImport", "Unknown format");
}

QList<Format> formats()
{
    QList<Format> all;
    for (const Described& each : described)
        all.append(each.format);
    return all;
}

QString freeFieldName(const QString& wanted, const QList<CustomField>& fields)
{
    QStringList taken;
    for (const CustomField& field : fields)
        taken.append(field.name);
    QString base = wanted.trimmed();
    if (base.isEmpty())
        base = QCoreApplication::translate("ForeignImport", "Field");
    // Each try starts again from the base, so numbers do not pile up: with "PIN" and "PIN 2"
    // taken, " PIN " becomes "PIN 3". The search ends at the first name the entry has no problem
    // with.
    QString name = base;
    for (int n = 2; !Entry::fieldNameProblem(name, taken).isEmpty(); ++n)
        name = base + QLatin1Char(' ') + QString::number(n);
    return name;
}

bool needsCredentials(Format format)
{
    // This must agree with read, which hands the credentials to the KDBX reader alone.
    return format == Format::Kdbx;
}

Format detect(QByteArrayView content)
{
    // The formats that are not CSV are tested before the content is read as one. A pass store is
    // never the answer here, since it is a folder; detectPath tells it.
    if (looksLikeKdbx(content))
        return Format::Kdbx;
    if (looksLikeOnePux(content))
        return Format::OnePasswordPux;
    if (looksLikeKeePassXml(content))
        return Format::KeePassXml;
    if (looksLikeBitwardenJson(content))
        return Format::BitwardenJson;
    const Columns columns(headerOf(content));
    using L = QLatin1String;
    // This comes before the test for 1Password and Safari, because a KeePassXC header has the
    // title, url, username and password columns too.
    if (hasAll(columns, {L("group"), L("title"), L("username"), L("password"), L("url"), L("notes")}))
        return Format::KeePassXcCsv;
    if (hasAll(columns, {L("folder"), L("favorite"), L("type"), L("name"), L("login_uri"),
                         L("login_username"), L("login_password")}))
        return Format::BitwardenCsv;
    // The last two columns are what tell Firefox apart. Reading does not require them, so a file
    // without them can still be read when the format is named.
    if (hasAll(columns, {L("url"), L("username"), L("password"), L("httprealm"), L("formactionorigin")}))
        return Format::FirefoxCsv;
    if (hasAll(columns, {L("title"), L("url"), L("username"), L("password")})) {
        // Both formats may have an "otpauth" column, so the columns Safari's branch does not look
        // for are tested first. With none of these the header goes on to the Chrome test, which
        // wants "name".
        if (columns.has(L("archived")) || columns.has(L("tags")) || columns.has(L("favorite")))
            return Format::OnePasswordCsv;
        if (columns.has(L("otpauth")))
            return Format::SafariCsv;
    }
    if (hasAll(columns, {L("name"), L("url"), L("username"), L("password")}))
        return Format::ChromeCsv;
    return Format::Unknown;
}

Result read(QByteArrayView content, Format format, const Credentials& credentials)
{
    using L = QLatin1String;
    Result result;
    switch (format) {
    case Format::Kdbx:
        return readKdbx(content, credentials);
    case Format::KeePassXml:
        return readKeePassXml(content);
    case Format::OnePasswordPux:
        return readOnePux(content);
    // Only content arrives here, and a store has to be opened by its path, which readPath does
    // before it comes to this.
    case Format::PassStore:
        result.error = QCoreApplication::translate("ForeignImport", "A pass store is a folder, not a file.");
        return result;
    case Format::BitwardenJson:
        return readBitwardenJson(content);
    case Format::KeePassXcCsv:
        // The CSV cases leave the switch by break and not by return, so that their words in
        // notCarried are counted below.
        result =
            readCsv(content, {L("group"), L("title"), L("username"), L("password"), L("url"), L("notes")},
                    readKeePassXcRow);
        break;
    case Format::BitwardenCsv:
        result =
            readCsv(content, {L("type"), L("name"), L("login_uri"), L("login_username"), L("login_password")},
                    readBitwardenRow);
        break;
    case Format::OnePasswordCsv:
        result = readCsv(content, {L("title"), L("url"), L("username"), L("password")}, readOnePasswordRow);
        break;
    case Format::ChromeCsv:
        result = readCsv(content, {L("name"), L("url"), L("username"), L("password")}, readChromeRow);
        break;
    case Format::FirefoxCsv:
        result = readCsv(content, {L("url"), L("username"), L("password")}, readFirefoxRow);
        break;
    case Format::SafariCsv:
        result = readCsv(content, {L("title"), L("url"), L("username"), L("password")}, readSafariRow);
        break;
    case Format::Unknown:
        break;
    }
    // Only CSV results get here. The other readers have returned already, and their notCarried
    // must not pass through the count, which would take each line for a card or identity item.
    if (format != Format::Unknown) {
        countNotCarried(result);
        return result;
    }
    result.error = QCoreApplication::translate("ForeignImport", "The format of the file is not known.");
    return result;
}

Format detectPath(const QString& path)
{
    const QFileInfo info(path);
    // A folder is never read as a file: one that does not look like a pass store is simply
    // unknown.
    if (info.isDir())
        return looksLikePassStore(path) ? Format::PassStore : Format::Unknown;
    QByteArray content;
    // Declared right after the buffer, so that it is destroyed first and wipes the bytes while
    // they still exist, whichever return is taken.
    const SecretGuard guard(content);
    // The reason for the failure is dropped here; readPath reads the file again and reports it.
    if (!FileReader::read(path, content))
        return Format::Unknown;
    return detect(content);
}

Result readPath(const QString& path, Format format, const Credentials& credentials)
{
    Result result;
    // The kind of path and the format must agree, and both mismatches are answered before anything
    // is read. A path that does not exist is no folder either, so it gets "not a folder" when a
    // pass store was asked for.
    if (QFileInfo(path).isDir()) {
        if (format == Format::PassStore)
            return readPassStore(path);
        result.error = QCoreApplication::translate("ForeignImport", "%1 is a folder, not a file.").arg(path);
        return result;
    }
    if (format == Format::PassStore) {
        result.error = QCoreApplication::translate("ForeignImport", "%1 is not a folder.").arg(path);
        return result;
    }
    QByteArray content;
    // The result is complete before this wipes the content, so entries must hold their own text
    // and never a view into the buffer.
    const SecretGuard guard(content);
    const FileReader::Result file = FileReader::read(path, content);
    if (!file) {
        // The file reader's message goes out as it stands, without the prefix that readFileContent
        // puts before a format's error.
        result.error = file.message;
        return result;
    }
    return readFileContent(path, content, format, credentials);
}

Result readFileContent(const QString& path, QByteArrayView content, Format format,
                       const Credentials& credentials)
{
    Result result = read(content, format, credentials);
    // The file's name without its folders goes before the error, as in "export.csv: The file is
    // empty." Both texts are given in one arg call: with two calls, a file named "50%2.csv" would
    // have the error put into its name as well.
    if (!result)
        result.error = QCoreApplication::translate("ForeignImport", "%1: %2")
                           .arg(QFileInfo(path).fileName(), result.error);
    return result;
}

} // namespace ForeignImport

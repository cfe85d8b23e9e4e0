// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/onepux.h"

#include "vault/filereader.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTimeZone>

#include <zip.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

namespace ForeignImport {

namespace {

// Looks the text up in the "ForeignImport" context. The QT_TRANSLATE_NOOP marks in lostText name
// the same context, and a text marked under another would not be found here.
QString tr(const char* text)
{
    return QCoreApplication::translate("ForeignImport", text);
}

// Picks the singular text for exactly 1 and the plural for anything else, 0 included; translate()
// then puts the number in for %n. With n = 3, "%n card" and "%n cards" give "3 cards".
QString counted(const char* one, const char* many, int n)
{
    return QCoreApplication::translate("ForeignImport", n == 1 ? one : many, nullptr, n);
}

// A plain C string because zip_name_locate takes one; messages wrap it in QLatin1String. The
// reader and the format test both look for this member.
const char* const dataName = "export.data";

// 1Password's item categories the entries carry; the others are counted.
const QLatin1String loginCategory("001");
// Cards and identities are named here only so that they are counted under headings of their own;
// readOnePux makes no entries of them.
const QLatin1String cardCategory("002");
const QLatin1String noteCategory("003");
const QLatin1String identityCategory("004");
const QLatin1String passwordCategory("005");
const QLatin1String documentCategory("006");

// What an import leaves out or changes, used as the key of a count. The counts sit in a std::map,
// so the order here is the order of the lines in the result's notCarried.
enum class Lost {
    Cards,
    Identities,
    OtherItems,
    Passkeys,
    Trashed,
    Archived,
    LargeAttachments,
    MissingAttachments
};

QString lostText(Lost kind, int n)
{
    switch (kind) {
    case Lost::Cards:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n card"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n cards"), n);
    case Lost::Identities:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n identity"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n identities"), n);
    case Lost::OtherItems:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n item of another kind"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n items of another kind"), n);
    case Lost::Passkeys:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n passkey"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n passkeys"), n);
    case Lost::Trashed:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n item in the trash"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n items in the trash"), n);
    case Lost::Archived:
        return counted(
            QT_TRANSLATE_NOOP("ForeignImport", "%n entry marked as archived (added as an ordinary entry)"),
            QT_TRANSLATE_NOOP("ForeignImport", "%n entries marked as archived (added as ordinary entries)"),
            n);
    case Lost::LargeAttachments:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n attachment too large to carry"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n attachments too large to carry"), n);
    case Lost::MissingAttachments:
        return counted(QT_TRANSLATE_NOOP("ForeignImport", "%n attachment missing from the archive"),
                       QT_TRANSLATE_NOOP("ForeignImport", "%n attachments missing from the archive"), n);
    }
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // added without a text. This line only serves values outside the enumerators.
    return {};
}

// zip_discard closes the archive without writing anything back, which suits one opened read-only.
// It also releases the source the archive took over, but not the caller's bytes.
struct ArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens the archive where its bytes lie, without a copy or a file. Gives
// libzip's reason in `why` when the bytes are no zip archive.
Archive openArchive(QByteArrayView content, QString* why)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from it for as long as the archive is
    // open, so `content` must outlive the returned Archive.
    zip_source_t* source = zip_source_buffer_create(content.data(), zip_uint64_t(content.size()), 0, &error);
    // Once this succeeds the archive owns the source. If it fails the source still belongs to this
    // function, which is why it is freed below only in that case.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        if (why)
            *why = QString::fromUtf8(zip_error_strerror(&error));
    }
    // The reason has to be copied into `why` before this call, since the text from
    // zip_error_strerror belongs to the error object.
    zip_error_fini(&error);
    return Archive(archive);
}

// Reads member `index` of the archive whole into `out`. A member whose header
// declares more than `limit` bytes is refused before it is unpacked, and one
// that unpacks to another size than it declares is refused too, so that a
// lying header cannot make the reader hold more than it checked. Gives why it
// was refused, or empty.
QString readMember(zip_t* archive, zip_uint64_t index, qint64 limit, QByteArray& out)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // libzip marks which parts of the stat it could fill in. Both size and name are used below, so
    // a member lacking either is refused here.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_NAME)) {
        return tr("Member %1 of the 1PUX archive cannot be read: %2.")
            .arg(index + 1)
            .arg(QString::fromUtf8(zip_strerror(archive)));
    }
    const QString name = QString::fromUtf8(stat.name);
    // Compared as unsigned, so that a declared size beyond the signed range counts as huge and not
    // as negative. `limit` itself must not be negative, or the cast would turn it into a huge
    // allowance.
    if (stat.size > quint64(limit)) {
        // The declared size is capped at LLONG_MAX only to fit the signed type of the message.
        // Passing both texts to one arg() call keeps a "%2" within a member's name from being
        // replaced.
        return tr("\"%1\" in the 1PUX archive is %2, more than the %3 that can be read.")
            .arg(name, FileReader::sizeText(qint64(std::min<quint64>(stat.size, quint64(LLONG_MAX)))),
                 FileReader::sizeText(limit));
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        return tr("\"%1\" in the 1PUX archive cannot be read: %2.")
            .arg(name, QString::fromUtf8(zip_strerror(archive)));
    }
    const qsizetype size = qsizetype(stat.size);
    // The buffer gets its full size at once. Both callers pass an empty array, so no reallocation
    // leaves a stray copy of secret bytes behind.
    out.resize(size);
    qsizetype got = 0;
    zip_int64_t n = 0;
    // zip_fread may give less than asked for, so it is called until the declared size is reached.
    // For 10 declared bytes, reads of 6 and 4 finish the loop; a member that ends after 6 gives 0
    // next and leaves `got` at 6.
    while (got < size && (n = zip_fread(file, out.data() + got, zip_uint64_t(size - got))) > 0)
        got += qsizetype(n);
    char beyond = 0;
    // Asks for one byte past the declared size. A member of the right length gives 0 here; a 1
    // means it holds more than it declared.
    if (n >= 0 && got == size)
        n = zip_fread(file, &beyond, 1);
    // A read error is reported before a wrong size, because a failed read also leaves `got` short
    // and libzip's reason says more.
    QString problem;
    if (n < 0)
        problem = tr("\"%1\" in the 1PUX archive cannot be read: %2.")
                      .arg(name, QString::fromUtf8(zip_file_strerror(file)));
    else if (got != size || n > 0)
        problem = tr("\"%1\" in the 1PUX archive does not hold the %2 its header declares.")
                      .arg(name, FileReader::sizeText(size));
    zip_fclose(file);
    // A refused member may already have been unpacked in part, so the caller gets no half-read
    // secrets back.
    if (!problem.isEmpty())
        wipeSecret(out);
    return problem;
}

// Takes Unix seconds, cutting off a fraction. A missing or non-numeric value reads as 0 and, like
// a negative one, gives an invalid QDateTime and not a day in 1970.
QDateTime timeOf(const QJsonValue& value)
{
    const qint64 seconds = qint64(value.toDouble());
    if (seconds <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// A section field's value is an object of one member, named by its kind.
struct FieldValue
{
    // The name of the value's one member, such as "concealed" or "totp". It decides how the field
    // is carried and whether it is protected.
    QString kind;
    QString text;
    QJsonObject file; // a "file" field's fileName and documentId
};

// Turns the value into one text, whatever its JSON type. A null or an array leaves the text empty,
// and ItemReader::read then skips the field; a "file" fills `file` in place of `text`.
FieldValue valueOf(const QJsonObject& value)
{
    FieldValue read;
    if (value.isEmpty())
        return read;
    read.kind = value.constBegin().key();
    const QJsonValue inner = value.constBegin().value();
    if (inner.isString()) {
        read.text = inner.toString();
    } else if (inner.isDouble()) {
        // Goes through an integer because QString::number on a double keeps six digits: 1700000000
        // would come out as "1.7e+09".
        read.text = QString::number(qint64(inner.toDouble()));
    } else if (inner.isBool()) {
        read.text = QLatin1String(inner.toBool() ? "true" : "false");
    } else if (inner.isObject()) {
        const QJsonObject object = inner.toObject();
        // The first case that fits wins. An object with an "email_address" or a "privateKey" is
        // reduced to that string, and its other members are dropped.
        if (read.kind == QLatin1String("file"))
            read.file = object;
        else if (object.value(QLatin1String("email_address")).isString())
            read.text = object.value(QLatin1String("email_address")).toString();
        else if (object.value(QLatin1String("privateKey")).isString())
            read.text = object.value(QLatin1String("privateKey")).toString();
        else if (read.kind == QLatin1String("address")) {
            QStringList parts;
            // Joins the parts in this order and passes over blank ones: a street "1 Main St", an
            // empty city and a country "us" give "1 Main St, us".
            for (const char* part : {"street", "city", "state", "zip", "country"}) {
                const QString text = object.value(QLatin1String(part)).toString().trimmed();
                if (!text.isEmpty())
                    parts.append(text);
            }
            read.text = parts.join(QLatin1String(", "));
        } else {
            // An object of no known shape is carried as its JSON text, so that its content is not
            // lost.
            read.text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
    }
    return read;
}

// Decides which section fields become protected custom fields. A "totp" gets this far only when
// the entry already has a one-time code, so a second code is kept as a protected field.
bool secretKind(const QString& kind)
{
    return kind == QLatin1String("concealed") || kind == QLatin1String("totp") ||
           kind == QLatin1String("creditCardNumber") || kind == QLatin1String("sshKey");
}

// Builds one Entry from one item's JSON. The archive is borrowed, and the loss counts and the
// attachment budget are references to readOnePux's own, shared by all items, so these must outlive
// the reader.
class ItemReader final
{
public:
    ItemReader(zip_t* archive, std::map<Lost, int>& lost, qint64& budget)
        : m_archive(archive), m_lost(lost), m_budget(budget)
    {
    }

    // Expects an item whose state and category readOnePux has already checked. Absent members read
    // as empty objects, strings or zeros, so an incomplete item still gives an entry.
    Entry read(const QJsonObject& item, const QString& vaultTag)
    {
        const QJsonObject overview = item.value(QLatin1String("overview")).toObject();
        const QJsonObject details = item.value(QLatin1String("details")).toObject();
        Entry entry;
        entry.title = overview.value(QLatin1String("title")).toString();
        entry.notes = details.value(QLatin1String("notesPlain")).toString();
        entry.pinned = item.value(QLatin1String("favIndex")).toDouble() > 0;
        QStringList tags;
        // The vault's tag comes before the item's own tags; it is empty when the export has a
        // single vault.
        if (!vaultTag.isEmpty())
            tags.append(vaultTag);
        for (const QJsonValue& tag : overview.value(QLatin1String("tags")).toArray())
            tags.append(tag.toString());
        entry.setTags(tags);

        // Collected here and set on the entry only after the URLs. freeFieldName is given the
        // fields so far, so each field must be appended before the next name is asked for.
        QList<CustomField> fields;
        for (const QJsonValue& value : details.value(QLatin1String("loginFields")).toArray()) {
            const QJsonObject field = value.toObject();
            const QString designation = field.value(QLatin1String("designation")).toString();
            const QString text = field.value(QLatin1String("value")).toString();
            // The first non-empty username and password fill the entry. With usernames "ann" and
            // then "bob", "ann" becomes the user and "bob" is kept as a custom field.
            if (designation == QLatin1String("username") && entry.user.isEmpty()) {
                entry.user = text;
            } else if (designation == QLatin1String("password") && entry.password.isEmpty()) {
                entry.password = text;
            } else if (!text.isEmpty()) {
                CustomField carried;
                carried.name = freeFieldName(field.value(QLatin1String("name")).toString(), fields);
                carried.value = text;
                carried.isProtected =
                    field.value(QLatin1String("fieldType")).toString() == QLatin1String("P");
                fields.append(carried);
            }
        }
        // Some items hold their password directly in the details. It is used only when the login
        // fields gave none.
        if (entry.password.isEmpty())
            entry.password = details.value(QLatin1String("password")).toString();
        if (details.value(QLatin1String("passkey")).isObject())
            ++m_lost[Lost::Passkeys];

        // Kept apart until the end, as attach() adds up the sizes in this list to test the entry's
        // limits.
        QList<Attachment> attachments;
        const QJsonObject document = details.value(QLatin1String("documentAttributes")).toObject();
        if (!document.isEmpty())
            attach(document, attachments);

        for (const QJsonValue& sectionValue : details.value(QLatin1String("sections")).toArray()) {
            for (const QJsonValue& fieldValue :
                 sectionValue.toObject().value(QLatin1String("fields")).toArray()) {
                const QJsonObject field = fieldValue.toObject();
                const FieldValue value = valueOf(field.value(QLatin1String("value")).toObject());
                // Has to be tested before the text is used: valueOf would give a passkey object as
                // JSON, and that would become an unprotected custom field.
                if (value.kind == QLatin1String("passkey")) {
                    ++m_lost[Lost::Passkeys];
                    continue;
                }
                // A file's text is empty, so this must come before the test for empty text, which
                // would drop the file without counting it.
                if (value.kind == QLatin1String("file")) {
                    attach(value.file, attachments);
                    continue;
                }
                if (value.text.isEmpty())
                    continue;
                if (value.kind == QLatin1String("totp") && entry.otp().isEmpty()) {
                    entry.setOtp(value.text.trimmed());
                    continue;
                }
                // A field without a title goes by its ID, so that the custom field has something
                // to be called.
                QString name = field.value(QLatin1String("title")).toString();
                if (name.trimmed().isEmpty())
                    name = field.value(QLatin1String("id")).toString();
                CustomField carried;
                carried.name = freeFieldName(name, fields);
                carried.value = value.text;
                carried.isProtected = secretKind(value.kind);
                fields.append(carried);
            }
        }

        QStringList urls;
        const QString url = overview.value(QLatin1String("url")).toString();
        if (!url.isEmpty())
            urls.append(url);
        // The list often repeats the main URL, so known ones are passed over. A main URL A with a
        // list of A and B gives the entry's URL A and a field "URL 2" holding B.
        for (const QJsonValue& value : overview.value(QLatin1String("urls")).toArray()) {
            const QString each = value.toObject().value(QLatin1String("url")).toString();
            if (!each.isEmpty() && !urls.contains(each))
                urls.append(each);
        }
        for (qsizetype u = 0; u < urls.size(); ++u) {
            if (u == 0) {
                entry.url = urls.at(u);
                continue;
            }
            CustomField further;
            further.name = freeFieldName(tr("URL %1").arg(u + 1), fields);
            further.value = urls.at(u);
            fields.append(further);
        }
        entry.setFields(fields);
        entry.setCreated(timeOf(item.value(QLatin1String("createdAt"))));
        entry.setModified(timeOf(item.value(QLatin1String("updatedAt"))));

        // Each earlier password is a version of the entry with that password,
        // oldest first; the newest of them are kept, as many as a history holds.
        QList<std::pair<qint64, QString>> earlier;
        for (const QJsonValue& value : details.value(QLatin1String("passwordHistory")).toArray()) {
            const QJsonObject old = value.toObject();
            earlier.append({qint64(old.value(QLatin1String("time")).toDouble()),
                            old.value(QLatin1String("value")).toString()});
        }
        // A stable sort keeps the export's order among passwords with the same time. The oldest
        // then stand first, and the cut below takes any surplus from the front.
        std::stable_sort(earlier.begin(), earlier.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (earlier.size() > Entry::historyLimit)
            earlier.remove(0, earlier.size() - Entry::historyLimit);
        QList<Entry> history;
        for (const auto& [time, password] : earlier) {
            // Copied before the history and attachments are set, so a version carries neither. Its
            // title, notes and fields are the current ones; only the password and the modification
            // time differ.
            Entry version = entry;
            version.password = password;
            version.setModified(timeOf(QJsonValue(double(time))));
            history.append(version);
        }
        entry.setHistory(history);
        entry.setAttachments(attachments);
        return entry;
    }

private:
    // The archive's member of a file: "files/<documentId>__<fileName>".
    zip_int64_t memberOf(const QString& documentId, const QString& fileName) const
    {
        const QByteArray exact =
            (QLatin1String("files/") + documentId + QLatin1String("__") + fileName).toUtf8();
        const zip_int64_t index = zip_name_locate(m_archive, exact.constData(), 0);
        // Without an ID the prefix would be just "files/__", which could pick a file that belongs
        // to another item, so only the exact name counts.
        if (index >= 0 || documentId.isEmpty())
            return index;
        // An archive whose writer changed the file's name keeps its ID.
        const QByteArray prefix = (QLatin1String("files/") + documentId + QLatin1String("__")).toUtf8();
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(m_archive, zip_uint64_t(i), 0);
            // The prefix ends in "__", so the ID "abc" finds "files/abc__new.pdf" but not
            // "files/abcd__new.pdf". The first match is taken.
            if (name && QByteArrayView(name).startsWith(prefix))
                return i;
        }
        return -1;
    }

    // Adds the file to `attachments` or counts it as lost; a bad attachment does not fail the
    // import. The size is checked against the limits before anything is unpacked.
    void attach(const QJsonObject& document, QList<Attachment>& attachments)
    {
        const QString fileName = document.value(QLatin1String("fileName")).toString();
        const zip_int64_t index = memberOf(document.value(QLatin1String("documentId")).toString(), fileName);
        if (index < 0) {
            ++m_lost[Lost::MissingAttachments];
            return;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            ++m_lost[Lost::MissingAttachments];
            return;
        }
        qint64 others = 0;
        for (const Attachment& each : attachments)
            others += each.data.size();
        // Capped at one byte above the limit, so that any declared size fits a qint64 while an
        // excessive one still exceeds the limit.
        const qint64 declared = qint64(std::min<quint64>(stat.size, quint64(Entry::attachmentLimit) + 1));
        // Two bounds apply: those of the entry, which take its other attachments into account, and
        // what is left of the budget for the whole import.
        if (!Entry::attachmentSizeProblem(declared, others).isEmpty() || declared > m_budget) {
            ++m_lost[Lost::LargeAttachments];
            return;
        }
        Attachment attachment;
        // Without a file name the part after the first "__" is used: "files/abc__a__b.txt" gives
        // "a__b.txt".
        attachment.name =
            fileName.isEmpty() ? QString::fromUtf8(stat.name).section(QLatin1String("__"), 1) : fileName;
        if (!readMember(m_archive, zip_uint64_t(index), declared, attachment.data).isEmpty()) {
            ++m_lost[Lost::MissingAttachments];
            return;
        }
        // Only files really attached use up the budget. As `declared` was within it and readMember
        // accepts no other size, it cannot drop below zero.
        m_budget -= attachment.data.size();
        attachments.append(attachment);
    }

    zip_t* m_archive;
    std::map<Lost, int>& m_lost;
    qint64& m_budget;
};

// Starts from a new Result, so a failure partway through hands over none of the entries read until
// then.
Result failed(const QString& error)
{
    Result result;
    result.error = error;
    return result;
}

} // namespace

// Works in two passes: the first checks the accounts and vaults and gathers them, the second reads
// the items. A broken structure fails the whole import, while items that cannot be carried are
// only counted.
Result readOnePux(QByteArrayView content)
{
    QString why;
    const Archive archive = openArchive(content, &why);
    if (!archive)
        return failed(tr("The file is not a 1PUX export: it is not a zip archive (%1).").arg(why));

    const zip_int64_t dataIndex = zip_name_locate(archive.get(), dataName, 0);
    if (dataIndex < 0)
        return failed(tr("The 1PUX archive has no \"%1\".").arg(QLatin1String(dataName)));
    // The items' text holds every password of the export.
    QByteArray data;
    // Set up before the member is read, so that it also covers the early returns below.
    const SecretGuard wipeData(data);
    const QString problem = readMember(archive.get(), zip_uint64_t(dataIndex), FileReader::sizeLimit(), data);
    if (!problem.isEmpty())
        return failed(problem);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return failed(tr("\"%1\" in the 1PUX archive is not valid JSON: %2 at byte %3.")
                          .arg(QLatin1String(dataName), parseError.errorString())
                          .arg(parseError.offset));
    }
    const QJsonValue accounts = document.object().value(QLatin1String("accounts"));
    if (!document.isObject() || !accounts.isArray())
        return failed(
            tr("\"%1\" in the 1PUX archive has no list of \"accounts\".").arg(QLatin1String(dataName)));

    // The vaults' names become tags only when there are several vaults to
    // tell apart; a single vault's name says nothing.
    struct Vault
    {
        QString name;
        QJsonArray items;
    };
    QList<Vault> vaults;
    const QJsonArray accountList = accounts.toArray();
    // All vaults are gathered before any item is read, because their number decides whether
    // entries get a vault tag. Messages count accounts and vaults from 1.
    for (qsizetype a = 0; a < accountList.size(); ++a) {
        const QJsonValue vaultList = accountList.at(a).toObject().value(QLatin1String("vaults"));
        if (!accountList.at(a).isObject() || !vaultList.isArray())
            return failed(tr("Account %1 of the 1PUX export has no list of \"vaults\".").arg(a + 1));
        const QJsonArray each = vaultList.toArray();
        for (qsizetype v = 0; v < each.size(); ++v) {
            const QJsonObject vault = each.at(v).toObject();
            const QJsonValue items = vault.value(QLatin1String("items"));
            if (!each.at(v).isObject() || !items.isArray())
                return failed(tr("Vault %1 of account %2 of the 1PUX export has no list of \"items\".")
                                  .arg(v + 1)
                                  .arg(a + 1));
            vaults.append(
                {vault.value(QLatin1String("attrs")).toObject().value(QLatin1String("name")).toString(),
                 items.toArray()});
        }
    }

    Result result;
    std::map<Lost, int> lost;
    // What the attachments may take together, beside the items' own text.
    qint64 budget = FileReader::sizeLimit() - data.size();
    // The budget starts at zero or more, since readMember has refused any data above the same size
    // limit.
    ItemReader reader(archive.get(), lost, budget);
    for (const Vault& vault : vaults) {
        // Vaults are counted across accounts, so two accounts with one vault each also get tags.
        const QString vaultTag = vaults.size() > 1 ? vault.name : QString();
        for (qsizetype i = 0; i < vault.items.size(); ++i) {
            if (!vault.items.at(i).isObject())
                return failed(tr("Item %1 of the vault \"%2\" in the 1PUX export is not an object.")
                                  .arg(i + 1)
                                  .arg(vault.name));
            QJsonObject item = vault.items.at(i).toObject();
            // Some writers wrap each item in an object of its own.
            if (!item.contains(QLatin1String("uuid")) && item.value(QLatin1String("item")).isObject())
                item = item.value(QLatin1String("item")).toObject();
            // Read only after the unwrapping above, since the state and category belong to the
            // inner item.
            const QString state = item.value(QLatin1String("state")).toString();
            // Tested before the category, so a card in the trash is counted once, as trashed and
            // not as a card.
            if (state == QLatin1String("trashed") || state == QLatin1String("deleted")) {
                ++lost[Lost::Trashed];
                continue;
            }
            const QString category = item.value(QLatin1String("categoryUuid")).toString();
            if (category != loginCategory && category != noteCategory && category != passwordCategory &&
                category != documentCategory) {
                ++lost[category == cardCategory       ? Lost::Cards
                       : category == identityCategory ? Lost::Identities
                                                      : Lost::OtherItems];
                continue;
            }
            // Counted only for items that become entries; an archived card appears among the cards
            // alone.
            if (state == QLatin1String("archived"))
                ++lost[Lost::Archived];
            result.entries.append(reader.read(item, vaultTag));
        }
    }
    for (const auto& [kind, n] : lost) {
        if (n > 0)
            result.notCarried.append(lostText(kind, n));
    }
    return result;
}

// A quick test that unpacks nothing: the zip signature first, then whether the archive lists the
// data member. A true result does not promise that readOnePux will succeed.
bool looksLikeOnePux(QByteArrayView content)
{
    // These are the bytes of a zip's local file header. Other content is turned away before libzip
    // has to look at it.
    if (!content.startsWith("PK\x03\x04"))
        return false;
    const Archive archive = openArchive(content, nullptr);
    return archive && zip_name_locate(archive.get(), dataName, 0) >= 0;
}

} // namespace ForeignImport

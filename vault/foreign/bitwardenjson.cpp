// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/bitwardenjson.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <map>

namespace ForeignImport {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ForeignImport", text);
}

// The wrapped array does not own the bytes, so the view must stay valid for the whole call.
QJsonDocument parse(QByteArrayView content, QJsonParseError* error)
{
    // Read where the bytes lie: an export can be large.
    return QJsonDocument::fromJson(QByteArray::fromRawData(content.data(), content.size()), error);
}

// Bitwarden's item types.
enum ItemType { Login = 1, SecureNote = 2, Card = 3, Identity = 4 };
// Bitwarden's custom field types.
enum FieldType { Text = 0, Hidden = 1, Boolean = 2, Linked = 3 };

// Not carried, by kind; each kind says its count in a singular and a plural.
enum class Lost { Cards, Identities, Passkeys, LinkedFields, OtherItems };

// The count is used twice: to pick the wording and to fill in %n. Without a loaded translation Qt
// only replaces %n with the number, so the choice made here is what gives "1 card" but "2 cards"
// in English.
QString lostText(Lost kind, int n)
{
    switch (kind) {
    case Lost::Cards:
        return n == 1 ? QCoreApplication::translate("ForeignImport", "%n card", nullptr, n)
                      : QCoreApplication::translate("ForeignImport", "%n cards", nullptr, n);
    case Lost::Identities:
        return n == 1 ? QCoreApplication::translate("ForeignImport", "%n identity", nullptr, n)
                      : QCoreApplication::translate("ForeignImport", "%n identities", nullptr, n);
    case Lost::Passkeys:
        return n == 1 ? QCoreApplication::translate("ForeignImport", "%n passkey", nullptr, n)
                      : QCoreApplication::translate("ForeignImport", "%n passkeys", nullptr, n);
    case Lost::LinkedFields:
        return n == 1 ? QCoreApplication::translate("ForeignImport", "%n linked field", nullptr, n)
                      : QCoreApplication::translate("ForeignImport", "%n linked fields", nullptr, n);
    case Lost::OtherItems:
        return n == 1 ? QCoreApplication::translate("ForeignImport", "%n item of another kind", nullptr, n)
                      : QCoreApplication::translate("ForeignImport", "%n items of another kind", nullptr, n);
    }
    return {};
}

// A null, missing or malformed time gives an invalid QDateTime rather than an error. Valid times
// are brought to UTC: "2026-12-16T05:12:24+02:00" becomes 03:12:24 UTC.
QDateTime timeOf(const QJsonValue& value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return time.toUTC();
}

} // namespace

// Works in two stages: the document as a whole is checked first, then each item becomes an entry
// or adds to a count of what is lost. A failure at either stage returns an error and no entries,
// so a caller never gets part of an export; things merely not carried are listed in notCarried and
// do not fail the import.
Result readBitwardenJson(QByteArrayView content)
{
    Result result;
    QJsonParseError parseError;
    const QJsonDocument document = parse(content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = tr("The Bitwarden export is not valid JSON: %1 at byte %2.")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    // For a document that is not an object this is an empty object, so the encryption test below
    // finds nothing and the shape test after it reports the fault.
    const QJsonObject root = document.object();
    // Tested before the list of items, so that an encrypted export without one gets the advice on
    // exporting again, not the message that it is no export. "encrypted" has to be true, while
    // "passwordProtected" counts by its mere presence.
    if (root.value(QLatin1String("encrypted")).toBool() ||
        root.contains(QLatin1String("passwordProtected"))) {
        result.error = tr("This Bitwarden export is encrypted and cannot be read. In Bitwarden, export the "
                          "vault again with the file format \"JSON\" (not \"JSON (Encrypted)\").");
        return result;
    }
    if (!document.isObject() || !root.value(QLatin1String("items")).isArray()) {
        result.error = tr("The file is not a Bitwarden JSON export: it has no list of \"items\".");
        return result;
    }

    // Names by folder ID, gathered before the items because these refer to their folder by ID
    // only.
    QHash<QString, QString> folders;
    const QJsonArray folderList = root.value(QLatin1String("folders")).toArray();
    for (const QJsonValue& folder : folderList) {
        const QJsonObject object = folder.toObject();
        folders.insert(object.value(QLatin1String("id")).toString(),
                       object.value(QLatin1String("name")).toString());
    }

    // Ordered by the enum, so the losses are listed in the order of Lost however the items are
    // mixed in the file.
    std::map<Lost, int> lost;
    const QJsonArray items = root.value(QLatin1String("items")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // One bad item fails the whole import and drops the entries made so far. The message
        // counts items from 1.
        if (!items.at(i).isObject()) {
            result.error = tr("Item %1 of the Bitwarden export is not an object.").arg(i + 1);
            result.entries.clear();
            return result;
        }
        const QJsonObject item = items.at(i).toObject();
        // A missing type or one that is not a number reads as 0, which is none of the known types,
        // and is counted as an item of another kind.
        const int type = item.value(QLatin1String("type")).toInt();
        if (type != Login && type != SecureNote) {
            // The item is passed over before its fields are looked at, so a linked field on a card
            // adds nothing to the count of linked fields.
            ++lost[type == Card ? Lost::Cards : type == Identity ? Lost::Identities : Lost::OtherItems];
            continue;
        }

        Entry entry;
        entry.title = item.value(QLatin1String("name")).toString();
        entry.notes = item.value(QLatin1String("notes")).toString();
        entry.pinned = item.value(QLatin1String("favorite")).toBool();
        // An ID that belongs to no folder gives an empty name, and the entry then stays without a
        // tag.
        const QString folder = folders.value(item.value(QLatin1String("folderId")).toString());
        if (!folder.isEmpty())
            entry.setTags({folder});

        QList<CustomField> fields;
        for (const QJsonValue& value : item.value(QLatin1String("fields")).toArray()) {
            const QJsonObject field = value.toObject();
            const int fieldType = field.value(QLatin1String("type")).toInt();
            if (fieldType == Linked) {
                ++lost[Lost::LinkedFields];
                continue;
            }
            const QJsonValue fieldValue = field.value(QLatin1String("value"));
            CustomField carried;
            // The name is chosen against the fields gathered so far, so each field must be
            // appended before the next one is named.
            carried.name = freeFieldName(field.value(QLatin1String("name")).toString(), fields);
            // toString() gives an empty string for a JSON boolean, so true and false are spelled
            // out here or their value would be lost.
            carried.value = fieldValue.isBool() ? QString::fromLatin1(fieldValue.toBool() ? "true" : "false")
                                                : fieldValue.toString();
            carried.isProtected = fieldType == Hidden;
            fields.append(carried);
        }

        const QJsonObject login = item.value(QLatin1String("login")).toObject();
        if (type == Login) {
            entry.user = login.value(QLatin1String("username")).toString();
            entry.password = login.value(QLatin1String("password")).toString();
            entry.setOtp(login.value(QLatin1String("totp")).toString());
            const QJsonArray uris = login.value(QLatin1String("uris")).toArray();
            // The first URI becomes the entry's URL and the others become custom fields numbered
            // from 2: of three URIs, u = 1 gives "URL 2" and u = 2 gives "URL 3". They come after
            // the export's own fields, so those are named first.
            for (qsizetype u = 0; u < uris.size(); ++u) {
                const QString uri = uris.at(u).toObject().value(QLatin1String("uri")).toString();
                if (u == 0) {
                    entry.url = uri;
                    continue;
                }
                CustomField further;
                further.name = freeFieldName(tr("URL %1").arg(u + 1), fields);
                further.value = uri;
                fields.append(further);
            }
            // This creates the count even for a login without passkeys, which is why the loop at
            // the end leaves out counts of 0.
            lost[Lost::Passkeys] += int(login.value(QLatin1String("fido2Credentials")).toArray().size());
        }
        // Set only now, because both the custom fields and the further URIs add to the list.
        entry.setFields(fields);
        entry.setCreated(timeOf(item.value(QLatin1String("creationDate"))));
        entry.setModified(timeOf(item.value(QLatin1String("revisionDate"))));
        result.entries.append(entry);
    }
    for (const auto& [kind, n] : lost) {
        if (n > 0)
            result.notCarried.append(lostText(kind, n));
    }
    return result;
}

bool looksLikeBitwardenJson(QByteArrayView content)
{
    // A quick look before parsing: an export starts with its object.
    const QByteArrayView start = content.trimmed();
    // Turns away other formats, such as CSV, without the cost of parsing them.
    if (!start.startsWith('{'))
        return false;
    QJsonParseError error;
    const QJsonObject root = parse(content, &error).object();
    if (error.error != QJsonParseError::NoError)
        return false;
    // The key alone decides, whatever its value, so an encrypted export is recognised too and
    // readBitwardenJson() can say why it is refused.
    if (root.contains(QLatin1String("encrypted")))
        return true;
    // Without that key the shape has to do: "items" must be a list, and "folders" a list or
    // absent. A "folders" of null is not absent and is turned down.
    const QJsonValue folders = root.value(QLatin1String("folders"));
    return root.value(QLatin1String("items")).isArray() && (folders.isUndefined() || folders.isArray());
}

} // namespace ForeignImport

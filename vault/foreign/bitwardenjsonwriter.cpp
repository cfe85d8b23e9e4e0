// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/bitwardenjsonwriter.h"

#include "vault/secretwipe.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace ForeignExport {

namespace {

// These numbers go into the file and must stay equal to those readBitwardenJson() tests for.
enum ItemType { Login = 1 };
enum FieldType { Text = 0, Hidden = 1 };

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Bitwarden's IDs are UUIDs without braces; an entry's own is kept when it is one.
QString itemId(const Entry& entry)
{
    // Text that is not a UUID parses as a null one and gets a new random ID, so such an entry has
    // another ID in each export. One that parses is written anew, which drops any braces.
    const QUuid id = QUuid::fromString(entry.id);
    return id.isNull() ? newUuid() : id.toString(QUuid::WithoutBraces);
}

// Bitwarden writes what an item lacks as null.
QJsonValue orNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Bitwarden's times have milliseconds: "2026-12-16T03:12:24.000Z".
QJsonValue timeOf(const QDateTime& time)
{
    // Null reads back as an invalid time in readBitwardenJson(), so an unknown time stays unknown.
    if (!time.isValid())
        return QJsonValue::Null;
    // The conversion to UTC is what makes the text end in "Z" instead of an offset or nothing.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Builds the login from the inside out: fields, URIs, login, then the item around them. The
// folder's ID comes from the caller, since only the loop over all entries knows which folders
// exist already.
QJsonObject itemOf(const Entry& entry, const QJsonValue& folderId)
{
    QJsonArray fields;
    for (CustomField& field : entry.fields()) {
        fields.append(QJsonObject{{QLatin1String("name"), field.name},
                                  {QLatin1String("value"), field.value},
                                  {QLatin1String("type"), field.isProtected ? Hidden : Text},
                                  {QLatin1String("linkedId"), QJsonValue::Null}});
        // Wiped only after the JSON object has been built from it.
        wipeSecret(field.value);
    }
    QJsonArray uris;
    // Without a URL the list stays empty instead of holding one empty URI.
    if (!entry.url.isEmpty())
        uris.append(
            QJsonObject{{QLatin1String("match"), QJsonValue::Null}, {QLatin1String("uri"), entry.url}});
    QString otp = entry.otp();
    // Declared after `otp`, so it goes out of scope first and still finds the string alive.
    const SecretGuard wipeOtp(otp);
    const QJsonObject login{{QLatin1String("fido2Credentials"), QJsonArray()},
                            {QLatin1String("uris"), uris},
                            {QLatin1String("username"), orNull(entry.user)},
                            {QLatin1String("password"), orNull(entry.password)},
                            {QLatin1String("totp"), orNull(otp)}};
    // The title is written as it is, even when empty, while empty notes become null.
    return QJsonObject{{QLatin1String("passwordHistory"), QJsonValue::Null},
                       {QLatin1String("revisionDate"), timeOf(entry.modified())},
                       {QLatin1String("creationDate"), timeOf(entry.created())},
                       {QLatin1String("deletedDate"), QJsonValue::Null},
                       {QLatin1String("id"), itemId(entry)},
                       {QLatin1String("organizationId"), QJsonValue::Null},
                       {QLatin1String("folderId"), folderId},
                       {QLatin1String("type"), Login},
                       {QLatin1String("reprompt"), 0},
                       {QLatin1String("name"), entry.title},
                       {QLatin1String("notes"), orNull(entry.notes)},
                       {QLatin1String("favorite"), entry.pinned},
                       {QLatin1String("fields"), fields},
                       {QLatin1String("login"), login},
                       {QLatin1String("collectionIds"), QJsonValue::Null}};
}

} // namespace

QByteArray writeBitwardenJson(const QList<Entry>& entries)
{
    QJsonArray folders;
    QHash<QString, QString> folderIds; // by name
    QJsonArray items;
    for (const Entry& entry : entries) {
        const QStringList tags = entry.tags();
        // An entry without tags keeps null here, which reads back as no folder.
        QJsonValue folderId = QJsonValue::Null;
        if (!tags.isEmpty()) {
            // Looking up a new name inserts an empty ID, and that emptiness marks a folder not yet
            // written. Entries tagged Work, Home, Work give two folders, and the third entry
            // reuses the first one's ID. The reference is filled in place and must not outlive
            // another insertion into the hash, which may move its values.
            QString& id = folderIds[tags.first()];
            if (id.isEmpty()) {
                id = newUuid();
                folders.append(QJsonObject{{QLatin1String("id"), id}, {QLatin1String("name"), tags.first()}});
            }
            folderId = id;
        }
        items.append(itemOf(entry, folderId));
    }
    // "encrypted" is written although it is false: looksLikeBitwardenJson() goes by the key's
    // presence, and readBitwardenJson() refuses the file only when it is true.
    const QJsonObject root{{QLatin1String("encrypted"), false},
                           {QLatin1String("folders"), folders},
                           {QLatin1String("items"), items}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace ForeignExport

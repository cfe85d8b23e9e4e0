// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/jsonexchange.h"

#include "vault/database.h"
#include "vault/filereader.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace JsonExchange {

std::optional<QJsonDocument> parse(const QByteArray& bytes)
{
    QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return std::nullopt;
    return document;
}

ReadResult readFile(const QString& path)
{
    QByteArray bytes;
    const FileReader::Result read = FileReader::read(path, bytes);
    // Stands before the first return, so the bytes are wiped on every way out.
    const SecretGuard wipeBytes(bytes);
    if (!read)
        return {{}, read.message};
    std::optional<QJsonDocument> document = parse(bytes);
    if (!document)
        return {{}, QCoreApplication::translate("JsonExchange", "The file holds no entries to import.")};
    return {*document, {}};
}

bool importBytes(Database& database, const QByteArray& bytes)
{
    const std::optional<QJsonDocument> document = parse(bytes);
    if (!document)
        return false;
    database.replaceFromDocument(*document);
    return true;
}

QByteArray serialise(const EntryStore& entries)
{
    return entries.toIndentedJson();
}

WriteResult writeFile(const QString& path, const EntryStore& entries)
{
    QByteArray content = serialise(entries);
    const SecretGuard wipeContent(content);
    return writeBytes(path, content);
}

WriteResult writeBytes(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A write cut short by a full disk returns what it wrote without an
    // error, and the file would then be committed as if whole; writing the
    // rest again brings the system's reason out.
    for (qsizetype done = 0; done < content.size();) {
        const qint64 count = file.write(content.constData() + done, content.size() - done);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return {false, reason};
        }
        done += count;
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace JsonExchange

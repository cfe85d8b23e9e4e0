// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entrystore.h"
#include <QByteArray>

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

class Database;

// The plain JSON file that export writes and import reads: a UTF-8 JSON array
// of entry objects, unencrypted. Every program that exchanges entries applies
// these rules and refusals.
namespace JsonExchange {

// The entries in an exchange file's bytes; nothing unless they are a JSON
// array, since replacing the store with anything else would wipe the vault
// at the next save.
std::optional<QJsonDocument> parse(const QByteArray& bytes);

struct ReadResult
{
    QJsonDocument document; // an array when read
    QString message;        // for the user; empty when the file was read

    explicit operator bool() const { return message.isEmpty(); }
};

// Reads an import file: only a regular file within FileReader's size limit,
// holding a JSON array. The bytes read are wiped afterwards.
ReadResult readFile(const QString& path);

// Replaces the store's entries with those of the bytes (elements made
// objects, a missing "ID" added); false, with the store untouched, unless
// they are a JSON array.
bool importBytes(Database& database, const QByteArray& bytes);

// The file's content for these entries: indented JSON.
QByteArray serialise(const EntryStore& entries);

struct WriteResult
{
    bool written = false;
    QString reason; // the system's reason when not written

    explicit operator bool() const { return written; }
};

// Every password is in the clear here: only the owner may read the file, and
// a failed write leaves the previous file (or none) in place.
WriteResult writeFile(const QString& path, const EntryStore& entries);
// The same for an export already made (another manager's format, say); the
// caller wipes `content`.
WriteResult writeBytes(const QString& path, const QByteArray& content);

} // namespace JsonExchange

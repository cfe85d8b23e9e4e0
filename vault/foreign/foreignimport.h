// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Entries read from another password manager's export, before they are added
// to a vault. Readers hold no state and show no dialog: they give the entries,
// what they could not carry, or why the input cannot be read.
namespace ForeignImport {

enum class Format {
    Unknown,
    Kdbx,           // a KeePass database, KDBX 3.1 or 4.x
    KeePassXml,     // KeePass 2's XML export
    KeePassXcCsv,   // KeePassXC's CSV export
    BitwardenJson,  // Bitwarden's unencrypted JSON export
    BitwardenCsv,   // Bitwarden's CSV export
    OnePasswordPux, // 1Password's 1PUX export
    OnePasswordCsv, // 1Password's CSV export
    ChromeCsv,      // Chrome, Chromium, Edge and Brave
    FirefoxCsv,
    SafariCsv,
    PassStore, // a folder of pass's .gpg files
};

// The names `--format` takes: "kdbx", "keepass-xml", "keepassxc-csv",
// "bitwarden-json", "bitwarden-csv", "1password-1pux", "1password-csv",
// "chrome-csv", "firefox-csv", "safari-csv", "pass".
QString formatName(Format format);
std::optional<Format> formatFromName(const QString& name);
// What the user reads for a format: "KeePassXC CSV", "Bitwarden JSON", ...
QString formatTitle(Format format);
QList<Format> formats();

// The format the content is in, told from the content itself (a CSV's header
// line, a JSON document's members); Unknown when none fits.
Format detect(QByteArrayView content);

struct Result
{
    QList<Entry> entries; // without IDs or times of their own, unless the input had them
    // What could not be carried, each said once with its count ("2 passkeys").
    QStringList notCarried;
    // Why nothing was read, naming the line or element; empty when read.
    QString error;

    explicit operator bool() const { return error.isEmpty(); }
};

// A name an entry can take for a field beside `fields`: other managers
// allow empty names, repeated ones and the entry's own members' names. An
// empty one becomes "Field"; a taken one gets " 2", " 3"... after it.
QString freeFieldName(const QString& wanted, const QList<CustomField>& fields);

// What opens an encrypted database. The caller wipes the password.
struct Credentials
{
    QString password;
    QString keyFile; // a path, or empty
};

// Whether reading the format needs a password or a key file.
bool needsCredentials(Format format);

// Reads the whole export. Malformed input gives an error and no entries.
// A pass store is a folder, not content: readPath reads it.
Result read(QByteArrayView content, Format format, const Credentials& credentials = {});

// The format of a file or folder: a folder is a pass store; a file is told
// by its content. Unknown when none fits or it cannot be read.
Format detectPath(const QString& path);
// Reads a file (a regular file only, within the file reader's limit) or a
// pass store's folder; every error names the file.
Result readPath(const QString& path, Format format, const Credentials& credentials = {});
// Reads a file's content, read already (for its detection too); every
// error names the file.
Result readFileContent(const QString& path, QByteArrayView content, Format format,
                       const Credentials& credentials = {});

} // namespace ForeignImport

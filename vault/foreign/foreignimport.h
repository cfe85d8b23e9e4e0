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
    KeePassXcCsv,   // KeePassXC's CSV export
    BitwardenJson,  // Bitwarden's unencrypted JSON export
    BitwardenCsv,   // Bitwarden's CSV export
    OnePasswordCsv, // 1Password's CSV export
    ChromeCsv,      // Chrome, Chromium, Edge and Brave
    FirefoxCsv,
    SafariCsv,
};

// The names `--format` takes and the window shows: "keepassxc-csv",
// "bitwarden-json", "bitwarden-csv", "1password-csv", "chrome-csv",
// "firefox-csv", "safari-csv".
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

// Reads the whole export. Malformed input gives an error and no entries.
Result read(QByteArrayView content, Format format);

} // namespace ForeignImport

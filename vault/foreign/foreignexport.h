// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The vault's entries in a format another password manager imports.
namespace ForeignExport {

enum class Format {
    KeePassXml,    // KeePass 2 XML, which KeePass and KeePassXC import
    KeePassXcCsv,  // KeePassXC's CSV
    BitwardenJson, // Bitwarden's unencrypted JSON
};

// The names `--format` takes: "keepass-xml", "keepassxc-csv", "bitwarden-json".
QString formatName(Format format);
std::optional<Format> formatFromName(const QString& name);
QString formatTitle(Format format);
QList<Format> formats();

// The whole export, in clear text: the caller writes it owner-only and
// wipes it.
QByteArray write(const QList<Entry>& entries, Format format);

} // namespace ForeignExport

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/foreignexport.h"

#include "vault/foreign/bitwardenjsonwriter.h"
#include "vault/foreign/csvwriter.h"
#include "vault/foreign/keepassxmlwriter.h"

#include <QCoreApplication>

#include <array>

namespace ForeignExport {

namespace {

// Turns a format chosen by the user into the export text, and gives each format the name and title
// it goes by. The name, title and list lookups all scan one table, so a format without a row there
// has no name or title and is left out of the list. Writing does not use the table: a switch hands
// the entries to the format's writer and returns its bytes unchanged, so a new format needs a row
// and a case.
struct Described
{
    Format format;
    QLatin1String name;
    const char* title;
};

const std::array<Described, 3> described{{
    {Format::KeePassXml, QLatin1String("keepass-xml"), QT_TRANSLATE_NOOP("ForeignExport", "KeePass XML")},
    {Format::KeePassXcCsv, QLatin1String("keepassxc-csv"),
     QT_TRANSLATE_NOOP("ForeignExport", "KeePassXC CSV")},
    {Format::BitwardenJson, QLatin1String("bitwarden-json"),
     QT_TRANSLATE_NOOP("ForeignExport", "Bitwarden JSON")},
}};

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
        if (name.compare(each.name, Qt::CaseInsensitive) == 0)
            return each.format;
    }
    return std::nullopt;
}

QString formatTitle(Format format)
{
    // The table holds the untranslated text and each call translates it anew, so the title follows
    // the translators installed at that moment.
    for (const Described& each : described) {
        if (each.format == format)
            return QCoreApplication::translate("ForeignExport", each.title);
    }
    return {};
}

QList<Format> formats()
{
    QList<Format> all;
    for (const Described& each : described)
        all.append(each.format);
    return all;
}

QByteArray write(const QList<Entry>& entries, Format format)
{
    switch (format) {
    case Format::KeePassXml:
        return writeKeePassXml(entries);
    case Format::KeePassXcCsv:
        return writeKeePassXcCsv(entries);
    case Format::BitwardenJson:
        return writeBitwardenJson(entries);
    }
    return {};
}

} // namespace ForeignExport

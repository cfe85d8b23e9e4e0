#include "vault/foreign/foreignimport.h"

#include "vault/foreign/bitwardenjson.h"

#include <QCoreApplication>

#include <array>

namespace ForeignImport {

namespace {

struct Described
{
    Format format;
    QLatin1String name;
    const char* title;
};

const std::array<Described, 7> described{{
    {Format::KeePassXcCsv, QLatin1String("keepassxc-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "KeePassXC CSV")},
    {Format::BitwardenJson, QLatin1String("bitwarden-json"),
     QT_TRANSLATE_NOOP("ForeignImport", "Bitwarden JSON")},
    {Format::BitwardenCsv, QLatin1String("bitwarden-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "Bitwarden CSV")},
    {Format::OnePasswordCsv, QLatin1String("1password-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "1Password CSV")},
    {Format::ChromeCsv, QLatin1String("chrome-csv"),
     QT_TRANSLATE_NOOP("ForeignImport", "Chrome, Chromium, Edge or Brave CSV")},
    {Format::FirefoxCsv, QLatin1String("firefox-csv"), QT_TRANSLATE_NOOP("ForeignImport", "Firefox CSV")},
    {Format::SafariCsv, QLatin1String("safari-csv"), QT_TRANSLATE_NOOP("ForeignImport", "Safari CSV")},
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

Format detect(QByteArrayView content)
{
    if (looksLikeBitwardenJson(content))
        return Format::BitwardenJson;
    return Format::Unknown;
}

Result read(QByteArrayView content, Format format)
{
    if (format == Format::BitwardenJson)
        return readBitwardenJson(content);
    Result result;
    result.error = QCoreApplication::translate("ForeignImport", "This format cannot be read yet.");
    return result;
}

} // namespace ForeignImport

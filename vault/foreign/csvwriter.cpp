// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/csvwriter.h"

#include "vault/secretwipe.h"

#include <array>

namespace ForeignExport {

namespace {

constexpr qsizetype columnCount = 10;
using Record = std::array<QString, columnCount>;

const Record header{QStringLiteral("Group"),    QStringLiteral("Title"), QStringLiteral("Username"),
                    QStringLiteral("Password"), QStringLiteral("URL"),   QStringLiteral("Notes"),
                    QStringLiteral("TOTP"),     QStringLiteral("Icon"),  QStringLiteral("Last Modified"),
                    QStringLiteral("Created")};

// KeePassXC's root group is the database's own; the entries' tag is its
// subgroup.
QString groupOf(const Entry& entry)
{
    const QStringList tags = entry.tags();
    return tags.isEmpty() ? QStringLiteral("Root") : QStringLiteral("Root/") + tags.first();
}

QString timeOf(const QDateTime& time)
{
    return time.isValid() ? Entry::timeText(time) : QString();
}

Record recordOf(const Entry& entry)
{
    return {
        groupOf(entry), entry.title, entry.user,          entry.password,           entry.url,
        entry.notes,    entry.otp(), QStringLiteral("0"), timeOf(entry.modified()), timeOf(entry.created())};
}

qsizetype sizeOf(const Record& record)
{
    qsizetype size = 1; // the line end
    for (const QString& field : record)
        size += field.size() + field.count(QLatin1Char('"')) + 3; // the quotes and the comma
    return size;
}

// Appended character by character into room reserved for the whole export,
// so that no copy of a secret is left in a buffer given back on growth.
void append(QString& out, const Record& record)
{
    for (qsizetype i = 0; i < columnCount; ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar c : record[i]) {
            if (c == QLatin1Char('"'))
                out += QLatin1Char('"');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('\n');
}

// The one-time code is read out of the entry's members into a buffer of its
// own; the other fields share the entry's buffers, which are the caller's.
constexpr qsizetype otpColumn = 6;

void wipe(Record& record)
{
    wipeSecret(record[otpColumn]);
}

} // namespace

QByteArray writeKeePassXcCsv(const QList<Entry>& entries)
{
    qsizetype size = sizeOf(header);
    for (const Entry& entry : entries) {
        Record record = recordOf(entry);
        size += sizeOf(record);
        wipe(record);
    }
    QString out;
    const SecretGuard wipeOut(out);
    out.reserve(size);
    append(out, header);
    for (const Entry& entry : entries) {
        Record record = recordOf(entry);
        append(out, record);
        wipe(record);
    }
    return out.toUtf8();
}

} // namespace ForeignExport

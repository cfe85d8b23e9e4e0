// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include "vault/secretwipe.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

void write(std::FILE* stream, QByteArrayView bytes)
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (bytes.isEmpty())
        return;
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void printMessage(const QString& text, bool newline)
{
    write(stderr, (newline ? text + QLatin1Char('\n') : text).toUtf8());
}

void printError(const QString& text)
{
    printMessage(programName + QStringLiteral(": ") + text);
}

void printData(QByteArrayView bytes)
{
    write(stdout, bytes);
}

void printLine(const QString& text)
{
    printData((text + QLatin1Char('\n')).toUtf8());
}

namespace {

// Embeddings, overrides and isolates reorder what follows them on the
// terminal ("evil\u202Egnp.exe" reads as "evilexe.png"); the line and
// paragraph separators break the line on some terminals.
bool reordersOrBreaks(char16_t unit)
{
    return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069) || unit == 0x2028 ||
           unit == 0x2029;
}

bool isUnsafe(QChar character)
{
    return character.category() == QChar::Other_Control || reordersOrBreaks(character.unicode());
}

bool reordersOrBreaksAt(QChar character)
{
    return reordersOrBreaks(character.unicode());
}

} // namespace

QString oneLine(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), isUnsafe))
        return text;
    QString line = text;
    for (QChar& character : line) {
        if (isUnsafe(character))
            character = QLatin1Char('?');
    }
    return line;
}

void appendOneLine(QByteArray& out, QByteArrayView utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    // Most texts are printable ASCII, copied whole; eight bytes are checked
    // at a time for one below 0x20, DEL or one with the high bit.
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto hasLess = [](std::uint64_t word, std::uint64_t n) {
        return (word - ones * n) & ~word & highs;
    };
    qsizetype start = 0;
    for (; start + 8 <= size; start += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + start, sizeof word);
        if ((word & highs) || hasLess(word, 0x20) || hasLess(word ^ (ones * 0x7F), 1))
            break;
    }
    bool plain = true;
    bool ascii = true;
    for (qsizetype i = start; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x20 || byte == 0x7F)
            plain = false;
        else if (byte >= 0x80)
            ascii = plain = false;
    }
    if (plain) {
        out.append(utf8);
        return;
    }
    // A text that is not valid UTF-8 is decoded as the entry store decodes
    // its texts (each bad sequence becomes U+FFFD, a leading byte order mark
    // stays), which the bytes alone do not tell.
    if (!ascii && !QUtf8StringView(utf8.data(), size).isValidUtf8()) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        out.append(oneLine(decoder.decode(utf8)).toUtf8());
        return;
    }
    // The unsafe characters in UTF-8: C0 controls and DEL (one byte), the C1
    // controls U+0080..U+009F (C2 80..C2 9F), U+2028..U+202E (E2 80 A8..AE)
    // and U+2066..U+2069 (E2 81 A6..A9).
    qsizetype copied = 0;
    qsizetype i = 0;
    const auto replace = [&](qsizetype length) {
        out.append(utf8.sliced(copied, i - copied));
        out.append('?');
        i += length;
        copied = i;
    };
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x20 || byte == 0x7F)
            replace(1);
        else if (byte == 0xC2 && i + 1 < size && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9F)
            replace(2);
        else if (byte == 0xE2 && i + 2 < size &&
                 ((bytes[i + 1] == 0x80 && bytes[i + 2] >= 0xA8 && bytes[i + 2] <= 0xAE) ||
                  (bytes[i + 1] == 0x81 && bytes[i + 2] >= 0xA6 && bytes[i + 2] <= 0xA9)))
            replace(3);
        else
            ++i;
    }
    out.append(utf8.sliced(copied));
}

QByteArray escapedJson(const QByteArray& json)
{
    QString text = QString::fromUtf8(json);
    const SecretGuard wipeText(text);
    const qsizetype count = std::count_if(text.cbegin(), text.cend(), reordersOrBreaksAt);
    if (count == 0)
        return json;
    QString escaped;
    const SecretGuard wipeEscaped(escaped);
    escaped.reserve(text.size() + 5 * count);
    for (const QChar character : std::as_const(text)) {
        if (reordersOrBreaksAt(character))
            escaped += QStringLiteral("\\u%1").arg(uint(character.unicode()), 4, 16, QLatin1Char('0'));
        else
            escaped += character;
    }
    return escaped.toUtf8();
}

} // namespace cli

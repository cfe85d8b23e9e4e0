#include "cli/output.h"

#include "vault/secretwipe.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

void write(std::FILE* stream, const QByteArray& bytes)
{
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

void printData(const QByteArray& bytes)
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

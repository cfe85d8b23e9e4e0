/*
 * Encodes text as UTF-8 and writes it to one of the two standard streams through a single helper,
 * and makes vault text fit for one line.
 */
#include "cli/output.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

void write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // Flushed at once, so that a prompt without a line end is visible before the program waits for
    // input.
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

QString oneLine(const QString& text)
{
    // This category also holds DEL and the range from U+0080 to U+009F; "a\tb" becomes "a?b".
    const auto isControl = [](QChar character) { return character.category() == QChar::Other_Control; };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString line = text;
    for (QChar& character : line) {
        if (isControl(character))
            character = QLatin1Char('?');
    }
    return line;
}

} // namespace cli

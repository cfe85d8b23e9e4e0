#include "cli/output.h"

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

QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& character : line) {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char('?');
    }
    return line;
}

} // namespace cli

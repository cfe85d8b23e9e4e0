#include "cli/terminal.h"

#include "cli/output.h"
#include "platform/terminalecho.h"
#include "vault/secretwipe.h"

#include <QByteArray>

namespace cli {

namespace {

// Byte by byte, so that the next line stays in the input for the next read.
// A buffer that grows is copied and the old one wiped, so no piece of the
// line is left behind in freed memory.
bool readLine(QByteArray& line)
{
    line = QByteArray();
    line.reserve(256);
    bool readAny = false;
    for (;;) {
        char byte = 0;
        if (!platform::readStandardInputByte(&byte))
            break;
        readAny = true;
        if (byte == '\n')
            break;
        if (line.size() == line.capacity()) {
            QByteArray larger;
            larger.reserve(line.capacity() * 2);
            larger.append(line);
            wipeSecret(line);
            line.swap(larger);
        }
        line.append(byte);
        byte = 0;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return readAny;
}

} // namespace

bool Terminal::inputIsTerminal()
{
    return platform::standardInputIsTerminal();
}

bool Terminal::readSecret(const QString& prompt, QString& secret)
{
    QByteArray line;
    const SecretGuard wipeLine(line);
    bool read = false;
    if (inputIsTerminal()) {
        printMessage(prompt, false);
        const platform::TerminalEchoOff echoOff;
        read = readLine(line);
    } else {
        read = readLine(line);
    }
    secret = QString::fromUtf8(line);
    return read;
}

bool Terminal::confirm(const QString& question)
{
    if (!inputIsTerminal())
        return false;
    printMessage(question + QStringLiteral(" [y/N] "), false);
    QByteArray answer;
    if (!readLine(answer))
        return false;
    const QByteArray word = answer.trimmed().toLower();
    return word == "y" || word == "yes";
}

} // namespace cli

#include "cli/terminal.h"

#include "cli/output.h"
#include "platform/terminalecho.h"
#include "vault/secretwipe.h"

#include <QByteArray>
#include <QCoreApplication>

namespace cli {

namespace {

using Status = Terminal::SecretRead::Status;

// A UTF-8 character takes at most three bytes for each UTF-16 code unit it
// becomes, so a line of more bytes than this has more characters than the
// limit, and one of up to this many can be counted once it is decoded.
qsizetype byteLimitFor(qsizetype characters)
{
    return characters < 0 ? -1 : 3 * characters;
}

// Byte by byte, so that the next line stays in the input for the next read.
// A buffer that grows is copied and the old one wiped, so no piece of the
// line is left behind in freed memory. Stops at the first byte past
// `maximumBytes` (unless that is negative).
Status readLine(QByteArray& line, qsizetype maximumBytes = -1)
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
        if (maximumBytes >= 0 && line.size() >= maximumBytes + 1) {
            byte = 0;
            wipeSecret(line);
            return Status::TooLong;
        }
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
    if (maximumBytes >= 0 && line.size() > maximumBytes) {
        wipeSecret(line);
        return Status::TooLong;
    }
    return readAny ? Status::Read : Status::Ended;
}

} // namespace

QString Terminal::passphraseTooLongText()
{
    return QCoreApplication::translate("Cli", "The passphrase is longer than the %L1 characters it may have.")
        .arg(passphraseLimit);
}

bool Terminal::inputIsTerminal()
{
    return platform::standardInputIsTerminal();
}

Terminal::SecretRead Terminal::readSecret(const QString& prompt, QString& secret, qsizetype maximumLength)
{
    QByteArray line;
    const SecretGuard wipeLine(line);
    SecretRead read;
    if (inputIsTerminal()) {
        printMessage(prompt, false);
        const platform::TerminalEchoOff echoOff;
        read.status = readLine(line, byteLimitFor(maximumLength));
    } else {
        read.status = readLine(line, byteLimitFor(maximumLength));
    }
    secret = QString::fromUtf8(line);
    if (read.status == Status::Read && maximumLength >= 0 && secret.size() > maximumLength) {
        wipeSecret(secret);
        read.status = Status::TooLong;
    }
    if (read.tooLong())
        printError(passphraseTooLongText());
    return read;
}

bool Terminal::confirm(const QString& question)
{
    if (!inputIsTerminal())
        return false;
    printMessage(question + QStringLiteral(" [y/N] "), false);
    QByteArray answer;
    if (readLine(answer) != Status::Read)
        return false;
    const QByteArray word = answer.trimmed().toLower();
    return word == "y" || word == "yes";
}

} // namespace cli

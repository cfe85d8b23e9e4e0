// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal.h"

#include "cli/output.h"
#include "platform/terminalecho.h"
#include "vault/secretwipe.h"

#include <QByteArray>
#include <QCoreApplication>

namespace cli {

namespace {

using Status = Terminal::SecretRead::Status;

// The UTF-16 code units a UTF-8 byte adds to the line: a character's first
// byte counts for it (two for one beyond the Basic Multilingual Plane), the
// bytes that continue it count nothing.
int codeUnitsStartedBy(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if ((value & 0xC0) == 0x80)
        return 0;
    return value >= 0xF0 ? 2 : 1;
}

// Byte by byte, so that the next line stays in the input for the next read.
// A buffer that grows is copied and the old one wiped, so no piece of the
// line is left behind in freed memory. Unless `maximumLength` is negative,
// stops at the first byte that makes the line longer than that many
// characters, and (for bytes that are no UTF-8) at three bytes for each.
Status readLine(QByteArray& line, qsizetype maximumLength = Terminal::noLimit)
{
    line = QByteArray();
    line.reserve(256);
    bool readAny = false;
    qsizetype length = 0;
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
        length += codeUnitsStartedBy(byte);
        // The "\r" of a "\r\n" line end is no character of the line.
        const int lineEnd = byte == '\r' ? 1 : 0;
        byte = 0;
        if (maximumLength >= 0 &&
            (length - lineEnd > maximumLength || line.size() - lineEnd > 3 * maximumLength)) {
            wipeSecret(line);
            return Status::TooLong;
        }
    }
    if (line.endsWith('\r')) {
        line.chop(1);
        --length;
    }
    if (maximumLength >= 0 && length > maximumLength) {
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

bool Terminal::outputIsTerminal()
{
    return platform::standardOutputIsTerminal();
}

Terminal::SecretRead Terminal::readSecret(const QString& prompt, QString& secret, qsizetype maximumLength)
{
    QByteArray line;
    const SecretGuard wipeLine(line);
    SecretRead read;
    if (inputIsTerminal()) {
        printMessage(prompt, false);
        const platform::TerminalEchoOff echoOff;
        read.status = readLine(line, maximumLength);
    } else {
        read.status = readLine(line, maximumLength);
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

#include "cli/terminal.h"

#include "cli/output.h"
#include "vault/secretwipe.h"

#include <QByteArray>

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// The terminal settings to put back should a signal end the program while
// echo is off.
struct termios savedTerminal;
volatile std::sig_atomic_t echoIsOff = 0;

void restoreEchoAndDie(int signalNumber)
{
    if (echoIsOff)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

class EchoOff
{
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        struct termios silent = savedTerminal;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        silent.c_lflag |= ECHONL;
        std::signal(SIGINT, restoreEchoAndDie);
        std::signal(SIGTERM, restoreEchoAndDie);
        std::signal(SIGHUP, restoreEchoAndDie);
        echoIsOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
    }
    ~EchoOff()
    {
        if (echoIsOff)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        echoIsOff = 0;
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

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
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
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
    return ::isatty(STDIN_FILENO) == 1;
}

bool Terminal::readSecret(const QString& prompt, QString& secret)
{
    QByteArray line;
    const SecretGuard wipeLine(line);
    bool read = false;
    if (inputIsTerminal()) {
        printMessage(prompt, false);
        const EchoOff echoOff;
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

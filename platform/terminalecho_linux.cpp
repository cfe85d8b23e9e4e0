// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminalecho.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// The terminal settings to put back should a signal end the program while
// echo is off.
struct termios savedTerminal;
// Of a type that a signal handler may read while the main code sets it; nonzero only once
// savedTerminal holds settings to put back.
volatile std::sig_atomic_t echoIsOff = 0;

void restoreEchoAndDie(int signalNumber)
{
    if (echoIsOff)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    // Raising the signal again under its default action ends the process by that signal, so the
    // parent sees the real cause.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

bool standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool standardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool readStandardInputByte(char* byte)
{
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        return count == 1;
    }
}

TerminalEchoOff::TerminalEchoOff()
{
    // Fails when standard input is no terminal; echoIsOff then stays 0.
    if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    struct termios silent = savedTerminal;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    // Installed before echo goes off, because the default action would end the program without
    // restoring it.
    std::signal(SIGINT, restoreEchoAndDie);
    std::signal(SIGTERM, restoreEchoAndDie);
    std::signal(SIGHUP, restoreEchoAndDie);
    // TCSAFLUSH also discards input typed but not yet read, so nothing typed ahead is taken for
    // the secret.
    echoIsOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
}

TerminalEchoOff::~TerminalEchoOff()
{
    if (echoIsOff)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    echoIsOff = 0;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace platform

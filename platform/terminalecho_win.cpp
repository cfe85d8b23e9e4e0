// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminalecho.h"

#include <windows.h>

#include <atomic>
#include <io.h>

namespace platform {

namespace {

// The console mode to put back. The mode belongs to the console, not to the
// process, so a program ended by Ctrl+C with echo off would leave the
// user's console silent.
std::atomic<DWORD> savedMode{0};
std::atomic<bool> echoIsOff{false};

BOOL WINAPI restoreEchoOnExit(DWORD)
{
    if (echoIsOff.exchange(false))
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), savedMode.load());
    // Let the default handling end the program.
    return FALSE;
}

} // namespace

bool standardInputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
}

bool standardOutputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

bool readStandardInputByte(char* byte)
{
    return ::_read(0, byte, 1) == 1;
}

TerminalEchoOff::TerminalEchoOff()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(input, &mode))
        return;
    savedMode = mode;
    ::SetConsoleCtrlHandler(restoreEchoOnExit, TRUE);
    // Line input stays on, so the console still ends the line on Enter.
    echoIsOff = ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != FALSE;
}

TerminalEchoOff::~TerminalEchoOff()
{
    if (echoIsOff.exchange(false)) {
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), savedMode.load());
        // The line end the user typed was not shown either.
        DWORD written = 0;
        ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
    }
    ::SetConsoleCtrlHandler(restoreEchoOnExit, FALSE);
}

} // namespace platform

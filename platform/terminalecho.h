// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Standard input as a terminal the user types a secret on. Qt-free.
namespace platform {

bool standardInputIsTerminal();
// Whether what the program prints goes to a terminal, not to a file or pipe.
bool standardOutputIsTerminal();

// Reads one byte of standard input, trying again when a signal interrupts;
// false at its end or on an error.
bool readStandardInputByte(char* byte);

// While one exists, what is typed on the terminal of standard input is not
// shown (the line end still is). Should Ctrl+C or a signal end the program
// meanwhile, the terminal gets its echo back first. Without a terminal it
// does nothing.
class TerminalEchoOff
{
public:
    TerminalEchoOff();
    ~TerminalEchoOff();
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;
};

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/localsocket.h"

#include <cstddef>

// Standard input and output as a pipe of binary frames, the way a browser
// speaks to a helper program it starts, waited on together with a local
// socket. Qt-free.
namespace platform {

// Puts both streams in binary mode and lets a write to a reader that has gone
// fail instead of ending the program.
void prepareBinaryStandardStreams();

struct StreamsReady
{
    bool input = false;  // standard input has bytes, or has ended
    bool socket = false; // the socket has bytes, or has hung up
};
// Waits until standard input or `socket` (invalidLocalHandle: none) has
// something to read, for as long as it takes.
StreamsReady waitForInputOrSocket(LocalHandle socket);

// Reads what has come on standard input, at most `capacity` bytes; false at
// its end or on an error.
bool readStandardInput(char* buffer, std::size_t capacity, std::size_t* got);

// Writes all `size` bytes to standard output; false when they could not all
// be written.
bool writeStandardOutput(const char* data, std::size_t size);

} // namespace platform

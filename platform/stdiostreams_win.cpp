// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stdiostreams.h"

// Winsock before the Windows header.
#include <winsock2.h>

#include <windows.h>

// The browser hands its helper anonymous pipes, which Winsock cannot wait
// on together with a socket: the wait looks at both in turns, a few
// milliseconds apart. The streams are read and written through their
// handles, so no text mode of the C library comes between.
namespace platform {
namespace {

constexpr int turnMs = 20;

} // namespace

void prepareBinaryStandardStreams() {}

StreamsReady waitForInputOrSocket(LocalHandle socket)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    StreamsReady result;
    for (;;) {
        DWORD available = 0;
        // Not a pipe, or one whose writer has gone: the read tells which.
        if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            result.input = true;
        if (socket != invalidLocalHandle) {
            WSAPOLLFD entry{static_cast<SOCKET>(socket), POLLRDNORM, 0};
            if (::WSAPoll(&entry, 1, result.input ? 0 : turnMs) > 0)
                result.socket = true;
        } else if (!result.input) {
            ::Sleep(turnMs);
        }
        if (result.input || result.socket)
            return result;
    }
}

bool readStandardInput(char* buffer, std::size_t capacity, std::size_t* got)
{
    *got = 0;
    DWORD read = 0;
    const DWORD chunk = capacity > 65536 ? 65536 : static_cast<DWORD>(capacity);
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, chunk, &read, nullptr) || read == 0)
        return false;
    *got = read;
    return true;
}

bool writeStandardOutput(const char* data, std::size_t size)
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 65536 ? 65536 : static_cast<DWORD>(size);
        if (!::WriteFile(output, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace platform

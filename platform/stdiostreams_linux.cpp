// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stdiostreams.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace platform {

// Waits with poll on standard input and an optional socket, and moves raw bytes with read and
// write, repeating calls that a signal interrupted. prepareBinaryStandardStreams has to run before
// the first write, or a reader that has gone would end the process through SIGPIPE. The wait only
// says which source to read; the end of input is found by the read that follows.
void prepareBinaryStandardStreams()
{
    // The socket writes say so themselves; standard output needs it here.
    std::signal(SIGPIPE, SIG_IGN);
}

StreamsReady waitForInputOrSocket(LocalHandle socket)
{
    pollfd entries[2] = {{STDIN_FILENO, POLLIN, 0}, {static_cast<int>(socket), POLLIN, 0}};
    // With no socket, poll is given the first entry alone, and the second is ignored below as
    // well.
    const nfds_t count = socket == invalidLocalHandle ? 1 : 2;
    for (;;) {
        const int ready = ::poll(entries, count, -1);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR) {
            // A poll that cannot wait lets the read find out what is wrong.
            StreamsReady all;
            all.input = true;
            return all;
        }
    }
    const short done = POLLIN | POLLHUP | POLLERR | POLLNVAL;
    StreamsReady result;
    result.input = (entries[0].revents & done) != 0;
    result.socket = count == 2 && (entries[1].revents & done) != 0;
    return result;
}

bool readStandardInput(char* buffer, std::size_t capacity, std::size_t* got)
{
    *got = 0;
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, buffer, capacity);
        if (read > 0) {
            *got = static_cast<std::size_t>(read);
            return true;
        }
        if (read < 0 && errno == EINTR)
            continue;
        // Reached at the end of input (0 bytes) or on an error; *got is still 0.
        return false;
    }
}

bool writeStandardOutput(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written > 0) {
            // A pipe may take only part: if 4 of 10 bytes went out, the next turn sends the other
            // 6.
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

} // namespace platform

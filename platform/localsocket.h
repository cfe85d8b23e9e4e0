// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Stream sockets in the file system (AF_UNIX), where starts of the program
// by the same user meet. Plain system calls, so that meeting costs no
// library at start-up. Every handle is non-blocking and not inherited by
// child processes. Qt-free; paths in the file system's encoding.
namespace platform {

// A file descriptor, or a Winsock SOCKET.
using LocalHandle = std::intptr_t;
constexpr LocalHandle invalidLocalHandle = -1;

// Listens at `path`, which must not exist, with a socket file only its
// owner may use. invalidLocalHandle when the system refuses.
LocalHandle listenLocal(const std::string& path);

// The next connection waiting on the listener; invalidLocalHandle when none
// waits.
LocalHandle acceptLocal(LocalHandle listener);

// Connects to a listener at `path`; invalidLocalHandle when nobody listens
// there or the connection is not made within `timeout`.
LocalHandle connectLocal(const std::string& path, std::chrono::milliseconds timeout);

// Writes all `size` bytes, waiting at most `timeout` in all; false when they
// could not all be written.
bool writeLocal(LocalHandle handle, const char* data, std::size_t size, std::chrono::milliseconds timeout);

enum class LocalRead {
    Data,    // *got bytes were read
    Nothing, // nothing to read now
    Ended,   // the peer hung up, or the connection broke
};
// Reads at most `capacity` bytes of what has come, without waiting.
LocalRead readLocal(LocalHandle handle, char* buffer, std::size_t capacity, std::size_t* got);

// Whether the program at the other end of a connection runs as the same
// user as this one.
bool localPeerIsOwnUser(LocalHandle handle);

// Removes the socket file a run left behind; nothing when there is none.
void removeLocal(const std::string& path);

void closeLocal(LocalHandle handle);

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// TCP connections made by the program itself, for a library that is handed
// the connected socket (the SSH session). Every wait is short, so that a
// cancel or a deadline ends a connect that the network leaves hanging.
// Qt-free.
namespace platform {

// A file descriptor, or a Winsock SOCKET.
using SocketHandle = std::intptr_t;
constexpr SocketHandle invalidSocket = -1;

// The addresses a host name resolves to for a TCP stream to `port`, in the
// order the resolver gives them; none when it does not resolve.
class StreamAddresses
{
public:
    StreamAddresses(const std::string& host, unsigned int port);
    ~StreamAddresses();
    StreamAddresses(const StreamAddresses&) = delete;
    StreamAddresses& operator=(const StreamAddresses&) = delete;

    std::size_t count() const;

private:
    friend SocketHandle openStreamSocket(const StreamAddresses& addresses, std::size_t index);
    friend bool startConnect(SocketHandle socket, const StreamAddresses& addresses, std::size_t index);

    struct Resolved;
    std::unique_ptr<Resolved> m_resolved;
};

// A non-blocking socket for the address, not inherited by child processes;
// invalidSocket when the system gives none.
SocketHandle openStreamSocket(const StreamAddresses& addresses, std::size_t index);

// Starts connecting to the address; true when the connection is made or
// under way (finishConnect tells which).
bool startConnect(SocketHandle socket, const StreamAddresses& addresses, std::size_t index);

// Waits for a started connect in steps of at most 100 ms, asking `goOn`
// before each; true once it is made, false when it failed, `goOn` said no or
// the deadline passed.
bool finishConnect(SocketHandle socket, std::chrono::steady_clock::time_point deadline,
                   const std::function<bool()>& goOn);

enum class SocketDirection { Readable, Writable };
enum class SocketWait { Ready, TimedOut, Failed };

// Waits at most `timeout` until the socket can be read or written without
// blocking (or has an error to tell). An interrupted wait counts as timed out.
SocketWait waitForSocket(SocketHandle socket, SocketDirection direction, std::chrono::milliseconds timeout);

// Ends both directions: a call blocked on the socket in another thread
// returns. The socket stays open.
void shutdownSocket(SocketHandle socket);

void closeSocket(SocketHandle socket);

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// Resolves a host name to a linked list of addresses, then opens, connects, waits on and closes
// sockets through POSIX calls. A caller picks an address by index and passes the same index to
// openStreamSocket and startConnect, so that the socket's family fits the address. The sockets are
// non-blocking: startConnect returns at once, and finishConnect polls until the outcome is known.
// A failed connect leaves the descriptor open, so the caller still has to call closeSocket.
struct StreamAddresses::Resolved
{
    addrinfo* list = nullptr;
    std::size_t count = 0;

    const addrinfo* at(std::size_t index) const
    {
        const addrinfo* address = list;
        // Stops at the list's end, so an index past the last address gives null: with two
        // addresses, index 2 follows both links to nullptr.
        for (; address && index > 0; --index)
            address = address->ai_next;
        return address;
    }
};

StreamAddresses::StreamAddresses(const std::string& host, unsigned int port)
    : m_resolved(std::make_unique<Resolved>())
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (host.empty() ||
        ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &m_resolved->list) != 0) {
        // A failed lookup need not leave the pointer null, and the destructor frees whatever is
        // not null.
        m_resolved->list = nullptr;
        return;
    }
    for (const addrinfo* address = m_resolved->list; address; address = address->ai_next)
        ++m_resolved->count;
}

StreamAddresses::~StreamAddresses()
{
    if (m_resolved->list)
        ::freeaddrinfo(m_resolved->list);
}

std::size_t StreamAddresses::count() const
{
    return m_resolved->count;
}

SocketHandle openStreamSocket(const StreamAddresses& addresses, std::size_t index)
{
    const addrinfo* address = addresses.m_resolved->at(index);
    if (!address)
        return invalidSocket;
    const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address->ai_protocol);
    return socket < 0 ? invalidSocket : socket;
}

bool startConnect(SocketHandle socket, const StreamAddresses& addresses, std::size_t index)
{
    const addrinfo* address = addresses.m_resolved->at(index);
    return address && (::connect(static_cast<int>(socket), address->ai_addr, address->ai_addrlen) == 0 ||
                       errno == EINPROGRESS);
}

SocketWait waitForSocket(SocketHandle socket, SocketDirection direction, std::chrono::milliseconds timeout)
{
    pollfd watched{static_cast<int>(socket),
                   static_cast<short>(direction == SocketDirection::Readable ? POLLIN : POLLOUT), 0};
    // poll takes a negative timeout as "wait forever", so it is raised to 0, which only looks.
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(timeout.count(), 0)));
    if (ready < 0)
        return errno == EINTR ? SocketWait::TimedOut : SocketWait::Failed;
    return ready > 0 ? SocketWait::Ready : SocketWait::TimedOut;
}

bool finishConnect(SocketHandle socket, std::chrono::steady_clock::time_point deadline,
                   const std::function<bool()>& goOn)
{
    using std::chrono::milliseconds;
    for (;;) {
        // The cast drops fractions, so less than 1 ms left counts as expired. With 250 ms left,
        // the steps are at most 100, 100 and about 50 ms.
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !goOn())
            return false;
        switch (
            waitForSocket(socket, SocketDirection::Writable, milliseconds(std::min<long long>(left, 100)))) {
        case SocketWait::TimedOut:
            // Goes round the outer loop, which checks the deadline and goOn again; the break under
            // Ready leaves only the switch.
            continue;
        case SocketWait::Failed:
            return false;
        case SocketWait::Ready:
            break;
        }
        // Writable also when the connect failed: the socket's error tells.
        int error = 0;
        socklen_t length = sizeof error;
        return ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
               error == 0;
    }
}

void shutdownSocket(SocketHandle socket)
{
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void closeSocket(SocketHandle socket)
{
    ::close(static_cast<int>(socket));
}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace platform {
namespace {

// Winsock counts its users; the program's stays until the process ends.
bool winsockReady()
{
    // A static local is initialised once even when threads race to it, so WSAStartup runs a single
    // time and a failure is remembered for later calls.
    static const bool ready = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

SOCKET native(SocketHandle socket)
{
    // SOCKET is unsigned and as wide as SocketHandle, so no bits are lost, and invalidSocket (-1)
    // turns into INVALID_SOCKET.
    return static_cast<SOCKET>(socket);
}

// The error a connect ended with, 0 while it is under way or once it is made.
int pendingError(SocketHandle socket)
{
    int error = 0;
    int length = sizeof error;
    // A query that itself fails is reported as an error too, so finishConnect gives up rather than
    // polling on.
    if (::getsockopt(native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return ::WSAGetLastError();
    return error;
}

} // namespace

// The header only declares this type, which keeps addrinfo and the Winsock headers out of it. The
// list is freed by the StreamAddresses destructor, not here.
struct StreamAddresses::Resolved
{
    addrinfo* list = nullptr;
    std::size_t count = 0;

    const addrinfo* at(std::size_t index) const
    {
        const addrinfo* address = list;
        // Running off the list gives null, which openStreamSocket and startConnect take as "no
        // such address".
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
    // The order matters: getaddrinfo needs Winsock started, and the || stops before it when the
    // host is empty or start-up failed.
    if (host.empty() || !winsockReady() ||
        ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &m_resolved->list) != 0) {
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
    if (!address || !winsockReady())
        return invalidSocket;
    // The no-inherit flag applies from creation, leaving no moment in which a child process
    // started by another thread could inherit the handle.
    const SOCKET socket = ::WSASocketW(address->ai_family, address->ai_socktype, address->ai_protocol,
                                       nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return invalidSocket;
    u_long nonBlocking = 1;
    // Winsock sockets start out blocking; left so, connect could hold the caller past any
    // deadline. On failure the socket is closed here, because the caller gets only invalidSocket.
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        ::closesocket(socket);
        return invalidSocket;
    }
    return static_cast<SocketHandle>(socket);
}

bool startConnect(SocketHandle socket, const StreamAddresses& addresses, std::size_t index)
{
    const addrinfo* address = addresses.m_resolved->at(index);
    if (!address)
        return false;
    if (::connect(native(socket), address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0)
        return true;
    // Fetched straight after connect, before another Winsock call can replace it. WSAEWOULDBLOCK
    // is the usual answer of a non-blocking connect that is under way.
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

SocketWait waitForSocket(SocketHandle socket, SocketDirection direction, std::chrono::milliseconds timeout)
{
    WSAPOLLFD watched{};
    watched.fd = native(socket);
    watched.events = direction == SocketDirection::Readable ? POLLRDNORM : POLLWRNORM;
    // A negative timeout would wait without end, so it becomes 0.
    const int ready = ::WSAPoll(&watched, 1, static_cast<INT>(std::max<long long>(timeout.count(), 0)));
    if (ready == SOCKET_ERROR)
        return ::WSAGetLastError() == WSAEINTR ? SocketWait::TimedOut : SocketWait::Failed;
    return ready > 0 ? SocketWait::Ready : SocketWait::TimedOut;
}

// Older Windows versions never report a failed connect through WSAPoll, so
// the socket's error is looked at after every step too.
bool finishConnect(SocketHandle socket, std::chrono::steady_clock::time_point deadline,
                   const std::function<bool()>& goOn)
{
    using std::chrono::milliseconds;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !goOn())
            return false;
        // The 100 ms cap bounds how long a cancel or an unreported failure goes unnoticed: with
        // 5000 ms left, the loop still looks again after 100.
        const SocketWait wait =
            waitForSocket(socket, SocketDirection::Writable, milliseconds(std::min<long long>(left, 100)));
        // Checked before Ready, since a failed connect can also end the wait as ready. A timed-out
        // step without an error goes round again.
        if (wait == SocketWait::Failed || pendingError(socket) != 0)
            return false;
        if (wait == SocketWait::Ready)
            return true;
    }
}

void shutdownSocket(SocketHandle socket)
{
    ::shutdown(native(socket), SD_BOTH);
}

void closeSocket(SocketHandle socket)
{
    ::closesocket(native(socket));
}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/localsocket.h"

// Winsock before the Windows header that the path helper brings.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <afunix.h>

#include "platform/widepath_win.h"

#include <cstring>

// Windows 10 and later have AF_UNIX in Winsock. The socket file gets the
// access of the folder it is made in, which the caller has checked to be the
// user's alone.
namespace platform {
namespace {

// Winsock must be started before any socket call. newSocket asks here first; the functions that
// are given a handle rely on that having happened.
bool winsockReady()
{
    // A local static is initialised once even when several threads arrive together. A failure is
    // kept as well: later calls return false without another try.
    static const bool ready = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

bool addressFor(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path needs a zero byte after it, which the memset above provides, so it must be shorter
    // than the array; an equal length is refused.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// A non-blocking socket that child processes do not inherit.
SOCKET newSocket()
{
    if (!winsockReady())
        return INVALID_SOCKET;
    const SOCKET s = ::WSASocketW(AF_UNIX, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return s;
    // WSASocketW has no flag for non-blocking mode, so it takes a second call, and a socket that
    // cannot be switched is closed rather than handed out blocking.
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

int leftMs(std::chrono::steady_clock::time_point deadline)
{
    // Fractions are cut off: 0.9 ms left becomes 0, and WSAPoll then returns at once with the
    // present state.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True means only that something happened on the socket, an error or hang-up included; the caller
// finds out which from its next call.
bool waitFor(SOCKET s, short events, std::chrono::steady_clock::time_point deadline)
{
    WSAPOLLFD entry{s, events, 0};
    return ::WSAPoll(&entry, 1, leftMs(deadline)) > 0;
}

// SOCKET is unsigned and LocalHandle signed, so the invalid value is mapped by name instead of
// relying on the cast.
LocalHandle toHandle(SOCKET s)
{
    return s == INVALID_SOCKET ? invalidLocalHandle : static_cast<LocalHandle>(s);
}

} // namespace

LocalHandle listenLocal(const std::string& path)
{
    sockaddr_un address;
    if (!addressFor(path, &address))
        return invalidLocalHandle;
    const SOCKET s = newSocket();
    if (s == INVALID_SOCKET)
        return invalidLocalHandle;
    // bind creates the socket file, but connections are accepted into the queue only once listen
    // has succeeded.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, SOMAXCONN) != 0) {
        ::closesocket(s);
        return invalidLocalHandle;
    }
    return toHandle(s);
}

LocalHandle acceptLocal(LocalHandle listener)
{
    const SOCKET s = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    // The listener is non-blocking, so an empty queue ends up here as well; the caller cannot tell
    // it from a failure.
    if (s == INVALID_SOCKET)
        return invalidLocalHandle;
    // Reading and writing count on WSAEWOULDBLOCK instead of a call that blocks, so the mode is
    // set on the new socket too.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    return toHandle(s);
}

LocalHandle connectLocal(const std::string& path, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    if (!addressFor(path, &address))
        return invalidLocalHandle;
    const SOCKET s = newSocket();
    if (s == INVALID_SOCKET)
        return invalidLocalHandle;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return toHandle(s);
    // On a non-blocking socket WSAEWOULDBLOCK means the connect is still under way; any other
    // error is final and goes straight to the close below.
    if (::WSAGetLastError() == WSAEWOULDBLOCK && waitFor(s, POLLWRNORM, deadline)) {
        // The end of the wait does not tell how the connect went. SO_ERROR does: 0 means
        // connected, anything else is the reason it failed.
        int error = 0;
        int size = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0)
            return toHandle(s);
    }
    ::closesocket(s);
    return invalidLocalHandle;
}

bool writeLocal(LocalHandle handle, const char* data, std::size_t size, std::chrono::milliseconds timeout)
{
    const SOCKET s = static_cast<SOCKET>(handle);
    // One deadline covers all the pieces, so a slow reader cannot earn a fresh timeout with each
    // piece it takes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (size > 0) {
        // send takes its length as an int, and the cap keeps the cast in range. If each piece is
        // taken whole, 150000 bytes go out as 65536, 65536 and 18928.
        const int chunk = size > 65536 ? 65536 : static_cast<int>(size);
        const int written = ::send(s, data, chunk, 0);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        // Only a full send buffer is worth waiting for. Any other error ends the write, perhaps
        // with part of the data already sent.
        if (written < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK && waitFor(s, POLLWRNORM, deadline))
            continue;
        return false;
    }
    return true;
}

LocalRead readLocal(LocalHandle handle, char* buffer, std::size_t capacity, std::size_t* got)
{
    *got = 0;
    // One call brings at most 65536 bytes even into a larger buffer, so a caller that wants
    // everything reads on until Nothing or Ended. A capacity of 0 could make recv return 0, which
    // reads as Ended.
    const int chunk = capacity > 65536 ? 65536 : static_cast<int>(capacity);
    const int read = ::recv(static_cast<SOCKET>(handle), buffer, chunk, 0);
    if (read > 0) {
        *got = static_cast<std::size_t>(read);
        return LocalRead::Data;
    }
    if (read == 0)
        return LocalRead::Ended;
    // Errors such as a connection reset are reported as Ended, like an orderly hang-up.
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? LocalRead::Nothing : LocalRead::Ended;
}

// The answer is the same for every handle, so keeping others out rests on the access set on the
// folder that holds the socket file.
bool localPeerIsOwnUser(LocalHandle)
{
    // Windows tells no user of an AF_UNIX peer; the socket file's ACL lets
    // only its owner connect, so every peer that got here is the user's own.
    return true;
}

// The path is converted for the wide-character call. The result is ignored, so a file that is
// missing or cannot be deleted goes unreported.
void removeLocal(const std::string& path)
{
    ::DeleteFileW(widePath(path).c_str());
}

void closeLocal(LocalHandle handle)
{
    // A socket is closed with closesocket, not CloseHandle; the invalid value is skipped, so the
    // result of a failed call may be passed in.
    if (handle != invalidLocalHandle)
        ::closesocket(static_cast<SOCKET>(handle));
}

} // namespace platform

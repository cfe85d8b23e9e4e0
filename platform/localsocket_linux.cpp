// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/localsocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// False when the path does not fit into the address.
bool addressFor(const std::string& path, sockaddr_un* address)
{
    // The zeroing also ends the path: the copy below brings no terminator, so the byte after it
    // has to be zero already.
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The size must stay below the array's, which leaves room for the ending zero: with the 108
    // bytes Linux gives sun_path, 107 characters fit and 108 are refused. An empty path would
    // start with a zero byte, which Linux takes for an abstract name without a file.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// Both flags are given at creation. Set afterwards with fcntl, they would leave a moment in which
// a fork and exec on another thread could pass the descriptor on.
int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Milliseconds left until `deadline`, at least 0.
int leftMs(std::chrono::steady_clock::time_point deadline)
{
    // The cast rounds down: with 0.9 ms left the result is 0, and poll then looks once without
    // waiting.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the descriptor is ready or the deadline passes. An error or hang-up counts as ready
// too, so that the caller's next call on the socket brings out what happened.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        // The time left is worked out anew on each pass, so a wait broken off by signals does not
        // start over at full length.
        const int ready = ::poll(&entry, 1, leftMs(deadline));
        if (ready > 0)
            return (entry.revents & events) != 0 || (entry.revents & (POLLERR | POLLHUP)) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// The order matters: the mode is set before bind creates the file, and listen comes last, so
// nobody can connect until the file has its final mode.
LocalHandle listenLocal(const std::string& path)
{
    sockaddr_un address;
    if (!addressFor(path, &address))
        return invalidLocalHandle;
    const int fd = newSocket();
    if (fd < 0)
        return invalidLocalHandle;
    // The file that bind makes takes the socket's own mode, less the umask:
    // with none for group and others from the start, no one else may ever
    // connect, not even between bind and the chmod after it.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // The path is left alone here: bind fails when the name is taken, and the file may then
        // belong to another listener.
        return invalidLocalHandle;
    }
    // The umask can take bits away from the owner as well: 0200 would turn 0600 into 0400, and
    // this puts 0600 back. From here on the file is this call's own, so a failure removes it.
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return invalidLocalHandle;
    }
    return fd;
}

// On Linux an accepted socket does not take over the listener's flags, so accept4 sets them again.
LocalHandle acceptLocal(LocalHandle listener)
{
    for (;;) {
        const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return fd;
        // A connection given up before it was accepted is passed over for the next in the queue.
        // An empty queue (EAGAIN) and a real failure give the caller the same value.
        if (errno != EINTR && errno != ECONNABORTED)
            return invalidLocalHandle;
    }
}

// With room in the listener's queue the connect succeeds at once, before the other side accepts. A
// missing file or one nobody listens on fails at once too, without using up the timeout.
LocalHandle connectLocal(const std::string& path, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    if (!addressFor(path, &address))
        return invalidLocalHandle;
    const int fd = newSocket();
    if (fd < 0)
        return invalidLocalHandle;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // A listener whose backlog is full lets the connect wait.
    if (errno == EAGAIN || errno == EINPROGRESS || errno == EINTR) {
        int error = 0;
        socklen_t size = sizeof error;
        if (waitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0)
            return fd;
    }
    ::close(fd);
    return invalidLocalHandle;
}

// After false, part of the data may already be on its way, and the caller is not told how much.
// With a size of 0 the result is true and the socket is not touched.
bool writeLocal(LocalHandle handle, const char* data, std::size_t size, std::chrono::milliseconds timeout)
{
    const int fd = static_cast<int>(handle);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that hung up would raise SIGPIPE, which ends the
        // process by default; this way send fails with EPIPE and the result is false.
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

LocalRead readLocal(LocalHandle handle, char* buffer, std::size_t capacity, std::size_t* got)
{
    *got = 0;
    for (;;) {
        const ssize_t read = ::recv(static_cast<int>(handle), buffer, capacity, 0);
        if (read > 0) {
            *got = static_cast<std::size_t>(read);
            return LocalRead::Data;
        }
        // The capacity must be above 0: a read of no bytes can return 0 as well and would pass for
        // a hang-up.
        if (read == 0)
            return LocalRead::Ended;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? LocalRead::Nothing : LocalRead::Ended;
    }
}

bool localPeerIsOwnUser(LocalHandle handle)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // A peer whose credentials cannot be read counts as another user.
    if (::getsockopt(static_cast<int>(handle), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    // The kernel recorded these credentials when the connection was made, or at listen for the
    // listening side; they hold the effective user id, hence geteuid.
    return peer.uid == ::geteuid();
}

// Closing a listener leaves its file in place, and bind refuses a name that exists, so the file
// has to go before listenLocal can use the path again.
void removeLocal(const std::string& path)
{
    ::unlink(path.c_str());
}

void closeLocal(LocalHandle handle)
{
    // An invalid handle is accepted, so a caller may pass on the result of a failed call.
    if (handle != invalidLocalHandle)
        ::close(static_cast<int>(handle));
}

} // namespace platform

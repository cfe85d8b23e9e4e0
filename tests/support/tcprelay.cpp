// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tcprelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Relays TCP connections between loopback clients and one loopback port, all from a single thread.
// start() opens the listener and the wake pipe and hands them to run(), which polls, forwards and
// accepts until the destructor sets m_stopping. Other threads steer the loop through atomics that
// it reads again on each pass. The tick below is both the longest poll wait and the refill
// interval of the byte budget, so an idle or frozen loop still notices a thaw or a new rate soon.
constexpr int tickMilliseconds = 10;

// The caller owns the returned socket and must close it; on failure the result is -1 and nothing
// stays open.
int connectTo(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

bool writeAll(int socket, const char* data, ssize_t size)
{
    // send() may take only part of the data: if 40000 of 65536 bytes go out, the next round sends
    // the remaining 25536.
    while (size > 0) {
        // Without MSG_NOSIGNAL a peer that has gone would raise SIGPIPE and end the whole test
        // process instead of giving an error here.
        const ssize_t written = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(quint16 targetPort) : m_targetPort(targetPort) {}

TcpRelay::~TcpRelay()
{
    // The flag is set before the byte is written, so the woken loop sees it. The join must come
    // before the descriptors are closed, because run() still uses them.
    if (m_thread.joinable()) {
        m_stopping = true;
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    for (const int descriptor : {m_listener, m_wake[0], m_wake[1]}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

bool TcpRelay::start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname() reads
    // it back.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // The thread starts last, once the descriptors and m_port are set, since run() uses the
    // descriptors without a lock.
    m_thread = std::thread([this] { run(); });
    return true;
}

// Each connection is a pair of sockets; what one end sends is written to the
// other. The rate is kept by a budget refilled every tick.
void TcpRelay::run()
{
    struct Pair
    {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    std::vector<char> buffer(64 * 1024);
    qint64 budget = 0;
    auto refilled = std::chrono::steady_clock::now();

    while (!m_stopping) {
        const qint64 rate = m_rate;
        const auto now = std::chrono::steady_clock::now();
        if (now - refilled >= std::chrono::milliseconds(tickMilliseconds)) {
            // At 100000 bytes per second a tick allows 1000 bytes. The budget is replaced, not
            // added to, so idle time does not save up for a burst.
            budget = rate * tickMilliseconds / 1000;
            refilled = now;
        }
        const bool forwarding = !m_frozen && (rate == 0 || budget > 0);

        // The fixed entries take indexes 0 and 1, so the pairs start at 2: the server end of pair
        // 1 is at 2 + 2 * 1 + 1 = 5.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        // Stopped connections are not watched at all: a peer's hang-up would
        // otherwise wake the poll at once, again and again.
        for (const Pair& pair : pairs) {
            if (!forwarding)
                break;
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), tickMilliseconds) < 0)
            continue;

        std::vector<Pair> open;
        for (std::size_t index = 0; index < pairs.size(); ++index) {
            const Pair pair = pairs[index];
            const int ends[2][2] = {{pair.client, pair.server}, {pair.server, pair.client}};
            bool alive = true;
            // Testing forwarding here also guards the index below, as the pairs have no entries in
            // watched while nothing is forwarded.
            for (int direction = 0; direction < 2 && alive && forwarding; ++direction) {
                if (!(watched[2 + 2 * index + direction].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const qint64 wanted =
                    rate == 0 ? qint64(buffer.size()) : std::min<qint64>(budget, qint64(buffer.size()));
                const ssize_t count =
                    ::recv(ends[direction][0], buffer.data(), static_cast<size_t>(wanted), 0);
                // End of input or an error on either end drops the whole pair; half-closed
                // connections are not kept.
                alive = count > 0 && writeAll(ends[direction][1], buffer.data(), count);
                if (count > 0) {
                    m_forwarded += count;
                    budget -= count;
                }
            }
            if (alive) {
                open.push_back(pair);
            } else {
                ::close(pair.client);
                ::close(pair.server);
            }
        }
        pairs.swap(open);

        // New connections are taken after the pairs are handled, because watched has no entries
        // for them until the next pass. This happens while frozen too, so a client can connect and
        // then wait.
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectTo(m_targetPort) : -1;
            if (server >= 0)
                pairs.push_back({client, server});
            else if (client >= 0)
                ::close(client);
        }
    }
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own TCP connects: a refused one fails at once (or as soon as
// the refusal comes), a hanging one ends at its deadline or as soon as it is
// cancelled, and a made one is reported as made.

#include "platform/socket.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

enum class Peer { Closed, Listening, Blackholed };

// A listening socket on the loopback; with a backlog of none it takes one
// connection and lets every later SYN go unanswered, as a black-holed
// address does.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(Peer kind)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        if (kind == Peer::Closed) {
            // Bound but not listening: the port refuses.
            return;
        }
        if (::listen(m_listener, kind == Peer::Blackholed ? 0 : 8) != 0) {
            m_port = 0;
            return;
        }
        if (kind == Peer::Blackholed) {
            const platform::StreamAddresses addresses("127.0.0.1", m_port);
            const platform::SocketHandle filler = platform::openStreamSocket(addresses, 0);
            m_fillers.push_back(filler);
            if (!platform::startConnect(filler, addresses, 0) ||
                !platform::finishConnect(filler, std::chrono::steady_clock::now() + 5s, [] { return true; }))
                m_port = 0;
        }
    }
    ~LoopbackPeer() { close(); }

    // From now on the port refuses: an unanswered SYN, sent again, gets a
    // reset.
    void close()
    {
        for (const platform::SocketHandle filler : m_fillers)
            platform::closeSocket(filler);
        m_fillers.clear();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    unsigned int port() const { return m_port; }

private:
    int m_listener = -1;
    unsigned int m_port = 0;
    std::vector<platform::SocketHandle> m_fillers;
};

} // namespace

class TestSocket : public QObject
{
    Q_OBJECT

private slots:
    void connect_data();
    void connect();
    void nameThatDoesNotResolve();
};

void TestSocket::connect_data()
{
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("cancelAfterMs");   // -1: never
    QTest::addColumn<int>("peerGoneAfterMs"); // -1: never
    QTest::addColumn<bool>("made");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    QTest::newRow("listening: made") << Peer::Listening << 10000 << -1 << -1 << true << 0 << 1000;
    QTest::newRow("refused: fails at once, not at the deadline")
        << Peer::Closed << 10000 << -1 << -1 << false << 0 << 1000;
    // The SYN goes out again about a second later and meets a reset.
    QTest::newRow("refused while under way: fails when the refusal comes")
        << Peer::Blackholed << 10000 << -1 << 100 << false << 0 << 5000;
    QTest::newRow("black hole: ends at the deadline")
        << Peer::Blackholed << 400 << -1 << -1 << false << 350 << 1000;
    QTest::newRow("black hole: a cancel ends it long before the deadline")
        << Peer::Blackholed << 30000 << 200 << -1 << false << 150 << 1000;
}

void TestSocket::connect()
{
    QFETCH(Peer, peer);
    QFETCH(int, deadlineMs);
    QFETCH(int, cancelAfterMs);
    QFETCH(int, peerGoneAfterMs);
    QFETCH(bool, made);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    LoopbackPeer target(peer);
    QVERIFY(target.port() != 0);
    const platform::StreamAddresses addresses("127.0.0.1", target.port());
    QCOMPARE(addresses.count(), std::size_t(1));
    const platform::SocketHandle socket = platform::openStreamSocket(addresses, 0);
    QVERIFY(socket != platform::invalidSocket);

    QElapsedTimer clock;
    clock.start();
    // Asked between the steps of the wait, so it also takes the peer away.
    const auto goOn = [&] {
        if (peerGoneAfterMs >= 0 && clock.elapsed() >= peerGoneAfterMs)
            target.close();
        return cancelAfterMs < 0 || clock.elapsed() < cancelAfterMs;
    };
    const bool connected =
        platform::startConnect(socket, addresses, 0) &&
        platform::finishConnect(
            socket, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs), goOn);
    const qint64 elapsed = clock.elapsed();
    if (connected)
        QCOMPARE(platform::waitForSocket(socket, platform::SocketDirection::Writable, 0ms),
                 platform::SocketWait::Ready);
    platform::closeSocket(socket);

    QCOMPARE(connected, made);
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(QString::number(elapsed)));
}

void TestSocket::nameThatDoesNotResolve()
{
    const platform::StreamAddresses addresses("no-such-host.invalid", 22);
    QCOMPARE(addresses.count(), std::size_t(0));
    QCOMPARE(platform::openStreamSocket(addresses, 0), platform::invalidSocket);
}

QTEST_GUILESS_MAIN(TestSocket)
#include "tst_socket.moc"

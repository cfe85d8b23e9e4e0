// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// A TCP relay on 127.0.0.1 in front of a local server, run on a thread of its
// own: it forwards bytes both ways, can limit their rate, and can stop
// forwarding while keeping every connection open, which is what a server
// that stops answering looks like to the client (or, once it forwards again,
// a slow one).
class TcpRelay
{
public:
    explicit TcpRelay(quint16 targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // Listens on a free port; false when no socket could be made.
    bool start();
    quint16 port() const { return m_port; }

    // Stops forwarding; may be called from any thread.
    void freeze() { m_frozen = true; }
    // Forwards again, starting with what waited meanwhile: a server that was
    // only slow. May be called from any thread.
    void thaw() { m_frozen = false; }
    // Bytes per second in each direction; 0 forwards as fast as possible.
    void setRate(qint64 bytesPerSecond) { m_rate = bytesPerSecond; }
    // Bytes forwarded so far, both directions together.
    qint64 forwarded() const { return m_forwarded; }

private:
    void run();

    quint16 m_targetPort;
    quint16 m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_frozen{false};
    std::atomic<qint64> m_rate{0};
    std::atomic<qint64> m_forwarded{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class BrowserConnection;
class BrowserHost;

// Serves the browser's proxies on browserSocketPath(): each connection of a
// program of the same user speaks the browser's protocol with the host's
// vault. Runs on the thread that made it. A connection busy with a question
// to the user ends once its answer is done; the server itself is not to be
// destroyed while one of its questions is asked.
class BrowserServer final : public QObject
{
    Q_OBJECT

public:
    explicit BrowserServer(BrowserHost& host, QObject* parent = nullptr);
    ~BrowserServer() override;

    // false, with the system's reason, when the socket could not be served.
    bool start(QString* reason = nullptr);
    void stop();
    bool isRunning() const;

    // Tells every connected browser that the vault was locked or unlocked.
    void notifyLocked();
    void notifyUnlocked();

private:
    void takeConnections();
    void readFrom(BrowserConnection* connection);
    void serve(BrowserConnection* connection);
    void broadcast(const QByteArray& json);
    void dropEnded();

    struct Private;
    std::unique_ptr<Private> d;
};

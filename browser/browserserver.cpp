// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browserserver.h"

#include "browser/associationstore.h"
#include "browser/browserhost.h"
#include "browser/browserprotocol.h"
#include "browser/browsersocket.h"
#include "browser/nativeframe.h"
#include "browser/urlmatch.h"
#include "platform/localsocket.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQueue>
#include <QSocketNotifier>

#include <chrono>
#include <list>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr auto writeWait = 2000ms;
constexpr auto probeWait = 500ms;

} // namespace

// One proxy on the socket. Its messages are answered one at a time in the
// order they came; a question to the user runs an event loop, and what comes
// meanwhile waits in the queue.
class BrowserConnection
{
public:
    BrowserConnection(platform::LocalHandle handle, BrowserHost& host, AssociationStore& associations,
                      LoginIndex& logins)
        : handle(handle), protocol(host, associations, logins), notifier(handle, QSocketNotifier::Read)
    {
    }
    ~BrowserConnection() { platform::closeLocal(handle); }

    bool send(const QByteArray& json)
    {
        QByteArray frame = frameOf(json);
        // An answer the browser would not take is told as an error.
        if (frame.isEmpty())
            frame = frameOf(BrowserProtocol::errorAnswer(QString(), BrowserProtocol::Error::Unknown));
        return platform::writeLocal(handle, frame.constData(), static_cast<std::size_t>(frame.size()),
                                    writeWait);
    }

    platform::LocalHandle handle;
    BrowserProtocol protocol;
    QSocketNotifier notifier;
    FrameReader reader;
    QQueue<QByteArray> waiting;
    bool busy = false;
    bool ended = false;
};

struct BrowserServer::Private
{
    explicit Private(BrowserHost& host) : host(host) {}
    BrowserHost& host;
    AssociationStore associations;
    LoginIndex logins;
    platform::LocalHandle listener = platform::invalidLocalHandle;
    std::unique_ptr<QSocketNotifier> listenerNotifier;
    std::string path;
    std::list<std::unique_ptr<BrowserConnection>> connections;
};

BrowserServer::BrowserServer(BrowserHost& host, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(host))
{
}

BrowserServer::~BrowserServer()
{
    stop();
}

bool BrowserServer::start(QString* reason)
{
    if (isRunning())
        return true;
    const QString socketPath = browserSocketPath();
    if (socketPath.isEmpty()) {
        if (reason)
            *reason = tr("There is no folder private to the user for the browser's socket.");
        return false;
    }
    const std::string path = QFile::encodeName(socketPath).toStdString();
    // A socket someone answers on is another window's; one nobody answers on
    // was left by a run that crashed.
    const platform::LocalHandle probe = platform::connectLocal(path, probeWait);
    if (probe != platform::invalidLocalHandle) {
        platform::closeLocal(probe);
        if (reason)
            *reason = tr("Another window already serves the browser.");
        return false;
    }
    platform::removeLocal(path);
    d->listener = platform::listenLocal(path);
    if (d->listener == platform::invalidLocalHandle) {
        if (reason)
            *reason = tr("The browser's socket %1 could not be made.").arg(socketPath);
        return false;
    }
    d->path = path;
    d->listenerNotifier = std::make_unique<QSocketNotifier>(d->listener, QSocketNotifier::Read);
    connect(d->listenerNotifier.get(), &QSocketNotifier::activated, this, &BrowserServer::takeConnections);
    return true;
}

void BrowserServer::stop()
{
    if (!isRunning())
        return;
    for (auto& connection : d->connections) {
        connection->notifier.setEnabled(false);
        connection->ended = true;
    }
    // A connection busy with a question is let go once its answer is done.
    d->connections.remove_if([](const std::unique_ptr<BrowserConnection>& c) { return !c->busy; });
    d->listenerNotifier.reset();
    platform::closeLocal(d->listener);
    d->listener = platform::invalidLocalHandle;
    platform::removeLocal(d->path);
    d->path.clear();
}

bool BrowserServer::isRunning() const
{
    return d->listener != platform::invalidLocalHandle;
}

void BrowserServer::notifyLocked()
{
    d->associations.clear();
    d->logins.clear();
    broadcast(BrowserProtocol::lockedNotification());
}

void BrowserServer::notifyUnlocked()
{
    broadcast(BrowserProtocol::unlockedNotification());
}

void BrowserServer::broadcast(const QByteArray& json)
{
    for (auto& connection : d->connections) {
        if (!connection->ended)
            connection->ended = !connection->send(json);
    }
    dropEnded();
}

void BrowserServer::takeConnections()
{
    for (;;) {
        const platform::LocalHandle handle = platform::acceptLocal(d->listener);
        if (handle == platform::invalidLocalHandle)
            return;
        if (!platform::localPeerIsOwnUser(handle)) {
            platform::closeLocal(handle);
            continue;
        }
        auto connection = std::make_unique<BrowserConnection>(handle, d->host, d->associations, d->logins);
        BrowserConnection* raw = connection.get();
        connect(&raw->notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
        d->connections.push_back(std::move(connection));
    }
}

void BrowserServer::readFrom(BrowserConnection* connection)
{
    char buffer[16384];
    for (;;) {
        std::size_t got = 0;
        const platform::LocalRead read = platform::readLocal(connection->handle, buffer, sizeof buffer, &got);
        if (read == platform::LocalRead::Nothing)
            break;
        if (read == platform::LocalRead::Ended) {
            connection->ended = true;
            connection->notifier.setEnabled(false);
            break;
        }
        connection->reader.feed(buffer, got);
        QByteArray frame;
        for (;;) {
            const FrameReader::State state = connection->reader.next(frame);
            if (state == FrameReader::State::NeedMore)
                break;
            if (state == FrameReader::State::TooLarge) {
                connection->waiting.clear();
                connection->send(BrowserProtocol::tooLargeAnswer());
                connection->ended = true;
                connection->notifier.setEnabled(false);
                break;
            }
            connection->waiting.enqueue(frame);
        }
        if (connection->ended)
            break;
    }
    serve(connection);
}

namespace {

// Messages that never ask the user anything and change nothing but the
// connection's proof of association. The extension sends them every few
// hundred milliseconds, and gives up on the program when one goes
// unanswered for half a second; while a question waits for the user they
// are answered at once, in the order they came.
bool answeredDuringQuestions(const QByteArray& request)
{
    const QString action =
        QJsonDocument::fromJson(request).object().value(QLatin1String("action")).toString();
    return action == QLatin1String("get-databasehash") || action == QLatin1String("test-associate");
}

} // namespace

void BrowserServer::serve(BrowserConnection* connection)
{
    if (connection->busy) {
        // Those that came behind a question's message are answered now;
        // the rest keep their turn.
        QQueue<QByteArray> later;
        while (!connection->waiting.isEmpty()) {
            const QByteArray request = connection->waiting.dequeue();
            if (!answeredDuringQuestions(request) || !later.isEmpty()) {
                later.enqueue(request);
                continue;
            }
            const QByteArray answer = connection->protocol.handle(request);
            if (!answer.isEmpty() && !connection->ended && !connection->send(answer))
                connection->ended = true;
        }
        connection->waiting = later;
        return;
    }
    connection->busy = true;
    while (!connection->ended && !connection->waiting.isEmpty()) {
        const QByteArray request = connection->waiting.dequeue();
        const QByteArray answer = connection->protocol.handle(request);
        if (!answer.isEmpty() && !connection->ended && !connection->send(answer))
            connection->ended = true;
    }
    connection->busy = false;
    dropEnded();
}

void BrowserServer::dropEnded()
{
    d->connections.remove_if(
        [](const std::unique_ptr<BrowserConnection>& c) { return c->ended && !c->busy; });
}

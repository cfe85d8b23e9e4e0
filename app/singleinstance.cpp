// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include "platform/privatefolder.h"
#include "vault/meetingfolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// Two starts at the same moment take turns; one that waits longer than this
// on the lock runs on its own rather than not at all.
constexpr int claimLockWaitMs = 5000;
constexpr std::chrono::milliseconds connectWait{1000};
constexpr std::chrono::milliseconds writeWait{1000};
// A connection that has not sent the word by then is dropped.
constexpr int connectionLifetimeMs = 2000;

QString socketIn(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quillmarte.socket"));
}

QString lockFor(const QString& socket)
{
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
}

// Hands the word to a copy that listens on `path`; false when none does.
bool askRunningCopy(const std::string& path)
{
    const platform::LocalHandle socket = platform::connectLocal(path, connectWait);
    if (socket == platform::invalidLocalHandle)
        return false;
    const QByteArray word = SingleInstance::activationWord();
    const bool sent =
        platform::writeLocal(socket, word.constData(), static_cast<std::size_t>(word.size()), writeWait);
    platform::closeLocal(socket);
    return sent;
}

// One peer on the socket: what it sent so far, and the notifier that says
// when more comes. It ends with the connection.
class Connection : public QObject
{
public:
    Connection(platform::LocalHandle handle, QObject* parent)
        : QObject(parent), m_handle(handle),
          m_notifier(new QSocketNotifier(handle, QSocketNotifier::Read, this))
    {
    }
    ~Connection() override
    {
        m_notifier->setEnabled(false);
        platform::closeLocal(m_handle);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSocketNotifier* notifier() const { return m_notifier; }

    // Takes in what has come, never more than `wanted` bytes in all; true
    // once the connection is over: the bytes are all there or the peer left.
    bool take(qsizetype wanted)
    {
        for (;;) {
            const qsizetype missing = wanted - m_received.size();
            if (missing <= 0)
                return true;
            char chunk[64];
            std::size_t got = 0;
            const platform::LocalRead read = platform::readLocal(
                m_handle, chunk, std::min<std::size_t>(sizeof chunk, static_cast<std::size_t>(missing)),
                &got);
            if (read == platform::LocalRead::Nothing)
                return false;
            if (read == platform::LocalRead::Ended)
                return true;
            m_received.append(chunk, static_cast<qsizetype>(got));
        }
    }

    const QByteArray& received() const { return m_received; }

private:
    platform::LocalHandle m_handle;
    QSocketNotifier* m_notifier;
    QByteArray m_received;
};

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_listener == platform::invalidLocalHandle)
        return;
    delete m_listenerNotifier;
    platform::closeLocal(m_listener);
    // A later start finds no socket rather than one nobody answers on.
    platform::removeLocal(m_path);
}

QString SingleInstance::socketPath()
{
    return socketIn(meetingFolder(false));
}

QString SingleInstance::lockPath()
{
    return lockFor(socketPath());
}

QByteArray SingleInstance::activationWord()
{
    return QByteArrayLiteral("quillmarte:show");
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString path = socketIn(meetingFolder(true));
    if (path.isEmpty()) {
        qWarning("Quillmarte: no folder private to this user to meet other starts in; running on its own");
        return Claim::Alone;
    }
    QLockFile guard(lockFor(path));
    if (!guard.tryLock(claimLockWaitMs))
        return Claim::Alone;

    // A socket of another user is neither trusted with the word nor ours to
    // remove.
    const std::string file = QFile::encodeName(path).toStdString();
    const QFileInfo existing(path);
    if (existing.exists() && !platform::ownedByCurrentUser(file))
        return Claim::Alone;
    if (askRunningCopy(file))
        return Claim::AnotherRuns;

    // Nobody answers: what is left is a crashed run's socket.
    platform::removeLocal(file);
    m_listener = platform::listenLocal(file);
    if (m_listener == platform::invalidLocalHandle)
        return Claim::Alone;
    m_path = file;
    m_listenerNotifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &SingleInstance::takeConnections);
    return Claim::Serving;
}

void SingleInstance::takeConnections()
{
    for (;;) {
        const platform::LocalHandle handle = platform::acceptLocal(m_listener);
        if (handle == platform::invalidLocalHandle)
            return;
        listenTo(handle);
    }
}

void SingleInstance::listenTo(platform::LocalHandle handle)
{
    auto* connection = new Connection(handle, this);
    QTimer::singleShot(connectionLifetimeMs, connection, &QObject::deleteLater);
    const auto readable = [this, connection] {
        // Whatever a peer sends, no more than the word's length is taken in;
        // then the connection is closed, asked or not.
        const QByteArray word = activationWord();
        if (!connection->take(word.size()))
            return;
        connection->notifier()->setEnabled(false);
        const bool asked = connection->received() == word;
        connection->deleteLater();
        if (asked)
            emit activationRequested();
    };
    connect(connection->notifier(), &QSocketNotifier::activated, connection, readable);
    // What came with the connection is read at once.
    readable();
}

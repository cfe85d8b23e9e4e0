#include "app/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Two starts at the same moment take turns; one that waits longer than this
// on the lock runs on its own rather than not at all.
constexpr int claimLockWaitMs = 5000;
constexpr int connectWaitMs = 1000;
constexpr int writeWaitMs = 1000;
// A connection that has not sent the word by then is dropped.
constexpr int connectionLifetimeMs = 2000;

QString userId()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

bool ownedByUs(const QFileInfo& file)
{
#ifdef Q_OS_UNIX
    return file.ownerId() == ::getuid();
#else
    Q_UNUSED(file);
    return true;
#endif
}

// Hands the word to a copy that listens on `path`; false when none does.
bool askRunningCopy(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectWaitMs))
        return false;
    const QByteArray word = SingleInstance::activationWord();
    if (socket.write(word) != word.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(writeWaitMs))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    const QString name = QStringLiteral("quillmarte.socket");
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && QFileInfo(runtimeFolder).isDir())
        return QDir(runtimeFolder).filePath(name);
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quillmarte-%1.socket").arg(userId()));
}

QString SingleInstance::lockPath()
{
    return socketPath() + QStringLiteral(".lock");
}

QByteArray SingleInstance::activationWord()
{
    return QByteArrayLiteral("quillmarte:show");
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString path = socketPath();
    QLockFile guard(lockPath());
    if (!guard.tryLock(claimLockWaitMs))
        return Claim::Alone;

    // In a shared temporary folder a socket of another user is neither
    // trusted with the word nor ours to remove.
    const QFileInfo existing(path);
    if (existing.exists() && !ownedByUs(existing))
        return Claim::Alone;
    if (askRunningCopy(path))
        return Claim::AnotherRuns;

    // Nobody answers: what is left is a crashed run's socket.
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path))
        return Claim::Alone;
    return Claim::Serving;
}

void SingleInstance::takeConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        const qint64 wordSize = activationWord().size();
        // Whatever a peer sends, no more than the word's length is taken in.
        socket->setReadBufferSize(wordSize);
        QTimer::singleShot(connectionLifetimeMs, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, wordSize] {
            if (socket->bytesAvailable() < wordSize)
                return;
            const bool asked = socket->read(wordSize) == activationWord();
            socket->abort();
            if (asked)
                emit activationRequested();
        });
    }
}

#include "app/singleinstance.h"

#include "platform/privatefolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Two starts at the same moment take turns; one that waits longer than this
// on the lock runs on its own rather than not at all.
constexpr int claimLockWaitMs = 5000;
constexpr int connectWaitMs = 1000;
constexpr int writeWaitMs = 1000;
// A connection that has not sent the word by then is dropped.
constexpr int connectionLifetimeMs = 2000;

const char* refusalText(platform::PrivateFolderRefusal refusal)
{
    switch (refusal) {
    case platform::PrivateFolderRefusal::None:
        break;
    case platform::PrivateFolderRefusal::CannotCreate:
        return "cannot be made";
    case platform::PrivateFolderRefusal::NotAFolder:
        return "is not a folder";
    case platform::PrivateFolderRefusal::OtherOwner:
        return "belongs to another user";
    case platform::PrivateFolderRefusal::OpenToOthers:
        return "is open to other users";
    }
    return "";
}

// Whether `folder` is the user's alone, made first when `make` is set. A
// refusal of a folder that was there is worth a warning: someone may have
// taken the name to catch or block the user's program.
bool usable(const QString& folder, bool make, bool report)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    const platform::PrivateFolderRefusal refusal =
        make ? platform::makePrivateFolder(path) : platform::checkPrivateFolder(path);
    if (refusal == platform::PrivateFolderRefusal::None)
        return true;
    if (report && (make || refusal != platform::PrivateFolderRefusal::CannotCreate))
        qWarning().noquote() << "Quillmarte: not meeting other starts in" << folder << "- it"
                             << refusalText(refusal);
    return false;
}

// Where the starts of one user meet: the session's runtime folder; without
// one, a folder of the user's own in the temporary folder; should that name
// be taken, a folder in the user's cache folder, which no one else can
// reach. Empty when none of them is private to the user.
QString meetingFolder(bool report)
{
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && usable(runtimeFolder, false, report))
        return runtimeFolder;
    const QString shared =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("quillmarte-") + QString::fromStdString(platform::currentUserId()));
    if (usable(shared, true, report))
        return shared;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString own = QDir(cache).filePath(QStringLiteral("quillmarte"));
        if (usable(own, true, report))
            return own;
    }
    return QString();
}

QString socketIn(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quillmarte.socket"));
}

QString lockFor(const QString& socket)
{
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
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
    const QFileInfo existing(path);
    if (existing.exists() && !platform::ownedByCurrentUser(QFile::encodeName(path).toStdString()))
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

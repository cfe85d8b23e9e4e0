// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/sshsync.h"

#include "platform/filesync.h"
#include "platform/socket.h"
#include "vault/settingskeys.h"
#include "vault/vaultbackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

QString& sshDirectoryForTesting()
{
    static QString directory;
    return directory;
}

std::function<void(qint64)>& transferObserver()
{
    static std::function<void(qint64)> observer;
    return observer;
}

std::function<void()>& beforeTakeOver()
{
    static std::function<void()> hook;
    return hook;
}

constexpr milliseconds usualConnectLimit{10000};
constexpr milliseconds usualStallLimit{15000};
constexpr milliseconds usualLockWait{10000};
constexpr std::chrono::seconds usualStaleLock{120};

std::atomic<milliseconds::rep> connectLimitForTesting{0};
std::atomic<milliseconds::rep> stallLimitForTesting{0};
std::atomic<milliseconds::rep> lockWaitForTesting{0};
std::atomic<std::chrono::seconds::rep> staleLockForTesting{0};

template <typename Duration>
Duration chosen(const std::atomic<typename Duration::rep>& forTesting, Duration usual)
{
    const typename Duration::rep value = forTesting.load();
    return value > 0 ? Duration(value) : usual;
}

milliseconds connectLimit()
{
    return chosen(connectLimitForTesting, usualConnectLimit);
}

milliseconds stallLimit()
{
    return chosen(stallLimitForTesting, usualStallLimit);
}

std::chrono::seconds staleLockAge()
{
    return chosen(staleLockForTesting, usualStaleLock);
}

// How often a held lock is touched: well inside its stale age, with room
// for a touch that is late behind a slow transfer.
milliseconds lockTouchInterval()
{
    return milliseconds(staleLockAge()) / 4;
}

// Upload pieces. OpenSSH's SFTP server drops the connection on a message
// above 256 KiB, and every server takes at least 32 KiB of data. A piece of
// 31 KiB with the request's header (at most a 256-byte handle) also fits one
// SSH channel packet of 32 KiB: a request split across two packets waits for
// the delayed acknowledgement of the first before its small tail is sent.
constexpr qint64 uploadPieceSize = 31 * 1024;

// Download requests: 32 KiB, which every server serves whole, with this many
// asked for ahead of the one being written, so that the transfer does not
// wait a round trip per piece.
constexpr qint64 downloadPieceSize = 32 * 1024;
constexpr std::size_t requestsInFlight = 16;
constexpr qint64 sequentialReadSize = 16384;

const QString uploadSuffix = QStringLiteral(".upload");
const QString previousSuffix = QStringLiteral(".previous");
const QString lockSuffix = QStringLiteral(".lock");
// Touched to read the server's clock when a lock's age is judged.
const QString clockSuffix = QStringLiteral(".clock");

const char* const connectionFailed =
    QT_TRANSLATE_NOOP("SshSync", "SSH connection failed, check preferences?");

// What a lock file holds: who made it. Stable for the life of the process,
// so that a lock a broken operation left behind is known as ours.
QByteArray processToken()
{
    static const QByteArray token = QSysInfo::machineHostName().toUtf8() + ' ' +
                                    QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                                    QByteArray::number(QRandomGenerator::system()->generate64(), 16) + '\n';
    return token;
}

QByteArray sftpName(const QString& name)
{
    return name.toUtf8();
}

// An open remote file, closed when it goes out of scope unless closed before.
class RemoteFile
{
public:
    explicit RemoteFile(sftp_file file) : m_file(file) {}
    ~RemoteFile()
    {
        if (m_file)
            sftp_close(m_file);
    }
    RemoteFile(const RemoteFile&) = delete;
    RemoteFile& operator=(const RemoteFile&) = delete;

    explicit operator bool() const { return m_file != nullptr; }
    sftp_file get() const { return m_file; }

    bool close()
    {
        const int result = sftp_close(m_file);
        m_file = nullptr;
        return result == 0;
    }

private:
    sftp_file m_file;
};

bool remoteExists(sftp_session sftp, const QByteArray& name)
{
    sftp_attributes attributes = sftp_stat(sftp, name.constData());
    if (!attributes)
        return false;
    sftp_attributes_free(attributes);
    return true;
}

// A remote file's modification time in the server's seconds, or -1.
qint64 remoteModified(sftp_attributes attributes)
{
    if (!attributes)
        return -1;
    const qint64 modified =
        (attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME) ? static_cast<qint64>(attributes->mtime) : -1;
    sftp_attributes_free(attributes);
    return modified;
}

QByteArray readSmallFile(sftp_session sftp, const QByteArray& name, bool* opened)
{
    RemoteFile file(sftp_open(sftp, name.constData(), O_RDONLY, 0));
    *opened = static_cast<bool>(file);
    if (!file)
        return {};
    QByteArray content(4096, Qt::Uninitialized);
    const ssize_t count = sftp_read(file.get(), content.data(), static_cast<size_t>(content.size()));
    content.truncate(std::max<ssize_t>(count, 0));
    return content;
}

// Pipelined reads: libssh 0.11 replaced the request-id calls with handles.
#if LIBSSH_VERSION_INT >= SSH_VERSION_INT(0, 11, 0)
using ReadRequest = sftp_aio;

bool beginRead(sftp_file file, qint64 length, ReadRequest* request)
{
    return sftp_aio_begin_read(file, static_cast<size_t>(length), request) == length;
}

// Frees the request, whatever the result.
qint64 waitRead(sftp_file, ReadRequest* request, char* data, qint64 length)
{
    return sftp_aio_wait_read(request, data, static_cast<size_t>(length));
}

void dropRead(ReadRequest* request)
{
    sftp_aio_free(*request);
}
#else
using ReadRequest = int;

bool beginRead(sftp_file file, qint64 length, ReadRequest* request)
{
    *request = sftp_async_read_begin(file, static_cast<uint32_t>(length));
    return *request >= 0;
}

qint64 waitRead(sftp_file file, ReadRequest* request, char* data, qint64 length)
{
    return sftp_async_read(file, data, static_cast<uint32_t>(length), static_cast<uint32_t>(*request));
}

void dropRead(ReadRequest*) {}
#endif

// Reads a remote file front to back with several requests in flight. Each
// request asks for a whole piece at its own offset; should the server answer
// one with less (it may cap reads, or the file may have changed), the
// remaining requests no longer line up, so they are finished and reading
// goes on one request at a time from where the data ends.
class PipelinedReader
{
public:
    explicit PipelinedReader(sftp_file file) : m_file(file), m_scratch(downloadPieceSize, Qt::Uninitialized)
    {
        sftp_attributes attributes = sftp_fstat(file);
        if (attributes) {
            if (attributes->flags & SSH_FILEXFER_ATTR_SIZE)
                m_size = static_cast<qint64>(attributes->size);
            sftp_attributes_free(attributes);
        }
        m_sequential = m_size < 0;
    }
    ~PipelinedReader()
    {
        for (Pending& request : m_pending)
            dropRead(&request.request);
    }
    PipelinedReader(const PipelinedReader&) = delete;
    PipelinedReader& operator=(const PipelinedReader&) = delete;

    static constexpr qint64 bufferSize = std::max(downloadPieceSize, sequentialReadSize);

    qint64 size() const { return m_size; }

    // While held back no more requests are sent; once those in flight are
    // read, the connection is quiet for a request of another kind. The
    // limit caps the bytes asked for ahead, though one request may always
    // be in flight.
    void holdBack(bool held) { m_heldBack = held; }
    void limitAhead(qint64 bytes) { m_aheadLimit = bytes; }
    bool quiet() const { return m_pending.empty(); }
    qint64 ahead() const
    {
        qint64 bytes = 0;
        for (const Pending& request : m_pending)
            bytes += request.length;
        return bytes;
    }

    // Fills `data` (bufferSize bytes) with the next piece; returns its length,
    // 0 at the end of the file, or a negative value on an error.
    qint64 next(char* data)
    {
        if (!m_sequential) {
            while (!m_heldBack && m_pending.size() < requestsInFlight && m_requested < m_size) {
                Pending request{ReadRequest(), std::min(downloadPieceSize, m_size - m_requested)};
                if (!m_pending.empty() && ahead() + request.length > m_aheadLimit)
                    break;
                if (!beginRead(m_file, request.length, &request.request))
                    return -1;
                m_pending.push_back(request);
                m_requested += request.length;
            }
            if (!m_pending.empty()) {
                Pending request = m_pending.front();
                m_pending.pop_front();
                const qint64 count = waitRead(m_file, &request.request, data, request.length);
                if (count < 0)
                    return -1;
                m_received += count;
                if (count == request.length)
                    return count;
                if (!goSequential())
                    return -1;
                if (count > 0)
                    return count;
            } else if (!goSequential()) {
                return -1;
            }
        }
        return sftp_read(m_file, data, sequentialReadSize);
    }

private:
    struct Pending
    {
        ReadRequest request;
        qint64 length;
    };

    bool goSequential()
    {
        for (Pending& request : m_pending)
            waitRead(m_file, &request.request, m_scratch.data(), request.length);
        m_pending.clear();
        m_sequential = true;
        return sftp_seek64(m_file, static_cast<uint64_t>(m_received)) == 0;
    }

    sftp_file m_file;
    QByteArray m_scratch;
    qint64 m_size = -1;
    qint64 m_requested = 0;
    qint64 m_received = 0;
    std::deque<Pending> m_pending;
    bool m_sequential = false;
    bool m_heldBack = false;
    qint64 m_aheadLimit = std::numeric_limits<qint64>::max();
};

} // namespace

// Watches the socket of the connection in use. While connecting, the
// deadline is fixed; while working, each piece of progress moves it on. When
// it passes, or on cancel(), the socket is shut down, so that whatever libssh
// call is blocked on it returns. The socket is only touched while it is
// registered; it is forgotten before libssh closes it.
class SshSync::Guard
{
public:
    enum class Reason { None, ConnectTimeout, Stall, Cancel };

    Guard() : m_thread([this] { watch(); }) {}
    ~Guard()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    void watchSocket(platform::SocketHandle socket)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_socket = socket;
        if (m_reason != Reason::None)
            platform::shutdownSocket(m_socket);
    }
    void forgetSocket()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_socket = platform::invalidSocket;
    }

    void startConnecting() { setDeadline(Phase::Connecting, connectLimit()); }
    void startWorking() { setDeadline(Phase::Working, stallLimit()); }
    void progress()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_phase == Phase::Working)
            m_deadline = Clock::now() + stallLimit();
    }
    // No deadline: between operations, or while the user is asked something.
    void pause()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_phase = Phase::Idle;
    }
    bool connectTimeLeft(Clock::time_point* deadline) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        *deadline = m_deadline;
        return m_reason == Reason::None;
    }

    void cancel()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
            fire(Reason::Cancel);
        }
        m_changed.notify_all();
    }
    bool cancelled() const { return m_cancelled; }

    Reason reason() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_reason;
    }
    // A new operation starts with a clean slate, unless cancelled for good.
    void reset()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_cancelled)
            m_reason = Reason::None;
    }

    // Waits, returning early and false when the operation is to end.
    bool sleep(milliseconds duration)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_changed.wait_for(lock, duration, [this] { return m_reason != Reason::None; });
    }

private:
    enum class Phase { Idle, Connecting, Working };

    void setDeadline(Phase phase, milliseconds limit)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_phase = phase;
            m_deadline = Clock::now() + limit;
        }
        m_changed.notify_all();
    }

    // With the mutex held.
    void fire(Reason reason)
    {
        if (m_reason == Reason::None || reason == Reason::Cancel)
            m_reason = reason;
        if (m_socket != platform::invalidSocket)
            platform::shutdownSocket(m_socket);
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (m_phase == Phase::Idle || m_reason != Reason::None) {
                m_changed.wait(lock);
                continue;
            }
            if (Clock::now() < m_deadline) {
                m_changed.wait_until(lock, m_deadline);
                continue;
            }
            fire(m_phase == Phase::Connecting ? Reason::ConnectTimeout : Reason::Stall);
            m_phase = Phase::Idle;
            lock.unlock();
            m_changed.notify_all();
            lock.lock();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    platform::SocketHandle m_socket = platform::invalidSocket;
    Phase m_phase = Phase::Idle;
    Clock::time_point m_deadline;
    Reason m_reason = Reason::None;
    bool m_stopping = false;
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

// One connection and its SFTP session, torn down in the order the protocol
// wants: SFTP session, disconnect, free. The guard lets go of the socket
// before libssh closes it.
class SshSync::Link
{
public:
    Link(ssh_session session, Guard& guard) : m_session(session), m_guard(guard) {}
    ~Link()
    {
        if (m_sftp)
            sftp_free(m_sftp);
        m_guard.forgetSocket();
        ssh_disconnect(m_session);
        ssh_free(m_session);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool startSftp()
    {
        m_sftp = sftp_new(m_session);
        if (m_sftp && sftp_init(m_sftp) == 0)
            return true;
        if (m_sftp)
            sftp_free(m_sftp);
        m_sftp = nullptr;
        return false;
    }

    sftp_session sftp() const { return m_sftp; }

private:
    ssh_session m_session;
    Guard& m_guard;
    sftp_session m_sftp = nullptr;
};

namespace {

// libssh's own limit for the calls that honour one, as seconds and
// microseconds. It is a little longer than the guard's, so that the guard,
// which knows why it gave up, normally ends the wait.
void setSessionTimeout(ssh_session session, milliseconds guardLimit)
{
    const milliseconds limit = guardLimit + milliseconds(1000);
    long seconds = static_cast<long>(limit.count() / 1000);
    long microseconds = static_cast<long>(limit.count() % 1000) * 1000;
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &seconds);
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
}

} // namespace

SshServer SshServer::from(const QSettings& settings)
{
    return {settings.value(SettingsKeys::SSHserver).toString(), settings.value(SettingsKeys::SSHport).toInt(),
            settings.value(SettingsKeys::SSHuser).toString()};
}

SshSync::SshSync(QSettings* settings, TrustHostKey trustHostKey)
    : m_settings(settings), m_trustHostKey(std::move(trustHostKey)), m_guard(std::make_unique<Guard>()),
      m_writer(QByteArray::number(QRandomGenerator::system()->generate64(), 16))
{
}

SshSync::SshSync(SshServer server, TrustHostKey trustHostKey)
    : m_server(std::move(server)), m_trustHostKey(std::move(trustHostKey)),
      m_guard(std::make_unique<Guard>()),
      m_writer(QByteArray::number(QRandomGenerator::system()->generate64(), 16))
{
}

SshSync::~SshSync()
{
    close();
}

bool SshSync::enabledIn(const QSettings& settings)
{
    return settings.value(SettingsKeys::SSHenabled, false).toBool();
}

void SshSync::setSshDirectoryForTesting(const QString& directory)
{
    sshDirectoryForTesting() = directory;
}

void SshSync::setTransferObserverForTesting(std::function<void(qint64)> observer)
{
    transferObserver() = std::move(observer);
}

void SshSync::setTimeLimitsForTesting(milliseconds connect, milliseconds stall)
{
    connectLimitForTesting = connect.count();
    stallLimitForTesting = stall.count();
}

void SshSync::setLockTimesForTesting(milliseconds wait, std::chrono::seconds staleAfter)
{
    lockWaitForTesting = wait.count();
    staleLockForTesting = staleAfter.count();
}

void SshSync::setBeforeTakeOverForTesting(std::function<void()> hook)
{
    beforeTakeOver() = std::move(hook);
}

// The copy must stay one file in the login's default directory. The folder
// name cannot hold a '/', but it can hold a backslash, which a Windows server
// takes as a separator, and a NUL, where the C string libssh sends would end
// and so name another file; either becomes '_'. Other names are kept as
// they are, so existing copies on servers are still found.
QString SshSync::remoteFileName(const QString& localPath)
{
    QString folder = QFileInfo(localPath).dir().dirName();
    for (QChar& character : folder) {
        if (character == QLatin1Char('\\') || character == QChar(u'\0'))
            character = QLatin1Char('_');
    }
    return QLatin1Char('.') + folder + QStringLiteral("_quillmarte.sync");
}

QString SshSync::remoteLockName(const QString& localPath)
{
    return remoteFileName(localPath) + lockSuffix;
}

void SshSync::cancel()
{
    m_guard->cancel();
}

bool SshSync::isCancelled() const
{
    return m_guard->cancelled();
}

void SshSync::setProgress(Progress progress)
{
    m_progress = std::move(progress);
}

void SshSync::reportProgress(qint64 moved, qint64 total)
{
    m_guard->progress();
    if (m_progress)
        m_progress(moved, total);
    if (transferObserver())
        transferObserver()(moved);
}

bool SshSync::open()
{
    if (m_link)
        return true;
    m_failure = Failure::None;
    m_guard->reset();
    if (!m_guard->cancelled())
        m_link = connect();
    m_guard->pause();
    return m_link ? true : failed();
}

void SshSync::close()
{
    m_link.reset();
}

bool SshSync::isOpen() const
{
    return m_link != nullptr;
}

// Connects and starts SFTP, within the connection's time limit.
std::unique_ptr<SshSync::Link> SshSync::connect()
{
    m_guard->startConnecting();
    ssh_session session = connectSession();
    if (!session)
        return nullptr;
    auto link = std::make_unique<Link>(session, *m_guard);
    setSessionTimeout(session, stallLimit());
    m_guard->startWorking();
    if (!link->startSftp()) {
        m_error = tr("SFTP initialization failed.");
        return nullptr;
    }
    return link;
}

ssh_session SshSync::connectSession()
{
    if (m_guard->cancelled())
        return nullptr;
    ssh_session session = ssh_new();
    if (!session)
        return nullptr;

    const SshServer server = m_settings ? SshServer::from(*m_settings) : m_server;
    const QByteArray host = server.host.toLocal8Bit();
    const int port = server.port;
    ssh_options_set(session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    if (!sshDirectoryForTesting().isEmpty())
        ssh_options_set(session, SSH_OPTIONS_SSH_DIR,
                        QFile::encodeName(sshDirectoryForTesting()).constData());
    setSessionTimeout(session, connectLimit());

    // The TCP connection is made here rather than by libssh, so that the
    // guard knows the socket from the start. The user's SSH configuration may
    // still name another host or port.
    ssh_options_parse_config(session, nullptr);
    char* configuredHost = nullptr;
    unsigned int configuredPort = 0;
    ssh_options_get(session, SSH_OPTIONS_HOST, &configuredHost);
    ssh_options_get_port(session, &configuredPort);
    const QByteArray address = configuredHost ? QByteArray(configuredHost) : host;
    ssh_string_free_char(configuredHost);

    const platform::SocketHandle socket = connectSocket(address, configuredPort);
    if (socket == platform::invalidSocket) {
        ssh_free(session);
        m_error = tr(connectionFailed);
        return nullptr;
    }
    socket_t handedOver = static_cast<socket_t>(socket);
    ssh_options_set(session, SSH_OPTIONS_FD, &handedOver);

    if (ssh_connect(session) != SSH_OK) {
        m_guard->forgetSocket();
        ssh_free(session);
        m_error = tr(connectionFailed);
        return nullptr;
    }
    if (!verifyKnownHost(session)) {
        m_guard->forgetSocket();
        ssh_disconnect(session);
        ssh_free(session);
        return nullptr;
    }

    const QByteArray user = server.user.toLocal8Bit();
    if (ssh_userauth_publickey_auto(session, user.constData(), nullptr) != SSH_AUTH_SUCCESS) {
        m_error = tr("SSH authentication failed");
        m_guard->forgetSocket();
        ssh_disconnect(session);
        ssh_free(session);
        return nullptr;
    }
    return session;
}

// Each address in turn, each within what is left of the connection's time;
// the guard knows every candidate socket, so a cancel ends its wait.
platform::SocketHandle SshSync::connectSocket(const QByteArray& host, unsigned int port)
{
    const platform::StreamAddresses addresses(host.toStdString(), port);
    Clock::time_point deadline;
    platform::SocketHandle connected = platform::invalidSocket;
    for (std::size_t index = 0; index < addresses.count() && connected == platform::invalidSocket; ++index) {
        const platform::SocketHandle candidate = platform::openStreamSocket(addresses, index);
        if (candidate == platform::invalidSocket)
            continue;
        m_guard->watchSocket(candidate);
        const bool ok = platform::startConnect(candidate, addresses, index) &&
                        m_guard->connectTimeLeft(&deadline) &&
                        platform::finishConnect(candidate, deadline,
                                                [this] { return m_guard->reason() == Guard::Reason::None; });
        if (ok) {
            connected = candidate;
        } else {
            m_guard->forgetSocket();
            platform::closeSocket(candidate);
        }
    }
    return connected;
}

bool SshSync::verifyKnownHost(ssh_session session)
{
    const ssh_known_hosts_e state = ssh_session_is_known_server(session);

    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(session, &serverKey) != SSH_OK)
        return false;
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    const int hashed = ssh_get_publickey_hash(serverKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength);
    ssh_key_free(serverKey);
    if (hashed != 0)
        return false;
    char* hexa = ssh_get_hexa(hash, hashLength);
    const QString fingerprint = QString::fromLatin1(hexa);
    ssh_string_free_char(hexa);
    ssh_clean_pubkey_hash(&hash);

    switch (state) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
        m_error = tr("Host key for server changed. For security reasons,\n connection will be stopped.");
        return false;
    case SSH_KNOWN_HOSTS_OTHER:
        m_error = tr(
            "The host key for this server was not found but an othertype of key exists.\n An attacker might "
            "change the default server key to confuse your client into thinking the key does not exist. "
            "Aborting.");
        return false;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        return askToTrust(session, fingerprint);
    case SSH_KNOWN_HOSTS_ERROR:
        break;
    }
    m_error = QString::fromLocal8Bit(ssh_get_error(session));
    return false;
}

bool SshSync::askToTrust(ssh_session session, const QString& fingerprint)
{
    if (!m_trustHostKey)
        return false;
    // The user may take longer to answer than the connection may take.
    m_guard->pause();
    const bool trusted = m_trustHostKey(fingerprint);
    m_guard->startConnecting();
    if (!trusted)
        return false;

    errno = 0;
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        const int error = errno;
        m_error = error ? qt_error_string(error) : QString::fromLocal8Bit(ssh_get_error(session));
        return false;
    }
    return true;
}

// Runs one operation over the open connection or one of its own, and turns
// a failure the guard caused into its text.
bool SshSync::run(const std::function<bool(Link&)>& operation)
{
    m_failure = Failure::None;
    m_guard->reset();
    bool succeeded = false;
    if (!m_guard->cancelled()) {
        std::unique_ptr<Link> own;
        Link* link = m_link.get();
        if (!link) {
            own = connect();
            link = own.get();
        }
        if (link) {
            m_guard->startWorking();
            succeeded = operation(*link);
        }
        own.reset();
        m_guard->pause();
    }
    return succeeded ? true : failed();
}

// Sets the failure, with the text of the guard's reason when it caused it.
bool SshSync::failed()
{
    switch (m_guard->reason()) {
    case Guard::Reason::Cancel:
        m_failure = Failure::Cancelled;
        m_error = cancelledText();
        break;
    case Guard::Reason::ConnectTimeout:
        m_failure = Failure::TimedOut;
        m_error = connectTimedOutText();
        break;
    case Guard::Reason::Stall:
        m_failure = Failure::TimedOut;
        m_error = stalledText();
        break;
    case Guard::Reason::None:
        if (m_failure == Failure::None)
            m_failure = Failure::Error;
        return false;
    }
    // The connection is of no more use.
    m_link.reset();
    return false;
}

namespace {

// The current copy, or the aside copy when an upload broke off between its
// two renames. `missing` tells whether neither exists.
sftp_file openForReading(sftp_session sftp, const QString& remoteName, bool* missing)
{
    sftp_file file = sftp_open(sftp, sftpName(remoteName).constData(), O_RDONLY, 0);
    *missing = false;
    if (file)
        return file;
    const bool currentMissing = sftp_get_error(sftp) == SSH_FX_NO_SUCH_FILE;
    file = sftp_open(sftp, sftpName(remoteName + previousSuffix).constData(), O_RDONLY, 0);
    *missing = !file && currentMissing && sftp_get_error(sftp) == SSH_FX_NO_SUCH_FILE;
    return file;
}

} // namespace

// Reads an open remote file to its end, handing the bytes to `write` piece
// by piece; `write` sets the error text when it refuses.
bool SshSync::receive(Link& link, sftp_file remote, const std::function<bool(const char*, qint64)>& write)
{
    PipelinedReader reader(remote);
    QByteArray buffer(PipelinedReader::bufferSize, Qt::Uninitialized);
    qint64 moved = 0;
    const Clock::time_point began = Clock::now();
    for (;;) {
        // Under the lock, it is touched on a quiet connection: an answer
        // waits behind every read asked for ahead, which on a slow link
        // could take longer than the lock stays fresh. So no more is asked
        // for ahead than half the interval between touches drains, going
        // by the rate so far, and the reads stop in time for the touch.
        if (!m_heldLock.isEmpty()) {
            const milliseconds interval = lockTouchInterval();
            const qint64 sinceBegan =
                std::chrono::duration_cast<milliseconds>(Clock::now() - began).count() + 1;
            const qint64 perSecond = moved * 1000 / sinceBegan;
            reader.limitAhead(perSecond * interval.count() / 2000);
            const milliseconds drain(perSecond > 0 ? reader.ahead() * 1000 / perSecond : 0);
            const bool due = Clock::now() + drain >= m_lockTouched + interval;
            reader.holdBack(due);
            if (due && reader.quiet()) {
                if (!refreshLock(link, true))
                    return false;
                reader.holdBack(false);
            }
        }
        const qint64 count = reader.next(buffer.data());
        if (count == 0)
            return true;
        if (count < 0) {
            m_error = tr("Error while reading remote file.");
            return false;
        }
        if (!write(buffer.constData(), count) || m_guard->reason() != Guard::Reason::None)
            return false;
        moved += count;
        reportProgress(moved, std::max(reader.size(), moved));
    }
}

bool SshSync::download(const QString& localPath)
{
    return run([&](Link& link) { return downloadOver(link, localPath); });
}

bool SshSync::downloadOver(Link& link, const QString& localPath)
{
    const QString remoteName = remoteFileName(localPath);
    bool missing = false;
    RemoteFile remote(openForReading(link.sftp(), remoteName, &missing));
    if (!remote) {
        m_error = tr("Unable to open remote file: %1").arg(remoteName);
        return false;
    }
    m_guard->progress();

    // The copy is written beside the vault and only renamed over it once it
    // is complete and on disk, so a broken transfer leaves the vault as it was.
    QSaveFile incoming(localPath);
    if (!incoming.open(QIODevice::WriteOnly) || !platform::restrictToOwner(incoming.handle())) {
        m_error = tr("Unable to open file: %1").arg(localPath);
        return false;
    }
    const QString writeError = tr("Error writing to %1.").arg(localPath);

    // Compared on the way, to tell whether the local vault would lose
    // anything. One that cannot be read could not be kept, so it stays.
    QFile current(localPath);
    const bool hadLocal = current.exists();
    if (hadLocal && !current.open(QIODevice::ReadOnly)) {
        m_error = tr("Unable to open file: %1").arg(localPath);
        incoming.cancelWriting();
        return false;
    }
    bool identical = hadLocal;

    QByteArray currentPiece(PipelinedReader::bufferSize, Qt::Uninitialized);
    const bool received = receive(link, remote.get(), [&](const char* data, qint64 count) {
        if (incoming.write(data, count) != count) {
            m_error = writeError;
            return false;
        }
        if (identical)
            identical = current.read(currentPiece.data(), count) == count &&
                        std::memcmp(currentPiece.constData(), data, static_cast<size_t>(count)) == 0;
        return true;
    });
    if (!received) {
        incoming.cancelWriting();
        return false;
    }
    remote.close();
    identical = identical && current.atEnd();
    current.close();

    if (identical) {
        incoming.cancelWriting();
        return true;
    }
    if (!incoming.flush() || !platform::flushToDisk(incoming.handle())) {
        m_error = writeError;
        incoming.cancelWriting();
        return false;
    }
    if (hadLocal) {
        const QString backup = VaultBackup::keep(localPath, QDateTime::currentDateTime());
        if (backup.isEmpty()) {
            m_error = tr("Unable to keep a backup of %1.").arg(localPath);
            incoming.cancelWriting();
            return false;
        }
        qWarning().noquote() << "The local vault differed from the server's copy; it was kept as" << backup;
    }
    if (!incoming.commit()) {
        m_error = writeError;
        return false;
    }
    platform::syncFolder(QFile::encodeName(QFileInfo(localPath).absolutePath()).toStdString());
    return true;
}

SshSync::Fetch SshSync::fetchTo(const QString& localVaultPath, const QString& targetPath)
{
    Fetch fetch = Fetch::Failed;
    run([&](Link& link) { return fetchOver(link, localVaultPath, targetPath, &fetch); });
    return fetch;
}

bool SshSync::fetchOver(Link& link, const QString& localVaultPath, const QString& targetPath, Fetch* fetch)
{
    const QString remoteName = remoteFileName(localVaultPath);
    bool missing = false;
    RemoteFile remote(openForReading(link.sftp(), remoteName, &missing));
    if (!remote) {
        m_error = tr("Unable to open remote file: %1").arg(remoteName);
        if (missing)
            *fetch = Fetch::Missing;
        return false;
    }
    m_guard->progress();

    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly) || !platform::restrictToOwner(target.handle())) {
        m_error = tr("Unable to open file: %1").arg(targetPath);
        return false;
    }
    const QString writeError = tr("Error writing to %1.").arg(targetPath);
    const bool received = receive(link, remote.get(), [&](const char* data, qint64 count) {
        if (target.write(data, count) == count)
            return true;
        m_error = writeError;
        return false;
    });
    if (!received) {
        target.cancelWriting();
        return false;
    }
    remote.close();
    if (!target.flush() || !platform::flushToDisk(target.handle()) || !target.commit()) {
        m_error = writeError;
        target.cancelWriting();
        return false;
    }
    *fetch = Fetch::Fetched;
    return true;
}

bool SshSync::upload(const QString& localPath)
{
    return run([&](Link& link) { return uploadOver(link, localPath); });
}

bool SshSync::uploadOver(Link& link, const QString& localPath)
{
    const QString remoteName = remoteFileName(localPath);

    QFile local(localPath);
    if (!local.open(QIODevice::ReadOnly)) {
        m_error = tr("Unable to open %1").arg(localPath);
        return false;
    }
    const QByteArray content = local.readAll();
    const bool readWhole = local.error() == QFileDevice::NoError;
    local.close();
    if (!readWhole) {
        m_error = tr("Unable to open %1").arg(localPath);
        return false;
    }

    sftp_session sftp = link.sftp();
    const QByteArray target = sftpName(remoteName);
    const QByteArray staging = sftpName(remoteName + uploadSuffix + QLatin1Char('-')) + m_writer;
    const QByteArray previous = sftpName(remoteName + previousSuffix);

    // A leftover from an upload of ours that broke off may carry other
    // permissions; a fresh file gets the owner-only mode below.
    sftp_unlink(sftp, staging.constData());
    RemoteFile remote(sftp_open(sftp, staging.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!remote) {
        m_error = tr("Unable to open remote file: %1").arg(remoteName);
        return false;
    }
    m_guard->progress();
    const bool canSync = sftp_extension_supported(sftp, "fsync@openssh.com", "1") == 1;
    bool written = true;
    for (qint64 offset = 0; written && offset < content.size();) {
        if (!refreshLock(link, false)) {
            remote.close();
            sftp_unlink(sftp, staging.constData());
            return false;
        }
        const qint64 count = std::min(uploadPieceSize, content.size() - offset);
        written = m_guard->reason() == Guard::Reason::None &&
                  sftp_write(remote.get(), content.constData() + offset, static_cast<size_t>(count)) == count;
        offset += count;
        if (written)
            reportProgress(offset, content.size());
    }
    if (!written || (canSync && sftp_fsync(remote.get()) != 0)) {
        m_error = tr("Copying file to sftp server failed.");
        remote.close();
        sftp_unlink(sftp, staging.constData());
        return false;
    }
    if (!remote.close()) {
        m_error = tr("Unable to close remote file.");
        sftp_unlink(sftp, staging.constData());
        return false;
    }
    m_guard->progress();
    // The copy goes in only while the lock is still ours: a computer that
    // took it over meanwhile has merged from the copy we would replace.
    if (!refreshLock(link, true)) {
        sftp_unlink(sftp, staging.constData());
        return false;
    }

    // SFTP's rename does not replace an existing file. The current copy steps
    // aside first; an aside copy left by a broken upload is only dropped while
    // a current copy exists, so there is always one whole copy to read.
    const bool hadCopy = remoteExists(sftp, target);
    if (hadCopy) {
        sftp_unlink(sftp, previous.constData());
        if (sftp_rename(sftp, target.constData(), previous.constData()) != 0) {
            m_error = tr("Copying file to sftp server failed.");
            sftp_unlink(sftp, staging.constData());
            return false;
        }
    }
    if (sftp_rename(sftp, staging.constData(), target.constData()) != 0) {
        m_error = tr("Copying file to sftp server failed.");
        if (hadCopy)
            sftp_rename(sftp, previous.constData(), target.constData());
        sftp_unlink(sftp, staging.constData());
        return false;
    }
    sftp_unlink(sftp, previous.constData());
    removeAbandonedStaging(link, remoteName, staging);
    return true;
}

// Staging files of other writers, or of an older version that used the
// name "<name>.upload", whose upload broke off. A writer's file changes with
// every piece, and an upload that makes no progress for the stall limit
// gives up; one untouched for the stale age is not being written. Should its
// writer come back all the same, its rename fails and the server keeps a
// whole copy. The copy just renamed into place tells the server's time.
void SshSync::removeAbandonedStaging(Link& link, const QString& remoteName, const QByteArray& ours)
{
    sftp_session sftp = link.sftp();
    const qint64 now = remoteModified(sftp_stat(sftp, sftpName(remoteName).constData()));
    if (now < 0)
        return;
    sftp_dir folder = sftp_opendir(sftp, ".");
    if (!folder)
        return;
    const QByteArray unsuffixed = sftpName(remoteName + uploadSuffix);
    const QByteArray prefix = unsuffixed + '-';
    QList<QByteArray> abandoned;
    while (sftp_attributes entry = sftp_readdir(sftp, folder)) {
        m_guard->progress();
        const QByteArray name(entry->name);
        const qint64 modified =
            (entry->flags & SSH_FILEXFER_ATTR_ACMODTIME) ? static_cast<qint64>(entry->mtime) : -1;
        if ((name == unsuffixed || name.startsWith(prefix)) && name != ours &&
            entry->type == SSH_FILEXFER_TYPE_REGULAR && modified >= 0 &&
            now - modified >= staleLockAge().count())
            abandoned.append(name);
        sftp_attributes_free(entry);
    }
    sftp_closedir(folder);
    for (const QByteArray& name : std::as_const(abandoned))
        sftp_unlink(sftp, name.constData());
}

bool SshSync::remoteFileExists(const QString& localPath)
{
    return run([&](Link& link) { return existsOver(link, localPath); });
}

bool SshSync::existsOver(Link& link, const QString& localPath)
{
    const QString remoteName = remoteFileName(localPath);
    bool missing = false;
    RemoteFile remote(openForReading(link.sftp(), remoteName, &missing));
    if (!remote) {
        m_error = tr("Remote file %1 does not exist.").arg(remoteName);
        return false;
    }
    return true;
}

bool SshSync::keepRemoteAside(const QString& localPath, const QString& suffix)
{
    return run([&](Link& link) { return keepAsideOver(link, localPath, suffix); });
}

bool SshSync::keepAsideOver(Link& link, const QString& localPath, const QString& suffix)
{
    const QString remoteName = remoteFileName(localPath);
    const QByteArray target = sftpName(remoteName);
    if (!remoteExists(link.sftp(), target))
        return true;
    if (sftp_rename(link.sftp(), target.constData(), sftpName(remoteName + suffix).constData()) != 0) {
        m_error = tr("Unable to open remote file: %1").arg(remoteName);
        return false;
    }
    return true;
}

bool SshSync::lockRemote(const QString& localPath)
{
    return run([&](Link& link) { return lockOver(link, localPath); });
}

namespace {

// The server's clock: the modification time of a file just written there,
// or -1.
qint64 serverNow(sftp_session sftp, const QByteArray& probe)
{
    RemoteFile file(sftp_open(sftp, probe.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!file || sftp_write(file.get(), "t", 1) != 1)
        return -1;
    const qint64 now = remoteModified(sftp_fstat(file.get()));
    file.close();
    sftp_unlink(sftp, probe.constData());
    return now;
}

// Moves a stale lock out of the way under a name of our own, so that of two
// computers taking it over at once only one succeeds, and removes it if it
// is still the lock that was judged stale: the same holder, not touched
// since. False when it was not moved or turned out to be another's, or its
// holder's again.
bool takeOver(sftp_session sftp, const QByteArray& lock, const QByteArray& staleHolder, qint64 staleTime)
{
    const QByteArray aside =
        lock + ".stale-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    if (sftp_rename(sftp, lock.constData(), aside.constData()) != 0)
        return false;
    bool opened = false;
    const bool sameHolder = readSmallFile(sftp, aside, &opened) == staleHolder;
    if (!sameHolder || remoteModified(sftp_stat(sftp, aside.constData())) != staleTime) {
        sftp_rename(sftp, aside.constData(), lock.constData());
        return false;
    }
    sftp_unlink(sftp, aside.constData());
    return true;
}

} // namespace

bool SshSync::lockOver(Link& link, const QString& localPath)
{
    sftp_session sftp = link.sftp();
    const QByteArray lock = sftpName(remoteLockName(localPath));
    const QByteArray probe = sftpName(remoteFileName(localPath) + clockSuffix);
    const QByteArray ours = processToken();
    const milliseconds wait = chosen(lockWaitForTesting, usualLockWait);
    const std::chrono::seconds staleAfter = staleLockAge();
    const milliseconds pollEvery = std::clamp(wait / 20, milliseconds(20), milliseconds(500));
    const Clock::time_point giveUp = Clock::now() + wait;

    m_heldLock.clear();
    for (;;) {
        const Clock::time_point attempt = Clock::now();
        RemoteFile file(sftp_open(sftp, lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600));
        m_guard->progress();
        const int refusal = file ? SSH_FX_OK : sftp_get_error(sftp);
        if (refusal == SSH_FX_PERMISSION_DENIED || refusal == SSH_FX_NO_SUCH_FILE) {
            m_error = tr("Unable to open remote file: %1").arg(QString::fromUtf8(lock));
            return false;
        }
        if (file) {
            if (sftp_write(file.get(), ours.constData(), static_cast<size_t>(ours.size())) == ours.size() &&
                file.close()) {
                m_heldLock = lock;
                m_lockTouched = attempt;
                return true;
            }
            sftp_unlink(sftp, lock.constData());
            m_error = tr("Unable to open remote file: %1").arg(QString::fromUtf8(lock));
            return false;
        }

        // Held, or just released, or not to be made at all.
        const qint64 lockTime = remoteModified(sftp_stat(sftp, lock.constData()));
        bool opened = false;
        const QByteArray holder = readSmallFile(sftp, lock, &opened);
        m_guard->progress();
        if (lockTime < 0 || !opened) {
            if (sftp_get_error(sftp) != SSH_FX_NO_SUCH_FILE) {
                m_error = tr("Unable to open remote file: %1").arg(QString::fromUtf8(lock));
                return false;
            }
        } else {
            bool stale = holder == ours;
            if (!stale) {
                const qint64 now = serverNow(sftp, probe);
                stale = now >= 0 && now - lockTime >= staleAfter.count();
            }
            if (stale && beforeTakeOver())
                beforeTakeOver()();
            if (stale && takeOver(sftp, lock, holder, lockTime))
                continue;
        }
        if (Clock::now() >= giveUp) {
            m_error = busyText();
            m_failure = Failure::Busy;
            return false;
        }
        if (!m_guard->sleep(pollEvery))
            return false;
        m_guard->progress();
    }
}

bool SshSync::lockRefreshDue() const
{
    return !m_heldLock.isEmpty() && Clock::now() - m_lockTouched >= lockTouchInterval();
}

// Touches the held lock when it is due, or at once when forced. It is
// checked and rewritten through one handle, so the file touched is the one
// found to hold our token; writing the same bytes again sets its
// modification time by the server's own clock.
bool SshSync::refreshLock(Link& link, bool force)
{
    if (m_heldLock.isEmpty() || (!force && !lockRefreshDue()))
        return true;
    sftp_session sftp = link.sftp();
    const QByteArray ours = processToken();
    const Clock::time_point started = Clock::now();
    RemoteFile file(sftp_open(sftp, m_heldLock.constData(), O_RDWR, 0));
    const bool gone = !file && sftp_get_error(sftp) == SSH_FX_NO_SUCH_FILE;
    QByteArray holder(4096, Qt::Uninitialized);
    const ssize_t count =
        file ? sftp_read(file.get(), holder.data(), static_cast<size_t>(holder.size())) : -1;
    holder.truncate(std::max<ssize_t>(count, 0));
    m_guard->progress();
    if (gone || (count >= 0 && holder != ours)) {
        m_heldLock.clear();
        m_error = busyText();
        m_failure = Failure::Busy;
        return false;
    }
    if (count < 0 || sftp_seek64(file.get(), 0) != 0 ||
        sftp_write(file.get(), ours.constData(), static_cast<size_t>(ours.size())) != ours.size() ||
        !file.close()) {
        m_error = tr("Unable to open remote file: %1").arg(QString::fromUtf8(m_heldLock));
        return false;
    }
    m_lockTouched = started;
    m_guard->progress();
    return true;
}

void SshSync::unlockRemote(const QString& localPath)
{
    m_heldLock.clear();
    run([&](Link& link) {
        sftp_session sftp = link.sftp();
        const QByteArray lock = sftpName(remoteLockName(localPath));
        bool opened = false;
        if (readSmallFile(sftp, lock, &opened) != processToken())
            return false;
        return sftp_unlink(sftp, lock.constData()) == 0;
    });
}

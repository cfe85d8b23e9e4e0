#include "sync/sshsync.h"

#include "platform/filesync.h"
#include "vault/settingskeys.h"
#include "vault/vaultbackup.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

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

void reportProgress(qint64 bytesMoved)
{
    if (transferObserver())
        transferObserver()(bytesMoved);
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

// One operation's connection and SFTP session, torn down in the order the
// protocol wants: SFTP session, disconnect, free.
class Link
{
public:
    explicit Link(ssh_session session) : m_session(session) {}
    ~Link()
    {
        if (m_sftp)
            sftp_free(m_sftp);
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
    sftp_session m_sftp = nullptr;
};

// Takes over a connected session and starts SFTP on it; nullptr without a
// session (its error is already set) or when SFTP does not start.
std::unique_ptr<Link> openSftp(ssh_session session, QString& error)
{
    if (!session)
        return nullptr;
    auto link = std::make_unique<Link>(session);
    if (!link->startSftp()) {
        error = QStringLiteral("SFTP initialization failed.");
        return nullptr;
    }
    return link;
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

QByteArray sftpName(const QString& name)
{
    return name.toUtf8();
}

// The current copy, or the aside copy when an upload broke off between its
// two renames.
sftp_file openForReading(sftp_session sftp, const QString& remoteName)
{
    sftp_file file = sftp_open(sftp, sftpName(remoteName).constData(), O_RDONLY, 0);
    if (!file)
        file = sftp_open(sftp, sftpName(remoteName + previousSuffix).constData(), O_RDONLY, 0);
    return file;
}

bool remoteExists(sftp_session sftp, const QByteArray& name)
{
    sftp_attributes attributes = sftp_stat(sftp, name.constData());
    if (!attributes)
        return false;
    sftp_attributes_free(attributes);
    return true;
}

bool writeInPieces(sftp_file file, const QByteArray& content)
{
    qint64 offset = 0;
    while (offset < content.size()) {
        const qint64 count = std::min(uploadPieceSize, content.size() - offset);
        const ssize_t written = sftp_write(file, content.constData() + offset, static_cast<size_t>(count));
        if (written != count)
            return false;
        offset += count;
        reportProgress(offset);
    }
    return true;
}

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
    PipelinedReader(const PipelinedReader&) = delete;
    PipelinedReader& operator=(const PipelinedReader&) = delete;

    static constexpr qint64 bufferSize = std::max(downloadPieceSize, sequentialReadSize);

    // Fills `data` (bufferSize bytes) with the next piece; returns its length,
    // 0 at the end of the file, or a negative value on an error.
    qint64 next(char* data)
    {
        if (!m_sequential) {
            while (m_pending.size() < requestsInFlight && m_requested < m_size) {
                const qint64 length = std::min(downloadPieceSize, m_size - m_requested);
                const int id = sftp_async_read_begin(m_file, static_cast<uint32_t>(length));
                if (id < 0)
                    return -1;
                m_pending.push_back({id, length});
                m_requested += length;
            }
            if (!m_pending.empty()) {
                const Pending request = m_pending.front();
                m_pending.pop_front();
                const int count =
                    sftp_async_read(m_file, data, static_cast<uint32_t>(request.length), request.id);
                if (count < 0)
                    return -1;
                if (count == request.length) {
                    m_received += count;
                    return count;
                }
                m_received += count;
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
        int id;
        qint64 length;
    };

    bool goSequential()
    {
        for (const Pending& request : m_pending)
            sftp_async_read(m_file, m_scratch.data(), static_cast<uint32_t>(request.length), request.id);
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
};

} // namespace

SshSync::SshSync(QSettings* settings, TrustHostKey trustHostKey)
    : m_settings(settings), m_trustHostKey(std::move(trustHostKey))
{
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

ssh_session SshSync::connectSession()
{
    ssh_session session = ssh_new();
    if (!session)
        return nullptr;

    const int port = m_settings ? m_settings->value(SettingsKeys::SSHport).toInt() : 0;
    const QByteArray server =
        m_settings ? m_settings->value(SettingsKeys::SSHserver).toString().toLocal8Bit() : QByteArray();
    ssh_options_set(session, SSH_OPTIONS_HOST, server.constData());
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    if (!sshDirectoryForTesting().isEmpty())
        ssh_options_set(session, SSH_OPTIONS_SSH_DIR,
                        QFile::encodeName(sshDirectoryForTesting()).constData());

    if (ssh_connect(session) != SSH_OK) {
        ssh_free(session);
        m_error = QStringLiteral("SSH connection failed, check preferences?");
        return nullptr;
    }
    if (!verifyKnownHost(session)) {
        ssh_disconnect(session);
        ssh_free(session);
        return nullptr;
    }

    const QByteArray user =
        m_settings ? m_settings->value(SettingsKeys::SSHuser).toString().toLocal8Bit() : QByteArray();
    if (ssh_userauth_publickey_auto(session, user.constData(), nullptr) != SSH_AUTH_SUCCESS) {
        m_error = QStringLiteral("SSH authentication failed");
        ssh_disconnect(session);
        ssh_free(session);
        return nullptr;
    }
    return session;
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
        m_error = QStringLiteral(
            "Host key for server changed. For security reasons,\n connection will be stopped.");
        return false;
    case SSH_KNOWN_HOSTS_OTHER:
        m_error = QStringLiteral(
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
    if (!m_trustHostKey || !m_trustHostKey(fingerprint))
        return false;

    errno = 0;
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        const int error = errno;
        m_error = error ? qt_error_string(error) : QString::fromLocal8Bit(ssh_get_error(session));
        return false;
    }
    return true;
}

bool SshSync::download(const QString& localPath)
{
    const std::unique_ptr<Link> link = openSftp(connectSession(), m_error);
    if (!link)
        return false;
    const QString remoteName = remoteFileName(localPath);

    RemoteFile remote(openForReading(link->sftp(), remoteName));
    if (!remote) {
        m_error = QStringLiteral("Unable to open remote file: ") + remoteName;
        return false;
    }

    // The copy is written beside the vault and only renamed over it once it
    // is complete and on disk, so a broken transfer leaves the vault as it was.
    QSaveFile incoming(localPath);
    if (!incoming.open(QIODevice::WriteOnly) || !platform::restrictToOwner(incoming.handle())) {
        m_error = QStringLiteral("Unable to open file: ") + localPath;
        return false;
    }
    const QString writeError = QStringLiteral("Error writing to ") + localPath + QLatin1Char('.');

    // Compared on the way, to tell whether the local vault would lose
    // anything. One that cannot be read could not be kept, so it stays.
    QFile current(localPath);
    const bool hadLocal = current.exists();
    if (hadLocal && !current.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Unable to open file: ") + localPath;
        incoming.cancelWriting();
        return false;
    }
    bool identical = hadLocal;

    PipelinedReader reader(remote.get());
    QByteArray buffer(PipelinedReader::bufferSize, Qt::Uninitialized);
    QByteArray currentPiece(buffer.size(), Qt::Uninitialized);
    qint64 moved = 0;
    for (;;) {
        const qint64 count = reader.next(buffer.data());
        if (count == 0)
            break;
        if (count < 0) {
            m_error = QStringLiteral("Error while reading remote file.");
            incoming.cancelWriting();
            return false;
        }
        if (incoming.write(buffer.constData(), count) != count) {
            m_error = writeError;
            incoming.cancelWriting();
            return false;
        }
        if (identical)
            identical =
                current.read(currentPiece.data(), count) == count &&
                std::memcmp(currentPiece.constData(), buffer.constData(), static_cast<size_t>(count)) == 0;
        moved += count;
        reportProgress(moved);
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
            m_error = QStringLiteral("Unable to keep a backup of ") + localPath + QLatin1Char('.');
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

bool SshSync::upload(const QString& localPath)
{
    const std::unique_ptr<Link> link = openSftp(connectSession(), m_error);
    if (!link)
        return false;
    const QString remoteName = remoteFileName(localPath);

    QFile local(localPath);
    if (!local.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Unable to open ") + localPath;
        return false;
    }
    const QByteArray content = local.readAll();
    const bool readWhole = local.error() == QFileDevice::NoError;
    local.close();
    if (!readWhole) {
        m_error = QStringLiteral("Unable to open ") + localPath;
        return false;
    }

    sftp_session sftp = link->sftp();
    const QByteArray target = sftpName(remoteName);
    const QByteArray staging = sftpName(remoteName + uploadSuffix);
    const QByteArray previous = sftpName(remoteName + previousSuffix);

    // A leftover from a broken upload may carry other permissions; a fresh
    // file gets the owner-only mode below.
    sftp_unlink(sftp, staging.constData());
    RemoteFile remote(sftp_open(sftp, staging.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!remote) {
        m_error = QStringLiteral("Unable to open remote file: ") + remoteName;
        return false;
    }
    const bool canSync = sftp_extension_supported(sftp, "fsync@openssh.com", "1") == 1;
    if (!writeInPieces(remote.get(), content) || (canSync && sftp_fsync(remote.get()) != 0)) {
        m_error = QStringLiteral("Copying file to sftp server failed.");
        remote.close();
        sftp_unlink(sftp, staging.constData());
        return false;
    }
    if (!remote.close()) {
        m_error = QStringLiteral("Unable to close remote file.");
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
            m_error = QStringLiteral("Copying file to sftp server failed.");
            sftp_unlink(sftp, staging.constData());
            return false;
        }
    }
    if (sftp_rename(sftp, staging.constData(), target.constData()) != 0) {
        m_error = QStringLiteral("Copying file to sftp server failed.");
        if (hadCopy)
            sftp_rename(sftp, previous.constData(), target.constData());
        sftp_unlink(sftp, staging.constData());
        return false;
    }
    sftp_unlink(sftp, previous.constData());
    return true;
}

bool SshSync::remoteFileExists(const QString& localPath)
{
    const std::unique_ptr<Link> link = openSftp(connectSession(), m_error);
    if (!link)
        return false;
    const QString remoteName = remoteFileName(localPath);
    RemoteFile remote(openForReading(link->sftp(), remoteName));
    if (!remote) {
        m_error = QStringLiteral("Remote file ") + remoteName + QStringLiteral(" does not exist.");
        return false;
    }
    return true;
}

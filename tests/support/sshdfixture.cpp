// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sshdfixture.h"

#include "vault/settingskeys.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Runs a real sshd on the loopback address, with its keys, configuration, log and served folder in
// one temporary directory. The constructor makes the client key that start() requires; start()
// picks a port and launch() writes the configuration, spawns sshd and watches its log until it
// listens. ready() is the per-test entry: it starts the server if needed, rewrites known_hosts and
// empties the remote folder. The port chosen by start() is shared by restart(), trustHostKey() and
// configure(), so those come after it. Most failures pass through fail(), which stores the text
// for the caller.
const QString loopback = QStringLiteral("127.0.0.1");

// Debian's sshd is built with this privilege-separation directory and refuses
// to start as root without it; the init scripts normally make it.
const char* const privsepDirectory = "/run/sshd";

QString executable(const QString& name)
{
    // With an explicit list, only these folders are searched and PATH is ignored, so sshd is found
    // even for users whose PATH lacks the sbin folders.
    const QStringList system{QStringLiteral("/usr/sbin"),       QStringLiteral("/usr/bin"),
                             QStringLiteral("/sbin"),           QStringLiteral("/bin"),
                             QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin")};
    return QStandardPaths::findExecutable(name, system);
}

// A port nobody listens on right now. sshd may still lose it to another
// process before it binds; start() then tries another.
quint16 freePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() then reads back. A return
    // value of 0 means that one of these steps failed.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces.
QList<QByteArray> statFields(pid_t pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may itself contain a parenthesis, so the last one counts. "42 (a) b) S 7"
    // yields "S" and "7": index 0 is the state, index 1 the parent's pid.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return {};
    return stat.mid(end + 2).split(' ');
}

// Finds direct children only; stop() calls it repeatedly to reach deeper generations. A process
// that vanishes during the scan has no fields and is skipped.
QSet<pid_t> childrenOf(const QSet<pid_t>& parents)
{
    QSet<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && parents.contains(fields.at(1).toInt()))
            children.insert(pid);
    }
    return children;
}

// Gone, or a zombie: either way it holds no socket any more.
bool hasEnded(pid_t pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields.at(0) == "Z";
}

} // namespace

SshdFixture::SshdFixture() : m_dir(QDir::tempPath() + QStringLiteral("/quillmarte-sshd-XXXXXX"))
{
    if (!m_dir.isValid()) {
        fail(QStringLiteral("no temporary folder: ") + m_dir.errorString());
        return;
    }
    const QDir root(m_dir.path());
    if (!root.mkpath(QStringLiteral("server")) || !root.mkpath(QStringLiteral("client-ssh")) ||
        !root.mkpath(QStringLiteral("remote"))) {
        fail(QStringLiteral("cannot make the fixture's folders"));
        return;
    }
    // The copy is made only once the key exists, and start() takes a missing authorized_keys as
    // the sign that construction failed.
    if (makeKey(QStringLiteral("ed25519"), clientKeyPath()))
        QFile::copy(clientKeyPath() + QStringLiteral(".pub"), authorizedKeysPath());
}

SshdFixture::~SshdFixture()
{
    stop();
}

QString SshdFixture::loginUser()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString SshdFixture::serverPath(const QString& name) const
{
    return m_dir.path() + QStringLiteral("/server/") + name;
}

QString SshdFixture::hostKeyPath() const
{
    return serverPath(QStringLiteral("host_key"));
}

QString SshdFixture::sshDirectory() const
{
    return m_dir.path() + QStringLiteral("/client-ssh");
}

QString SshdFixture::knownHostsPath() const
{
    return sshDirectory() + QStringLiteral("/known_hosts");
}

QString SshdFixture::clientKeyPath() const
{
    return sshDirectory() + QStringLiteral("/id_ed25519");
}

QString SshdFixture::authorizedKeysPath() const
{
    return serverPath(QStringLiteral("authorized_keys"));
}

QString SshdFixture::remoteDirectory() const
{
    return m_dir.path() + QStringLiteral("/remote");
}

QString SshdFixture::remotePath(const QString& name) const
{
    return remoteDirectory() + QLatin1Char('/') + name;
}

bool SshdFixture::fail(const QString& message)
{
    m_error = message;
    const QByteArray log = readFile(serverPath(QStringLiteral("sshd.log")));
    // The log tail is more than a help to the reader: start() searches this text to learn whether
    // the port was already taken.
    if (!log.isEmpty())
        m_error += QStringLiteral("\nsshd log:\n") + QString::fromLocal8Bit(log.right(2000));
    return false;
}

bool SshdFixture::makeKey(const QString& type, const QString& path)
{
    const QString keygen = executable(QStringLiteral("ssh-keygen"));
    if (keygen.isEmpty())
        return fail(QStringLiteral("ssh-keygen not found (package openssh-client)"));
    // ssh-keygen asks before overwriting an existing key, and restart() reuses the host key's
    // path, so both halves are removed first.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(keygen,
                  {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), QString(),
                   QStringLiteral("-C"), QStringLiteral("quillmarte-test"), QStringLiteral("-f"), path});
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return fail(QStringLiteral("ssh-keygen -t %1 failed: %2")
                        .arg(type, QString::fromLocal8Bit(process.readAll())));
    return true;
}

bool SshdFixture::start()
{
    // An error left by the constructor says more than the general message, so it is kept.
    if (!QFile::exists(authorizedKeysPath()))
        return m_error.isEmpty() ? fail(QStringLiteral("the client key is missing")) : false;
    stop();
    // The host key survives a stop, so a later start() presents the same key, though usually on
    // another port.
    if (!QFile::exists(hostKeyPath()) && !makeKey(QStringLiteral("ed25519"), hostKeyPath()))
        return false;
    // Another process may take the free port before sshd binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        if (m_port == 0)
            return fail(QStringLiteral("no free port on 127.0.0.1"));
        if (launch(true))
            return true;
        // Only a lost race for the port is worth another attempt; any other failure would come
        // back.
        if (!m_error.contains(QStringLiteral("Address already in use")))
            return false;
    }
    return false;
}

// Keeps the port but replaces the host key, and leaves known_hosts alone, so a client that trusted
// the old key meets a changed one at the same address. The port is assigned in start(), which must
// have run before.
bool SshdFixture::restart(const QString& hostKeyType, bool withSftp)
{
    stop();
    return makeKey(hostKeyType, hostKeyPath()) && launch(withSftp);
}

bool SshdFixture::launch(bool withSftp)
{
    const QString sshd = executable(QStringLiteral("sshd"));
    if (sshd.isEmpty())
        return fail(QStringLiteral("sshd not found (package openssh-server)"));
    if (::geteuid() == 0 && ::mkdir(privsepDirectory, 0755) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1").arg(QLatin1String(privsepDirectory)));

    // Logins work by public key only. StrictModes is off because sshd would otherwise check the
    // owner and modes of the folders above authorized_keys. The VERBOSE level is needed for the
    // "Connection from" lines that connectionCount() counts.
    QStringList config{
        QStringLiteral("ListenAddress %1").arg(loopback),
        QStringLiteral("Port %1").arg(m_port),
        QStringLiteral("HostKey %1").arg(hostKeyPath()),
        QStringLiteral("PidFile %1").arg(serverPath(QStringLiteral("sshd.pid"))),
        QStringLiteral("AuthorizedKeysFile %1").arg(authorizedKeysPath()),
        QStringLiteral("StrictModes no"),
        QStringLiteral("PubkeyAuthentication yes"),
        QStringLiteral("PasswordAuthentication no"),
        QStringLiteral("KbdInteractiveAuthentication no"),
        QStringLiteral("HostbasedAuthentication no"),
        QStringLiteral("UsePAM no"),
        QStringLiteral("PermitUserRC no"),
        QStringLiteral("UseDNS no"),
        QStringLiteral("X11Forwarding no"),
        QStringLiteral("PrintMotd no"),
        QStringLiteral("LogLevel VERBOSE"),
    };
    if (::geteuid() == 0)
        config << QStringLiteral("PermitRootLogin prohibit-password");
    // Without this line sshd still accepts logins but refuses a request for the sftp subsystem.
    if (withSftp)
        config << QStringLiteral("Subsystem sftp internal-sftp -d %1").arg(remoteDirectory());
    const QString configPath = serverPath(QStringLiteral("sshd_config"));
    if (!writeFile(configPath, config.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return fail(QStringLiteral("cannot write ") + configPath);

    const QString logPath = serverPath(QStringLiteral("sshd.log"));
    // The log is appended to across launches. After a restart() on the same port, the earlier
    // run's listening line would match at once, so only bytes past this offset are searched.
    const qint64 logStart = QFileInfo(logPath).size();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(sshd);
    // -D keeps sshd in the foreground as the direct child, and -e sends its log to standard error,
    // which goes to the log file.
    m_process->setArguments({QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), configPath});
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(logPath, QIODevice::Append);
    // A test killed by its time-out must not leave the server running.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_process.reset();
        return fail(QStringLiteral("sshd did not start"));
    }

    // The closing full stop matters: it keeps port 4012 from matching a line about port 40123.
    const QByteArray listening =
        QStringLiteral("Server listening on %1 port %2.").arg(loopback).arg(m_port).toUtf8();
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (readFile(logPath).mid(logStart).contains(listening))
            return true;
        // This wait is also the polling interval: it returns true as soon as sshd ends, and
        // otherwise the log is read again after 20 ms.
        if (m_process->waitForFinished(20)) {
            m_process.reset();
            return fail(QStringLiteral("sshd ended at start-up"));
        }
    }
    stop();
    return fail(QStringLiteral("sshd did not listen within 15 s"));
}

bool SshdFixture::ready()
{
    if (!isRunning() && !start())
        return false;
    // Written every time, since a start() may have changed the port and a restart() the key.
    if (!trustHostKey())
        return fail(QStringLiteral("known_hosts could not be written"));
    const QDir remote(remoteDirectory());
    // Hidden and System bring in dot files, broken links and special files too. Subfolders are not
    // listed and so stay.
    for (const QString& name : remote.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(remote.filePath(name)))
            return fail(QStringLiteral("could not empty the remote folder: ") + name);
    }
    return true;
}

bool SshdFixture::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// sshd serves each connection from processes of its own, which outlive the
// listener when only that is killed. The whole tree is frozen first, so that
// nothing forks while it is collected, and then killed.
void SshdFixture::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        QSet<pid_t> tree{static_cast<pid_t>(m_process->processId())};
        // With listener 100, the first round stops it and finds 101, the second stops 101 and
        // finds 102, and the loop ends when a round adds nobody. A child forked just before its
        // parent froze is caught by the next scan.
        for (int round = 0; round < 50; ++round) {
            for (const pid_t pid : std::as_const(tree))
                ::kill(pid, SIGSTOP);
            const QSet<pid_t> children = childrenOf(tree);
            if (tree.contains(children))
                break;
            tree.unite(children);
        }
        for (const pid_t pid : std::as_const(tree))
            ::kill(pid, SIGKILL);
        // Only the listener is this process's own child and can be waited for; the others are
        // followed through /proc, all under one shared deadline.
        m_process->waitForFinished(10000);
        const QDeadlineTimer deadline(10000);
        for (const pid_t pid : std::as_const(tree)) {
            while (!hasEnded(pid) && !deadline.hasExpired())
                QThread::msleep(2);
        }
    }
    m_process.reset();
}

QString SshdFixture::hostKeyFingerprint() const
{
    const QList<QByteArray> fields = readFile(hostKeyPath() + QStringLiteral(".pub")).split(' ');
    if (fields.size() < 2)
        return {};
    // A .pub line holds the type, the base64 key and a comment. The hash covers the decoded key
    // and comes out as hex pairs joined by colons.
    const QByteArray blob = QByteArray::fromBase64(fields.at(1));
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex(':'));
}

bool SshdFixture::trustHostKey() const
{
    const QList<QByteArray> fields = readFile(hostKeyPath() + QStringLiteral(".pub")).split(' ');
    if (fields.size() < 2)
        return false;
    const QByteArray line = "[" + loopback.toLatin1() + "]:" + QByteArray::number(m_port) + ' ' +
                            fields.at(0) + ' ' + fields.at(1).trimmed() + '\n';
    return writeFile(knownHostsPath(), line);
}

int SshdFixture::connectionCount() const
{
    // Counts over the whole log, including runs before a restart, so a test should compare the
    // numbers before and after its own step.
    return static_cast<int>(readFile(serverPath(QStringLiteral("sshd.log"))).count("Connection from "));
}

void SshdFixture::configure(QSettings* settings, const QString& user) const
{
    settings->setValue(SettingsKeys::SSHserver, loopback);
    // This is the port at the time of the call; settings filled before a later start() may name an
    // old one.
    settings->setValue(SettingsKeys::SSHport, m_port);
    settings->setValue(SettingsKeys::SSHuser, user);
}

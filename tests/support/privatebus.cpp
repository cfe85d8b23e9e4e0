// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/privatebus.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>

// Gives a test its own D-Bus session bus and undoes every environment change afterwards.
// PrivateBus's constructor runs start(), which writes a configuration into a temporary folder,
// launches dbus-daemon on it and reads the address the daemon prints. Only then is the session bus
// variable set, through a ScopedEnvironmentVariable that remembers what was there before.
// Destruction runs the other way round: variable first, daemon second.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QByteArray& value)
    : m_name(name), m_previous(qgetenv(name)), m_hadPrevious(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    // An unset variable and one set to nothing both read back as an empty array, so the flag
    // decides between restoring and unsetting.
    if (m_hadPrevious)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

namespace {

const char sessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// No <servicedir>: the bus must not start the machine's own portal or any
// other service when a test calls a name nobody owns.
QByteArray configuration(const QString& socketPath)
{
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path=") +
           socketPath.toUtf8() +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}

} // namespace

PrivateBus::PrivateBus()
{
    // When start() fails the environment stays as it was, isValid() is false and errorString()
    // holds the reason.
    if (start())
        m_sessionBusAddress.emplace(sessionBusVariable, m_address.toUtf8());
}

PrivateBus::~PrivateBus()
{
    m_sessionBusAddress.reset();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QString PrivateBus::deadAddress() const
{
    // The daemon listens on "bus" in the same folder, so this neighbouring name has no socket
    // behind it.
    return QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("nobody-listens"));
}

bool PrivateBus::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(configuration(m_dir.filePath(QStringLiteral("bus")))) < 0) {
        m_error = QStringLiteral("cannot write ") + configPath;
        return false;
    }
    // Closing flushes the buffered text, so the daemon finds the whole configuration when it
    // starts.
    config.close();

    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the direct child that state() and kill() act on.
    m_daemon.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    // A test that crashes takes its bus with it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(SIGTERM)); });
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }

    const QDeadlineTimer deadline(10000);
    // One read may bring only part of the line, so waiting goes on until a full line, the daemon's
    // end or the deadline.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
        m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address: ") +
                  QString::fromLocal8Bit(m_daemon.readAllStandardError()).trimmed();
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
        return false;
    }
    m_address = address;
    return true;
}

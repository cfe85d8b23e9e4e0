// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/clipboardtool.h"

#include "platform/parentbound.h"
#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

// Both tools offer one type per process, as text. The mark the window gives
// a copied secret for clipboard managers (an extra type beside the text)
// cannot go with it: a clipboard of that mark alone would paste nowhere. The
// clearing after the timeout is what protects the value here.

namespace cli {

namespace {

const QString textType = QStringLiteral("text/plain;charset=utf-8");
const QString clipboardSelection = QStringLiteral("clipboard");

// How long a tool may take to start, hand over or read the clipboard.
constexpr int toolMilliseconds = 10000;
// How long a copy may take to show on the clipboard.
constexpr int settleMilliseconds = 3000;

QString findOnPath(const QProcessEnvironment& environment, const QString& name)
{
    const QStringList folders =
        environment.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        return {};
    return QStandardPaths::findExecutable(name, folders);
}

void prepare(QProcess& process, const QProcessEnvironment& environment,
             const ClipboardTool::CommandLine& command)
{
    process.setProcessEnvironment(environment);
    process.setProgram(command.program);
    process.setArguments(command.arguments);
}

QString endedText(const QProcess& process)
{
    const QString name = QFileInfo(process.program()).fileName();
    if (process.error() == QProcess::FailedToStart)
        return QCoreApplication::translate("Cli", "%1 could not be started: %2")
            .arg(name, process.errorString());
    if (process.exitStatus() == QProcess::CrashExit)
        return QCoreApplication::translate("Cli", "%1 ended abnormally.").arg(name);
    return QCoreApplication::translate("Cli", "%1 ended with exit status %2.")
        .arg(name)
        .arg(process.exitCode());
}

} // namespace

ClipboardTool ClipboardTool::forSession(const QProcessEnvironment& environment)
{
    ClipboardTool tool;
    tool.m_environment = environment;
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    if (wayland) {
        const QString copy = findOnPath(environment, QStringLiteral("wl-copy"));
        const QString paste = findOnPath(environment, QStringLiteral("wl-paste"));
        if (!copy.isEmpty() && !paste.isEmpty()) {
            tool.m_kind = Kind::Wayland;
            tool.m_copyProgram = copy;
            tool.m_pasteProgram = paste;
            return tool;
        }
    }
    if (x11) {
        const QString xclip = findOnPath(environment, QStringLiteral("xclip"));
        if (!xclip.isEmpty()) {
            tool.m_kind = Kind::X11;
            tool.m_copyProgram = xclip;
            tool.m_pasteProgram = xclip;
            return tool;
        }
    }
    if (wayland && x11)
        tool.m_problem = QCoreApplication::translate(
            "Cli", "Copying needs wl-copy and wl-paste (the wl-clipboard package) or xclip (the xclip "
                   "package); install one of them. Nothing was copied.");
    else if (wayland)
        tool.m_problem =
            QCoreApplication::translate("Cli", "Copying in a Wayland session needs wl-copy and wl-paste; "
                                               "install the wl-clipboard package. Nothing was copied.");
    else if (x11)
        tool.m_problem = QCoreApplication::translate(
            "Cli", "Copying on an X11 display needs xclip; install the xclip package. Nothing was copied.");
    else
        tool.m_problem = QCoreApplication::translate(
            "Cli", "There is no desktop session to copy to: neither WAYLAND_DISPLAY nor DISPLAY is set. "
                   "Nothing was copied.");
    return tool;
}

ClipboardTool::ClipboardTool(ClipboardTool&&) noexcept = default;
ClipboardTool& ClipboardTool::operator=(ClipboardTool&&) noexcept = default;

ClipboardTool::~ClipboardTool()
{
    release();
}

ClipboardTool::CommandLine ClipboardTool::copyCommand(bool serveInForeground) const
{
    if (m_kind == Kind::Wayland) {
        QStringList arguments{QStringLiteral("--type"), textType};
        if (serveInForeground)
            arguments.prepend(QStringLiteral("--foreground"));
        return {m_copyProgram, arguments};
    }
    // xclip serves in the background unless it is told to report, which
    // keeps it in the foreground; what it reports is not the value.
    QStringList arguments{QStringLiteral("-selection"), clipboardSelection};
    if (serveInForeground)
        arguments.prepend(QStringLiteral("-quiet"));
    return {m_copyProgram, arguments};
}

ClipboardTool::CommandLine ClipboardTool::pasteCommand() const
{
    if (m_kind == Kind::Wayland)
        return {m_pasteProgram, {QStringLiteral("--no-newline"), QStringLiteral("--type"), textType}};
    return {m_pasteProgram, {QStringLiteral("-o"), QStringLiteral("-selection"), clipboardSelection}};
}

ClipboardTool::CommandLine ClipboardTool::clearCommand() const
{
    if (m_kind == Kind::Wayland)
        return {m_copyProgram, {QStringLiteral("--clear")}};
    // The clipboard is taken with an empty text: its owner until then lets
    // go of the value and ends.
    return {m_copyProgram, {QStringLiteral("-selection"), clipboardSelection}};
}

bool ClipboardTool::copy(QByteArrayView value, bool serveInForeground, QString* reason)
{
    release();
    auto process = std::make_unique<QProcess>();
    prepare(*process, m_environment, copyCommand(serveInForeground));
    // A tool serving in the background outlives this program: it must hold
    // no pipe of ours.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // One that serves as our child ends with this program, also when it is
    // killed before it could end the tool.
    if (serveInForeground) {
        const long parent = platform::currentProcessId();
        process->setChildProcessModifier([parent] { platform::bindToParent(parent); });
    }
#endif
    process->start(QIODevice::WriteOnly);
    if (!process->waitForStarted(toolMilliseconds)) {
        if (reason)
            *reason = endedText(*process);
        return false;
    }
    process->write(value.data(), value.size());
    process->closeWriteChannel();
    if (!serveInForeground) {
        if (!process->waitForFinished(toolMilliseconds) || process->exitStatus() != QProcess::NormalExit ||
            process->exitCode() != 0) {
            if (reason)
                *reason = endedText(*process);
            process->kill();
            process->waitForFinished(toolMilliseconds);
            return false;
        }
    }
    m_server = std::move(process);
    // Done once the clipboard shows the value; a tool that ends before that
    // did not copy it.
    const QDeadlineTimer settled(settleMilliseconds);
    for (;;) {
        if (holds(value))
            return true;
        if (serveInForeground && m_server->state() == QProcess::NotRunning) {
            if (reason)
                *reason = endedText(*m_server);
            m_server.reset();
            return false;
        }
        if (settled.hasExpired())
            return true;
        if (serveInForeground)
            m_server->waitForFinished(50);
        else
            QThread::msleep(50);
    }
}

bool ClipboardTool::holds(QByteArrayView value) const
{
    QProcess process;
    prepare(process, m_environment, pasteCommand());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    bool finished = process.waitForFinished(toolMilliseconds);
    QByteArray held = process.readAllStandardOutput();
    const SecretGuard wipeHeld(held);
    if (!finished) {
        process.kill();
        process.waitForFinished(toolMilliseconds);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    return held.size() == value.size() &&
           secretsEqual(held.constData(), value.data(), std::size_t(held.size()));
}

bool ClipboardTool::clear() const
{
    QProcess process;
    prepare(process, m_environment, clearCommand());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::WriteOnly);
    process.closeWriteChannel();
    if (!process.waitForFinished(toolMilliseconds)) {
        process.kill();
        process.waitForFinished(toolMilliseconds);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void ClipboardTool::release()
{
    if (!m_server)
        return;
    if (m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(2000)) {
            m_server->kill();
            m_server->waitForFinished(toolMilliseconds);
        }
    }
    m_server.reset();
}

} // namespace cli

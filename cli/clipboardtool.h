// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace cli {

// The desktop's clipboard through its command-line tools: wl-copy and
// wl-paste in a Wayland session, xclip under X11. A value goes to the tool on
// its standard input, never on its command line, where other users of the
// computer could read it.
class ClipboardTool
{
public:
    struct CommandLine
    {
        QString program;
        QStringList arguments;
    };

    // The tool of the session the environment describes, found on its PATH:
    // wl-copy when WAYLAND_DISPLAY is set and wl-copy and wl-paste are there,
    // else xclip when DISPLAY is set and xclip is there. Without one,
    // isValid() is false and problem() says what to install.
    static ClipboardTool forSession(const QProcessEnvironment& environment);

    ClipboardTool(ClipboardTool&&) noexcept;
    ClipboardTool& operator=(ClipboardTool&&) noexcept;
    // Ends a tool still serving the value, as release() does.
    ~ClipboardTool();

    bool isValid() const { return m_kind != Kind::None; }
    QString problem() const { return m_problem; }

    // Puts `value` on the clipboard. With `serveInForeground` the tool keeps
    // serving it as a child of this program until release(); otherwise it
    // goes on serving in the background after this program ends. False with
    // `reason` set when the tool fails.
    bool copy(QByteArrayView value, bool serveInForeground, QString* reason);
    // Whether the clipboard holds exactly `value`. The copy read back is
    // compared in constant time and wiped.
    bool holds(QByteArrayView value) const;
    // Empties the clipboard: it is taken over with nothing on it.
    bool clear() const;
    // Ends the tool that serves the value, if it still runs.
    void release();

    // The command lines the tool runs with; none carries a value.
    CommandLine copyCommand(bool serveInForeground) const;
    CommandLine pasteCommand() const;
    CommandLine clearCommand() const;

private:
    enum class Kind { None, Wayland, X11 };
    ClipboardTool() = default;

    Kind m_kind = Kind::None;
    QString m_copyProgram;
    QString m_pasteProgram;
    QString m_problem;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_server;
};

} // namespace cli

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/onscreenkeyboard.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace platform {
namespace {

// Looked up on the PATH in this order; the first one found is used.
const QStringList keyboardPrograms = {QStringLiteral("onboard"), QStringLiteral("florence")};

class LinuxOnScreenKeyboard final : public OnScreenKeyboard
{
public:
    LinuxOnScreenKeyboard()
    {
        for (const QString& name : keyboardPrograms) {
            m_program = QStandardPaths::findExecutable(name);
            if (!m_program.isEmpty())
                break;
        }
    }

    bool isAvailable() const override { return !m_program.isEmpty(); }

    void launch() override
    {
        if (m_program.isEmpty())
            return;
        QProcess process;
        process.setProgram(m_program);
        process.startDetached();
    }

private:
    QString m_program; // absolute path, empty when none is installed
};

} // namespace

std::unique_ptr<OnScreenKeyboard> systemOnScreenKeyboard()
{
    return std::make_unique<LinuxOnScreenKeyboard>();
}

} // namespace platform

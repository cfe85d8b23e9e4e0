// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/onscreenkeyboard.h"

#include <QProcess>
#include <QString>

namespace platform {
namespace {

class WindowsOnScreenKeyboard final : public OnScreenKeyboard
{
public:
    // Every Windows installation ships osk.exe, so the button is always offered.
    bool isAvailable() const override { return true; }

    void launch() override
    {
        QProcess process;
        process.setProgram(QStringLiteral("\"C:\\Windows\\System32\\osk.exe\""));
        process.startDetached();
    }
};

} // namespace

std::unique_ptr<OnScreenKeyboard> systemOnScreenKeyboard()
{
    return std::make_unique<WindowsOnScreenKeyboard>();
}

} // namespace platform

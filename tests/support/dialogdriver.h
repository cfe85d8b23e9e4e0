// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

// What execWith returns for a dialog that did not close in time.
constexpr int dialogTimedOut = 99;

// Runs the dialog modally; `steps` runs once the dialog is up. A dialog that
// does not close returns dialogTimedOut instead of hanging the test.
inline int execWith(QDialog& dialog, const std::function<void()>& steps)
{
    QTimer::singleShot(0, &dialog, steps);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(dialogTimedOut); });
    watchdog.start(10000);
    return dialog.exec();
}

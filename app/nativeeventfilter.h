// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>

class LockState;
class QWidget;

// Minimises the main window, which locks the vault, when the user's session
// is locked. The news comes as a native message on Windows and, elsewhere,
// from a SessionLockSource connected to onSessionLocked(). Every native
// message is passed on.
class MyNativeEventFilter : public QAbstractNativeEventFilter
{
public:
    MyNativeEventFilter(LockState* lockState, QWidget* window);
    ~MyNativeEventFilter() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Minimises the window unless the vault is locked already. Unlocking the
    // session has no counterpart: the vault stays locked.
    void onSessionLocked();

private:
    LockState* m_lockState;
    QWidget* m_window;
};

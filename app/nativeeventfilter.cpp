// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/nativeeventfilter.h"

#include "platform/sessionmessage.h"
#include "vault/lockstate.h"

#include <QByteArray>
#include <QWidget>

// Both the Windows message and a direct call end in onSessionLocked(); the two pointers are not
// owned, and either may be null.
MyNativeEventFilter::MyNativeEventFilter(LockState* lockState, QWidget* window)
    : m_lockState(lockState), m_window(window)
{
}

MyNativeEventFilter::~MyNativeEventFilter() = default;

bool MyNativeEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == QByteArrayLiteral("windows_generic_MSG") && platform::isSessionLockMessage(message))
        onSessionLocked();
    return false;
}

void MyNativeEventFilter::onSessionLocked()
{
    // Without a lock state the vault counts as unlocked, so the window is still minimised.
    if (m_lockState && m_lockState->isLocked())
        return;
    if (m_window)
        m_window->showMinimized();
}

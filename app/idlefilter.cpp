// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/idlefilter.h"

#include "vault/lockstate.h"
#include "vault/settingskeys.h"

#include <QEvent>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>

IdleFilter::IdleFilter(QObject* parent, int interval)
    : QObject(parent), m_timer(new QTimer(this)), m_interval(interval)
{
    m_timer->start(m_interval);
    connect(m_timer, &QTimer::timeout, this, &IdleFilter::Timeout);
}

IdleFilter::~IdleFilter() = default;

int IdleFilter::intervalFromSettings(const QSettings& settings)
{
    bool isNumber = false;
    qint64 minutes = settings.value(SettingsKeys::LockInterval).toLongLong(&isNumber);
    // A zero interval would fire the countdown at once, over and over, and
    // relock the vault right after each unlock; what no one could have meant
    // counts as not set.
    if (!isNumber || minutes <= 0)
        minutes = SettingsKeys::DefaultLockIntervalMinutes;
    // The preferences allow 1 to 60 minutes; a value edited by hand must not
    // overflow.
    return static_cast<int>(
        std::min<qint64>(std::min<qint64>(minutes, INT_MAX) * SettingsKeys::MillisecondsPerMinute, INT_MAX));
}

void IdleFilter::setMainWindow(QWidget* window)
{
    m_window = window;
}

void IdleFilter::setLockState(LockState* lockState)
{
    m_lockState = lockState;
}

int IdleFilter::interval() const
{
    return m_interval;
}

void IdleFilter::setInterval(int interval)
{
    m_interval = interval;
    m_timer->setInterval(m_interval);
}

// Only what the user does counts. Paints, update requests, timers, window
// activation and posted internal events happen on their own (a blinking text
// cursor repaints twice a second) and must not keep the vault open.
bool IdleFilter::isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Runs for every event of the application, so it does no more than this.
bool IdleFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (isUserInput(event->type()))
        m_timer->start(m_interval);
    return QObject::eventFilter(watched, event);
}

// The window's minimise does the locking. The countdown goes on, and its later
// expiries find the vault locked.
void IdleFilter::Timeout()
{
    if (m_lockState && m_lockState->isLocked())
        return;
    if (m_window)
        m_window->showMinimized();
}

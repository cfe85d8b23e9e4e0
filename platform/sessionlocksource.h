// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QDBusConnection;

namespace platform {

// Reports that the user's session has been locked, where the system says so
// other than by a window message: on Linux the login manager's Lock of this
// session and its PrepareForSleep(true) on the system bus, and a screen saver
// coming on (ActiveChanged(true)) on the session bus. Unlocking, waking up
// and the screen saver going off are not reported. Where there is no bus or
// no such service, it simply never reports anything.
//
// On Windows the lock arrives as a window message, which the native event
// filter handles; there this object never reports anything either.
class SessionLockSource : public QObject
{
    Q_OBJECT

public:
    // Listens on the system's buses.
    explicit SessionLockSource(QObject* parent = nullptr);
    // Listens on the given connections, in the roles of the system bus and
    // the session bus.
    SessionLockSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                      QObject* parent = nullptr);
    ~SessionLockSource() override;

    // The object path of the login session whose Lock is followed. The login
    // manager is asked without waiting for it, so this stays empty until it
    // has answered, and for good when it cannot tell.
    QString loginSessionPath() const { return m_loginSessionPath; }

signals:
    void sessionLocked();

private:
    QString m_loginSessionPath;
};

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionlocksource.h"

#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <functional>

// Every subscription below names the service that sends the signal. Qt D-Bus
// then asks the bus for the messages of that name's current owner only, and
// checks the sender of each one against the owner again before it delivers,
// so another client of the bus cannot send a lock in that service's name.
// Subscribing needs no answer from the service; only the login session has to
// be looked up, and that is asked without waiting.

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
constexpr char loginManagerInterfaceName[] = "org.freedesktop.login1.Manager";
constexpr char loginSessionInterfaceName[] = "org.freedesktop.login1.Session";

// The lookup does not hold anything up; the limit only keeps a login manager
// that never answers from leaving a call pending for D-Bus's default 25 s.
constexpr int lookupTimeoutMs = 3000;

struct ScreenSaver
{
    const char* service; // also the interface name
    const char* path;
};

const ScreenSaver screenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"},
};

// Proxies with one Qt signal per D-Bus signal followed: connecting to such a
// signal makes Qt D-Bus subscribe to the D-Bus signal of the same name.

class LoginManager : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    LoginManager(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(loginService, loginManagerPath, loginManagerInterfaceName, bus, parent)
    {
    }

signals:
    void PrepareForSleep(bool start);
};

class LoginSession : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    LoginSession(const QString& path, const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(loginService, path, loginSessionInterfaceName, bus, parent)
    {
    }

signals:
    void Lock();
};

class ScreenSaverProxy : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    ScreenSaverProxy(const ScreenSaver& screenSaver, const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(QLatin1String(screenSaver.service), QLatin1String(screenSaver.path),
                                 screenSaver.service, bus, parent)
    {
    }

signals:
    void ActiveChanged(bool active);
};

QDBusMessage loginManagerCall(const QString& method, const QVariant& argument)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(loginService, loginManagerPath, loginManagerInterface, method);
    call << argument;
    // Without a running login manager there is no session to follow; the
    // lookup is no reason to start one.
    call.setAutoStartService(false);
    return call;
}

// Sends `call`, which answers with a session's object path, and hands the path
// to `answered` once the answer is in: an empty path when the call failed,
// timed out or answered something else.
void askForSessionPath(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
                       const std::function<void(const QString&)>& answered)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, lookupTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, answered] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        answered(reply.isValid() ? reply.value().path() : QString());
    });
}

} // namespace

namespace platform {

SessionLockSource::SessionLockSource(QObject* parent)
    : SessionLockSource(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

SessionLockSource::SessionLockSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                                     QObject* parent)
    : QObject(parent)
{
    if (systemBus.isConnected()) {
        auto* manager = new LoginManager(systemBus, this);
        connect(manager, &LoginManager::PrepareForSleep, this, [this](bool start) {
            if (start)
                emit sessionLocked();
        });

        const auto follow = [this, systemBus](const QString& path) {
            if (path.isEmpty())
                return;
            m_loginSessionPath = path;
            auto* session = new LoginSession(path, systemBus, this);
            connect(session, &LoginSession::Lock, this, &SessionLockSource::sessionLocked);
        };
        // A program started by the desktop may run outside any login session
        // (in a scope of the user's service manager, for one); "auto" then
        // stands for the session of the user's display.
        const QDBusMessage bySessionName =
            loginManagerCall(QStringLiteral("GetSession"), QStringLiteral("auto"));
        askForSessionPath(systemBus,
                          loginManagerCall(QStringLiteral("GetSessionByPID"),
                                           static_cast<uint>(QCoreApplication::applicationPid())),
                          this, [this, systemBus, bySessionName, follow](const QString& path) {
                              if (path.isEmpty())
                                  askForSessionPath(systemBus, bySessionName, this, follow);
                              else
                                  follow(path);
                          });
    }

    if (sessionBus.isConnected()) {
        for (const ScreenSaver& screenSaver : screenSavers) {
            auto* proxy = new ScreenSaverProxy(screenSaver, sessionBus, this);
            connect(proxy, &ScreenSaverProxy::ActiveChanged, this, [this](bool active) {
                if (active)
                    emit sessionLocked();
            });
        }
    }
}

SessionLockSource::~SessionLockSource() = default;

} // namespace platform

#include "sessionlocksource_linux.moc"

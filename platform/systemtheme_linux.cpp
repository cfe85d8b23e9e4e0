// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/systemtheme.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QVariant>

// The preference comes from the desktop portal's settings.
namespace platform {
namespace {

// Start-up waits this long at most; a portal that is slow, absent or broken
// means light.
constexpr int answerBudgetMs = 200;
constexpr quint32 preferDark = 1;

const QString connectionName = QStringLiteral("quillmarte-system-theme");

QDBusMessage readColorScheme(const QDBusConnection& bus, const QString& method,
                             const QDeadlineTimer& deadline)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), method);
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const int timeout = static_cast<int>(qMax<qint64>(1, deadline.remainingTime()));
    return bus.call(call, QDBus::Block, timeout);
}

// ReadOne answers with a variant holding the value; the older Read wraps that
// variant in one more.
bool prefersDark(const QDBusMessage& reply, int variantLayers)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    QVariant value = reply.arguments().constFirst();
    for (int layer = 0; layer < variantLayers; ++layer) {
        if (value.metaType() != QMetaType::fromType<QDBusVariant>())
            return false;
        value = value.value<QDBusVariant>().variant();
    }
    return value.metaType() == QMetaType::fromType<uint>() && value.toUInt() == preferDark;
}

bool askPortal(const QDBusConnection& bus, const QDeadlineTimer& deadline)
{
    const QDBusMessage reply = readColorScheme(bus, QStringLiteral("ReadOne"), deadline);
    if (reply.type() == QDBusMessage::ErrorMessage && QDBusError(reply).type() == QDBusError::UnknownMethod) {
        if (deadline.hasExpired())
            return false;
        return prefersDark(readColorScheme(bus, QStringLiteral("Read"), deadline), 2);
    }
    return prefersDark(reply, 1);
}

} // namespace

bool systemPrefersDarkTheme()
{
    // A connection of its own, closed again, rather than the shared session
    // bus: that one is made once per process and would keep whatever bus it
    // first found. The address is taken from the environment on every call.
    const QDeadlineTimer deadline(answerBudgetMs);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    bool dark = false;
    {
        const QDBusConnection bus =
            address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)
                              : QDBusConnection::connectToBus(address, connectionName);
        if (bus.isConnected() && !deadline.hasExpired())
            dark = askPortal(bus, deadline);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return dark;
}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the desktop portal's settings on the session bus: answers the
// appearance color-scheme with a chosen value, or answers late, or not at all.
//
// The tests start it on their private bus. By hand, to see the program in its
// dark look without changing the desktop, run both on a bus of their own:
//
//   dbus-run-session -- sh -c 'fakeportal --color-scheme 1 & sleep 0.5; quillmarte'

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {

// Serves one fixed appearance setting over D-Bus, in the way the command line asks for. main()
// turns the options into a Behaviour, exports a SettingsPortal holding a copy of it, claims the
// service name and reports on stdout before it enters the event loop. Calls then arrive in
// handleMessage(), which refuses unknown methods and other settings, and otherwise replies at
// once, replies from a timer or stays silent. The exit code is 2 for an unusable option value and
// 1 when the bus cannot be used.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

struct Behaviour
{
    // The type held here decides the D-Bus type of the answer: uint goes out as u, int as i and
    // QString as s.
    QVariant value;
    bool readOnly = false; // like portals that predate ReadOne
    bool neverAnswer = false;
    int delayMs = 0;
};

// A virtual object receives the raw messages, so it can hold back a reply, delay it or choose the
// error name, which ordinary exported slots would not do as directly.
class SettingsPortal : public QDBusVirtualObject
{
public:
    explicit SettingsPortal(const Behaviour& behaviour) : m_behaviour(behaviour) {}

    // Lists ReadOne only when handleMessage() would accept it, so introspection and behaviour
    // agree.
    QString introspect(const QString&) const override
    {
        QString xml = QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">\n");
        if (!m_behaviour.readOnly)
            xml += QStringLiteral(
                "  <method name=\"ReadOne\"><arg type=\"s\" name=\"namespace\" direction=\"in\"/>"
                "<arg type=\"s\" name=\"key\" direction=\"in\"/>"
                "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>\n");
        xml += QStringLiteral("  <method name=\"Read\"><arg type=\"s\" name=\"namespace\" direction=\"in\"/>"
                              "<arg type=\"s\" name=\"key\" direction=\"in\"/>"
                              "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>\n"
                              "</interface>\n");
        return xml;
    }

    // Returning true tells Qt that the message was dealt with. Each path does so, even the silent
    // one, because false would make Qt send an error reply of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString method = message.member();
        // D-Bus lets a method call leave out its interface, so an empty one is accepted.
        const bool known = (message.interface() == settingsInterface || message.interface().isEmpty()) &&
                           (method == QLatin1String("Read") ||
                            (method == QLatin1String("ReadOne") && !m_behaviour.readOnly));
        if (!known) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                     QStringLiteral("No such method: ") + method));
            return true;
        }

        const QVariantList arguments = message.arguments();
        // The count is tested first, which makes the two at() calls valid. These refusals come
        // before the silent and delayed cases, so they are sent at once whatever the options say.
        if (arguments.size() != 2 ||
            arguments.at(0).toString() != QLatin1String("org.freedesktop.appearance") ||
            arguments.at(1).toString() != QLatin1String("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }

        // The caller gets no reply at all and has to run into its own timeout.
        if (m_behaviour.neverAnswer)
            return true;

        // Read wraps the value in one variant more than ReadOne does.
        QVariant answer = QVariant::fromValue(QDBusVariant(m_behaviour.value));
        // For the value 1, ReadOne answers variant(1) and Read answers variant(variant(1)).
        if (method == QLatin1String("Read"))
            answer = QVariant::fromValue(QDBusVariant(answer));
        const QDBusMessage reply = message.createReply(answer);
        if (m_behaviour.delayMs > 0) {
            // The lambda holds copies of the connection and the reply, as the references passed in
            // may be gone when the timer fires. With the portal as context, the timer is dropped
            // if the portal is destroyed.
            QTimer::singleShot(m_behaviour.delayMs, this, [connection, reply] { connection.send(reply); });
        } else {
            connection.send(reply);
        }
        return true;
    }

private:
    Behaviour m_behaviour;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers the desktop portal's color-scheme setting on the session bus."));
    parser.addHelpOption();
    const QCommandLineOption schemeOption(
        QStringLiteral("color-scheme"), QStringLiteral("Value to answer: 0 no preference, 1 dark, 2 light."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption typeOption(
        QStringLiteral("value-type"),
        QStringLiteral("Type of the answer: uint32 (as real portals), int32 or string."),
        QStringLiteral("type"), QStringLiteral("uint32"));
    const QCommandLineOption readOnlyOption(
        QStringLiteral("read-only"), QStringLiteral("Answer only Read, like portals that predate ReadOne."));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Answer after this many milliseconds."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption noReplyOption(QStringLiteral("no-reply"), QStringLiteral("Never answer."));
    parser.addOptions({schemeOption, typeOption, readOnlyOption, delayOption, noReplyOption});
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(application);

    Behaviour behaviour;
    bool schemeOk = false;
    // Text and negative numbers clear schemeOk, but there is no upper limit: 7 is served as it
    // stands, which allows values outside the documented 0 to 2.
    const uint scheme = parser.value(schemeOption).toUInt(&schemeOk);
    bool delayOk = false;
    behaviour.delayMs = parser.value(delayOption).toInt(&delayOk);
    const QString type = parser.value(typeOption);
    // An unknown type name matches no branch and leaves the value invalid, which the check below
    // turns into an error.
    if (type == QLatin1String("uint32"))
        behaviour.value = QVariant::fromValue(scheme);
    else if (type == QLatin1String("int32"))
        behaviour.value = QVariant::fromValue(static_cast<int>(scheme));
    else if (type == QLatin1String("string"))
        behaviour.value = QVariant::fromValue(QString::number(scheme));
    if (!schemeOk || !delayOk || behaviour.delayMs < 0 || !behaviour.value.isValid()) {
        std::fprintf(stderr, "fakeportal: bad option value\n");
        return 2;
    }
    behaviour.readOnly = parser.isSet(readOnlyOption);
    behaviour.neverAnswer = parser.isSet(noReplyOption);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fakeportal: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    SettingsPortal portal(behaviour);
    // The object is exported before the name is claimed, so a client that sees the name appear
    // already finds the object behind it.
    if (!bus.registerVirtualObject(portalPath, &portal, QDBusConnection::SingleNode)) {
        std::fprintf(stderr, "fakeportal: cannot export %s\n", qPrintable(portalPath));
        return 1;
    }
    // Fails when another process owns the name, as a real desktop portal does on a normal session
    // bus.
    if (!bus.registerService(portalService)) {
        std::fprintf(stderr, "fakeportal: %s is taken on this bus; run under dbus-run-session\n",
                     qPrintable(portalService));
        return 1;
    }

    // The tests wait for this line before they call.
    std::printf("fakeportal: serving color-scheme %u\n", scheme);
    // Output to a pipe is buffered in blocks, so without the flush a waiting test would not see
    // the line while the event loop runs.
    std::fflush(stdout);
    return application.exec();
}

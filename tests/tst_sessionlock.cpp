// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The session-lock source on two private dbus-daemons, one standing in for
// the system bus and one for the session bus. The test plays the login
// manager, the screen savers and an impostor, each on a connection of its
// own, and emits their signals.

#include "app/nativeeventfilter.h"
#include "app/resources.h"
#include "mainwindow/quillmarte.h"
#include "platform/sessionlocksource.h"
#include "support/passphraseanswerer.h"
#include "support/privatebus.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Checks which D-Bus signals make platform::SessionLockSource emit sessionLocked, and what that
// does to an open vault. Apart from noBus(), a test starts a Buses, builds the source on its two
// listener connections, lets the subscriptions reach the bus, sends a Signal through deliver() and
// counts the emissions. deliver() sends a mark after the signal under test, so a count of zero
// means that the signal was ignored and not merely late. The order is fixed: fake services first,
// then the source and its Marker, then a round trip on the listener, then the signal.
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// Three distinct paths, so that loginSessionPath() alone tells which lookup supplied the session.
// The fake login manager never returns otherSession, so a Lock there belongs to somebody else.
const QString ownSession = QStringLiteral("/org/freedesktop/login1/session/_34");
const QString displaySession = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString otherSession = QStringLiteral("/org/freedesktop/login1/session/c7");

const QString freedesktopScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString gnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString xfceScreenSaver = QStringLiteral("org.xfce.ScreenSaver");
// Not a bus name but a key that FakeDesktop::sender() maps to the client owning no name.
// Parentheses are not allowed in bus names, so it cannot clash with a service.
const QString impostor = QStringLiteral("(impostor)");

// Used twice: to create the vault through the PassphraseAnswerer and to open the saved file again
// in readVault().
const QString passphrase = QStringLiteral("correct horse battery");

// Generous: it only has to tell a start-up that waits for an answer from one
// that does not.
constexpr qint64 hangLimitMs = 1500;

// connectToBus() returns the existing connection when a name is already in use, so each Client
// needs a fresh name to be a separate peer on the bus.
int connectionCounter = 0;

// A connection of the test's own to one of the buses.
class Client
{
public:
    explicit Client(const QString& address)
        : m_name(QStringLiteral("tst_sessionlock-%1").arg(++connectionCounter)),
          m_bus(QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~Client()
    {
        // disconnectFromBus() only closes the connection once no QDBusConnection object refers to
        // it any more, so the member lets go of it first.
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_name);
    }
    // A copy would share the connection name, and the first of the two to be destroyed would
    // disconnect the other.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    QDBusConnection& bus() { return m_bus; }

    // Returns once the bus has handled everything this connection sent
    // before: it answers one connection's messages in order.
    bool roundTrip()
    {
        // GetId is answered by the bus daemon itself, so this works with no service running. Block
        // waits without an event loop, so signals that arrive meanwhile are handled later. An
        // error or five seconds without a reply gives false.
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        return m_bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    bool emitSignal(const QString& path, const QString& interface, const QString& member,
                    const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
        message.setArguments(arguments);
        // send() only queues the message. The round trip makes true mean that the bus has
        // processed the signal, though not yet that a receiver has handled it.
        return m_bus.send(message) && roundTrip();
    }

private:
    // Declared before m_bus because members are initialised in declaration order and m_bus is
    // opened under this name.
    QString m_name;
    QDBusConnection m_bus;
};

// The login manager's two ways to find a session: an empty path answers
// with an error.
class FakeLoginManager : public QDBusVirtualObject
{
public:
    // The answer to GetSessionByPID; displaySession is the answer to GetSession("auto"). Both have
    // to be set before the source sends its lookups.
    QString sessionOfPid;
    QString displaySession;
    bool silent = false;
    QList<uint> askedPids;
    QStringList askedSessionNames;

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt that the call has been dealt with; false makes Qt send an error
    // reply itself, which is what a call to another method gets.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QString path;
        if (message.member() == QLatin1String("GetSessionByPID") && message.arguments().size() == 1) {
            // Recorded before `silent` is looked at, so a test can see that the question arrived
            // even when no answer is sent.
            askedPids << message.arguments().constFirst().toUInt();
            path = sessionOfPid;
        } else if (message.member() == QLatin1String("GetSession") && message.arguments().size() == 1) {
            const QString name = message.arguments().constFirst().toString();
            askedSessionNames << name;
            // A name other than "auto" leaves the path empty and so ends in the NoSuchSession
            // error.
            if (name == QLatin1String("auto"))
                path = displaySession;
        } else {
            return false;
        }
        // Claims the call without replying, which leaves the caller waiting. Returning false here
        // would give it an error at once.
        if (silent)
            return true;
        if (path.isEmpty()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                                     QStringLiteral("No session")));
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        }
        return true;
    }
};

// A signal the test sends to itself after the signal under test. The bus
// delivers both in order, so once this one is in, the other was delivered
// or dropped.
class MarkProxy : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    MarkProxy(const QString& sender, const QDBusConnection& bus, QObject* parent = nullptr)
        : QDBusAbstractInterface(sender, QStringLiteral("/mark"), "org.example.Mark", bus, parent)
    {
    }

signals:
    void Mark();
};

// Any freedesktop screen saver signal, from whoever sends it.
class AnyScreenSaver : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    // The empty service name leaves the sender out of the subscription, so only path, interface
    // and member have to match.
    explicit AnyScreenSaver(const QDBusConnection& bus)
        : QDBusAbstractInterface(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                 "org.freedesktop.ScreenSaver", bus, nullptr)
    {
    }

signals:
    void ActiveChanged(bool active);
};

enum class Bus { System, Session };

// The services of one bus, each on a connection of its own, and a client
// that owns no name.
class FakeDesktop
{
public:
    explicit FakeDesktop(const QString& address) : m_impostor(address)
    {
        // With one connection for each name, a test can send one service's signal from the
        // connection of another. The names are only claimed in start(), which can report a
        // failure.
        for (const QString& service :
             {loginService, freedesktopScreenSaver, gnomeScreenSaver, xfceScreenSaver})
            m_owners[service] = std::make_unique<Client>(address);
    }

    // `loginManager`, when given, answers the session lookups.
    bool start(bool ownLoginName, FakeLoginManager* loginManager)
    {
        // Registered before the name is claimed, so nobody can find the service on the bus while
        // its object is still absent. SingleNode covers the manager's path alone, not the session
        // paths below it.
        if (loginManager &&
            !m_owners.at(loginService)
                 ->bus()
                 .registerVirtualObject(managerPath, loginManager, QDBusConnection::SingleNode))
            return false;
        for (const auto& [service, client] : m_owners) {
            // The connection stays open without the name, so sender(loginService) still returns a
            // client, but its signals no longer come from the name's owner.
            if (service == loginService && !ownLoginName)
                continue;
            if (!client->bus().registerService(service))
                return false;
        }
        // registerService() already fails on a dead connection, which covers the owners. The
        // impostor registers nothing, so its connection is checked here.
        return m_impostor.bus().isConnected();
    }

    // An unknown service name makes at() throw, so only the four names from the constructor and
    // `impostor` may be passed.
    Client& sender(const QString& service)
    {
        return service == impostor ? m_impostor : *m_owners.at(service);
    }

private:
    Client m_impostor;
    // Held by pointer because a Client can be neither copied nor moved.
    std::map<QString, std::unique_ptr<Client>> m_owners;
};

// Both buses with their fake services, and the connections the source listens on.
struct Buses
{
    // Members are destroyed in reverse order: the services and listeners disconnect before
    // loginManager and the two PrivateBus objects go.
    PrivateBus system;
    PrivateBus session;
    FakeLoginManager loginManager;
    std::unique_ptr<Client> listenerSystem;
    std::unique_ptr<Client> listenerSession;
    std::unique_ptr<FakeDesktop> systemServices;
    std::unique_ptr<FakeDesktop> sessionServices;

    QString errorString() const { return system.isValid() ? session.errorString() : system.errorString(); }

    // The session bus gets the login name too, but never an object that answers lookups. With
    // withLoginManager false, the system bus has neither the name nor the object.
    bool start(bool withLoginManager = true)
    {
        if (!system.isValid() || !session.isValid())
            return false;
        listenerSystem = std::make_unique<Client>(system.address());
        listenerSession = std::make_unique<Client>(session.address());
        systemServices = std::make_unique<FakeDesktop>(system.address());
        sessionServices = std::make_unique<FakeDesktop>(session.address());
        // Every name is owned on both buses, so that a signal on the wrong
        // bus comes from the name's owner there.
        return systemServices->start(withLoginManager, withLoginManager ? &loginManager : nullptr) &&
               sessionServices->start(true, nullptr);
    }

    Client& listener(Bus bus) { return bus == Bus::System ? *listenerSystem : *listenerSession; }
    FakeDesktop& services(Bus bus) { return bus == Bus::System ? *systemServices : *sessionServices; }
};

// Marks the signals sent to one listener, see MarkProxy.
class Marker
{
public:
    // `address` must be that of the bus `listener` is on. On the other bus the mark would never
    // arrive and waitForDelivery() would time out.
    Marker(Client& listener, const QString& address) : m_sender(address)
    {
        // The sender owns no well-known name, so the proxy is bound to its unique connection name.
        // The subscription goes out on the listener's connection, so the listener needs a round
        // trip before the first mark is sent.
        m_proxy = std::make_unique<MarkProxy>(m_sender.bus().baseService(), listener.bus());
        QObject::connect(m_proxy.get(), &MarkProxy::Mark, m_proxy.get(), [this] { ++m_received; });
    }

    // Waits until everything sent before the call has reached the listener.
    bool waitForDelivery()
    {
        // Fixed before sending, so marks from earlier calls do not count: after one delivery
        // m_received is 1 and the next call waits for 2. The wait runs the event loop, which also
        // lets the source handle its signals.
        const int expected = m_received + 1;
        return m_sender.emitSignal(QStringLiteral("/mark"), QStringLiteral("org.example.Mark"),
                                   QStringLiteral("Mark"), {}) &&
               QTest::qWaitFor([&] { return m_received == expected; }, 5000);
    }

private:
    Client m_sender;
    std::unique_ptr<MarkProxy> m_proxy;
    int m_received = 0;
};

// One signal as a test row describes it: which bus, who sends it and what it contains. `sender` is
// a key for FakeDesktop::sender() and is independent of `interface`, so the two can be made to
// disagree.
struct Signal
{
    Bus bus = Bus::Session;
    QString sender;
    QString path;
    QString interface;
    QString member;
    QVariantList arguments;
};

Signal sessionSignal(const QString& member, const QString& path = ownSession)
{
    return {Bus::System, loginService, path, sessionInterface, member, {}};
}

// `start` is true before the machine sleeps and false after it wakes; both use the same member, so
// the source has to read the argument.
Signal sleepSignal(bool start, Bus bus = Bus::System)
{
    return {bus, loginService, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), {start}};
}

Signal screenSaverSignal(const QString& service, bool active, Bus bus = Bus::Session)
{
    // The path follows from the name: "org.gnome.ScreenSaver" gives "/org/gnome/ScreenSaver".
    // replace() changes the string in place, hence the copy.
    const QString path = QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
    return {bus, service, path, service, QStringLiteral("ActiveChanged"), {active}};
}

// Works on a copy and changes only the sender. Path, interface, member and arguments stay those of
// the genuine signal, so nothing but the sender can be the reason to reject it.
Signal fromImpostor(Signal signal)
{
    signal.sender = impostor;
    return signal;
}

// Sends `signal` and waits until the listener has had it.
bool deliver(Buses& buses, Marker& marker, const Signal& signal)
{
    // The signal and the mark come from different connections, which the bus may read in either
    // order. emitSignal() returns only after the bus has processed the signal, and the mark is
    // sent after that.
    return buses.services(signal.bus)
               .sender(signal.sender)
               .emitSignal(signal.path, signal.interface, signal.member, signal.arguments) &&
           marker.waitForDelivery();
}

// Once the source knows its session, everything it subscribed to is in
// place when its connections have had a round trip.
bool waitUntilListening(Buses& buses, const platform::SessionLockSource& source, const QString& session)
{
    return QTest::qWaitFor([&] { return source.loginSessionPath() == session; }, 5000) &&
           buses.listenerSystem->roundTrip() && buses.listenerSession->roundTrip();
}

// Opens the file with a Database of its own, so the result shows what is on disk and not what the
// window holds in memory. The failure text is not JSON, so a comparison with the expected entries
// fails and shows why.
QByteArray readVault(const QString& location)
{
    Database database;
    if (!database.load(reinterpret_cast<const char16_t*>(passphrase.utf16()), location))
        return QByteArrayLiteral("(the vault does not open)");
    return QJsonDocument(database.entries().toJsonArray()).toJson(QJsonDocument::Compact);
}

} // namespace

// addColumn() and QFETCH pass a Signal through Qt's meta-type system. The macro specialises a
// template of Qt's and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Signal)
Q_DECLARE_METATYPE(Bus)

class TestSessionLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void reportsLocks_data();
    void reportsLocks();
    void findsLoginSession_data();
    void findsLoginSession();
    void impostorDeliveredToProcess();
    void noBus();

    void lockSignalLocksVault_data();
    void lockSignalLocksVault();
};

void TestSessionLock::initTestCase()
{
    prepareTestApplication();
}

void TestSessionLock::reportsLocks_data()
{
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<bool>("reported");

    QTest::newRow("this session locked") << sessionSignal(QStringLiteral("Lock")) << true;
    QTest::newRow("this session unlocked") << sessionSignal(QStringLiteral("Unlock")) << false;
    // Differs from the first row only in the object path; sender, bus and member are all correct.
    QTest::newRow("another session locked") << sessionSignal(QStringLiteral("Lock"), otherSession) << false;
    QTest::newRow("going to sleep") << sleepSignal(true) << true;
    QTest::newRow("waking up") << sleepSignal(false) << false;
    QTest::newRow("freedesktop screen saver on") << screenSaverSignal(freedesktopScreenSaver, true) << true;
    QTest::newRow("freedesktop screen saver off")
        << screenSaverSignal(freedesktopScreenSaver, false) << false;
    QTest::newRow("GNOME screen saver on") << screenSaverSignal(gnomeScreenSaver, true) << true;
    QTest::newRow("GNOME screen saver off") << screenSaverSignal(gnomeScreenSaver, false) << false;
    QTest::newRow("Xfce screen saver on") << screenSaverSignal(xfceScreenSaver, true) << true;
    QTest::newRow("Xfce screen saver off") << screenSaverSignal(xfceScreenSaver, false) << false;

    QTest::newRow("sleep on the session bus") << sleepSignal(true, Bus::Session) << false;
    QTest::newRow("screen saver on the system bus")
        << screenSaverSignal(freedesktopScreenSaver, true, Bus::System) << false;

    QTest::newRow("impostor: session locked") << fromImpostor(sessionSignal(QStringLiteral("Lock"))) << false;
    QTest::newRow("impostor: going to sleep") << fromImpostor(sleepSignal(true)) << false;
    QTest::newRow("impostor: screen saver on")
        << fromImpostor(screenSaverSignal(freedesktopScreenSaver, true)) << false;
    // The sender is a genuine service, but not the owner of the GNOME name. Accepting any known
    // screen saver as sender would pass the impostor rows and fail here. The lambda is called on
    // the spot to build the value.
    QTest::newRow("GNOME screen saver on, sent by the freedesktop one") << [] {
        Signal signal = screenSaverSignal(gnomeScreenSaver, true);
        signal.sender = freedesktopScreenSaver;
        return signal;
    }() << false;
}

void TestSessionLock::reportsLocks()
{
    QFETCH(Signal, signal);
    QFETCH(bool, reported);

    Buses buses;
    QVERIFY2(buses.start(), qPrintable(buses.errorString()));
    // Has to be in place before the source asks.
    buses.loginManager.sessionOfPid = ownSession;
    platform::SessionLockSource source(buses.listenerSystem->bus(), buses.listenerSession->bus());
    QSignalSpy locks(&source, &platform::SessionLockSource::sessionLocked);
    // The marker listens on the same connection as the source, on the bus the signal uses; only
    // within one connection does the mark's arrival say anything about the signal.
    Marker marker(buses.listener(signal.bus),
                  signal.bus == Bus::System ? buses.system.address() : buses.session.address());
    QVERIFY(waitUntilListening(buses, source, ownSession));

    QVERIFY(deliver(buses, marker, signal));
    QCOMPARE(locks.count(), reported ? 1 : 0);
}

// `sessionOfPid` and `displaySession` are what the fake answers, `followed` is the path the source
// must end up with. An empty `followed` means no session.
void TestSessionLock::findsLoginSession_data()
{
    QTest::addColumn<bool>("loginManager");
    QTest::addColumn<QString>("sessionOfPid");
    QTest::addColumn<QString>("displaySession");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("followed");

    QTest::newRow("session of this process") << true << ownSession << displaySession << false << ownSession;
    // The empty sessionOfPid gets an error reply, the source then asks for "auto" and is given
    // displaySession.
    QTest::newRow("outside any session: the display session")
        << true << QString() << displaySession << false << displaySession;
    QTest::newRow("no session at all") << true << QString() << QString() << false << QString();
    QTest::newRow("login manager never answers") << true << ownSession << displaySession << true << QString();
    QTest::newRow("no login manager") << false << QString() << QString() << false << QString();
}

// Start-up does not wait for the login manager, and sleep is reported
// whether or not a session was found.
void TestSessionLock::findsLoginSession()
{
    QFETCH(bool, loginManager);
    QFETCH(QString, sessionOfPid);
    QFETCH(QString, displaySession);
    QFETCH(bool, silent);
    QFETCH(QString, followed);

    Buses buses;
    QVERIFY2(buses.start(loginManager), qPrintable(buses.errorString()));
    buses.loginManager.sessionOfPid = sessionOfPid;
    buses.loginManager.displaySession = displaySession;
    buses.loginManager.silent = silent;

    QElapsedTimer clock;
    clock.start();
    // The fake login manager answers from this thread's event loop, which does not run during
    // construction. A constructor that waited for the answer would block until its call timed out
    // and exceed hangLimitMs.
    platform::SessionLockSource source(buses.listenerSystem->bus(), buses.listenerSession->bus());
    QVERIFY2(clock.elapsed() < hangLimitMs, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
    QSignalSpy locks(&source, &platform::SessionLockSource::sessionLocked);
    Marker marker(*buses.listenerSystem, buses.system.address());

    if (loginManager) {
        QTRY_VERIFY(!buses.loginManager.askedPids.isEmpty());
        QCOMPARE(buses.loginManager.askedPids, QList<uint>{uint(QCoreApplication::applicationPid())});
    }
    // Only a session that is expected can be waited for; an empty path would not show that a
    // lookup had finished.
    if (!followed.isEmpty()) {
        QVERIFY(waitUntilListening(buses, source, followed));
        // The second lookup is a fallback: when the process ID already gave a session, "auto" must
        // not have been asked for, and otherwise exactly once.
        QCOMPARE(buses.loginManager.askedSessionNames,
                 followed == sessionOfPid ? QStringList() : QStringList{QStringLiteral("auto")});
        QVERIFY(deliver(buses, marker, sessionSignal(QStringLiteral("Lock"), followed)));
        QCOMPARE(locks.count(), 1);
        locks.clear();
    } else if (loginManager && !silent) {
        // Both lookups fail here, but the second must still have been tried. In the silent row the
        // first one stays unanswered, so no second one is expected.
        QTRY_COMPARE(buses.loginManager.askedSessionNames, QStringList{QStringLiteral("auto")});
    }

    // Without a login manager nobody owns its name on the system bus, so there is no genuine
    // sender for the sleep signal.
    if (loginManager) {
        // Rows with no session to follow have skipped waitUntilListening(), so this is what puts
        // the source's and the marker's subscriptions in place.
        QVERIFY(buses.listenerSystem->roundTrip());
        QVERIFY(deliver(buses, marker, sleepSignal(true)));
        QCOMPARE(locks.count(), 1);
    }
    // Checked last, so that a session picked up late in one of the rows without one would show.
    QCOMPARE(source.loginSessionPath(), followed);
}

// Another subscriber in the process that takes the signal from anyone makes
// the bus deliver the impostor's signal to the process; the source must still
// check the sender itself.
void TestSessionLock::impostorDeliveredToProcess()
{
    Buses buses;
    QVERIFY2(buses.start(), qPrintable(buses.errorString()));
    platform::SessionLockSource source(buses.listenerSystem->bus(), buses.listenerSession->bus());
    QSignalSpy locks(&source, &platform::SessionLockSource::sessionLocked);
    // Uses the source's own connection, so the bus sends the impostor's signal down the very
    // connection the source listens on.
    AnyScreenSaver unchecked(buses.listenerSession->bus());
    QSignalSpy delivered(&unchecked, &AnyScreenSaver::ActiveChanged);
    Marker marker(*buses.listenerSession, buses.session.address());
    QVERIFY(buses.listenerSession->roundTrip());

    QVERIFY(deliver(buses, marker, fromImpostor(screenSaverSignal(freedesktopScreenSaver, true))));
    // Proves that the signal did arrive; without this the zero below could just mean that the bus
    // had dropped it.
    QCOMPARE(delivered.count(), 1);
    QCOMPARE(locks.count(), 0);
}

void TestSessionLock::noBus()
{
    PrivateBus bus;
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    const QString systemName = QStringLiteral("tst_sessionlock-dead-system");
    const QString sessionName = QStringLiteral("tst_sessionlock-dead-session");
    {
        // The inner block ends the source and both connection objects before the names are
        // disconnected below.
        const QDBusConnection deadSystem = QDBusConnection::connectToBus(bus.deadAddress(), systemName);
        const QDBusConnection deadSession = QDBusConnection::connectToBus(bus.deadAddress(), sessionName);
        QVERIFY(!deadSystem.isConnected() && !deadSession.isConnected());

        QElapsedTimer clock;
        clock.start();
        platform::SessionLockSource source(deadSystem, deadSession);
        QVERIFY(clock.elapsed() < hangLimitMs);
        QSignalSpy locks(&source, &platform::SessionLockSource::sessionLocked);
        // Runs the event loop for a while, so that work the source may have queued gets the chance
        // to emit something.
        QTest::qWait(100);
        QCOMPARE(locks.count(), 0);
        QVERIFY(source.loginSessionPath().isEmpty());
    }
    QDBusConnection::disconnectFromBus(systemName);
    QDBusConnection::disconnectFromBus(sessionName);
}

// `unlock` is the counterpart of `lock` from the same service and must not be reported.
// `maximised` sets the window state that has to survive the minimising.
void TestSessionLock::lockSignalLocksVault_data()
{
    QTest::addColumn<Signal>("lock");
    QTest::addColumn<Signal>("unlock");
    QTest::addColumn<bool>("maximised");

    QTest::newRow("screen saver") << screenSaverSignal(gnomeScreenSaver, true)
                                  << screenSaverSignal(gnomeScreenSaver, false) << false;
    QTest::newRow("screen saver, maximised window")
        << screenSaverSignal(freedesktopScreenSaver, true) << screenSaverSignal(freedesktopScreenSaver, false)
        << true;
    QTest::newRow("sleep") << sleepSignal(true) << sleepSignal(false) << false;
    QTest::newRow("login session") << sessionSignal(QStringLiteral("Lock"))
                                   << sessionSignal(QStringLiteral("Unlock")) << false;
}

// The source wired to the window as main wires it.
void TestSessionLock::lockSignalLocksVault()
{
    QFETCH(Signal, lock);
    QFETCH(Signal, unlock);
    QFETCH(bool, maximised);

    Buses buses;
    QVERIFY2(buses.start(), qPrintable(buses.errorString()));
    buses.loginManager.sessionOfPid = ownSession;

    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    // Written before the window is built, so that the window and readVault() work on the same
    // temporary vault.
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    MyNativeEventFilter nativeFilter(window.lockStatePointer(), &window);
    platform::SessionLockSource source(buses.listenerSystem->bus(), buses.listenerSession->bus());
    // The lambda holds a reference to nativeFilter, which is declared before the source and
    // therefore outlives it.
    connect(&source, &platform::SessionLockSource::sessionLocked, &window,
            [&nativeFilter] { nativeFilter.onSessionLocked(); });
    QSignalSpy locks(&source, &platform::SessionLockSource::sessionLocked);
    Marker marker(buses.listener(lock.bus),
                  lock.bus == Bus::System ? buses.system.address() : buses.session.address());
    QVERIFY(waitUntilListening(buses, source, ownSession));

    PassphraseAnswerer answerer(&window, window.settingsObject());
    // Queued before the window is shown, so the answer is ready when the passphrase is asked for.
    answerer.enqueue(passphrase); // a new vault
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); },
                            15000));
    QVERIFY(!window.lockStatePointer()->isLocked());
    if (maximised) {
        window.showMaximized();
        // The window system confirms the new state later; a confirmation
        // that came after the minimise would restore the window.
        QTest::qWait(50);
    }
    const QString id = QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000003}");
    // The test does not save this entry itself, yet readVault() must find it in the file after the
    // lock.
    window.entryStore().addEntry(QStringLiteral("Forum"), QStringLiteral("anna"), QStringLiteral("pw"),
                                 QString(), QString(), false, id);
    // Taken while the vault is still unlocked, in the same compact JSON form as readVault()
    // returns, so the two can be compared byte for byte.
    const QByteArray expectedVault =
        QJsonDocument(window.entryStore().entries().toJsonArray()).toJson(QJsonDocument::Compact);

    QVERIFY(deliver(buses, marker, lock));
    QCOMPARE(locks.count(), 1);
    QVERIFY(window.lockStatePointer()->isLocked());
    QVERIFY(window.isMinimized());
    // Minimising adds a flag to the window state and should leave the maximised one as it was, so
    // that restoring brings back the earlier size.
    QCOMPARE(window.windowState().testFlag(Qt::WindowMaximized), maximised);
    QCOMPARE(readVault(folder.location()), expectedVault);
    // The raw file this time, not its decoded entries, so that a second save changing any byte
    // would be noticed below.
    const QByteArray lockedVault = folder.vaultBytes();

    // Unlocking the desktop leaves the vault locked, and a second lock
    // finds nothing to do: no save, no dialog.
    QVERIFY(deliver(buses, marker, unlock));
    QVERIFY(deliver(buses, marker, lock));
    // One from the first lock, none from the unlock, one from the second lock: the source reports
    // each lock, and it is the receiving side that ignores one when the vault is already locked.
    QCOMPARE(locks.count(), 2);
    QVERIFY(window.lockStatePointer()->isLocked());
    QVERIFY(window.isMinimized());
    QVERIFY(folder.vaultBytes() == lockedVault);
    // The single dialog is the passphrase question for the new vault at start-up.
    QCOMPARE(answerer.seen().size(), 1);
}

// The moc output is included below because classes with Q_OBJECT are defined in this .cpp file and
// not in a header.
QTEST_MAIN(TestSessionLock)
#include "tst_sessionlock.moc"

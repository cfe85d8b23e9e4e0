/*
 * Checks what platform::systemPrefersDarkTheme() answers for different desktop portals, and that
 * the answer comes within a bounded time. Each row gets a PrivateBus of its own; unless its
 * options are empty, a fakeportal process is started there before the question is asked. The bus
 * has to exist first, because the portal joins whichever session bus is current when it starts.
 */
#include "platform/systemtheme.h"
#include "support/privatebus.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <optional>

namespace {

// Generous: it only has to tell a bounded wait from D-Bus's default 25 s.
constexpr qint64 hangLimitMs = 1500;

// Starts the fake portal on the current session bus and waits until it owns
// its name.
bool startPortal(QProcess& portal, const QStringList& arguments)
{
    portal.setProgram(QStringLiteral(QUILLMARTE_TEST_TOOLS "/fakeportal"));
    portal.setArguments(arguments);
    portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal.start();
    const QDeadlineTimer deadline(10000);
    // The first full line on the portal's standard output is the sign that it is up. A read may
    // bring only part of a line, hence the loop; it also ends when the process exits early or the
    // ten seconds run out.
    while (!portal.canReadLine() && portal.state() != QProcess::NotRunning && !deadline.hasExpired())
        portal.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    return portal.canReadLine();
}

void stopPortal(QProcess& portal)
{
    // Rows without a portal come here with a process that was never started.
    if (portal.state() == QProcess::NotRunning)
        return;
    portal.kill();
    portal.waitForFinished(5000);
}

} // namespace

class TestSystemTheme : public QObject
{
    Q_OBJECT

private slots:
    void readsColorScheme_data();
    void readsColorScheme();
};

void TestSystemTheme::readsColorScheme_data()
{
    QTest::addColumn<bool>("busRunning");
    QTest::addColumn<QString>("portalOptions"); // empty: no portal on the bus
    QTest::addColumn<bool>("dark");

    QTest::newRow("prefers dark") << true << "--color-scheme 1" << true;
    QTest::newRow("no preference") << true << "--color-scheme 0" << false;
    QTest::newRow("prefers light") << true << "--color-scheme 2" << false;
    // The type counts as well as the number: a 1 that arrives as int32 or as a string must not be
    // read as dark.
    QTest::newRow("dark as int32, not uint32") << true << "--color-scheme 1 --value-type int32" << false;
    QTest::newRow("dark as string") << true << "--color-scheme 1 --value-type string" << false;
    QTest::newRow("older portal without ReadOne, dark") << true << "--color-scheme 1 --read-only" << true;
    QTest::newRow("older portal without ReadOne, light") << true << "--color-scheme 2 --read-only" << false;
    QTest::newRow("portal never answers") << true << "--color-scheme 1 --no-reply" << false;
    QTest::newRow("older portal never answers") << true << "--color-scheme 1 --read-only --no-reply" << false;
    QTest::newRow("no portal on the bus") << true << "" << false;
    QTest::newRow("no session bus") << false << "" << false;
}

void TestSystemTheme::readsColorScheme()
{
    QFETCH(bool, busRunning);
    QFETCH(QString, portalOptions);
    QFETCH(bool, dark);

    PrivateBus bus;
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    std::optional<ScopedEnvironmentVariable> deadBus;
    if (!busRunning)
        deadBus.emplace("DBUS_SESSION_BUS_ADDRESS", bus.deadAddress().toUtf8());

    QProcess portal;
    if (!portalOptions.isEmpty())
        QVERIFY2(startPortal(portal, portalOptions.split(QLatin1Char(' '))),
                 "the fake portal did not come up");

    QElapsedTimer clock;
    clock.start();
    const bool prefersDark = platform::systemPrefersDarkTheme();
    const qint64 elapsedMs = clock.elapsed();
    // The clock has been read by now, so stopping does not count as waiting. It comes before the
    // checks because a failing QCOMPARE returns from the function at once.
    stopPortal(portal);

    QCOMPARE(prefersDark, dark);
    QVERIFY2(elapsedMs < hangLimitMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsedMs)));
}

QTEST_GUILESS_MAIN(TestSystemTheme)
#include "tst_systemtheme.moc"

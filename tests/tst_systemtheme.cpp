// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/systemtheme.h"
#include "support/privatebus.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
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

// The value the program stored for its look, read from the settings files
// under `folder`; empty while none holds it.
QByteArray storedDarkTheme(const QString& folder)
{
    QDirIterator files(folder, {QStringLiteral("*.conf")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("DarkThemeEnabled="))
                return line.mid(int(sizeof "DarkThemeEnabled=") - 1).trimmed();
        }
    }
    return {};
}

} // namespace

class TestSystemTheme : public QObject
{
    Q_OBJECT

private slots:
    void readsColorScheme_data();
    void readsColorScheme();
    void programStartsInDesktopLook_data();
    void programStartsInDesktopLook();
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

void TestSystemTheme::programStartsInDesktopLook_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("prefers dark") << "1" << QByteArray("true");
    QTest::newRow("prefers light") << "2" << QByteArray("false");
}

// The real program, started on a bus whose portal prefers a look, builds its
// window in that look: the preference is in hand before the window is made,
// however the start-up arranges the question.
void TestSystemTheme::programStartsInDesktopLook()
{
    QFETCH(QString, scheme);
    QFETCH(QByteArray, stored);

    PrivateBus bus;
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    QProcess portal;
    QVERIFY2(startPortal(portal, {QStringLiteral("--color-scheme"), scheme}),
             "the fake portal did not come up");

    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess program;
    program.setProgram(QStringLiteral(QUILLMARTE_PROGRAM));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    QVERIFY(program.waitForStarted(10000));

    // The window stores the look it was built in; the file is written once
    // the first dialog is up.
    QTRY_VERIFY_WITH_TIMEOUT(!storedDarkTheme(home.path()).isEmpty(), 20000);
    const QByteArray found = storedDarkTheme(home.path());
    program.kill();
    program.waitForFinished(5000);
    stopPortal(portal);
    QCOMPARE(found, stored);
}

QTEST_GUILESS_MAIN(TestSystemTheme)
#include "tst_systemtheme.moc"

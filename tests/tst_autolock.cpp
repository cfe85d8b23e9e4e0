// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic locking: the idle countdown and the native session-lock filter,
// first on a plain widget with a lock flag, then on the main window, where a
// minimise saves and locks the vault.

#include "app/idlefilter.h"
#include "app/nativeeventfilter.h"
#include "app/resources.h"
#include "dialogs/addnewentry.h"
#include "dialogs/dialogframe.h"
#include "dialogs/duplicatedialog.h"
#include "dialogs/generatoroptionsdialog.h"
#include "dialogs/qrcodedialog.h"
#include "mainwindow/quillmarte.h"
#include "support/modalanswerer.h"
#include "support/passphraseanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/lockstate.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <cstdint>
#include <memory>

namespace {

// The tests create, unlock and reread their vaults with this one passphrase, so readVault can open
// from disk what a window has saved.
const QString passphrase = QStringLiteral("correct horse battery");

// Receives the QEvent::User events posted as activity: events that are
// neither timer events nor anything Qt sends by itself.
class EventCounter : public QObject
{
public:
    // Compared with the number of posted events, to show that the idle filter watches events
    // without swallowing them.
    int received = 0;

protected:
    // Everything but QEvent::User goes on to QObject::event, which is what runs a queued call: it
    // arrives as a MetaCall event, and without this forwarding the QueuedCalls row would deliver
    // events that do nothing.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(event);
    }
};

// Takes events without QObject's own handling, which would be wrong for the bare QEvent objects
// sent here: a DeferredDelete would delete this stack object, and a MetaCall would be cast to a
// larger event class.
class EventSink : public QObject
{
protected:
    bool event(QEvent*) override { return true; }
};

// The idle filter as main sets it up, on a given window and lock flag.
std::unique_ptr<IdleFilter> installIdleFilter(int interval, QWidget* window, LockState* lockState)
{
    // The filter has two owners in name, the application as its QObject parent and the returned
    // pointer. The pointer acts first, at the end of the test's scope, and the QObject destructor
    // takes the filter off its parent and out of event delivery. Callers declare it after the
    // window and lock state it refers to, so it goes before them.
    auto filter = std::make_unique<IdleFilter>(qApp, interval);
    filter->setMainWindow(window);
    filter->setLockState(lockState);
    qApp->installEventFilter(filter.get());
    return filter;
}

// Reaches the countdown as a QTimer child of the filter; if the filter stopped keeping its timer
// as a child, this would return null and the callers would dereference it.
QTimer* countdownOf(IdleFilter& filter)
{
    return filter.findChild<QTimer*>();
}

// The layout of a Windows MSG, filled in by hand. Only Windows decodes it;
// elsewhere no native message is a session lock.
struct FakeWindowsMessage
{
    void* window = nullptr;
    // Order and widths must stay as they are: on 64-bit the compiler pads after this 32-bit
    // member, which puts wParam at offset 16.
    unsigned int message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::uint32_t time = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t privateData = 0;
};

constexpr unsigned int sessionChangeMessage = 0x02B1;
constexpr std::uintptr_t sessionLockCode = 7;
constexpr std::uintptr_t sessionUnlockCode = 8;
// Sent together with the lock code in wParam, so a filter that looked at the code alone would be
// caught.
constexpr unsigned int paintMessage = 0x000F;

#ifdef Q_OS_WIN
// The expected outcome of the plain "session lock" row: the same hand-made message must minimise
// the window on Windows and leave it alone elsewhere.
constexpr bool sessionLockComesAsMessage = true;
#else
constexpr bool sessionLockComesAsMessage = false;
#endif

// Holds the full set of keys because idleWindowLocksVault compares the whole vault as text. The
// order written here does not matter, as QJsonObject keeps its keys sorted.
QJsonObject entry(const QString& title, const QString& id)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), QStringLiteral("anna")},
                       {QStringLiteral("password"), QStringLiteral("pw")},
                       {QStringLiteral("url"), QString()},
                       {QStringLiteral("notes"), QString()},
                       {QStringLiteral("pinned"), false},
                       {QStringLiteral("ID"), id}};
}

// The pointer leads into the string's own buffer, so it is valid only while that string lives
// unchanged; the constant passphrase outlasts its callers.
const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QByteArray json(const QJsonArray& entries)
{
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

// A vault that fails to load yields a text that is not JSON, so a comparison fails with a readable
// reason and cannot be mistaken for an empty vault, which gives "[]".
QByteArray readVault(const QString& location)
{
    Database database;
    if (!database.load(utf16Of(passphrase), location))
        return QByteArrayLiteral("(the vault does not open)");
    return json(database.entries().toJsonArray());
}

// TimerTicks does nothing in its callback: the stream timer's own events are the activity under
// test.
enum class Activity { TimerTicks, PostedEvents, KeyPresses, MouseMoves, QueuedCalls, Repaints };
enum class Trigger { IdleExpiry, SessionLock };

// What locks the vault while a dialog is open over the window.
enum class Lock { Encrypt, Minimise, Idle, Session };
// The dialog open at the lock, and what it was reached through.
enum class Opened { NewEntry, Editor, QrCode, GeneratorOptions, Report, ReportEditor };
// What the user did in the editor before the lock.
enum class Typed { Nothing, Retitled, TitleEmptied, CodeUnreadable, NewComplete, NewWithoutTitle };

QJsonObject entryWithCode(const QString& title, const QString& id)
{
    QJsonObject object = entry(title, id);
    object.insert(QStringLiteral("otp"), QStringLiteral("JBSWY3DPEHPK3PXP"));
    return object;
}

// Sorting frees the comparison from the order in which the vault stores its entries; the expected
// lists in the test data must be sorted the same way.
QStringList sortedTitles(const QJsonArray& entries)
{
    QStringList titles;
    for (const QJsonValue& value : entries)
        titles << value.toObject().value(QStringLiteral("title")).toString();
    titles.sort();
    return titles;
}

// Fills the editor through the object names of its fields. A name that no longer matches the form
// makes findChild return null, and the call on it crashes.
void type(QDialog* editor, Typed typed)
{
    const auto field = [editor](const char* name) {
        return editor->findChild<QLineEdit*>(QLatin1String(name));
    };
    switch (typed) {
    case Typed::Nothing:
        break;
    // Replaces the title in one step, which emits textChanged but not textEdited; the new-entry
    // cases below use key clicks and so take the path of real typing.
    case Typed::Retitled:
        field("lineEdit_Title")->setText(QStringLiteral("Savings"));
        break;
    case Typed::TitleEmptied:
        field("lineEdit_Title")->clear();
        break;
    case Typed::CodeUnreadable:
        field("lineEdit_Otp")->setText(QStringLiteral("not a code!"));
        break;
    case Typed::NewComplete:
    case Typed::NewWithoutTitle:
        // Both new-entry cases fill in the user name and password. Only the title differs, so the
        // entry without one is incomplete but not untouched.
        if (typed == Typed::NewComplete)
            QTest::keyClicks(field("lineEdit_Title"), QStringLiteral("Forum"));
        QTest::keyClicks(field("lineEdit_Username"), QStringLiteral("bert"));
        QTest::keyClicks(field("lineEdit_Password"), QStringLiteral("pw2"));
        break;
    }
}

} // namespace

// These stand outside the unnamed namespace because the macro specialises a Qt template and must
// be used at global scope. They let the enums travel as test data columns.
Q_DECLARE_METATYPE(Activity)
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(Lock)
Q_DECLARE_METATYPE(Opened)
Q_DECLARE_METATYPE(Typed)

class TestAutoLock : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once before everything, init before
    // every test function and again before each of its data rows.
    void initTestCase();
    void init();

    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row.
    void intervalFromSettings_data();
    void intervalFromSettings();
    void minimisesOnlyWhileUnlocked_data();
    void minimisesOnlyWhileUnlocked();
    void activityRestartsCountdown_data();
    void activityRestartsCountdown();
    void onlyUserInputRestarts_data();
    void onlyUserInputRestarts();
    void newIntervalAppliesAtOnce_data();
    void newIntervalAppliesAtOnce();
    void nativeMessagesPassOn_data();
    void nativeMessagesPassOn();

    void idleWindowLocksVault_data();
    void idleWindowLocksVault();
    void lockClosesVaultDialogs_data();
    void lockClosesVaultDialogs();
    void lockClearsSearch();
};

// Runs before the first init(), so the settings cleared there are opened after the application has
// been prepared.
void TestAutoLock::initTestCase()
{
    prepareTestApplication();
}

// Keeps rows independent: a lock interval or vault location stored by one row would otherwise
// still be there for the next.
void TestAutoLock::init()
{
    QSettings().clear();
}

void TestAutoLock::intervalFromSettings_data()
{
    QTest::addColumn<QVariant>("minutes"); // invalid: no "LockInterval" stored
    QTest::addColumn<int>("milliseconds");

    QTest::newRow("not stored: five minutes") << QVariant() << 300000;
    // Minutes are stored and milliseconds expected, so 1 becomes 1 * 60000.
    QTest::newRow("one minute") << QVariant(1) << 60000;
    QTest::newRow("an hour") << QVariant(60) << 3600000;
    QTest::newRow("zero: five minutes, not a spinning timer") << QVariant(0) << 300000;
    QTest::newRow("negative: five minutes") << QVariant(-3) << 300000;
    QTest::newRow("garbage: five minutes") << QVariant(QStringLiteral("soon")) << 300000;
    // Settings kept in a text format give numbers back as strings, so "2" has to count as 2
    // minutes, unlike "soon", which falls back to the default.
    QTest::newRow("number as text") << QVariant(QStringLiteral("2")) << 120000;
    // 2^40 does not fit an int even before the multiplication by 60000, so a narrowing conversion
    // would give a wrong interval. The expected cap of INT_MAX milliseconds is a little under 25
    // days.
    QTest::newRow("past the int range: the longest interval") << QVariant(qint64(1) << 40) << INT_MAX;
}

void TestAutoLock::intervalFromSettings()
{
    QFETCH(QVariant, minutes);
    QFETCH(int, milliseconds);

    QSettings settings;
    // An invalid variant is the row's sign to leave the key out altogether, so the missing key is
    // tested and not a stored empty value.
    if (minutes.isValid())
        settings.setValue(SettingsKeys::LockInterval, minutes);
    QCOMPARE(IdleFilter::intervalFromSettings(settings), milliseconds);
}

void TestAutoLock::minimisesOnlyWhileUnlocked_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("locked");

    QTest::newRow("idle expiry, unlocked") << Trigger::IdleExpiry << false;
    QTest::newRow("idle expiry, locked") << Trigger::IdleExpiry << true;
    QTest::newRow("session lock, unlocked") << Trigger::SessionLock << false;
    QTest::newRow("session lock, locked") << Trigger::SessionLock << true;
}

void TestAutoLock::minimisesOnlyWhileUnlocked()
{
    QFETCH(Trigger, trigger);
    QFETCH(bool, locked);

    QWidget window;
    window.show();
    // The window must really be on screen first, so that isMinimized() below reports a change made
    // by the trigger.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LockState lockState;
    lockState.setLocked(locked);

    if (trigger == Trigger::IdleExpiry) {
        // The wait is on the timer and not on the window, because in the locked row nothing
        // visible happens that could be waited for.
        const auto filter = installIdleFilter(100, &window, &lockState);
        QSignalSpy expiries(countdownOf(*filter), &QTimer::timeout);
        // Two expiries: the countdown keeps running after the first.
        QTRY_VERIFY_WITH_TIMEOUT(expiries.count() >= 2, 5000);
    } else {
        // The slot is called directly, with no native message involved, so these rows test the
        // same thing on every platform.
        MyNativeEventFilter filter(&lockState, &window);
        filter.onSessionLocked();
    }

    QCOMPARE(window.isMinimized(), !locked);
    // The filters only minimise; they leave the lock flag as it was. On the main window it is the
    // minimise that leads to the lock.
    QCOMPARE(lockState.isLocked(), locked);
}

void TestAutoLock::activityRestartsCountdown_data()
{
    // True for the activities that count as the user being there; for these the window must still
    // be up after three intervals.
    QTest::addColumn<Activity>("activity");
    QTest::addColumn<bool>("holdsOff");

    QTest::newRow("timer events only") << Activity::TimerTicks << false;
    QTest::newRow("posted events") << Activity::PostedEvents << false;
    QTest::newRow("queued calls") << Activity::QueuedCalls << false;
    QTest::newRow("repaints") << Activity::Repaints << false;
    QTest::newRow("key presses") << Activity::KeyPresses << true;
    QTest::newRow("mouse moves") << Activity::MouseMoves << true;
}

// A stream of activity, one every 50 ms, runs for three intervals; then the
// application falls quiet.
void TestAutoLock::activityRestartsCountdown()
{
    QFETCH(Activity, activity);
    QFETCH(bool, holdsOff);

    // With one event every 50 ms, about eight fall into each interval, so a few late ones do not
    // let the countdown run out.
    constexpr int interval = 400;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LockState lockState;
    lockState.setLocked(false);
    EventCounter receiver;
    int posted = 0;

    QTimer stream;
    // Plain timer ticks come at 10 ms, denser than the other streams, so a filter that took timer
    // events for activity would never expire in that row.
    stream.setInterval(activity == Activity::TimerTicks ? 10 : 50);
    connect(&stream, &QTimer::timeout, &receiver, [&] {
        switch (activity) {
        case Activity::TimerTicks:
            break;
        case Activity::PostedEvents:
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            ++posted;
            break;
        case Activity::KeyPresses:
            // Shift alone is a key press that types nothing and triggers no command.
            QTest::keyClick(&window, Qt::Key_Shift);
            break;
        case Activity::MouseMoves:
            // The x position runs from 10 to 29 and round again, so consecutive moves always go to
            // different points.
            QTest::mouseMove(&window, QPoint(10 + posted % 20, 10));
            ++posted;
            break;
        case Activity::Repaints:
            // repaint() paints at once, while update() would merge several requests into one later
            // paint.
            window.repaint();
            break;
        case Activity::QueuedCalls:
            QMetaObject::invokeMethod(
                &receiver, [] {}, Qt::QueuedConnection);
            break;
        }
    });

    const auto filter = installIdleFilter(interval, &window, &lockState);
    stream.start();
    QTest::qWait(3 * interval);
    // After 1200 ms the window is minimised if the stream was ignored, since the countdown ran out
    // at about 400 ms, and still up if each event restarted it.
    QCOMPARE(window.isMinimized(), !holdsOff);

    stream.stop();
    // The last input may lie up to 50 ms before this clock starts, and a coarse timer may fire 5
    // percent early. The check below therefore asks for 300 ms of quiet, not the full 400. In the
    // rows that did not hold off, the window is already down and the wait ends at once.
    QElapsedTimer quiet;
    quiet.start();
    QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 5000);
    if (holdsOff) {
        // The last event before the stop restarted the full interval.
        QVERIFY2(quiet.elapsed() >= interval - 100, qPrintable(QString::number(quiet.elapsed())));
    }
    // The filter sits in front of the receiver for the whole application, so equal counts show
    // that it passed each event on.
    if (activity == Activity::PostedEvents)
        QCOMPARE(receiver.received, posted);
}

void TestAutoLock::onlyUserInputRestarts_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<bool>("restarts");

    // Hover, enter, focus and activation events are listed as not restarting: they can come from
    // windows moving or opening with nobody at the machine.
    const std::pair<QEvent::Type, bool> cases[] = {
        {QEvent::KeyPress, true},
        {QEvent::KeyRelease, true},
        {QEvent::InputMethod, true},
        {QEvent::MouseButtonPress, true},
        {QEvent::MouseButtonRelease, true},
        {QEvent::MouseButtonDblClick, true},
        {QEvent::MouseMove, true},
        {QEvent::Wheel, true},
        {QEvent::TouchBegin, true},
        {QEvent::TouchUpdate, true},
        {QEvent::TouchEnd, true},
        {QEvent::TabletPress, true},
        {QEvent::TabletMove, true},
        {QEvent::TabletRelease, true},
        {QEvent::Shortcut, true},
        {QEvent::ContextMenu, true},
        {QEvent::Paint, false},
        {QEvent::UpdateRequest, false},
        {QEvent::Timer, false},
        {QEvent::WindowActivate, false},
        {QEvent::WindowDeactivate, false},
        {QEvent::FocusIn, false},
        {QEvent::Expose, false},
        {QEvent::MetaCall, false},
        {QEvent::DeferredDelete, false},
        {QEvent::User, false},
        {QEvent::HoverMove, false},
        {QEvent::Enter, false},
    };
    // Each row is named after its enumerator, so a failure shows the event type by name.
    for (const auto& [type, restarts] : cases)
        QTest::addRow("%s", QMetaEnum::fromType<QEvent::Type>().valueToKey(type)) << type << restarts;
}

// The event goes through the application's filters to an object that takes
// every event without looking at it, so only its type matters.
void TestAutoLock::onlyUserInputRestarts()
{
    QFETCH(QEvent::Type, type);
    QFETCH(bool, restarts);

    // A minute does not run out within a row, so no expiry has to deal with the null window and
    // lock state.
    constexpr int interval = 60000;
    const auto filter = installIdleFilter(interval, nullptr, nullptr);
    QTimer* countdown = countdownOf(*filter);
    // A coarse timer's remaining time is only good to a few seconds.
    countdown->setTimerType(Qt::PreciseTimer);
    // Starts the count afresh after the change of timer type, so the remaining time below is
    // measured by the precise timer.
    filter->setInterval(interval);
    // Afterwards about 59700 ms remain, under the bound of 59750. A restart lifts this to nearly
    // 60000, above 59950, so the 200 ms between the bounds tell the two outcomes apart.
    QTest::qWait(300);
    QVERIFY2(countdown->remainingTime() < interval - 250,
             qPrintable(QString::number(countdown->remainingTime())));

    EventSink receiver;
    // A bare QEvent carries the type but none of the data of a key or mouse event, so a filter
    // that cast it to such a class would read past its end.
    QEvent event(type);
    // sendEvent delivers before it returns, so the remaining time can be read straight away
    // without running the event loop.
    QCoreApplication::sendEvent(&receiver, &event);
    if (restarts)
        QVERIFY2(countdown->remainingTime() > interval - 50,
                 qPrintable(QString::number(countdown->remainingTime())));
    else
        QVERIFY2(countdown->remainingTime() < interval - 250,
                 qPrintable(QString::number(countdown->remainingTime())));
}

void TestAutoLock::newIntervalAppliesAtOnce_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("changed");

    // If the old countdown went on, the window would not minimise within the ten seconds allowed.
    QTest::newRow("shorter") << 60000 << 300;
    // If the old countdown went on, the window would minimise after about 300 ms, well before the
    // lower bound of 1350.
    QTest::newRow("longer") << 300 << 1500;
}

void TestAutoLock::newIntervalAppliesAtOnce()
{
    QFETCH(int, initial);
    QFETCH(int, changed);

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LockState lockState;
    lockState.setLocked(false);
    const auto filter = installIdleFilter(initial, &window, &lockState);
    QCOMPARE(filter->interval(), initial);

    QElapsedTimer clock;
    clock.start();
    filter->setInterval(changed);
    QCOMPARE(filter->interval(), changed);

    QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
    const qint64 elapsed = clock.elapsed();
    // The lower bound leaves a tenth for coarse timers, the upper three seconds for a slow
    // machine: a change to 300 must take effect between 270 and 3300 ms.
    QVERIFY2(elapsed >= changed * 9 / 10 && elapsed < changed + 3000, qPrintable(QString::number(elapsed)));
}

void TestAutoLock::nativeMessagesPassOn_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<uint>("message");
    QTest::addColumn<quintptr>("code");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("minimises");

    const QByteArray windowsType = QByteArrayLiteral("windows_generic_MSG");
    QTest::newRow("session lock") << windowsType << sessionChangeMessage << quintptr(sessionLockCode) << false
                                  << sessionLockComesAsMessage;
    QTest::newRow("session lock while locked")
        << windowsType << sessionChangeMessage << quintptr(sessionLockCode) << true << false;
    QTest::newRow("session unlock") << windowsType << sessionChangeMessage << quintptr(sessionUnlockCode)
                                    << false << false;
    QTest::newRow("another message with the lock code")
        << windowsType << paintMessage << quintptr(sessionLockCode) << false << false;
    // On Windows, Qt can offer messages under both event types; the filter must act on the generic
    // one alone.
    QTest::newRow("lock message of another event type")
        << QByteArrayLiteral("windows_dispatcher_MSG") << sessionChangeMessage << quintptr(sessionLockCode)
        << false << false;
    // One extra letter at the end catches a comparison that checks only the beginning of the type.
    QTest::newRow("event type that only starts alike")
        << QByteArrayLiteral("windows_generic_MSGX") << sessionChangeMessage << quintptr(sessionLockCode)
        << false << false;
}

void TestAutoLock::nativeMessagesPassOn()
{
    QFETCH(QByteArray, eventType);
    QFETCH(uint, message);
    QFETCH(quintptr, code);
    QFETCH(bool, locked);
    QFETCH(bool, minimises);

    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    LockState lockState;
    lockState.setLocked(locked);
    MyNativeEventFilter filter(&lockState, &window);

    FakeWindowsMessage native;
    native.message = message;
    native.wParam = code;
    // An arbitrary value other than zero, so that even a filter writing 0 to the result would be
    // noticed.
    constexpr qintptr untouched = 0x5eed;
    qintptr result = untouched;

    // Returning false lets Qt and the window go on handling the message; even a session lock that
    // minimises the window must not be consumed.
    QVERIFY(!filter.nativeEventFilter(eventType, &native, &result));
    QCOMPARE(result, untouched);
    QCOMPARE(window.isMinimized(), minimises);
}

void TestAutoLock::idleWindowLocksVault_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("searchFocused");

    QTest::newRow("normal window") << false << false;
    QTest::newRow("maximised window") << true << false;
    // The blinking text cursor repaints the field all the time.
    QTest::newRow("search field focused") << false << true;
}

// The filter set up as main does it, on a main window whose vault is unlocked
// and holds an entry not yet saved.
void TestAutoLock::idleWindowLocksVault()
{
    QFETCH(bool, maximised);
    QFETCH(bool, searchFocused);

    constexpr int interval = 500;
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    // Stored before the window is built, so the location is in place whenever the window reads it.
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    auto* filter = new IdleFilter(qApp, interval);
    // Declared after the window, so the filter is destroyed before it, and well before the
    // application that is its parent.
    const std::unique_ptr<IdleFilter> filterOwner(filter);
    filter->setMainWindow(&window);
    window.setIdleFilter(filter);
    qApp->installEventFilter(filter);
    // Qt calls the filter installed last first, so the window sees application events ahead of the
    // idle filter.
    qApp->installEventFilter(&window);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    // Queued before the window is shown, so the answer is ready when the passphrase is asked for.
    answerer.enqueue(passphrase); // a new vault

    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); },
                            15000));
    QVERIFY(!window.lockStatePointer()->isLocked());
    if (maximised)
        window.showMaximized();
    if (searchFocused) {
        // Several blinks fall into one interval of 500 ms, so if repaints counted as activity this
        // row would never lock.
        QApplication::setCursorFlashTime(100);
        // A widget reports focus only in the active window, so activation has to come before
        // setFocus() can be checked.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form()->lineEditSearch->setFocus();
        QTRY_VERIFY(window.form()->lineEditSearch->hasFocus());
    }
    const QJsonObject added =
        entry(QStringLiteral("Forum"), QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000003}"));
    // The values must match the JSON object above key by key, since the whole saved vault is
    // compared with it; the ID is taken from there for that reason.
    window.entryStore().addEntry(QStringLiteral("Forum"), QStringLiteral("anna"), QStringLiteral("pw"),
                                 QString(), QString(), false, added.value(QStringLiteral("ID")).toString());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!window.lockStatePointer()->isLocked());

    QTRY_VERIFY_WITH_TIMEOUT(window.lockStatePointer()->isLocked(), 10000);
    QVERIFY2(clock.elapsed() >= interval * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(window.isMinimized());
    // The minimise is added to the window state and does not replace it, so a maximised window can
    // come back maximised.
    QCOMPARE(window.windowState().testFlag(Qt::WindowMaximized), maximised);
    // The lock empties the entries in memory, while the next check finds the one added and never
    // explicitly saved in the file.
    QVERIFY(window.entryStore().entries().isEmpty());
    QCOMPARE(readVault(folder.location()), json(QJsonArray{added}));
    QVERIFY(answerer.messages().isEmpty());
}

void TestAutoLock::lockClosesVaultDialogs_data()
{
    // The rows are a selection of combinations. Each one fixes both what reaches the disk and what
    // the user is told, so an edit can be neither lost silently nor reported although it was
    // saved.
    QTest::addColumn<Lock>("lock");
    QTest::addColumn<Opened>("opened");
    QTest::addColumn<Typed>("typed");
    // Sorted; the vault held "Bank" and "Mail".
    QTest::addColumn<QStringList>("titlesOnDisk");
    // What the status bar says after the unlock.
    QTest::addColumn<QString>("message");

    const QStringList unchanged{QStringLiteral("Bank"), QStringLiteral("Mail")};
    const QString ready = QStringLiteral("Ready");
    const QString bankDropped =
        QStringLiteral("Changes to \"Bank\" were not saved: the vault locked while they were incomplete.");

    QTest::newRow("editor, Encrypt, nothing typed")
        << Lock::Encrypt << Opened::Editor << Typed::Nothing << unchanged << ready;
    QTest::newRow("editor, minimise, retitled")
        << Lock::Minimise << Opened::Editor << Typed::Retitled
        << QStringList{QStringLiteral("Mail"), QStringLiteral("Savings")} << ready;
    QTest::newRow("editor, idle, title emptied")
        << Lock::Idle << Opened::Editor << Typed::TitleEmptied << unchanged << bankDropped;
    QTest::newRow("editor, session lock, code unreadable")
        << Lock::Session << Opened::Editor << Typed::CodeUnreadable << unchanged << bankDropped;
    QTest::newRow("new entry, Encrypt, complete")
        << Lock::Encrypt << Opened::NewEntry << Typed::NewComplete
        << QStringList{QStringLiteral("Bank"), QStringLiteral("Forum"), QStringLiteral("Mail")} << ready;
    QTest::newRow("new entry, idle, without a title")
        << Lock::Idle << Opened::NewEntry << Typed::NewWithoutTitle << unchanged
        << QStringLiteral("Changes to \"%1\" were not saved: the vault locked while they were incomplete.")
               .arg(DialogFrame::untitledEntryName());
    // An untouched new entry is dropped without a message: there was nothing to lose.
    QTest::newRow("new entry, Encrypt, nothing typed")
        << Lock::Encrypt << Opened::NewEntry << Typed::Nothing << unchanged << ready;
    // The edit sits in the lower of two dialogs and must still be saved when the lock comes from
    // the upper one.
    QTest::newRow("QR code over the editor, Encrypt")
        << Lock::Encrypt << Opened::QrCode << Typed::Retitled
        << QStringList{QStringLiteral("Mail"), QStringLiteral("Savings")} << ready;
    QTest::newRow("generator options over the editor, session lock")
        << Lock::Session << Opened::GeneratorOptions << Typed::Nothing << unchanged << ready;
    QTest::newRow("duplicate report, idle")
        << Lock::Idle << Opened::Report << Typed::Nothing << unchanged << ready;
    QTest::newRow("report's editor, Encrypt, retitled")
        << Lock::Encrypt << Opened::ReportEditor << Typed::Retitled
        << QStringList{QStringLiteral("Mail"), QStringLiteral("Savings")} << ready;
    QTest::newRow("report's editor, minimise, title emptied")
        << Lock::Minimise << Opened::ReportEditor << Typed::TitleEmptied << unchanged << bankDropped;
}

// A lock, however it comes, closes every dialog that shows the vault's
// entries before its save, innermost first: an edit Save would store is in
// the saved vault, one it would refuse is named after the unlock.
void TestAutoLock::lockClosesVaultDialogs()
{
    QFETCH(Lock, lock);
    QFETCH(Opened, opened);
    QFETCH(Typed, typed);
    QFETCH(QStringList, titlesOnDisk);
    QFETCH(QString, message);

    // Both share a password, so the report lists them.
    WindowOverVault fixture(
        QJsonArray{
            entryWithCode(QStringLiteral("Bank"), QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000001}")),
            entry(QStringLiteral("Mail"), QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000002}"))},
        passphrase);
    QVERIFY(fixture.unlock());
    Quillmarte& window = *fixture.window;
    // Created only in the idle rows and only after the unlock, so no countdown can interfere with
    // opening the vault.
    std::unique_ptr<IdleFilter> idle;
    if (lock == Lock::Idle) {
        idle = std::make_unique<IdleFilter>(qApp, 300);
        idle->setMainWindow(&window);
        window.setIdleFilter(idle.get());
        qApp->installEventFilter(idle.get());
    }
    // Not installed with the application; lockNow calls its slot directly, so the session rows
    // work on every platform.
    MyNativeEventFilter session(window.lockStatePointer(), &window);

    // A QPointer turns null when its dialog is destroyed, so the list can be read safely after the
    // lock and shows whether the dialogs are gone or merely hidden.
    QList<QPointer<QWidget>> dialogs;
    bool locking = false;
    // Sets the flag before acting, because the lock may run to its end inside the call and the
    // answerer must leave any modal that appears from then on alone.
    const auto lockNow = [&] {
        locking = true;
        switch (lock) {
        case Lock::Encrypt:
            window.form()->actionEncrypt->trigger();
            break;
        case Lock::Minimise:
            window.showMinimized();
            break;
        case Lock::Idle:
            break; // the countdown runs out
        case Lock::Session:
            session.onSessionLocked();
            break;
        }
    };
    ModalAnswerer answerer([&](QWidget* modal) {
        // A dialog is driven once, however often the answerer reports it. Without the check, the
        // text would be typed and the lock started again.
        if (locking || dialogs.contains(modal))
            return;
        dialogs << modal;
        // The editor is always filled in first; then either a further dialog is opened over it or,
        // with no button chosen, the lock comes right here.
        if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
            type(editor, typed);
            const char* button = opened == Opened::QrCode             ? "buttonShowQrCode"
                                 : opened == Opened::GeneratorOptions ? "buttonGeneratorOptions"
                                                                      : nullptr;
            // The click is left to the event loop, so this callback has returned before the next
            // dialog comes up and the answerer is free to handle it.
            if (button)
                QTimer::singleShot(0, editor->findChild<QPushButton*>(QLatin1String(button)),
                                   &QPushButton::click);
            else
                lockNow();
        } else if (auto* report = qobject_cast<DuplicateDialog*>(modal)) {
            if (opened == Opened::Report) {
                lockNow();
                return;
            }
            auto* table = report->findChild<QTableWidget*>();
            // value(0) gives null when no row matches, which the check below turns into a failure;
            // inside the lambda that check leaves only the callback, not the test.
            QTableWidgetItem* bank = table->findItems(QStringLiteral("Bank"), Qt::MatchExactly).value(0);
            QVERIFY(bank);
            QTimer::singleShot(0, report, [report, bank] { report->cellDoubleClicked(bank); });
        } else if (qobject_cast<QrCodeDialog*>(modal) || qobject_cast<GeneratorOptionsDialog*>(modal)) {
            lockNow();
        }
    });
    // Dialogs a lock left open are ended after a while, so that the command returns.
    QTimer leftOpen;
    // Acts only once the vault is locked, so it cannot end a dialog that is still being driven. A
    // dialog the lock failed to close then shows up as a failed check and not as a hanging test.
    QObject::connect(&leftOpen, &QTimer::timeout, &window, [&] {
        if (!window.lockStatePointer()->isLocked())
            return;
        for (const QPointer<QWidget>& dialog : std::as_const(dialogs)) {
            if (dialog && dialog->isVisible())
                static_cast<QDialog*>(dialog.data())->done(QDialog::Rejected);
        }
    });
    leftOpen.start(1000);

    // Three states: an empty list means not sampled yet, a single empty string means no dialog was
    // open, and class names are the dialogs still up.
    QStringList openAtLock;
    // The first status message after the lock flag is set marks the moment of the sample; later
    // messages are ignored because the list is no longer empty.
    QObject::connect(window.statusBar(), &QStatusBar::messageChanged, &window, [&] {
        if (!window.lockStatePointer()->isLocked() || !openAtLock.isEmpty())
            return;
        for (const QPointer<QWidget>& dialog : std::as_const(dialogs)) {
            if (dialog && dialog->isVisible())
                openAtLock << QString::fromLatin1(dialog->metaObject()->className());
        }
        if (openAtLock.isEmpty())
            openAtLock << QString();
    });

    switch (opened) {
    case Opened::NewEntry:
        window.addNewEntry();
        break;
    case Opened::Editor:
    case Opened::QrCode:
    case Opened::GeneratorOptions:
        // The row is looked up by title, so the test does not depend on how the list is ordered.
        fixture.list()->setCurrentRow(fixture.titles().indexOf(QStringLiteral("Bank")));
        window.editEntry();
        break;
    case Opened::Report:
    case Opened::ReportEditor:
        window.findDuplicates();
        break;
    }
    QTRY_VERIFY(window.lockStatePointer()->isLocked());
    // The single empty string proves that the sample was taken and found no dialog; an empty list
    // would mean that no message came after the lock.
    QCOMPARE(openAtLock, QStringList{QString()});
    for (const QPointer<QWidget>& dialog : std::as_const(dialogs))
        QVERIFY(!dialog);
    // The QR code, the generator options and the editor reached from the report each lie over
    // another dialog, giving two. The count catches a row whose inner dialog never opened.
    QCOMPARE(dialogs.size(),
             opened == Opened::Editor || opened == Opened::NewEntry || opened == Opened::Report ? 1 : 2);
    QCOMPARE(sortedTitles(fixture.vaultOnDisk()), titlesOnDisk);

    // Removes the idle countdown before the unlock; at 300 ms it could lock the vault again during
    // the checks below.
    idle.reset();
    QTest::qWait(50);
    // The first answerer still exists but does nothing, as locking stays true, so the passphrase
    // dialog is left to this one.
    PassphraseAnswerer unlocker(&window, window.settingsObject());
    unlocker.enqueue(passphrase);
    // Clears what the lock left behind, so that the text compared below must come from the unlock.
    window.statusBar()->clearMessage();
    window.showNormal();
    // Waits for both the open vault and an empty queue, so the passphrase given here is known to
    // have been used.
    QTRY_VERIFY_WITH_TIMEOUT(!window.lockStatePointer()->isLocked() && unlocker.pending() == 0, 15000);
    QCOMPARE(window.statusBar()->currentMessage(), message);
    QStringList listed = fixture.titles();
    listed.sort();
    // The list after the unlock must agree with the file read earlier, in the edited title as well
    // as in the dropped changes.
    QCOMPARE(listed, titlesOnDisk);
    window.hide();
}

// What was searched for goes with the lock: the next unlock shows every row
// under an empty field.
void TestAutoLock::lockClearsSearch()
{
    WindowOverVault fixture(
        QJsonArray{entry(QStringLiteral("Bank"), QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000001}")),
                   entry(QStringLiteral("Mail"), QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000002}"))},
        passphrase);
    QVERIFY(fixture.unlock());
    Quillmarte& window = *fixture.window;
    QLineEdit* search = window.form()->lineEditSearch;
    QTest::keyClicks(search, QStringLiteral("Bank"));
    QListWidget* list = fixture.list();
    // Searching hides rows and does not remove them, so the count stays at two and the hidden flag
    // is what tells.
    QCOMPARE(list->count(), 2);
    QVERIFY(list->isRowHidden(fixture.titles().indexOf(QStringLiteral("Mail"))));

    window.form()->actionEncrypt->trigger();
    QTRY_VERIFY(window.lockStatePointer()->isLocked());
    // Checked while still locked: the field must be emptied by the lock itself, not only by the
    // next unlock.
    QCOMPARE(search->text(), QString());

    QTest::qWait(50);
    PassphraseAnswerer unlocker(&window, window.settingsObject());
    unlocker.enqueue(passphrase);
    window.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!window.lockStatePointer()->isLocked() && unlocker.pending() == 0, 15000);
    QCOMPARE(search->text(), QString());
    QCOMPARE(list->count(), 2);
    // Goes through the rows one by one, since an empty search field alone does not prove that the
    // rows hidden earlier are visible again.
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(!list->isRowHidden(row));
    window.hide();
}

// Supplies main() with a QApplication, which the widgets and qApp need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestAutoLock)
#include "tst_autolock.moc"

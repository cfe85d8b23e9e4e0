// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the browser extension: the Preferences check box that
// writes and removes the browsers' manifests (with its question about a
// manifest that names another program), and the bridge the server asks:
// the connection and site questions, the save of a login through the
// window's own routines, the generator and the lock.
#include "browser/browserserver.h"
#include "dialogs/preferencesdialog.h"
#include "mainwindow/browserbridge.h"
#include "mainwindow/quillmarte.h"
#include "support/modalanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "support/writedenied.h"
#include "vault/database.h"
#include "vault/entry.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every window fixture below is built with this passphrase, and the later unlock() calls take
// none, so a change here is enough.
const QString passphrase = QStringLiteral("correct horse battery");

// The number is padded with zeros to twelve decimal digits, so idOf(2) ends in 000000000002. The
// vault below holds 1 and 2; failedSaveChangesNothing() uses 9 as an ID that no entry has.
QString idOf(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// One entry as the vault file keeps it. The tests that read the file back look up these same keys,
// and `n` goes through idOf(), so two entries need different numbers.
QJsonObject login(const QString& title, const QString& user, const QString& password, const QString& url,
                  int n)
{
    return QJsonObject{{QStringLiteral("title"), title},       {QStringLiteral("user"), user},
                       {QStringLiteral("password"), password}, {QStringLiteral("url"), url},
                       {QStringLiteral("pinned"), false},      {QStringLiteral("ID"), idOf(n)}};
}

// The tests count on these values: two entries give 3 rows after a new login and 2 after an
// update, "hunter2" is the old password looked for after a save, and Shop with ID 2 is the entry
// that gets updated.
const QJsonArray twoLogins{
    login(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"),
          QStringLiteral("https://mail.example.com/"), 1),
    login(QStringLiteral("Shop"), QStringLiteral("bob"), QStringLiteral("hunter2"),
          QStringLiteral("https://shop.example.org/login"), 2),
};

// Searches the whole tree below `parent` by object name and type. The callers use the result
// unchecked, so a widget renamed in the dialog, or changed to another class, stops a debug build
// here.
template <typename T> T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

// The entry of the vault file with `title`, or an empty object.
QJsonObject entryTitled(const QJsonArray& entries, const QString& title)
{
    // The first match wins, so a test that looks up an entry this way needs its title to be unique
    // in the vault.
    for (const QJsonValue& value : entries)
        if (value.toObject().value(QStringLiteral("title")).toString() == title)
            return value.toObject();
    return {};
}

// A home folder of the test's own, where the browsers keep their manifests,
// for as long as the object lives.
class TempHome
{
public:
    // The three variables are read in the initialiser list, before the body overwrites them. They
    // belong to the whole process, so whatever looks them up while this object lives is led into
    // the temporary folder.
    TempHome()
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_runtime(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // Set along with HOME, because a value inherited from the session would take precedence
        // over the .config folder in the home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/.config")));
        // The runtime folder must exist before its permissions can be narrowed. The XDG rules want
        // it open to its owner alone, mode 0700, and Qt checks this when it looks the folder up.
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("runtime"))));
    }
    // The old values go back before the members are destroyed, so the environment has stopped
    // pointing into the folder by the time m_dir deletes it.
    ~TempHome()
    {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
        qputenv("XDG_RUNTIME_DIR", m_runtime);
    }
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_dir;
    // The values found at construction, kept only for the destructor to put back.
    QByteArray m_home;
    QByteArray m_config;
    QByteArray m_runtime;
};

// Relative to the home folder; TempHome::path() makes the full path of it.
const QString firefoxManifest =
    QStringLiteral(".mozilla/native-messaging-hosts/org.keepassxc.keepassxc_browser.json");

// What the fake manifest writer was asked to do.
struct ManifestCalls
{
    // What the first callback reports: one item for each manifest in the way, with its path and
    // the program it names.
    QList<BrowserManifests::Conflict> conflicts;
    bool installResult = true;
    // Handed to the dialog only when installResult is false.
    QString installReason;
    QList<bool> installs; // replaceOthers of each install
    int removes = 0;

    // Puts this object in place of the real writer. The callbacks hold a plain pointer to it, so
    // it has to outlive every dialog that may call them; cleanup() takes them out again after the
    // test.
    void use()
    {
        // The writer is set on the class and not on one dialog, so it also reaches the dialog that
        // the window opens by itself in windowServesWhileOn().
        PreferencesDialog::setManifestWriter({[this] { return conflicts; },
                                              [this](bool replaceOthers, QString* reason) {
                                                  // Recorded before the result is looked at, so a
                                                  // failed install counts as an attempt too.
                                                  installs.append(replaceOthers);
                                                  if (!installResult && reason)
                                                      *reason = installReason;
                                                  return installResult;
                                              },
                                              [this] { ++removes; }});
    }
};

// Runs `steps` on each modal that shows; one the steps left open (a failed
// check returns early) is closed, so that the test goes on to report it.
ModalAnswerer::Answer closing(std::function<void(QWidget*)> steps)
{
    // A failed QVERIFY or QCOMPARE inside `steps` returns from `steps` alone, so the code after
    // the call still runs and the modal cannot keep the test waiting.
    return [steps = std::move(steps)](QWidget* modal) {
        steps(modal);
        // A dialog the steps have answered is hidden by now and is left alone: a second reject()
        // would overwrite the result it was closed with.
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
    };
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so no row sees the settings or the
// folder of another. A slot ending in _data fills the table for the slot of the same name.
class TestBrowserWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void turningOnWritesManifests_data();
    void turningOnWritesManifests();
    void otherProgramAsked_data();
    void otherProgramAsked();
    void manifestsFollowTheSetting_data();
    void manifestsFollowTheSetting();
    void windowServesWhileOn();

    void associateQuestion_data();
    void associateQuestion();
    void siteQuestion_data();
    void siteQuestion();
    void noQuestionWhileLocked();
    void lockDuringQuestionDenies_data();
    void lockDuringQuestionDenies();
    void saveQuestion_data();
    void saveQuestion();
    void saveLogin_data();
    void saveLogin();
    void failedSaveChangesNothing();
    void generatorAndLock();

private:
    // The folder the settings name at the start of each row. Tests with a window read the vault
    // through the fixture's own folder instead.
    std::unique_ptr<TempVaultFolder> m_folder;
};

void TestBrowserWindow::initTestCase()
{
    prepareTestApplication();
}

void TestBrowserWindow::init()
{
    // Clears what an earlier row stored, such as the browser setting or the generator's choices.
    // It has to come before the location is set, which it would wipe as well.
    QSettings().clear();
    m_folder = std::make_unique<TempVaultFolder>();
    QSettings().setValue(SettingsKeys::DatafileLocation, m_folder->location());
}

void TestBrowserWindow::cleanup()
{
    // An empty writer brings back the program's own manifests, which turningOnWritesManifests()
    // relies on. It also drops callbacks that point to a ManifestCalls which ended with its test.
    PreferencesDialog::setManifestWriter({});
    m_folder.reset();
}

// With the program's own manifests, in a home where Firefox lives: the
// manifest is written and the setting is on; where it cannot be written the
// user is told why and the setting stays off.
void TestBrowserWindow::turningOnWritesManifests_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("installs") << true;
    QTest::newRow("install fails") << false;
}

void TestBrowserWindow::turningOnWritesManifests()
{
    QFETCH(bool, writable);
    const TempHome home;
    // The failing row needs this folder as well, since the blocking file can only be created in a
    // folder that exists.
    QVERIFY(QDir().mkpath(home.path(QStringLiteral(".mozilla"))));
    if (!writable) {
        // A file where the manifests' folder would go.
        QFile blocker(home.path(QStringLiteral(".mozilla/native-messaging-hosts")));
        // Opening for writing is enough to create the file. A plain file under that name stops the
        // folder from being made even for root, whom a read-only parent would not hold back.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QSettings settings;
    PreferencesDialog dialog(&settings);
    child<QCheckBox>(dialog, "checkBoxBrowserIntegration")->setChecked(true);
    // In place before the click, because click() returns only when the dialog has dealt with OK,
    // including any error box it showed on the way.
    const ModalAnswerer answerer;
    child<QPushButton>(dialog, "okButton")->click();

    // OK closes the dialog in both rows. A failed install shows only in the setting, the missing
    // manifest and the check box, which goes back to unchecked.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(settings.value(SettingsKeys::BrowserIntegrationEnabled).toBool(), writable);
    QCOMPARE(QFile::exists(home.path(firefoxManifest)), writable);
    if (!writable) {
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.texts().first().startsWith(
                     QStringLiteral("Browser integration could not be turned on.\n")),
                 qPrintable(answerer.texts().first()));
        // The reason comes from the system and differs between machines, so the test asks only
        // that some text follows the first line.
        QVERIFY(answerer.texts().first().size() >
                QStringLiteral("Browser integration could not be turned on.\n").size());
        QVERIFY(!child<QCheckBox>(dialog, "checkBoxBrowserIntegration")->isChecked());
    }
}

// Each program another manifest names is asked about once; the others'
// manifests are replaced only when every one may go.
void TestBrowserWindow::otherProgramAsked_data()
{
    // The answers are used up in the order of the questions. With the same proxy in two manifests
    // there are two conflicts but one answer; with two programs, a Yes followed by a No leaves
    // replaceOthers false.
    QTest::addColumn<QStringList>("programs"); // one per conflicting manifest
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<bool>("replaceOthers");

    using Buttons = QList<QMessageBox::StandardButton>;
    const QString proxy = QStringLiteral("/usr/bin/keepassxc-proxy");
    QTest::newRow("no other program") << QStringList() << Buttons() << false;
    QTest::newRow("yes") << QStringList{proxy} << Buttons{QMessageBox::Yes} << true;
    QTest::newRow("no") << QStringList{proxy} << Buttons{QMessageBox::No} << false;
    QTest::newRow("one program in two browsers, asked once")
        << QStringList{proxy, proxy} << Buttons{QMessageBox::Yes} << true;
    QTest::newRow("two programs, one kept") << QStringList{proxy, QStringLiteral("/opt/other/host")}
                                            << Buttons{QMessageBox::Yes, QMessageBox::No} << false;
}

void TestBrowserWindow::otherProgramAsked()
{
    QFETCH(QStringList, programs);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, replaceOthers);

    ManifestCalls calls;
    // The size is read before the item is added, so the manifests are called /manifests/0,
    // /manifests/1 and so on, and differ even where the program is the same.
    for (const QString& program : programs)
        calls.conflicts.append(
            {QStringLiteral("/manifests/") + QString::number(calls.conflicts.size()), program});
    calls.use();
    QSettings settings;
    PreferencesDialog dialog(&settings);
    child<QCheckBox>(dialog, "checkBoxBrowserIntegration")->setChecked(true);
    qsizetype asked = 0;
    QStringList questions;
    // A question beyond the expected ones fails the first check instead of reading past the end of
    // `answers`, and closing() then shuts the box.
    const ModalAnswerer answerer(closing([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box && asked < answers.size());
        // No is the default, so pressing Enter without reading keeps the other program's manifest.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        questions << box->text();
        box->button(answers.at(asked++))->click();
    }));
    child<QPushButton>(dialog, "okButton")->click();

    QCOMPARE(asked, answers.size());
    QStringList expected;
    // Builds the expected questions with repeats left out and the order kept: two manifests naming
    // the same proxy give one question, two different programs give two.
    for (const QString& program : programs)
        if (!expected.contains(PreferencesDialog::replaceOtherProgramQuestion(program)))
            expected << PreferencesDialog::replaceOtherProgramQuestion(program);
    QCOMPARE(questions, expected);
    // The expected texts come from the same function the dialog is compared with, so this is the
    // check that the question really names the program.
    if (!programs.isEmpty())
        QVERIFY(questions.first().contains(programs.first()));
    // There is one install whatever the answers were. A No does not cancel it; it only passes
    // false for replaceOthers, and the setting still goes on.
    QCOMPARE(calls.installs, QList<bool>{replaceOthers});
    QVERIFY(settings.value(SettingsKeys::BrowserIntegrationEnabled).toBool());
}

// The manifests change only when the setting does: turning it on installs,
// off removes, and an OK that leaves it as it was touches neither. An
// install that fails leaves the setting off.
void TestBrowserWindow::manifestsFollowTheSetting_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("installWorks");
    QTest::addColumn<int>("installs");
    QTest::addColumn<int>("removes");
    QTest::addColumn<bool>("after");

    QTest::newRow("turned on") << false << true << true << 1 << 0 << true;
    // The one row where the setting ends up different from the check box: the install is tried
    // once, fails, and the setting stays off.
    QTest::newRow("turned on, install fails") << false << true << false << 1 << 0 << false;
    QTest::newRow("turned off") << true << false << true << 0 << 1 << false;
    QTest::newRow("left on") << true << true << true << 0 << 0 << true;
    QTest::newRow("left off") << false << false << true << 0 << 0 << false;
}

void TestBrowserWindow::manifestsFollowTheSetting()
{
    QFETCH(bool, before);
    QFETCH(bool, checked);
    QFETCH(bool, installWorks);
    QFETCH(int, installs);
    QFETCH(int, removes);
    QFETCH(bool, after);

    ManifestCalls calls;
    calls.installResult = installWorks;
    calls.installReason = QStringLiteral("No room left on the disk");
    calls.use();
    QSettings settings;
    // Written only when true, so the rows that start with "off" test a key that is missing and not
    // one stored as false. It has to be there before the dialog is built, which reads it for its
    // check box.
    if (before)
        settings.setValue(SettingsKeys::BrowserIntegrationEnabled, true);
    PreferencesDialog dialog(&settings);
    auto* box = child<QCheckBox>(dialog, "checkBoxBrowserIntegration");
    QCOMPARE(box->isChecked(), before);
    box->setChecked(checked);
    const ModalAnswerer answerer;
    child<QPushButton>(dialog, "okButton")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(calls.installs.size(), installs);
    QCOMPARE(calls.removes, removes);
    QCOMPARE(settings.value(SettingsKeys::BrowserIntegrationEnabled, false).toBool(), after);
    // The fake gives a known reason, so the whole text can be compared here: the fixed first line,
    // a line break, then the reason.
    if (!installWorks)
        QCOMPARE(answerer.texts(),
                 QStringList{QStringLiteral(
                     "Browser integration could not be turned on.\nNo room left on the disk")});
    else
        QCOMPARE(answerer.count(), 0);
}

// The window's Preferences start the server with the setting and stop it
// without; a window started with the setting on serves once it shows.
void TestBrowserWindow::windowServesWhileOn()
{
    // Declared first and so destroyed last: both windows are gone before the environment is put
    // back. The browser's socket path lies in XDG_RUNTIME_DIR, which keeps this test away from the
    // socket of a running session.
    const TempHome home;
    ManifestCalls calls;
    calls.use();
    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    Quillmarte& window = *fixture.window;
    QVERIFY(!window.browserServer()->isRunning());

    // The answerer has to be there before showPreferences(), which comes back only after the
    // dialog has closed. It lives for one call, so the next call can ask for the other state. Any
    // other modal is simply closed.
    const auto preferences = [&window](bool on) {
        const ModalAnswerer answerer(closing([on](QWidget* modal) {
            if (auto* dialog = qobject_cast<PreferencesDialog*>(modal)) {
                child<QCheckBox>(*dialog, "checkBoxBrowserIntegration")->setChecked(on);
                child<QPushButton>(*dialog, "okButton")->click();
            }
        }));
        window.showPreferences();
    };
    // On and then off on the same window, with the server checked after each step, so it is seen
    // to follow the setting without a restart.
    preferences(true);
    QCOMPARE(calls.installs.size(), 1);
    QVERIFY(window.browserServer()->isRunning());
    preferences(false);
    QCOMPARE(calls.removes, 1);
    QVERIFY(!window.browserServer()->isRunning());

    // Written straight to the settings, with no dialog involved, as a new start of the program
    // would find it.
    QSettings().setValue(SettingsKeys::BrowserIntegrationEnabled, true);
    fixture.window->close();
    // The first window must be gone before the second is made. `window` refers to the deleted
    // object from here on and must not be used.
    fixture.window.reset();
    WindowOverVault again(twoLogins, passphrase);
    QVERIFY(!again.window->browserServer()->isRunning()); // nothing before the window shows
    // Only unlock() stands between the two checks of the server, so its start falls within that
    // call.
    QVERIFY(again.unlock());
    QVERIFY(again.window->browserServer()->isRunning());
}

// Allow gives the name typed, without the spaces around it; Deny, Escape
// and Enter (Deny is the default) give none, and without a name there is no
// Allow.
void TestBrowserWindow::associateQuestion_data()
{
    // A null string leaves the suggested name alone, while "   " is typed in, so the two must not
    // be confused.
    QTest::addColumn<QString>("typed"); // replaces the suggestion; null: kept
    QTest::addColumn<QString>("press"); // "allow", "deny", "escape", "enter"
    QTest::addColumn<bool>("allowEnabled");
    QTest::addColumn<QString>("expected");

    QTest::newRow("allow the suggestion") << QString() << "allow" << true << "Firefox";
    QTest::newRow("allow a typed name") << "  Work laptop  "
                                        << "allow" << true << "Work laptop";
    QTest::newRow("deny") << QString() << "deny" << true << "";
    QTest::newRow("escape") << QString() << "escape" << true << "";
    QTest::newRow("enter denies") << QString() << "enter" << true << "";
    // Spaces alone count as no name: Allow is disabled, and the test then presses Deny to end the
    // question.
    QTest::newRow("empty name refused") << "   "
                                        << "allow" << false << "";
}

void TestBrowserWindow::associateQuestion()
{
    QFETCH(QString, typed);
    QFETCH(QString, press);
    QFETCH(bool, allowEnabled);
    QFETCH(QString, expected);

    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    // The rows that deny expect an empty name, which a bridge that asked nothing would return too.
    // This flag proves that the dialog was shown.
    bool seen = false;
    const ModalAnswerer answerer(closing([&](QWidget* modal) {
        seen = true;
        QCOMPARE(modal->parentWidget(), fixture.window.get());
        auto* name = child<QLineEdit>(*modal, "lineEditName");
        auto* allow = child<QPushButton>(*modal, "buttonAllow");
        auto* deny = child<QPushButton>(*modal, "buttonDeny");
        QCOMPARE(name->text(), QStringLiteral("Firefox"));
        QVERIFY(deny->isDefault());
        if (!typed.isNull())
            name->setText(typed);
        QCOMPARE(allow->isEnabled(), allowEnabled);
        if (press == QLatin1String("allow")) {
            allow->click();
            // A click on a disabled button does nothing, so the dialog is still open here and
            // needs Deny to close it.
            if (!allowEnabled)
                deny->click();
        } else if (press == QLatin1String("deny")) {
            deny->click();
        } else {
            // The key goes to the name field, where the user would be typing. The dialog acts on
            // it: Escape rejects, and Return presses the default button, which was checked above
            // to be Deny.
            QTest::keyClick(name, press == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
        }
    }));
    QCOMPARE(bridge.askToAssociate(QStringLiteral("Firefox")), expected);
    QVERIFY(seen);
}

// The question names the site and the number of entries; the answer and
// the box's "remember" come back as given. Enter denies.
void TestBrowserWindow::siteQuestion_data()
{
    QTest::addColumn<QString>("press"); // "Allow", "Deny" or "enter"
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("text");

    // The number of entries is part of the sentence, and the last row covers the singular: 1 gives
    // "the login of 1 entry", 3 gives "the logins of 3 entries".
    const QString three = QStringLiteral("shop.example.org asks for the logins of 3 entries.");
    QTest::newRow("allow") << "Allow" << false << true << 3 << three;
    QTest::newRow("allow, remembered") << "Allow" << true << true << 3 << three;
    QTest::newRow("deny") << "Deny" << false << false << 3 << three;
    QTest::newRow("deny, remembered") << "Deny" << true << false << 3 << three;
    QTest::newRow("enter denies") << "enter" << false << false << 3 << three;
    QTest::newRow("one entry") << "Allow" << false << true << 1
                               << QStringLiteral("shop.example.org asks for the login of 1 entry.");
}

void TestBrowserWindow::siteQuestion()
{
    QFETCH(QString, press);
    QFETCH(bool, remember);
    QFETCH(bool, allowed);
    QFETCH(int, entries);
    QFETCH(QString, text);

    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    const ModalAnswerer answerer(closing([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box && box->checkBox());
        QCOMPARE(box->checkBox()->text(), QStringLiteral("&Remember for this site"));
        QVERIFY(!box->checkBox()->isChecked());
        // Ticked before a button is pressed, since the press closes the box and ends the question.
        box->checkBox()->setChecked(remember);
        if (press == QLatin1String("enter")) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        // The ampersand that marks the shortcut key is taken out before comparing, so "&Allow"
        // would match "Allow". The case has to match too.
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove(QLatin1Char('&')) == press)
                button->click();
    }));
    const SiteAnswer answer = bridge.askSiteAccess(QStringLiteral("shop.example.org"), entries);
    QCOMPARE(answerer.texts(), QStringList{text});
    // The decision and the tick are compared apart, because a denial can be remembered just as
    // well as a permission.
    QCOMPARE(answer.decision, allowed ? SiteDecision::Allow : SiteDecision::Deny);
    QCOMPARE(answer.remember, remember);
}

// A locked window asks nothing: every question is answered no, and nothing
// is saved.
void TestBrowserWindow::noQuestionWhileLocked()
{
    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    // Shows that the bridge was open before the lock, so the refusals below come from the lock and
    // not from a vault that was never unlocked.
    QVERIFY(bridge.isUnlocked());
    QVERIFY(fixture.window->lockVault());
    QVERIFY(!bridge.isUnlocked());
    // Read after the lock, because locking may itself save the vault; bytes taken earlier could
    // differ for that reason alone.
    const QByteArray onDisk = fixture.folder.vaultBytes();

    // Any question that shows would be allowed.
    const ModalAnswerer answerer(closing([](QWidget* modal) {
        // The site and save questions are message boxes, and only the first of them has a check
        // box, hence the test for one. The connection question is a dialog of its own, known by
        // its Allow button.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->checkBox())
                box->checkBox()->setChecked(true);
            box->buttons().first()->click();
        } else if (auto* allow = modal->findChild<QPushButton*>(QStringLiteral("buttonAllow"))) {
            allow->click();
        }
    }));
    QCOMPARE(bridge.askToAssociate(QStringLiteral("Firefox")), QString());
    const SiteAnswer site = bridge.askSiteAccess(QStringLiteral("mail.example.com"), 1);
    QCOMPARE(site.decision, SiteDecision::Deny);
    QVERIFY(!site.remember);
    const LoginToSave newLogin{QStringLiteral("https://new.example.net/"), QString(), QStringLiteral("carl"),
                               QStringLiteral("pw"), QString()};
    QVERIFY(!bridge.confirmSaveLogin(newLogin, QString()));
    QString id;
    // Called although the confirmation was refused: saving has to check the lock for itself and
    // not rely on the question before it.
    QVERIFY(!bridge.saveLogin(newLogin, &id));
    // Lets the event loop run for a moment, so that a question opened late would still be counted.
    QTest::qWait(50);
    QCOMPARE(answerer.count(), 0);
    QCOMPARE(fixture.folder.vaultBytes(), onDisk);
}

// A lock while a question is up closes it, and the answer is no, whatever
// the user pressed before the lock's save ended.
void TestBrowserWindow::lockDuringQuestionDenies_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("connection") << "connection";
    QTest::newRow("site") << "site";
    QTest::newRow("save") << "save";
}

void TestBrowserWindow::lockDuringQuestionDenies()
{
    QFETCH(QString, question);

    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    bool closedByLock = false;
    // The lock runs while the question is up. Visibility is read straight afterwards, before
    // closing() gets its turn, because its reject() would hide the modal as well and make the
    // check worthless.
    const ModalAnswerer answerer(closing([&](QWidget* modal) {
        QVERIFY(fixture.window->lockVault());
        closedByLock = !modal->isVisible();
    }));
    // Starts at the value that fails, as closedByLock does, so the test passes only if the
    // question was really shown, closed and refused.
    bool allowed = true;
    if (question == QLatin1String("connection")) {
        allowed = !bridge.askToAssociate(QStringLiteral("Firefox")).isEmpty();
    } else if (question == QLatin1String("site")) {
        allowed = bridge.askSiteAccess(QStringLiteral("mail.example.com"), 1).decision == SiteDecision::Allow;
    } else {
        const LoginToSave offered{QStringLiteral("https://new.example.net/"), QString(),
                                  QStringLiteral("carl"), QStringLiteral("pw"), QString()};
        allowed = bridge.confirmSaveLogin(offered, QString());
    }
    QVERIFY(!allowed);
    QVERIFY(closedByLock);
    QVERIFY(!bridge.isUnlocked());
}

void TestBrowserWindow::saveQuestion_data()
{
    QTest::addColumn<QString>("existingTitle");
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("question");

    QTest::newRow("new, yes") << QString() << QMessageBox::Yes
                              << "Save the login for new.example.net from the browser?";
    QTest::newRow("new, no") << QString() << QMessageBox::No
                             << "Save the login for new.example.net from the browser?";
    QTest::newRow("update, yes") << "Mail" << QMessageBox::Yes
                                 << "Update the entry Mail with the login from the browser?";
}

void TestBrowserWindow::saveQuestion()
{
    QFETCH(QString, existingTitle);
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, question);

    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    // Stays false if no box appears, so the check at the end also fails when nothing was asked.
    bool noIsDefault = false;
    const ModalAnswerer answerer(closing([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        box->button(button)->click();
    }));
    const LoginToSave offered{QStringLiteral("https://new.example.net/signup"), QString(),
                              QStringLiteral("carl"), QStringLiteral("pw"), QString()};
    QCOMPARE(bridge.confirmSaveLogin(offered, existingTitle), button == QMessageBox::Yes);
    QCOMPARE(answerer.texts(), QStringList{question});
    QVERIFY(noIsDefault);
}

// A new login becomes an entry named after its site; a changed one is stored
// as the editor stores an edit: a new ID in place of the old, with the rest
// of the entry kept. Both are on disk and in the list at once.
void TestBrowserWindow::saveLogin_data()
{
    QTest::addColumn<QString>("entryId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("rows");

    // The new login makes a third row and takes its title from the host. The update keeps two rows
    // and keeps Shop's title and address, although the login offered came from new.example.net.
    QTest::newRow("new") << QString() << "new.example.net"
                         << "https://new.example.net/signup" << 3;
    QTest::newRow("update") << idOf(2) << "Shop"
                            << "https://shop.example.org/login" << 2;
}

void TestBrowserWindow::saveLogin()
{
    QFETCH(QString, entryId);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(int, rows);

    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    // Pinned before the save, so that times taken from the window's clock do not depend on when
    // the test runs.
    fixture.window->setClock([] { return qint64(1700000000); });
    BrowserBridge bridge(*fixture.window);
    const LoginToSave offered{QStringLiteral("https://new.example.net/signup"), QString(),
                              QStringLiteral("carl"), QStringLiteral("n3w-pass"), entryId};
    QString newId;
    QVERIFY(bridge.saveLogin(offered, &newId));

    QVERIFY(!newId.isEmpty());
    // An update must not hand back the old ID either: in the second row, idOf(2) is the entry that
    // was replaced.
    QVERIFY(newId != idOf(1) && newId != idOf(2));
    const QJsonArray onDisk = fixture.vaultOnDisk();
    QCOMPARE(onDisk.size(), rows);
    // Looked up by title, since the ID is the very thing that changes in an update.
    const QJsonObject saved = entryTitled(onDisk, title);
    QCOMPARE(saved.value(QStringLiteral("ID")).toString(), newId);
    QCOMPARE(saved.value(QStringLiteral("user")).toString(), QStringLiteral("carl"));
    QCOMPARE(saved.value(QStringLiteral("password")).toString(), QStringLiteral("n3w-pass"));
    QCOMPARE(saved.value(QStringLiteral("url")).toString(), url);
    QCOMPARE(entryTitled(onDisk, QStringLiteral("Mail")).value(QStringLiteral("ID")).toString(), idOf(1));
    // The list is compared with the same count as the file, so a save that reached only one of
    // them is noticed.
    QCOMPARE(fixture.list()->count(), rows);
    QVERIFY(fixture.titles().contains(title));
    if (!entryId.isEmpty()) {
        // The edit keeps the earlier version, as the editor's would.
        const Entry stored = Entry::fromJson(saved);
        // Comes before first(), which must not be called on an empty history.
        QVERIFY(!stored.history().isEmpty());
        QCOMPARE(stored.history().first().password, QStringLiteral("hunter2"));
    }
}

// A save that fails leaves the store, the list and the file as they were;
// an entry that is gone is not saved over.
void TestBrowserWindow::failedSaveChangesNothing()
{
    WindowOverVault fixture(twoLogins, passphrase);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    QString newId;
    // No entry has the ID 9, so there is nothing to update, and saving it as a new entry would be
    // wrong as well. No answerer exists yet, so the refusal has to come without a box.
    const LoginToSave gone{QStringLiteral("https://x.example/"), QString(), QStringLiteral("u"),
                           QStringLiteral("p"), idOf(9)};
    QVERIFY(!bridge.saveLogin(gone, &newId));

    const QStringList titlesBefore = fixture.titles();
    const QByteArray onDisk = fixture.folder.vaultBytes();
    const ModalAnswerer answerer; // the window's own "Encryption failed" box
    {
        // The block ends the denial before the file is read back and before the fixture cleans up
        // its folder.
        const WriteDenied denied(fixture.folder.location());
        // Where the denial does not take hold the save would succeed and prove nothing, so the
        // test is skipped instead of failed.
        if (!denied.isEffective())
            QSKIP(qPrintable(denied.errorString()));
        const LoginToSave update{QStringLiteral("https://shop.example.org/"), QString(),
                                 QStringLiteral("bob"), QStringLiteral("changed"), idOf(2)};
        QVERIFY(!bridge.saveLogin(update, &newId));
    }
    // Exactly one box, from the failed write. The refusal for the missing entry came earlier and
    // is not part of this count.
    QCOMPARE(answerer.count(), 1);
    QVERIFY(answerer.texts().first().startsWith(QStringLiteral("Encryption failed.")));
    QCOMPARE(fixture.titles(), titlesBefore);
    QCOMPARE(fixture.folder.vaultBytes(), onDisk);
    const EntryStore& entries = fixture.window->entryStore().entries();
    QCOMPARE(entries.size(), 2);
    // An update that went through would have given the entry a new ID, so finding the old one
    // shows the store was left as it was. The index is negative when the ID is missing and must be
    // checked before use.
    const qsizetype shop = entries.indexOf(idOf(2));
    QVERIFY(shop >= 0);
    QCOMPARE(entries.entry(shop).password, QStringLiteral("hunter2"));
}

// The generator follows the stored choices; the lock is the window's own.
void TestBrowserWindow::generatorAndLock()
{
    WindowOverVault fixture(twoLogins, passphrase);
    // Only the choices that matter here are set; init() has cleared the rest, so they stand at
    // their defaults. Without symbols and capitals, digits and small letters remain, which the
    // loop below checks character by character.
    QSettings().setValue(SettingsKeys::PasswordLength, 11);
    QSettings().setValue(SettingsKeys::PasswordSymbols, false);
    QSettings().setValue(SettingsKeys::PasswordUpperCase, false);
    QVERIFY(fixture.unlock());
    BrowserBridge bridge(*fixture.window);
    const QString password = bridge.generatePassword();
    QCOMPARE(password.size(), 11);
    for (const QChar c : password)
        QVERIFY2(c.isDigit() || c.isLower(), qPrintable(QString(c)));

    bridge.lockVault();
    // The bridge's lockVault() gives no result and the lock may finish later, so the test waits
    // for the state itself, up to five seconds.
    QVERIFY(QTest::qWaitFor([&] { return !bridge.isUnlocked(); }, 5000));
    QCOMPARE(fixture.list()->count(), 0);
    // Compares addresses: the bridge has to hand out the window's own session and not a copy,
    // which would miss a later lock.
    QCOMPARE(&bridge.session(), &fixture.window->vaultSession());
}

// Unlike the proxy's test, this one shows widgets and so needs the main function that creates a
// QApplication.
QTEST_MAIN(TestBrowserWindow)
#include "tst_browserwindow.moc"

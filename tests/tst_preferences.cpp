// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Preferences dialog on its own (OK rule, ranges, folder chooser, what OK
// writes) and the main window's Preferences command: profile switch, idle
// interval, profile registration and, against a real OpenSSH server
// (SshdFixture), the download and reload of the remote copy.
#include "app/idlefilter.h"
#include "app/resources.h"
#include "dialogs/preferencesdialog.h"
#include "mainwindow/quillmarte.h"
#include "support/passphraseanswerer.h"
#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "sync/sshsync.h"
#include "sync/syncstate.h"
#include "sync/vaultsession.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Drives the dialog and the window through their own widgets and then compares settings, menus and
// files with what was expected. The dialog tests put values into QSettings, build a
// PreferencesDialog on them and work it without showing it. The window tests first unlock a
// Quillmarte with a queued passphrase, then let runPreferences answer the modal dialog and check
// what the command left behind. The default settings store and the static folder chooser are
// shared by all tests, so init and cleanup reset them. Settings must be stored before the dialog
// or window that reads them is built.
const QString passphrase = QStringLiteral("correct horse battery");
// Compared as a whole string with the messages the window showed, so it has to match the window's
// wording exactly, punctuation included.
const QString foundRemoteText = QStringLiteral("Found remote profile, but unable to decrypt it.");

// Looks a widget up by its object name in the form, at any depth. Renaming a widget in the form
// still compiles but breaks the lookup at run time. Callers use the result without a null check of
// their own.
template <typename T> T* child(QWidget& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

QPushButton* okButton(QWidget& dialog)
{
    return child<QPushButton>(dialog, "okButton");
}

// Builds a vault with one entry in memory; nothing reaches the disk until it is saved. The ID is
// fixed, so two vaults made here differ in the title alone. The merge test relies on "Local" and
// "First remote" both surviving although they carry the same ID.
Database vaultWith(const QString& title)
{
    Database database;
    database.addEntry(title, QStringLiteral("anna"), QStringLiteral("s3cret"), QString(), QString(), false,
                      QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000001}"));
    return database;
}

// The vault bytes `database` makes under `secret`, written through a scratch folder.
QByteArray vaultBytes(Database& database, const QString& secret)
{
    // The scratch folder is deleted when this function returns, so the file is read completely
    // into memory first. An empty array means that the save or the opening of the file failed.
    QTemporaryDir scratch;
    const QString location = scratch.path() + QLatin1Char('/');
    if (!database.save(utf16Of(secret), location, false))
        return {};
    QFile file(Database::vaultFilePath(location));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data location with a fixed last name, so its remote copy has a known name.
class NamedFolder
{
public:
    // The random part of the path sits in the parent and the last part is the given name: "Added"
    // gives <temporary folder>/Added/. With `create` false the folder is left missing, for tests
    // in which the program has to make it.
    explicit NamedFolder(const QString& name, bool create = true)
    {
        m_location = m_parent.path() + QLatin1Char('/') + name + QLatin1Char('/');
        if (create)
            QDir().mkpath(m_location);
    }
    QString location() const { return m_location; }

private:
    // Deletes the whole tree when the object goes. The tests declare their NamedFolder before the
    // window, and locals are destroyed in reverse order, so the folder is still there while the
    // window is torn down.
    QTemporaryDir m_parent;
    QString m_location;
};

// An action's text is its full data location with the trailing slash, so the result can be
// compared directly with stored profile lists, order included.
QStringList menuTexts(Quillmarte& window)
{
    QStringList texts;
    for (QAction* action : window.form()->menuProfiles->actions())
        texts << action->text();
    return texts;
}

// Needs a passphrase already queued in a PassphraseAnswerer, which answers the unlock dialog while
// qWaitFor runs the event loop. The status message is cleared first so that an earlier "Ready"
// cannot end the wait at once. Gives false after 20 seconds.
bool unlock(Quillmarte& window)
{
    window.statusBar()->clearMessage();
    window.show();
    return QTest::qWaitFor(
        [&window] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); }, 20000);
}

// Runs the Preferences command: once the dialog is up, `edit` works on it and
// OK is clicked. A dialog whose OK is disabled is rejected so that the test
// fails instead of hanging.
void runPreferences(Quillmarte& window, const std::function<void(PreferencesDialog&)>& edit = {})
{
    // The timer keeps ticking for as long as an event loop runs, also inside the edit or the
    // handling of OK. This flag limits the whole run to one answer.
    bool handled = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&handled, &edit] {
        // The cast gives null for other modal windows, such as a passphrase dialog or a message,
        // and those ticks pass without effect.
        auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
        if (!dialog || handled)
            return;
        // Set before the edit and the click, since a tick that arrives during either of them would
        // otherwise work on the dialog a second time.
        handled = true;
        if (edit)
            edit(*dialog);
        if (okButton(*dialog)->isEnabled())
            okButton(*dialog)->click();
        else
            dialog->reject();
    });
    // Has to run before the command, because showPreferences() does not come back until the dialog
    // has been answered. The lambda refers to locals of this function; the timer is one of them,
    // so the connection ends with them.
    timer.start();
    window.showPreferences();
}

} // namespace

// The test runner calls the private slots in the order of declaration, and a slot with a matching
// _data slot once for each row. startServer() is deliberately not a slot, or it would be run as a
// test.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void okRule_data();
    void okRule();
    void storedValuesClamped_data();
    void storedValuesClamped();
    void folderChooser_data();
    void folderChooser();
    void okWithoutChangeRewritesEveryKey();
    void newFolderWithSyncOffRegistersLocalProfile();
    void syncedLocationTakesServerChangesOnEveryOk();
    void remoteProfileUnderOtherPassphraseTurnsSyncOff();
    void syncSwitchedOnWithNewFolderSkipsRemoteCheck();

private:
    void startServer();

    // Null until a test first calls startServer(), then kept for the later tests so that the
    // server is started once.
    std::unique_ptr<SshdFixture> m_server;
};

void TestPreferences::initTestCase()
{
    prepareTestApplication();
    // SSH clients find a running key agent through this variable. Without it no key from the agent
    // of whoever runs the tests can take part in a login.
    qunsetenv("SSH_AUTH_SOCK");
}

void TestPreferences::init()
{
    // Runs before each row too. Tests that look for default values depend on it: a lock interval
    // left by an earlier row would hide the one that the dialog supplies.
    QSettings().clear();
}

void TestPreferences::cleanup()
{
    // The chooser is static and outlives a test, while the lambdas set here refer to locals of
    // that test. It must be taken away before another test could call it.
    PreferencesDialog::setFolderChooser({});
    // Closing the last window can post a quit event to the application. Left in the queue, it
    // would be delivered in the next test's event loop and could end its dialogs early.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}

void TestPreferences::startServer()
{
    // The server is started and the SSH directory set on the first call alone. The host key and
    // the remote folder are prepared on each call, so a test does not depend on what an earlier
    // one left on the server.
    if (!m_server) {
        m_server = std::make_unique<SshdFixture>();
        if (!m_server->start())
            QSKIP(qPrintable(QStringLiteral("no SSH server: ") + m_server->errorString()));
        SshSync::setSshDirectoryForTesting(m_server->sshDirectory());
    }
    QVERIFY(m_server->isRunning());
    QVERIFY(m_server->trustHostKey());
    // Hidden files must be asked for explicitly, since entryList() leaves names with a leading dot
    // out. A leftover remote copy would otherwise be found by a test that expects none.
    for (const QString& name : QDir(m_server->remoteDirectory()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::remove(m_server->remotePath(name)));
}

// The rows pin down one rule: OK is disabled exactly when synchronisation is checked and the user
// or the server is empty. The stored columns give the state at the start, the toggle and the typed
// columns what is done to it afterwards.
void TestPreferences::okRule_data()
{
    QTest::addColumn<bool>("storedEnabled");
    QTest::addColumn<QString>("storedUser");
    QTest::addColumn<QString>("storedServer");
    QTest::addColumn<int>("toggle"); // -1 none, 0 uncheck, 1 check
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedServer");
    QTest::addColumn<bool>("okEnabled");

    QTest::newRow("off, empty fields") << false << ""
                                       << "" << -1 << ""
                                       << "" << true;
    QTest::newRow("on, both set") << true << "anna"
                                  << "host" << -1 << ""
                                  << "" << true;
    QTest::newRow("on, no server") << true << "anna"
                                   << "" << -1 << ""
                                   << "" << false;
    QTest::newRow("on, no user") << true << ""
                                 << "host" << -1 << ""
                                 << "" << false;
    // A single blank counts as filled in: the rule asks whether the text is empty and does not
    // trim it.
    QTest::newRow("on, a blank in each") << true << " "
                                         << " " << -1 << ""
                                         << "" << true;
    QTest::newRow("on, both typed") << true << ""
                                    << "" << -1 << "anna"
                                    << "host" << true;
    QTest::newRow("on, only user typed") << true << ""
                                         << "" << -1 << "anna"
                                         << "" << false;
    // The same empty fields that block OK while the box is checked stop mattering once it is
    // unchecked, so the rule must be applied again on a toggle and not just on typing.
    QTest::newRow("unchecked with empty fields") << true << ""
                                                 << "" << 0 << ""
                                                 << "" << true;
    QTest::newRow("checked with empty server") << false << "anna"
                                               << "" << 1 << ""
                                               << "" << false;
    QTest::newRow("checked with both set") << false << "anna"
                                           << "host" << 1 << ""
                                           << "" << true;
}

void TestPreferences::okRule()
{
    QFETCH(bool, storedEnabled);
    QFETCH(QString, storedUser);
    QFETCH(QString, storedServer);
    QFETCH(int, toggle);
    QFETCH(QString, typedUser);
    QFETCH(QString, typedServer);
    QFETCH(bool, okEnabled);

    QSettings settings;
    settings.setValue(SettingsKeys::SSHenabled, storedEnabled);
    settings.setValue(SettingsKeys::SSHuser, storedUser);
    settings.setValue(SettingsKeys::SSHserver, storedServer);
    // The dialog takes its starting state from the settings, so the three values have to be stored
    // before this line.
    PreferencesDialog dialog(&settings);

    // -1 leaves the box as stored. The rows with 0 or 1 ask for the opposite of the stored state,
    // so that the box really changes and the dialog has to react.
    if (toggle >= 0)
        child<QGroupBox>(dialog, "groupBoxSSH")->setChecked(toggle == 1);
    // Keys are sent to the field one by one, and OK is looked at after the last one. Rows that
    // type start with empty fields, so the typed text is the whole content.
    if (!typedUser.isEmpty())
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEditSSHuser"), typedUser);
    if (!typedServer.isEmpty())
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEditSSHserver"), typedServer);

    QCOMPARE(okButton(dialog)->isEnabled(), okEnabled);
}

// "shown" is both what the spin box displays and what OK writes back. The rows touch both ends of
// the lock interval (1 to 60) and of the password length (0 to 500), and the lower end, 0, of the
// port and the clipboard time. 45 seconds lies within its range and must come through unchanged.
void TestPreferences::storedValuesClamped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("spinBox");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");

    QTest::newRow("lock interval 0") << SettingsKeys::LockInterval << "spinBox_LockInterval" << 0 << 1;
    QTest::newRow("lock interval 90") << SettingsKeys::LockInterval << "spinBox_LockInterval" << 90 << 60;
    QTest::newRow("password length -3") << SettingsKeys::PasswordLength << "spinBoxPasswordLength" << -3 << 0;
    QTest::newRow("password length 0") << SettingsKeys::PasswordLength << "spinBoxPasswordLength" << 0 << 0;
    QTest::newRow("password length 501")
        << SettingsKeys::PasswordLength << "spinBoxPasswordLength" << 501 << 500;
    QTest::newRow("port -1") << SettingsKeys::SSHport << "spinBoxSSHport" << -1 << 0;
    QTest::newRow("clipboard -5 s") << SettingsKeys::ClipboardClearSeconds << "spinBoxClipboardSeconds" << -5
                                    << 0;
    QTest::newRow("clipboard 45 s") << SettingsKeys::ClipboardClearSeconds << "spinBoxClipboardSeconds" << 45
                                    << 45;
}

void TestPreferences::storedValuesClamped()
{
    QFETCH(QString, key);
    QFETCH(QString, spinBox);
    QFETCH(int, stored);
    QFETCH(int, shown);

    TempVaultFolder folder;
    QSettings settings;
    settings.setValue(SettingsKeys::DatafileLocation, folder.location());
    settings.setValue(SettingsKeys::Profiles, QStringList{folder.location()});
    settings.setValue(key, stored);

    PreferencesDialog dialog(&settings);
    // The temporary byte array lives until the end of the full expression, so the name pointer
    // stays valid while child() searches.
    QCOMPARE(child<QSpinBox>(dialog, spinBox.toLatin1().constData())->value(), shown);
    // Nothing is edited before OK, so a changed stored value comes from the clamping alone: a
    // stored lock interval of 90 is shown as 60 and then written as 60.
    okButton(dialog)->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(settings.value(key).toInt(), shown);
}

// An empty answer stands for a cancelled chooser and keeps the location. A chosen folder comes
// without a trailing slash, and the dialog adds it.
void TestPreferences::folderChooser_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");

    QTest::newRow("cancelled") << ""
                               << "/start/here/";
    QTest::newRow("chosen") << "/some/Other folder"
                            << "/some/Other folder/";
}

void TestPreferences::folderChooser()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);

    QSettings settings;
    settings.setValue(SettingsKeys::DatafileLocation, QStringLiteral("/start/here/"));
    PreferencesDialog dialog(&settings);
    QWidget* parentSeen = nullptr;
    QString startSeen;
    // Replaces the folder chooser, which would wait for a person. The lambda notes its arguments
    // in locals of this test and returns the row's answer.
    PreferencesDialog::setFolderChooser([&](QWidget* parent, const QString& startFolder) {
        parentSeen = parent;
        startSeen = startFolder;
        return chosen;
    });

    child<QToolButton>(dialog, "toolButton")->click();

    QCOMPARE(parentSeen, &dialog);
    // The chooser is to open at the location the dialog currently shows, passed on with its
    // trailing slash.
    QCOMPARE(startSeen, QStringLiteral("/start/here/"));
    QCOMPARE(dialog.dataLocation(), shown);
    // With typing ruled out, the location shown is either the stored one or a chooser's answer
    // with its slash added.
    QVERIFY(child<QLineEdit>(dialog, "lineEditDataLocation")->isReadOnly());
}

void TestPreferences::okWithoutChangeRewritesEveryKey()
{
    TempVaultFolder folder;
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    // The interval is held in milliseconds while the setting counts minutes, hence the factor.
    // Five minutes is also the dialog's default, so an OK without changes must leave the filter as
    // it is.
    IdleFilter idle(nullptr, 5 * SettingsKeys::MillisecondsPerMinute);
    window.setIdleFilter(&idle);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(unlock(window));

    QSettings* settings = window.settingsObject();
    const QStringList profilesBefore = settings->value(SettingsKeys::Profiles).toStringList();
    const QList<QAction*> actionsBefore = window.form()->menuProfiles->actions();
    const QByteArray vaultBefore = folder.vaultBytes();
    const int messagesBefore = answerer.messages().size();
    // Makes sure that the key is missing beforehand; otherwise finding 5 after OK would not show
    // that the dialog wrote it.
    QVERIFY(!settings->contains(SettingsKeys::LockInterval));

    runPreferences(window);

    QCOMPARE(settings->value(SettingsKeys::DatafileLocation).toString(), folder.location());
    // This test stored the data location and no other setting, so the values that follow are the
    // dialog's own starting values, written although nobody touched them: 5 minutes, length 26, 0
    // clipboard seconds, port 22.
    QCOMPARE(settings->value(SettingsKeys::LockInterval), QVariant(5));
    QCOMPARE(settings->value(SettingsKeys::PasswordLength), QVariant(26));
    QCOMPARE(settings->value(SettingsKeys::ClipboardClearSeconds), QVariant(0));
    // A missing key would give an invalid variant, which is not equal to a variant holding an
    // empty string. The comparison therefore also shows that the key was written.
    QCOMPARE(settings->value(SettingsKeys::SSHuser), QVariant(QString()));
    QCOMPARE(settings->value(SettingsKeys::SSHport), QVariant(22));
    QCOMPARE(settings->value(SettingsKeys::SSHserver), QVariant(QString()));
    QCOMPARE(settings->value(SettingsKeys::SSHenabled), QVariant(false));

    QCOMPARE(window.currentDataLocation(), folder.location());
    QCOMPARE(settings->value(SettingsKeys::Profiles).toStringList(), profilesBefore);
    // Compares the action pointers, not their texts: the same objects are still in the menu, so it
    // was not rebuilt for an unchanged location.
    QCOMPARE(window.form()->menuProfiles->actions(), actionsBefore);
    QCOMPARE(idle.interval(), 5 * SettingsKeys::MillisecondsPerMinute);
    QVERIFY(!window.lockStatePointer()->isLocked());
    QVERIFY(folder.vaultBytes() == vaultBefore);
    QCOMPARE(answerer.messages().size(), messagesBefore);
}

void TestPreferences::newFolderWithSyncOffRegistersLocalProfile()
{
    TempVaultFolder folder;
    // The folder does not exist yet. That it is a directory after the dialog shows that the
    // Preferences command created it.
    NamedFolder added(QStringLiteral("Added"), false);
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    IdleFilter idle(nullptr, 5 * SettingsKeys::MillisecondsPerMinute);
    window.setIdleFilter(&idle);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(unlock(window));
    QCOMPARE(menuTexts(window), QStringList{folder.location()});

    // A folder chooser gives the path without a trailing slash, so the last character is dropped:
    // .../Added/ is handed over as .../Added and has to come back as .../Added/.
    const QString chosen = added.location().chopped(1);
    PreferencesDialog::setFolderChooser([&chosen](QWidget*, const QString&) { return chosen; });
    runPreferences(window, [](PreferencesDialog& dialog) {
        child<QToolButton>(dialog, "toolButton")->click();
        // 7 differs from the 5 the filter starts with, so the later check of the interval can pass
        // only if the new value reached the filter.
        child<QSpinBox>(dialog, "spinBox_LockInterval")->setValue(7);
    });

    // The new folder goes to the end, and the stored list and the menu must agree in order.
    const QStringList both{folder.location(), added.location()};
    QVERIFY(QFileInfo(added.location()).isDir());
    QCOMPARE(window.settingsObject()->value(SettingsKeys::Profiles).toStringList(), both);
    QCOMPARE(menuTexts(window), both);
    QCOMPARE(window.currentDataLocation(), added.location());
    QCOMPARE(window.settingsObject()->value(SettingsKeys::DatafileLocation).toString(), added.location());
    QCOMPARE(idle.interval(), 7 * SettingsKeys::MillisecondsPerMinute);
    QCOMPARE(answerer.messages(), QStringList());
    // One passphrase was queued and the first unlock used it. The window is still unlocked after
    // moving to a folder without a vault, so the switch did not need another answer.
    QVERIFY(!window.lockStatePointer()->isLocked());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("New vault in ") + added.location());
}

void TestPreferences::syncedLocationTakesServerChangesOnEveryOk()
{
    startServer();
    NamedFolder folder(QStringLiteral("Synced"));
    Database local = vaultWith(QStringLiteral("Local"));
    QVERIFY(put(Database::vaultFilePath(folder.location()), vaultBytes(local, passphrase)));
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(unlock(window));
    // Up to here synchronisation is off, so the window has loaded the local file alone. The server
    // is set up after this check, which gives the first round a known starting point.
    QCOMPARE(window.entryStore().entries(), local.entries());

    m_server->configure(window.settingsObject());
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, true);
    const QList<QAction*> actionsBefore = window.form()->menuProfiles->actions();
    const QString remote =
        m_server->remotePath(SshSync::remoteFileName(Database::vaultFilePath(folder.location())));

    // The first time nothing tells what either side removed: both are kept.
    // From then on only the server changed, and its copy is taken.
    Database first = vaultWith(QStringLiteral("First remote"));
    // Arrays are compared in order, so this also fixes the result of the merge: the local entry
    // first, the server's entry after it.
    QJsonArray both = local.entries().toJsonArray();
    both.append(first.entries().toJsonArray().at(0));
    Database second = vaultWith(QStringLiteral("Second remote"));
    // The rounds build on each other and cannot be swapped. Round one starts from one local and
    // one server entry and ends with two; round two puts a new server copy in place and ends with
    // its one entry. The databases are held by reference because vaultBytes() needs a Database it
    // may change.
    const struct
    {
        Database& server;
        QJsonArray expected;
    } rounds[] = {{first, both}, {second, second.entries().toJsonArray()}};
    for (const auto& round : rounds) {
        QVERIFY(put(remote, vaultBytes(round.server, passphrase)));

        // No edit is passed: pressing OK with everything as it was is enough to fetch the server's
        // copy.
        runPreferences(window);

        QCOMPARE(window.entryStore().entries().toJsonArray(), round.expected);
        QCOMPARE(window.form()->listWidget->count(), round.expected.size());
        // Both sides hold the same bytes afterwards. In round one this means that the merged vault
        // was also uploaded, since neither side had it before.
        QCOMPARE(bytesOf(remote), bytesOf(Database::vaultFilePath(folder.location())));
    }
    QCOMPARE(window.settingsObject()->value(SettingsKeys::SSHenabled), QVariant(true));
    QCOMPARE(window.form()->menuProfiles->actions(), actionsBefore);
    QCOMPARE(answerer.messages(), QStringList());

    // Leave without the close's upload.
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    // hide() sends no close event, so what the window does on closing is not set off here.
    window.hide();
}

void TestPreferences::remoteProfileUnderOtherPassphraseTurnsSyncOff()
{
    startServer();
    TempVaultFolder folder;
    NamedFolder added(QStringLiteral("Elsewhere"), false);
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(unlock(window));

    m_server->configure(window.settingsObject());
    // Switched on before the dialog opens, which is what makes the command look for a remote copy
    // of the new folder.
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, true);
    Database other = vaultWith(QStringLiteral("Not mine"));
    // Encrypted under a passphrase the window does not know and stored under the name that belongs
    // to the new folder's vault, so the copy is found but cannot be opened.
    const QByteArray otherBytes = vaultBytes(other, QStringLiteral("another passphrase"));
    QVERIFY(put(m_server->remotePath(SshSync::remoteFileName(Database::vaultFilePath(added.location()))),
                otherBytes));

    PreferencesDialog::setFolderChooser(
        [&added](QWidget*, const QString&) { return added.location().chopped(1); });
    // The edit changes the folder and leaves the synchronisation box alone, so a switch found off
    // afterwards was turned off by the program.
    runPreferences(window,
                   [](PreferencesDialog& dialog) { child<QToolButton>(dialog, "toolButton")->click(); });

    QVERIFY(answerer.messages().contains(foundRemoteText));
    QCOMPARE(window.settingsObject()->value(SettingsKeys::SSHenabled), QVariant(false));
    QCOMPARE(window.currentDataLocation(), added.location());
    // The copy that does not open never becomes the vault, nor waits beside it.
    QVERIFY(!QFileInfo::exists(Database::vaultFilePath(added.location())));
    QVERIFY(!QFileInfo::exists(SyncState::fetchedCopyPath(Database::vaultFilePath(added.location()))));
    QCOMPARE(window.form()->listWidget->count(), 0);
    // The failed remote copy does not undo the switch: the folder stays registered, in second
    // place, and is the current location.
    QCOMPARE(window.settingsObject()->value(SettingsKeys::Profiles).toStringList(),
             (QStringList{folder.location(), added.location()}));
    QCOMPARE(menuTexts(window), (QStringList{folder.location(), added.location()}));

    window.hide();
}

// The remote check uses the switch as stored before the dialog, so a folder
// added in the dialog that also turns synchronisation on counts as local.
void TestPreferences::syncSwitchedOnWithNewFolderSkipsRemoteCheck()
{
    startServer();
    TempVaultFolder folder;
    NamedFolder added(QStringLiteral("Fresh"), false);
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(unlock(window));

    m_server->configure(window.settingsObject());
    // Stored after configure(), so whatever that call wrote, the switch is off when the dialog
    // opens.
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    // This copy would open with the window's passphrase. That no vault file appears in the new
    // folder therefore means it was not fetched, not that it was unusable.
    Database server = vaultWith(QStringLiteral("Remote"));
    QVERIFY(put(m_server->remotePath(SshSync::remoteFileName(Database::vaultFilePath(added.location()))),
                vaultBytes(server, passphrase)));

    PreferencesDialog::setFolderChooser(
        [&added](QWidget*, const QString&) { return added.location().chopped(1); });
    runPreferences(window, [](PreferencesDialog& dialog) {
        child<QToolButton>(dialog, "toolButton")->click();
        // The box is checked in the same dialog that picks the folder, and it is stored as on.
        // Only the remote check for this one OK goes by the earlier value.
        child<QGroupBox>(dialog, "groupBoxSSH")->setChecked(true);
    });

    QCOMPARE(window.settingsObject()->value(SettingsKeys::SSHenabled), QVariant(true));
    QCOMPARE(window.currentDataLocation(), added.location());
    QVERIFY(!QFile::exists(Database::vaultFilePath(added.location())));
    QCOMPARE(menuTexts(window), (QStringList{folder.location(), added.location()}));
    QCOMPARE(answerer.messages(), QStringList());

    // Off again before the window goes, so that leaving the test does not upload to the server.
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    window.hide();
}

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"

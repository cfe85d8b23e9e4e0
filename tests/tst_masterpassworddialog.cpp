// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/resources.h"
#include "dialogs/masterpassworddialog.h"
#include "dialogs/strengthmeter.h"
#include "platform/onscreenkeyboard.h"
#include "support/dialogdriver.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Drives the master passphrase dialog as a user would, in its three uses: unlocking, first use and
// changing the passphrase. Tests usually get a dialog from makeDialog(), reach its child widgets
// through Form, send key and mouse events, and compare what the widgets then show. Where the
// result of exec() matters, the steps are passed to execWith() as a lambda and its return value is
// compared. The tests share one temporary folder and one settings file; init() empties the
// settings and the launch counter before each test row. A test that needs stored settings writes
// them before it builds the dialog.
enum class Use { Unlock, FirstUse, ChangePassphrase };

// fieldStyles() compares these with the fields' style sheets as whole strings, so spacing counts
// too. Both have the same selector, for a field with empty text, and differ only in the colour.
const QString filledStyle = QStringLiteral("QLineEdit[text = \"\"]{ color:#E0E1E3; }");
const QString emptyStyle = QStringLiteral("QLineEdit[text = \"\"]{ color:gray; }");
// Set without the question a weak new passphrase asks.
const QString strongPassphrase = QStringLiteral("abacus-vivid-mantra-oxygen-rubble-sprout");

// exec() result of a dialog the watchdog had to end.
constexpr int timedOut = dialogTimedOut;

// Takes the place of the system keyboard, so that the tests start no real program. The dialog
// takes ownership of the object, so launches are counted in a variable outside it that the test
// can still read.
class FakeKeyboard final : public platform::OnScreenKeyboard
{
public:
    FakeKeyboard(bool available, int* launches) : m_available(available), m_launches(launches) {}
    bool isAvailable() const override { return m_available; }
    void launch() override { ++*m_launches; }

private:
    bool m_available;
    // Not owned. It must point at a live counter for as long as the dialog can launch the
    // keyboard; here that is the fixture's m_launches.
    int* m_launches;
};

// The form's widgets, found by their object names.
struct Form
{
    // A widget that is not found leaves a null pointer, which complete() reports. The members are
    // initialised in the order of their declaration, so meter has to stay declared before
    // meterLabel, whose search starts from it.
    explicit Form(QWidget& dialog)
        : profiles(dialog.findChild<QComboBox*>(QStringLiteral("comboBoxProfiles"))),
          passphrase(dialog.findChild<QLineEdit*>(QStringLiteral("lineEditMasterPassphrase"))),
          again(dialog.findChild<QLineEdit*>(QStringLiteral("lineEditMasterPassphraseAgain"))),
          againLabel(dialog.findChild<QLabel*>(QStringLiteral("label_MasterPassphraseAgain"))),
          keyboard(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonVirtualKeyboard"))),
          ok(dialog.findChild<QPushButton*>(QStringLiteral("okButton"))),
          cancel(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))),
          exit(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonExit"))),
          message(dialog.findChild<QLabel*>(QStringLiteral("labelMessage"))),
          line(dialog.findChild<QFrame*>(QStringLiteral("line_2"))),
          meter(dialog.findChild<StrengthMeter*>(QStringLiteral("strengthMeter"))),
          meterLabel(meter ? meter->findChild<QLabel*>(QStringLiteral("strengthLabel")) : nullptr)
    {
    }

    // Checked with QVERIFY before the pointers are used, so that a renamed or removed widget gives
    // a failed test and not a crash.
    bool complete() const
    {
        return profiles && passphrase && again && againLabel && keyboard && ok && cancel && exit && message &&
               line && meter && meterLabel;
    }

    // Room between the bottom of the lowest visible row and the line above
    // the buttons.
    int roomAboveLine(QWidget& dialog) const
    {
        // Goes from the bottom row upwards and takes the first visible one: message, meter, Again
        // field, passphrase field. isVisible() is false for children of a dialog that has not been
        // shown, so show the dialog before calling this. The casts give the branches one common
        // type.
        const QWidget* lowest = message->isVisible() ? static_cast<QWidget*>(message)
                                : meter->isVisible() ? static_cast<QWidget*>(meter)
                                : again->isVisible() ? static_cast<QWidget*>(again)
                                                     : static_cast<QWidget*>(passphrase);
        // Both positions are mapped to the dialog, since the widgets may have different parents.
        // For example, a row at y 120 with height 30 ends at 150, and with the line at y 170 the
        // room is 20.
        return line->mapTo(&dialog, QPoint(0, 0)).y() -
               lowest->mapTo(&dialog, QPoint(0, lowest->height())).y();
    }

    // All of these pointers belong to the dialog and dangle once it is destroyed, so a Form must
    // not be used longer than its dialog.
    QComboBox* profiles;
    QLineEdit* passphrase;
    QLineEdit* again;
    QLabel* againLabel;
    QPushButton* keyboard;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* exit;
    QLabel* message;
    QFrame* line;
    StrengthMeter* meter;
    QLabel* meterLabel;
};

// Gives a field text the way a user would, or clears it.
void retype(QLineEdit* field, const QString& text)
{
    // keyClicks() inserts at the cursor, so without this the new text would be added to the old.
    // With an empty text the field simply stays cleared.
    field->clear();
    QTest::keyClicks(field, text);
}

// Replaces PATH for the whole process and restores it in the destructor, so it also comes back
// when a failed QVERIFY returns early from the test.
class ScopedPath
{
public:
    // The member is initialised before the body runs, so the old value is read before it is
    // overwritten.
    explicit ScopedPath(const QByteArray& path) : m_saved(qgetenv("PATH")) { qputenv("PATH", path); }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

// Lets Use be a column type in the test tables. The macro specialises a Qt template and so has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Use)

class TestMasterPasswordDialog : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the first test, and runs init() before each test function and
    // each of its data rows.
    void initTestCase();
    void init();

    // QTest pairs slots by name: the one ending in _data fills the table, and the one without the
    // suffix runs once per row. Renaming one without the other breaks the pair.
    void formPerUse_data();
    void formPerUse();
    void messageLine();
    void okButton_data();
    void okButton();
    void strengthMeter_data();
    void strengthMeter();
    void tabOrder_data();
    void tabOrder();
    void closing_data();
    void closing();
    void weakNewPassphraseAsks_data();
    void weakNewPassphraseAsks();
    void currentPassphraseChecked();
    void profiles_data();
    void profiles();
    void fieldStyles_data();
    void fieldStyles();
    void keyboardButtonLaunchesKeyboard();
    void keyboardButtonShownOnlyWhenAvailable_data();
    void keyboardButtonShownOnlyWhenAvailable();
    void systemKeyboardFromPath_data();
    void systemKeyboardFromPath();
    void exitQuitsApplication_data();
    void exitQuitsApplication();

private:
    // A folder under the fixture's root; `name` keeps or omits the final "/".
    QString location(const QString& name) const { return m_root.path() + QLatin1Char('/') + name; }
    std::unique_ptr<MasterPasswordDialog> makeDialog(Use use);

    // Declared before m_settings and therefore destroyed after it: QSettings may still write its
    // file when it is destroyed, and the folder has to exist until then.
    QTemporaryDir m_root;
    // Created in initTestCase(), once the folder is known to be valid. Dialogs get the bare
    // pointer, so the object must outlive them.
    std::unique_ptr<QSettings> m_settings;
    // Raised through the pointer each FakeKeyboard holds, and set back to 0 by init().
    int m_launches = 0;
};

void TestMasterPasswordDialog::initTestCase()
{
    // Points QStandardPaths at test locations, so that a run does not touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    initResources();
    QVERIFY(m_root.isValid());
    // The profiles rows rely on exactly these folders. No folder named "deleted" is made, because
    // those rows use that name for a missing one. Where the file system ignores letter case,
    // mkpath() also succeeds for "ALPHA", as the folder is already there.
    for (const char* folder : {"current", "alpha", "beta", "ALPHA"})
        QVERIFY(QDir(m_root.path()).mkpath(QLatin1String(folder)));
    // Opening for writing creates an empty file, which serves as a path that exists but is not a
    // folder.
    QFile file(location(QStringLiteral("afile")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An explicit file and format keep the test away from the settings store of the user's
    // account.
    m_settings = std::make_unique<QSettings>(location(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void TestMasterPasswordDialog::init()
{
    // All tests write to the same settings object. Without this, a dark theme or a profile list
    // stored by one row would still be in force in the next.
    m_settings->clear();
    m_launches = 0;
}

// Built the way the main window builds it for each use.
std::unique_ptr<MasterPasswordDialog> TestMasterPasswordDialog::makeDialog(Use use)
{
    // The two flags follow from the use: Unlock gives false and true, the other two give true and
    // false. As formPerUse() shows, the first goes with a visible Again row and the second with an
    // enabled profile list.
    auto dialog = std::make_unique<MasterPasswordDialog>(
        location(QStringLiteral("current/")), m_settings.get(), use != Use::Unlock, use == Use::Unlock);
    // After this, closing() expects Escape, Cancel and a close request to leave the dialog open.
    if (use == Use::Unlock)
        dialog->setClosable(false);
    if (use == Use::ChangePassphrase)
        dialog->disableExit();
    // Always available here, so the keyboard button does not depend on what is installed on the
    // machine. A test may replace it with a second call.
    dialog->setOnScreenKeyboard(std::make_unique<FakeKeyboard>(true, &m_launches));
    return dialog;
}

void TestMasterPasswordDialog::formPerUse_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<bool>("againShown");
    QTest::addColumn<bool>("profilesEnabled");
    QTest::addColumn<int>("profileCount");
    QTest::addColumn<bool>("cancelEnabled");
    QTest::addColumn<bool>("exitEnabled");

    // formPerUse() stores two profiles besides the current one. Unlocking offers all of them, 1 +
    // 2 = 3, while the other two uses are tied to the current profile and list only that 1.
    QTest::newRow("unlock") << Use::Unlock << false << true << 3 << false << true;
    QTest::newRow("first use") << Use::FirstUse << true << false << 1 << true << true;
    QTest::newRow("change passphrase") << Use::ChangePassphrase << true << false << 1 << true << false;
}

void TestMasterPasswordDialog::formPerUse()
{
    QFETCH(Use, use);
    QFETCH(bool, againShown);
    QFETCH(bool, profilesEnabled);
    QFETCH(int, profileCount);
    QFETCH(bool, cancelEnabled);
    QFETCH(bool, exitEnabled);

    // Stored before the dialog is built. Both folders exist, so neither is left out of the list as
    // missing.
    m_settings->setValue(SettingsKeys::Profiles,
                         QStringList{location(QStringLiteral("alpha/")), location(QStringLiteral("beta/"))});
    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    dialog->show();
    // The checks on visibility and size below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QCOMPARE(dialog->objectName(), QStringLiteral("DialogMasterPassword"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Master Passphrase"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    // The window keeps its title bar but has neither a system menu nor a close button.
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    // Fixed in size; without the Again row the dialog is shorter, not gapped.
    QCOMPARE(dialog->minimumSize(), dialog->size());
    QCOMPARE(dialog->maximumSize(), dialog->size());
    QCOMPARE(dialog->width(), 402);
    // The header's logo.
    const auto* logo = dialog->findChild<QLabel*>(QStringLiteral("label_4"));
    // The pointer is tested first, so a missing label fails the check and is not dereferenced.
    QVERIFY(logo && !logo->pixmap().isNull());
    QCOMPARE(logo->pixmap().size(), QImage(QStringLiteral(":/quillmarte/icons/quillmarte_small.png")).size());
    // A new passphrase has the strength meter in a row of its own under the fields.
    if (againShown) {
        // Measured from the bottom of the Again field to the bottom of the meter, so the gap
        // between them is included. For example, with bottoms at 145 and 170 the row takes 25, and
        // the dialog must be 238 + 25 = 263 high.
        const int meterRow = form.meter->mapTo(dialog.get(), QPoint(0, form.meter->height())).y() -
                             form.again->mapTo(dialog.get(), QPoint(0, form.again->height())).y();
        QVERIFY(meterRow > 0);
        QCOMPARE(dialog->height(), 238 + meterRow);
    } else {
        QVERIFY(dialog->height() < 238);
    }
    QCOMPARE(form.meter->isVisible(), againShown);
    QVERIFY(!form.message->isVisible());

    QCOMPARE(form.again->isVisible(), againShown);
    QCOMPARE(form.againLabel->isVisible(), againShown);
    QCOMPARE(form.profiles->isEnabled(), profilesEnabled);
    QCOMPARE(form.profiles->count(), profileCount);
    QCOMPARE(dialog->selectedProfile(), location(QStringLiteral("current/")));
    QCOMPARE(form.cancel->isEnabled(), cancelEnabled);
    QCOMPARE(form.exit->isEnabled(), exitEnabled);
    // Nothing has been typed yet, so OK is disabled in each use.
    QVERIFY(!form.ok->isEnabled());
}

// The unlock dialog tells why it is back on a line of its own under the
// passphrase, with the same room below it as the designed form leaves; the
// next passphrase typed clears the text without moving anything.
void TestMasterPasswordDialog::messageLine()
{
    // The first-use dialog is the reference for the spacing. Its lowest visible row is the meter,
    // whereas the unlock dialog is measured from the passphrase field and later from the message.
    auto twoFields = makeDialog(Use::FirstUse);
    twoFields->show();
    QVERIFY(QTest::qWaitForWindowExposed(twoFields.get()));
    const int designedRoom = Form(*twoFields).roomAboveLine(*twoFields);

    auto dialog = makeDialog(Use::Unlock);
    const Form form(*dialog);
    QVERIFY(form.complete());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(form.roomAboveLine(*dialog), designedRoom);
    const int heightWithoutMessage = dialog->height();

    const QString message = QStringLiteral("Wrong passphrase, or the vault file is damaged.");
    dialog->showMessage(message);
    QVERIFY(form.message->isVisible());
    QCOMPARE(form.message->text(), message);
    // The top of the message must not lie above the bottom of the passphrase field, so the two
    // cannot overlap.
    QVERIFY(form.message->mapTo(dialog.get(), QPoint(0, 0)).y() >=
            form.passphrase->mapTo(dialog.get(), QPoint(0, form.passphrase->height())).y());
    QCOMPARE(form.roomAboveLine(*dialog), designedRoom);
    QVERIFY(dialog->height() > heightWithoutMessage);
    // The dialog has grown, yet it must still be fixed in size. Both limits have to move along
    // with the height.
    QCOMPARE(dialog->minimumSize(), dialog->size());
    QCOMPARE(dialog->maximumSize(), dialog->size());
    const QSize withMessage = dialog->size();
    // The buttons move down with the added row; the lower edge of OK must still be inside the
    // dialog.
    QVERIFY(form.ok->mapTo(dialog.get(), QPoint(0, form.ok->height())).y() <= dialog->height());

    QTest::keyClicks(form.passphrase, QStringLiteral("x"));
    QCOMPARE(form.message->text(), QString());
    QCOMPARE(dialog->size(), withMessage);
}

void TestMasterPasswordDialog::okButton_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("again"); // typed after the passphrase, in the two-field uses
    // In unlock use OK needs only a passphrase that is not empty. With two fields, both texts must
    // also be exactly equal.
    QTest::addColumn<bool>("enabled");

    // clang-format off
    QTest::newRow("unlock, empty") << Use::Unlock << "" << "" << false;
    // Blanks count as text: nothing is trimmed before the field is judged empty or not.
    QTest::newRow("unlock, a single blank") << Use::Unlock << " " << "" << true;
    QTest::newRow("unlock, text") << Use::Unlock << "abc" << "" << true;
    // Both uses with two fields must follow the same rule, so they share the rows. The prefix
    // keeps the row names distinct.
    for (Use use : {Use::FirstUse, Use::ChangePassphrase}) {
        const char* name = use == Use::FirstUse ? "first use" : "change";
        QTest::addRow("%s, both empty", name) << use << "" << "" << false;
        QTest::addRow("%s, equal", name) << use << "abc" << "abc" << true;
        QTest::addRow("%s, blanks only, equal", name) << use << "  " << "  " << true;
        QTest::addRow("%s, letter case differs", name) << use << "abc" << "ABC" << false;
        QTest::addRow("%s, trailing blank in again", name) << use << "abc" << "abc " << false;
        QTest::addRow("%s, again empty", name) << use << "abc" << "" << false;
        // An empty passphrase field keeps OK disabled, whatever the Again field holds.
        QTest::addRow("%s, only again typed", name) << use << "" << "abc" << false;
    }
    // clang-format on
}

void TestMasterPasswordDialog::okButton()
{
    QFETCH(Use, use);
    QFETCH(QString, passphrase);
    QFETCH(QString, again);
    QFETCH(bool, enabled);

    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    QVERIFY(!form.ok->isEnabled());

    // An empty string sends no key events, so the rows with empty fields check the state the
    // dialog starts in.
    QTest::keyClicks(form.passphrase, passphrase);
    // The Again field is hidden in unlock use, so nothing is typed there.
    if (use != Use::Unlock)
        QTest::keyClicks(form.again, again);

    QCOMPARE(form.ok->isEnabled(), enabled);
    // The text comes back exactly as typed, blanks included, even while OK is disabled.
    QCOMPARE(dialog->passphrase(), passphrase);
}

void TestMasterPasswordDialog::strengthMeter_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<bool>("shown");
    QTest::newRow("unlock") << Use::Unlock << false;
    QTest::newRow("first use") << Use::FirstUse << true;
    QTest::newRow("change passphrase") << Use::ChangePassphrase << true;
}

// Only a passphrase being set is judged, as it is typed; a weak one is still
// accepted. An existing passphrase is never estimated.
void TestMasterPasswordDialog::strengthMeter()
{
    QFETCH(Use, use);
    QFETCH(bool, shown);

    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(form.meter->isVisible(), shown);
    QCOMPARE(form.meterLabel->text(), QString());

    // Typed in two halves, so that reading the label in between shows it follows the typing and
    // does not wait for OK.
    QTest::keyClicks(form.passphrase, QStringLiteral("pass"));
    const QString afterFour = form.meterLabel->text();
    QTest::keyClicks(form.passphrase, QStringLiteral("word"));
    // In unlock use the label has to stay empty, and the remaining checks concern a new passphrase
    // only.
    if (!shown) {
        QCOMPARE(form.meterLabel->text(), QString());
        return;
    }
    QVERIFY(afterFour.startsWith(QStringLiteral("about ")));
    QCOMPARE(form.meterLabel->text(), QStringLiteral("about 0 bits"));
    QTest::keyClicks(form.again, QStringLiteral("password"));
    // An estimate of 0 bits does not disable OK. The objection to a weak passphrase comes only
    // after the click, as weakNewPassphraseAsks() checks.
    QVERIFY(form.ok->isEnabled());

    retype(form.passphrase, QStringLiteral("abacus-vivid-mantra-oxygen-rubble-sprout"));
    // Takes the second word as the number: "about 95 bits" gives "95" and so 95. Any other wording
    // there gives 0 and fails the next check.
    const int bits = form.meterLabel->text().section(QLatin1Char(' '), 1, 1).toInt();
    QVERIFY2(bits >= 90, qPrintable(form.meterLabel->text()));
    // The label may show the estimate but must not repeat what was typed.
    QVERIFY(!form.meterLabel->text().contains(QStringLiteral("abacus")));
}

void TestMasterPasswordDialog::tabOrder_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<QStringList>("order"); // focus after each Tab, from the passphrase field

    // Each list ends at the passphrase field, which proves that the chain closes. Cancel is absent
    // here because it is disabled in unlock use; for the same reason Exit is absent in the change
    // row and the profile list in both rows with two fields.
    QTest::newRow("unlock") << Use::Unlock
                            << QStringList{"okButton", "pushButtonExit", "comboBoxProfiles",
                                           "lineEditMasterPassphrase"};
    QTest::newRow("first use") << Use::FirstUse
                               << QStringList{"lineEditMasterPassphraseAgain", "okButton", "cancelButton",
                                              "pushButtonExit", "lineEditMasterPassphrase"};
    QTest::newRow("change passphrase") << Use::ChangePassphrase
                                       << QStringList{"lineEditMasterPassphraseAgain", "okButton",
                                                      "cancelButton", "lineEditMasterPassphrase"};
}

// Hidden and disabled widgets and the keyboard button are passed over.
void TestMasterPasswordDialog::tabOrder()
{
    QFETCH(Use, use);
    QFETCH(QStringList, order);

    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    // Equal texts enable OK in each use. Without them OK would be disabled and Tab would pass over
    // it.
    form.passphrase->setText(QStringLiteral("abc"));
    form.again->setText(QStringLiteral("abc"));
    dialog->show();
    // Waits for an active window, not just an exposed one, because QApplication::focusWidget()
    // depends on the active window.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    form.passphrase->setFocus();

    QStringList visited;
    for (qsizetype step = 0; step < order.size(); ++step) {
        // The key goes to whichever widget has the focus at that moment, so the chain is followed
        // step by step as a user would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

namespace {
// The ways of trying to end the dialog that closing() plays through. Exit is used there only where
// the button is disabled; where it works it quits the application, which exitQuitsApplication()
// covers.
enum class Action { Escape, Cancel, CloseRequest, Exit };
}
Q_DECLARE_METATYPE(Action)

void TestMasterPasswordDialog::closing_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("result"); // Accepted: the action left the dialog open and OK closed it

    // In unlock use the three attempts have no effect, so the dialog is still open afterwards and
    // the OK click gives Accepted.
    QTest::newRow("unlock, Escape") << Use::Unlock << Action::Escape << int(QDialog::Accepted);
    QTest::newRow("unlock, Cancel") << Use::Unlock << Action::Cancel << int(QDialog::Accepted);
    QTest::newRow("unlock, close request") << Use::Unlock << Action::CloseRequest << int(QDialog::Accepted);
    QTest::newRow("first use, Escape") << Use::FirstUse << Action::Escape << int(QDialog::Rejected);
    QTest::newRow("first use, Cancel") << Use::FirstUse << Action::Cancel << int(QDialog::Rejected);
    QTest::newRow("first use, close request")
        << Use::FirstUse << Action::CloseRequest << int(QDialog::Rejected);
    QTest::newRow("change, Escape") << Use::ChangePassphrase << Action::Escape << int(QDialog::Rejected);
    QTest::newRow("change, Cancel") << Use::ChangePassphrase << Action::Cancel << int(QDialog::Rejected);
    QTest::newRow("change, Exit (disabled)")
        << Use::ChangePassphrase << Action::Exit << int(QDialog::Accepted);
}

void TestMasterPasswordDialog::closing()
{
    QFETCH(Use, use);
    QFETCH(Action, action);
    QFETCH(int, result);

    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    // Closing this dialog must not end the application. The spy catches a quit set off by any of
    // the actions.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);

    const int returned = execWith(*dialog, [&] {
        form.passphrase->setFocus();
        switch (action) {
        case Action::Escape:
            QTest::keyClick(form.passphrase, Qt::Key_Escape);
            break;
        case Action::Cancel:
            // Cancel is disabled in unlock use, so there the click does nothing.
            QTest::mouseClick(form.cancel, Qt::LeftButton);
            break;
        case Action::CloseRequest:
            dialog->close();
            break;
        case Action::Exit:
            QTest::mouseClick(form.exit, Qt::LeftButton);
            break;
        }
        // The action has closed the dialog, so exec() returns its result and there is nothing left
        // to click.
        if (!dialog->isVisible())
            return;
        // The dialog survived the action and is ended through OK. A weak passphrase would open a
        // modal question here that nobody answers.
        retype(form.passphrase, strongPassphrase);
        retype(form.again, strongPassphrase);
        QTest::mouseClick(form.ok, Qt::LeftButton);
    });

    QCOMPARE(returned, result);
    QCOMPARE(quitting.count(), 0);
}

void TestMasterPasswordDialog::weakNewPassphraseAsks_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<int>("answer");    // the button clicked in the question; NoButton: no question expected
    QTest::addColumn<QString>("asked"); // the question's text
    QTest::addColumn<bool>("accepted");

    const QString weak = QStringLiteral("correct horse");
    // The text contains the estimate for "correct horse", so a change to the estimator or to the
    // wording has to be made here too.
    const QString asked = QStringLiteral("This passphrase is weak: about 27 bits. Use it anyway?");
    // Kept as plain ints so that the answers and the "no question" value fit the table's int
    // column.
    const int no = QMessageBox::No;
    const int yes = QMessageBox::Yes;
    const int none = QMessageBox::NoButton;
    QTest::newRow("first use, weak, No") << Use::FirstUse << weak << no << asked << false;
    QTest::newRow("first use, weak, Yes") << Use::FirstUse << weak << yes << asked << true;
    QTest::newRow("change, weak, No") << Use::ChangePassphrase << weak << no << asked << false;
    QTest::newRow("change, weak, Yes") << Use::ChangePassphrase << weak << yes << asked << true;
    QTest::newRow("first use, 40 bits and more") << Use::FirstUse << "tr0ub4dor & 3" << none << "" << true;
    // An existing passphrase is never judged.
    QTest::newRow("unlock, weak") << Use::Unlock << weak << none << "" << true;
}

// OK on a weak new passphrase asks first, with No as the default; No leaves
// the dialog open for another passphrase.
void TestMasterPasswordDialog::weakNewPassphraseAsks()
{
    QFETCH(Use, use);
    QFETCH(QString, passphrase);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(bool, accepted);

    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    QStringList questions;
    bool defaultIsNo = false;
    bool openAfterQuestion = false;
    const int returned = execWith(*dialog, [&] {
        QTest::keyClicks(form.passphrase, passphrase);
        if (use != Use::Unlock)
            QTest::keyClicks(form.again, passphrase);
        // The question is modal: it is answered from the event loop it runs.
        QTimer::singleShot(50, dialog.get(), [&] {
            // If no question is open, the active modal widget is not a QMessageBox, the cast gives
            // null and the list of questions stays empty.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            questions << box->text();
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            // The click ends the question's own event loop, and only then does the mouse click on
            // OK below return.
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        QTest::mouseClick(form.ok, Qt::LeftButton);
        // Read after the question has been answered: after No the dialog is still visible, after
        // Yes or without a question it is gone.
        openAfterQuestion = dialog->isVisible();
        // Nothing else would end the dialog after a No. This is why the refused rows expect
        // Rejected.
        if (openAfterQuestion)
            dialog->done(QDialog::Rejected);
    });

    // Compares the whole list, so a second question would fail as well as a missing one.
    QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{asked});
    if (!asked.isEmpty())
        QVERIFY(defaultIsNo);
    QCOMPARE(returned, accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(openAfterQuestion, !accepted);
    // A refusal keeps the typed text; the field is not emptied.
    if (!accepted)
        QCOMPARE(dialog->passphrase(), passphrase);
}

// Before a change the passphrase in use is asked for, on a fixed profile; a
// wrong one is refused on the dialog's message line and the field emptied.
void TestMasterPasswordDialog::currentPassphraseChecked()
{
    // The count of 1 below shows that this stored profile is not offered.
    m_settings->setValue(SettingsKeys::Profiles, QStringList{location(QStringLiteral("alpha/"))});
    // Built directly, because no use in makeDialog() has both flags false: a single field together
    // with a fixed profile.
    auto dialog = std::make_unique<MasterPasswordDialog>(location(QStringLiteral("current/")),
                                                         m_settings.get(), false, false);
    dialog->disableExit();
    QStringList checked;
    // The dialog leaves the verdict to this callback. Here it records each text it is given and
    // accepts only one of them.
    dialog->askForCurrentPassphrase([&checked](const QString& typed) {
        checked << typed;
        return typed == QLatin1String("the one in use");
    });
    const Form form(*dialog);
    QVERIFY(form.complete());
    QCOMPARE(form.profiles->count(), 1);
    QVERIFY(!form.profiles->isEnabled());

    QString messageAfterWrong;
    bool openAfterWrong = false;
    const int returned = execWith(*dialog, [&] {
        QTest::keyClicks(form.passphrase, QStringLiteral("a guess"));
        QTest::mouseClick(form.ok, Qt::LeftButton);
        openAfterWrong = dialog->isVisible();
        // The text counts only if the label is really visible, so a message that was set but not
        // shown fails the comparison.
        messageAfterWrong = form.message->isVisible() ? form.message->text() : QString();
        // A failure here leaves only the lambda, not the test function. The emptied field matters
        // for the next step, since the second passphrase would otherwise be added to "a guess".
        QCOMPARE(form.passphrase->text(), QString());
        QTest::keyClicks(form.passphrase, QStringLiteral("the one in use"));
        QTest::mouseClick(form.ok, Qt::LeftButton);
    });

    QVERIFY(openAfterWrong);
    QCOMPARE(messageAfterWrong, QStringLiteral("This is not the current master passphrase."));
    QCOMPARE(returned, int(QDialog::Accepted));
    // One call per click on OK, in order, each with the full text of the field.
    QCOMPARE(checked, (QStringList{"a guess", "the one in use"}));
    QCOMPARE(dialog->selectedProfile(), location(QStringLiteral("current/")));
}

void TestMasterPasswordDialog::profiles_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QVariant>("stored"); // names under the fixture's root; invalid: no "Profiles"
    QTest::addColumn<QStringList>("expected");

    // Builds the string lists from plain literals, which keeps the rows short and gives the stored
    // QVariant a QStringList to hold.
    const auto list = [](std::initializer_list<const char*> names) {
        QStringList result;
        for (const char* name : names)
            result << QString::fromUtf8(name);
        return result;
    };

    // The rows share these rules: the current location comes first whether stored or not, the
    // others keep their stored order, an exact repeat is dropped, and so is a path that is not an
    // existing folder.
    QTest::newRow("no Profiles") << "current/" << QVariant() << list({"current/"});
    QTest::newRow("empty Profiles") << "current/" << QVariant(QStringList()) << list({"current/"});
    QTest::newRow("current first, then stored order")
        << "current/" << QVariant(list({"beta/", "alpha/"})) << list({"current/", "beta/", "alpha/"});
    QTest::newRow("duplicate listed once") << "current/" << QVariant(list({"alpha/", "beta/", "alpha/"}))
                                           << list({"current/", "alpha/", "beta/"});
    QTest::newRow("current location in the list")
        << "current/" << QVariant(list({"alpha/", "current/"})) << list({"current/", "alpha/"});
    QTest::newRow("deleted folder left out") << "current/" << QVariant(list({"alpha/", "deleted/", "beta/"}))
                                             << list({"current/", "alpha/", "beta/"});
    QTest::newRow("a file is not a profile")
        << "current/" << QVariant(list({"afile", "alpha/"})) << list({"current/", "alpha/"});
    QTest::newRow("letter case differs")
        << "current/" << QVariant(list({"alpha/", "ALPHA/"})) << list({"current/", "alpha/", "ALPHA/"});
    // Paths are compared as strings, so two spellings of the same folder both appear.
    QTest::newRow("no normalising of the final slash")
        << "current/" << QVariant(list({"alpha/", "alpha"})) << list({"current/", "alpha/", "alpha"});
    QTest::newRow("all at once") << "current/"
                                 << QVariant(list({"current/", "alpha/", "deleted/", "alpha/", "beta/"}))
                                 << list({"current/", "alpha/", "beta/"});
    // The current location is listed even if its folder does not exist, and its stored copy does
    // not add a second entry.
    QTest::newRow("current folder itself missing")
        << "deleted/" << QVariant(list({"alpha/", "deleted/"})) << list({"deleted/", "alpha/"});
}

void TestMasterPasswordDialog::profiles()
{
    QFETCH(QString, current);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);

    // Stays invalid when nothing is stored, which is also what QSettings returns for an absent
    // key, so the last comparison holds for that row too.
    QVariant paths;
    if (stored.isValid()) {
        QStringList list;
        for (const QString& name : stored.toStringList())
            list << location(name);
        paths = list;
        m_settings->setValue(SettingsKeys::Profiles, paths);
    }
    for (QString& name : expected)
        name = location(name);

    // Built directly, because makeDialog() fixes the current location. The flags are the ones used
    // for unlocking, which leave the list enabled.
    MasterPasswordDialog dialog(location(current), m_settings.get(), false, true);
    const Form form(dialog);
    QVERIFY(form.complete());

    QStringList shown;
    for (int index = 0; index < form.profiles->count(); ++index) {
        shown << form.profiles->itemText(index);
        // The path is carried by the item's text alone, with no icon and no item data.
        QVERIFY(form.profiles->itemIcon(index).isNull());
        QVERIFY(!form.profiles->itemData(index).isValid());
    }
    QCOMPARE(shown, expected);
    QVERIFY(form.profiles->isEnabled());
    QCOMPARE(dialog.selectedProfile(), expected.first());
    // Picks the last entry: with three profiles that is index 2. With a single profile the
    // selection stays where it was.
    form.profiles->setCurrentIndex(form.profiles->count() - 1);
    QCOMPARE(dialog.selectedProfile(), expected.last());
    QCOMPARE(m_settings->value(SettingsKeys::Profiles), paths); // the list is not cleaned up here
}

void TestMasterPasswordDialog::fieldStyles_data()
{
    QTest::addColumn<QVariant>("darkTheme"); // invalid: not stored
    QTest::addColumn<Use>("use");
    QTest::addColumn<bool>("styled");

    QTest::newRow("dark, unlock") << QVariant(true) << Use::Unlock << true;
    QTest::newRow("dark, first use") << QVariant(true) << Use::FirstUse << true;
    QTest::newRow("dark, change") << QVariant(true) << Use::ChangePassphrase << true;
    QTest::newRow("light, unlock") << QVariant(false) << Use::Unlock << false;
    QTest::newRow("light, first use") << QVariant(false) << Use::FirstUse << false;
    QTest::newRow("not stored, unlock") << QVariant() << Use::Unlock << false;
    QTest::newRow("not stored, first use") << QVariant() << Use::FirstUse << false;
}

// In unlock use the Again field is hidden but styled along with the other.
void TestMasterPasswordDialog::fieldStyles()
{
    QFETCH(QVariant, darkTheme);
    QFETCH(Use, use);
    QFETCH(bool, styled);

    // An invalid value is not written, so these rows test a setting that is absent, which must
    // look the same as a light theme.
    if (darkTheme.isValid())
        m_settings->setValue(SettingsKeys::DarkThemeEnabled, darkTheme);
    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    const QString empty = styled ? emptyStyle : QString();
    const QString filled = styled ? filledStyle : QString();

    // Both fields must have the style for empty text from the start, before any edit.
    QCOMPARE(form.passphrase->styleSheet(), empty);
    QCOMPARE(form.again->styleSheet(), empty);

    QTest::keyClicks(form.passphrase, QStringLiteral("abc"));
    QCOMPARE(form.passphrase->styleSheet(), filled);
    // Each field is styled by its own text; typing in one must not restyle the other.
    QCOMPARE(form.again->styleSheet(), empty);

    if (use != Use::Unlock) {
        QTest::keyClicks(form.again, QStringLiteral("x"));
        QCOMPARE(form.again->styleSheet(), filled);
        // Removing the only character has to bring the style for empty text back.
        QTest::keyClick(form.again, Qt::Key_Backspace);
        QCOMPARE(form.again->styleSheet(), empty);
    }

    // Set by code and not by keys, so the Again field is covered in unlock use too, where it is
    // hidden. Both styles must follow such changes as well.
    form.again->setText(QStringLiteral("x"));
    form.passphrase->clear();
    QCOMPARE(form.passphrase->styleSheet(), empty);
    QCOMPARE(form.again->styleSheet(), filled);
}

void TestMasterPasswordDialog::keyboardButtonLaunchesKeyboard()
{
    auto dialog = makeDialog(Use::Unlock);
    const Form form(*dialog);
    QVERIFY(form.complete());
    // A click must not take the focus from the passphrase field, or the keys of the on-screen
    // keyboard would no longer reach it.
    QCOMPARE(form.keyboard->focusPolicy(), Qt::NoFocus);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    form.passphrase->setFocus();
    QTest::keyClicks(form.passphrase, QStringLiteral("ab"));

    QTest::mouseClick(form.keyboard, Qt::LeftButton);

    QCOMPARE(m_launches, 1);
    QCOMPARE(QApplication::focusWidget(), form.passphrase);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->passphrase(), QStringLiteral("ab"));
}

void TestMasterPasswordDialog::keyboardButtonShownOnlyWhenAvailable_data()
{
    QTest::addColumn<bool>("available");
    QTest::newRow("keyboard installed") << true;
    QTest::newRow("no keyboard") << false;
}

void TestMasterPasswordDialog::keyboardButtonShownOnlyWhenAvailable()
{
    QFETCH(bool, available);

    auto dialog = makeDialog(Use::FirstUse);
    // Replaces the fake that makeDialog() set, which is always available. The button has to follow
    // the keyboard set last.
    dialog->setOnScreenKeyboard(std::make_unique<FakeKeyboard>(available, &m_launches));
    const Form form(*dialog);
    QVERIFY(form.complete());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QCOMPARE(form.keyboard->isVisible(), available);
    // Hiding the keyboard button must not take the rest of the form with it.
    QVERIFY(form.ok->isVisible());
}

// The system keyboard on this platform is looked up on the PATH, onboard
// before florence. Stand-in scripts record which one was started.
void TestMasterPasswordDialog::systemKeyboardFromPath_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("started"); // empty: none available

    QTest::newRow("none installed") << QStringList() << QString();
    QTest::newRow("onboard") << QStringList{"onboard"} << "onboard";
    QTest::newRow("florence") << QStringList{"florence"} << "florence";
    // Florence is created first, yet onboard is expected: the order is fixed by the lookup and not
    // by what was installed first.
    QTest::newRow("both: onboard first") << QStringList{"florence", "onboard"} << "onboard";
}

void TestMasterPasswordDialog::systemKeyboardFromPath()
{
#ifndef Q_OS_LINUX
    QSKIP("The keyboard is looked up on the PATH on Linux only");
#else
    QFETCH(QStringList, installed);
    QFETCH(QString, started);

    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString marker = bin.filePath(QStringLiteral("started"));
    for (const QString& name : installed) {
        QFile script(bin.filePath(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // For "onboard" the script runs echo onboard and redirects it to the marker file. It needs
        // nothing from PATH, which will hold only the temporary folder: the interpreter has a full
        // path and echo is built into the shell. The quotes allow for blanks in the marker's path.
        script.write(QStringLiteral("#!/bin/sh\necho %1 > '%2'\n").arg(name, marker).toUtf8());
        // Writes the buffered text out and releases the file; Linux refuses to execute a file that
        // is still open for writing.
        script.close();
        // The execute permission is needed both for the lookup on PATH to find the script and for
        // starting it.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // With only this folder on PATH, a keyboard installed on the machine cannot be found. The
    // object must be named and created before the lookup: an unnamed one would restore PATH at
    // once.
    const ScopedPath path(QFile::encodeName(bin.path()));
    const std::unique_ptr<platform::OnScreenKeyboard> keyboard = platform::systemOnScreenKeyboard();
    // The returned pointer is used even when nothing is installed, so the lookup must give an
    // object that reports itself unavailable, not null.
    QCOMPARE(keyboard->isAvailable(), !started.isEmpty());
    if (started.isEmpty())
        return;

    keyboard->launch();
    // Opens the marker anew on each call and gives an empty string while it does not exist.
    // Trimming removes the line end that echo writes.
    const auto startedName = [&marker] {
        QFile result(marker);
        return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll().trimmed()) : QString();
    };
    // The script runs in a process of its own and may finish after launch() returns, so the marker
    // is polled for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(startedName(), started, 10000);
#endif
}

void TestMasterPasswordDialog::exitQuitsApplication_data()
{
    QTest::addColumn<Use>("use");
    QTest::newRow("unlock") << Use::Unlock;
    QTest::newRow("first use") << Use::FirstUse;
}

// Exit ends the application's event loop, and the quit closes the dialog even
// in unlock use, where nothing else can.
void TestMasterPasswordDialog::exitQuitsApplication()
{
    QFETCH(Use, use);

    auto dialog = makeDialog(use);
    const Form form(*dialog);
    QVERIFY(form.complete());
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // Differs from the 0 of a normal quit, so the two endings can be told apart in loopResult.
    constexpr int loopTimedOut = 2;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(loopTimedOut); });

    int returned = -1;
    // Fires once the loop below is running, so the dialog's exec() is nested in the application's
    // loop and the quit has to end both. If the dialog never ran, returned would stay -1.
    QTimer::singleShot(0, dialog.get(), [&] {
        returned = execWith(*dialog, [&] { QTest::mouseClick(form.exit, Qt::LeftButton); });
    });
    // Ends the application's loop after 20 seconds if Exit does not, so that a failure cannot hang
    // the run.
    guard.start(20000);
    const int loopResult = QCoreApplication::exec();

    QCOMPARE(loopResult, 0);
    QCOMPARE(returned, int(QDialog::Rejected));
    // One click on Exit announces the quit exactly once.
    QCOMPARE(quitting.count(), 1);
    QVERIFY(!dialog->isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The generated file included after
// it holds the meta-object code, since the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestMasterPasswordDialog)
#include "tst_masterpassworddialog.moc"

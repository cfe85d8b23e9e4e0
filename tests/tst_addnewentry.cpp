// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/addnewentry.h"
#include "dialogs/generatoroptionsdialog.h"
#include "dialogs/lockclose.h"
#include "dialogs/qrcodedialog.h"
#include "dialogs/strengthmeter.h"
#include "platform/privatefolder.h"
#include "support/dialogdriver.h"
#include "support/modalanswerer.h"
#include "vault/settingskeys.h"
#include "vault/totp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// fieldStyles compares these two sheets with the fields' own as exact strings, so a changed space
// in the dialog's sheet fails as surely as a changed colour. The selector is the same in both and
// matches only a field without text; the colour alone tells which one was set.
const QString filledStyle = QStringLiteral("QLineEdit[text = \"\"]{ color:#E0E1E3; }");
const QString emptyStyle = QStringLiteral("QLineEdit[text = \"\"]{ color:gray; }");
// failingRandomSource compares this with the whole list of message texts it saw, so both the
// wording and the fact that only one box appeared are checked.
const QString failureText = QStringLiteral("Failure generating random bytes. Abort.");

// exec() result of a dialog the watchdog had to end.
constexpr int timedOut = dialogTimedOut;

// The form's widgets, found by their object names.
struct Form
{
    // findChild gives null when no child has both the name and the type, so a renamed widget does
    // not crash here. It leaves a null member for complete() to find. Save and Cancel come from
    // the button box's standard buttons, and without a box both stay null.
    explicit Form(QWidget& dialog)
        : title(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Title"))),
          user(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Username"))),
          password(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"))),
          url(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Url"))),
          notes(dialog.findChild<QPlainTextEdit*>(QStringLiteral("plainTextEditNotes"))),
          showPassword(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxShowPassword"))),
          pinned(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxPinned"))),
          generate(dialog.findChild<QPushButton*>(QStringLiteral("buttonGeneratePassword"))),
          buttons(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))),
          save(buttons ? buttons->button(QDialogButtonBox::Save) : nullptr),
          cancel(buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr)
    {
    }

    // To be checked before a test dereferences a member. The button box itself is not listed
    // because save and cancel can be non-null only if it was found.
    bool complete() const
    {
        return title && user && password && url && notes && showPassword && pinned && generate && save &&
               cancel;
    }

    // fieldStyles depends on this order: index 1 is the user name and index 3 the URL in its
    // expected lists. The notes are left out, being a QPlainTextEdit.
    QList<QLineEdit*> lineEdits() const { return {title, user, password, url}; }

    QLineEdit* title;
    QLineEdit* user;
    QLineEdit* password;
    QLineEdit* url;
    QPlainTextEdit* notes;
    QCheckBox* showPassword;
    QCheckBox* pinned;
    QPushButton* generate;
    // Has to stay declared above save and cancel. Members are initialised in the order of their
    // declaration, and the initialisers of those two read this pointer.
    QDialogButtonBox* buttons;
    QPushButton* save;
    QPushButton* cancel;
};

// Types text key by key, also characters QTest::keyClicks cannot send.
void type(QWidget* widget, const QString& text)
{
    // Each UTF-16 unit goes out as an event of its own that carries the character as its text,
    // with no key code. That is how the Cyrillic letters and the euro sign of
    // gettersReturnValuesUnchanged reach a field.
    for (QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// A check box spans its whole form row but reacts only on its box and text.
void clickCheckBox(QCheckBox* box)
{
    // Eight pixels from the left edge at half height hits the box itself in a left-to-right
    // layout. Without a position mouseClick aims at the widget's centre, which can lie beyond the
    // end of the text.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// The base of most edit-mode tests, which insert or remove members as they need. It has no "otp".
// The ID is not a field of the form, so tests that compare the whole object after edited(), such
// as entryMissingAField, also prove that a member the user cannot edit survives.
QJsonObject fullEntry()
{
    return QJsonObject{{"title", "Mail"},
                       {"user", "alice"},
                       {"password", "s3cret"},
                       {"url", "https://mail.example.org"},
                       {"notes", "first line\nsecond line"},
                       {"pinned", true},
                       {"ID", "{0b8c1f4e-5d2a-4c63-9a57-6f0e2b7d1c94}"}};
}

// RFC 6238's SHA-1 seed, the ASCII digits 1 to 0 twice, in Base32.
const QString rfcSeed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
// Defined below rfcSeed because it reads it: within one source file such constants are initialised
// from top to bottom. The query ends without a period, so tests can append "&period=0" or another
// parameter. It asks for 8 digits, the length of the RFC's published test values.
const QString rfcUri =
    QStringLiteral("otpauth://totp/ACME:alice?secret=%1&issuer=ACME&digits=8").arg(rfcSeed);

// Takes a QJsonValue and not a string, so that a test can also store a value of the wrong type,
// such as the number 42 in otpKeptOrDropped.
QJsonObject entryWithOtp(const QJsonValue& otp)
{
    QJsonObject entry = fullEntry();
    entry.insert(QStringLiteral("otp"), otp);
    return entry;
}

// The one-time code row's widgets.
struct OtpRow
{
    // The pointers belong to the dialog and are good only while it lives. As in Form, a widget
    // that is not found leaves null, and complete() tells.
    explicit OtpRow(QWidget& dialog)
        : field(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit_Otp"))),
          code(dialog.findChild<QLabel*>(QStringLiteral("labelOtpCode"))),
          secondsLeft(dialog.findChild<QLabel*>(QStringLiteral("labelOtpSecondsLeft"))),
          showQr(dialog.findChild<QPushButton*>(QStringLiteral("buttonShowQrCode")))
    {
    }

    bool complete() const { return field && code && secondsLeft && showQr; }

    QLineEdit* field;
    QLabel* code;
    QLabel* secondsLeft;
    QPushButton* showQr;
};

// A source that always draws 0, which is the alphabet's first character.
int zeroSource(unsigned char* buffer, int count)
{
    // count is in bytes. The return value follows the convention the dialog's random source has to
    // keep: 1 reports a successful draw, while failingRandomSource returns 0 to report a failed
    // one.
    std::memset(buffer, 0, static_cast<size_t>(count));
    return 1;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row. initTestCase runs
// once at the start and init before each row. The tests share only the temporary folder and the
// settings; each one builds its own dialog, so their order does not matter.
class TestAddNewEntry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void saveButton_data();
    void saveButton();
    void clearingAField_data();
    void clearingAField();
    void editMode_data();
    void editMode();
    void entryMissingAField_data();
    void entryMissingAField();
    void gettersReturnValuesUnchanged_data();
    void gettersReturnValuesUnchanged();
    void closing_data();
    void closing();
    void showPasswordToggles();
    void generatePassword_data();
    void generatePassword();
    void generatePasswordUnderWaitCursor();
    void failingRandomSource();
    void generateWithStoredOptions_data();
    void generateWithStoredOptions();
    void passphraseWithoutWordList();
    void optionsButtonStoresChoices();
    void strengthMeterFollowsTyping();
    void fieldStyles_data();
    void fieldStyles();
    void windowFrame_data();
    void windowFrame();
    void tabOrder_data();
    void tabOrder();
    void otpCodeShown_data();
    void otpCodeShown();
    void otpCodeFollowsTheClock();
    void malformedOtpRefusesSave_data();
    void malformedOtpRefusesSave();
    void otpKeptOrDropped_data();
    void otpKeptOrDropped();
    void qrCode_data();
    void qrCode();
    void qrCodeRender();
    void otpFieldWipedWithTheDialog();
    void longValuesKept();
    void tabsByKeyboard_data();
    void tabsByKeyboard();
    void fieldsByKeyboard();
    void badFieldNameRefused_data();
    void badFieldNameRefused();
    void protectedValueMasked_data();
    void protectedValueMasked();
    void copyGoesThroughTheCopier();
    void heldSecretsWiped_data();
    void heldSecretsWiped();
    void editedRoundTrip_data();
    void editedRoundTrip();
    void tagsComplete();
    void attachmentSizeRefused_data();
    void attachmentSizeRefused();
    void openedCopyIsPrivateAndGoes_data();
    void openedCopyIsPrivateAndGoes();
    void saveAsIsOwnerOnly();
    void restoreFromHistory();
    void showVersionReadOnly();
    void timesShown_data();
    void timesShown();

private:
    // Declared before m_settings, so it is destroyed after it: QSettings writes what is pending
    // when it goes, and the folder must still exist then. Tests also put their word list,
    // attachments and saved files here, and the folder is removed with all of them.
    QTemporaryDir m_root;
    // Created in initTestCase, once the folder is known to be valid. Dialogs get the bare pointer,
    // so the object has to outlive each of them; that holds because the dialogs are local to the
    // test functions.
    std::unique_ptr<QSettings> m_settings;
};

void TestAddNewEntry::initTestCase()
{
    // Turned on before a dialog exists, so that writable standard locations point to Qt's test
    // folders and a run leaves the user's own files alone.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    m_settings =
        std::make_unique<QSettings>(m_root.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void TestAddNewEntry::init()
{
    // Without this, what one row stores would reach the next. The row "digits, 8" of
    // generateWithStoredOptions turns upper case, lower case and symbols off; the row after it
    // stores none of those three and expects a character of each class, so it would fail.
    m_settings->clear();
}

void TestAddNewEntry::saveButton_data()
{
    // The rows pin one rule: Save depends on the title alone, and the title needs at least one
    // character that is not a blank. The other four fields vary only to show that they neither
    // enable nor block it.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("enabled");

    // clang-format off
    QTest::newRow("nothing typed") << "" << "" << "" << "" << "" << false;
    QTest::newRow("title only") << "Mail" << "" << "" << "" << "" << true;
    QTest::newRow("title and password") << "Mail" << "" << "pw" << "" << "" << true;
    QTest::newRow("title and user") << "Mail" << "alice" << "" << "" << "" << true;
    QTest::newRow("title, user, password") << "Mail" << "alice" << "pw" << "" << "" << true;
    QTest::newRow("all fields") << "Mail" << "alice" << "pw" << "example.org" << "note" << true;
    QTest::newRow("blank title") << "" << "alice" << "pw" << "example.org" << "note" << false;
    QTest::newRow("only URL and notes") << "" << "" << "" << "example.org" << "note" << false;
    // Blanks do not count as a title even when the other fields are filled, while " Mail " further
    // down does count, since something is left once its blanks are set aside.
    QTest::newRow("whitespace title") << "   " << "alice" << "pw" << "example.org" << "" << false;
    QTest::newRow("whitespace title only") << "  " << "" << "" << "" << "" << false;
    QTest::newRow("blanks around a title") << " Mail " << "alice" << "pw" << "" << "" << true;
    QTest::newRow("user name and password of blanks count as filled") << "Mail" << " " << " " << "" << "" << true;
    // clang-format on
}

void TestAddNewEntry::saveButton()
{
    QFETCH(QString, title);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, url);
    QFETCH(QString, notes);
    QFETCH(bool, enabled);

    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    QCOMPARE(form.save->text(), QStringLiteral("Save"));
    // Checked before the first key, because a dialog that opened with Save enabled would otherwise
    // pass the rows that expect it enabled.
    QVERIFY(!form.save->isEnabled());

    // An empty string sends no key at all, so in those rows the field stays untouched rather than
    // being filled and emptied; clearingAField covers that other case.
    QTest::keyClicks(form.title, title);
    QTest::keyClicks(form.user, user);
    QTest::keyClicks(form.password, password);
    QTest::keyClicks(form.url, url);
    QTest::keyClicks(form.notes, notes);

    QCOMPARE(form.save->isEnabled(), enabled);
    QVERIFY(form.cancel->isEnabled());
}

void TestAddNewEntry::clearingAField_data()
{
    // The column holds the widget's object name, which the test passes to findChild, so a row is
    // independent of the order of the fields in the form.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("disablesSave");
    QTest::newRow("title") << "lineEdit_Title" << true;
    QTest::newRow("user name") << "lineEdit_Username" << false;
    QTest::newRow("password") << "lineEdit_Password" << false;
}

// Emptied key by key, as a user does, and typed again.
void TestAddNewEntry::clearingAField()
{
    QFETCH(QString, field);
    QFETCH(bool, disablesSave);

    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    QTest::keyClicks(form.title, QStringLiteral("ab"));
    QTest::keyClicks(form.user, QStringLiteral("ab"));
    QTest::keyClicks(form.password, QStringLiteral("ab"));
    QVERIFY(form.save->isEnabled());

    auto* cleared = dialog.findChild<QLineEdit*>(field);
    QVERIFY(cleared);
    // Each field holds "ab". The first Backspace leaves "a", which must not disable anything yet;
    // the second leaves the field empty, and only for the title does Save go off.
    QTest::keyClick(cleared, Qt::Key_Backspace);
    QVERIFY(form.save->isEnabled());
    QTest::keyClick(cleared, Qt::Key_Backspace);
    QCOMPARE(cleared->text(), QString());
    QCOMPARE(form.save->isEnabled(), !disablesSave);

    // The button has to follow the text in both directions: one new character in the emptied field
    // brings Save back, without the dialog being opened again.
    QTest::keyClicks(cleared, QStringLiteral("c"));
    QVERIFY(form.save->isEnabled());
}

void TestAddNewEntry::editMode_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QStringList>("fields"); // title, user, password, URL, notes as shown
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("full entry") << true << fullEntry()
                                << QStringList{"Mail", "alice", "s3cret", "https://mail.example.org",
                                               "first line\nsecond line"}
                                << true << "Edit" << true;

    // A missing "pinned" member must read as false, and an empty URL must neither show as
    // something else nor keep the entry from being saved.
    QJsonObject unpinned = fullEntry();
    unpinned.remove(QStringLiteral("pinned"));
    unpinned.insert(QStringLiteral("url"), QString());
    QTest::newRow("no pinned flag, empty URL")
        << true << unpinned << QStringList{"Mail", "alice", "s3cret", "", "first line\nsecond line"} << false
        << "Edit" << true;

    QTest::newRow("blanks kept")
        << true << QJsonObject{{"title", " Mail "}, {"user", " "}, {"password", "  "}, {"pinned", false}}
        << QStringList{" Mail ", " ", "  ", "", ""} << false << "Edit" << true;

    // Values of the wrong type are shown as empty and not converted: 42 does not become the text
    // "42", and the text "true" does not check the pinned box. The title ends up empty too, which
    // is why the button is disabled although the stored object has a "title".
    QTest::newRow("non-string values") << true
                                       << QJsonObject{{"title", 42},
                                                      {"user", true},
                                                      {"password", QJsonValue::Null},
                                                      {"url", QJsonArray{"https://example.org"}},
                                                      {"notes", QJsonObject{{"text", "x"}}},
                                                      {"pinned", "true"}}
                                       << QStringList{"", "", "", "", ""} << false << "Edit" << false;

    QTest::newRow("empty object") << true << QJsonObject() << QStringList{"", "", "", "", ""} << false
                                  << "Edit" << false;

    // The constructor is handed an entry but told to add. The form must stay blank and the button
    // must read "Save", so the flag decides and not the presence of data.
    QTest::newRow("add mode ignores the entry")
        << false << fullEntry() << QStringList{"", "", "", "", ""} << false << "Save" << false;
}

void TestAddNewEntry::editMode()
{
    QFETCH(bool, editMode);
    QFETCH(QJsonObject, entry);
    QFETCH(QStringList, fields);
    QFETCH(bool, pinned);
    QFETCH(QString, buttonText);
    QFETCH(bool, enabled);

    AddNewEntry dialog(QStringLiteral("Edit Entry"), editMode, entry, m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());

    // The order is that of the "fields" column. The same expected list is compared twice, first
    // with what the widgets show and then with what the getters return, so a getter that trimmed
    // or converted a value would be caught by the "blanks kept" row.
    const QStringList shown{form.title->text(), form.user->text(), form.password->text(), form.url->text(),
                            form.notes->toPlainText()};
    QCOMPARE(shown, fields);
    QCOMPARE(form.pinned->isChecked(), pinned);
    QCOMPARE(form.save->text(), buttonText);
    QCOMPARE(form.save->isEnabled(), enabled);
    // Also in edit mode, where the form is filled with an existing password, it starts masked and
    // with the box unchecked.
    QCOMPARE(form.password->echoMode(), QLineEdit::Password);
    QVERIFY(!form.showPassword->isChecked());

    const QStringList read{dialog.GetTitle(), dialog.GetUsername(), dialog.GetPassword(), dialog.GetUrl(),
                           dialog.GetNotes()};
    QCOMPARE(read, fields);
    QCOMPARE(dialog.GetPinned(), pinned);
}

void TestAddNewEntry::entryMissingAField_data()
{
    // Each list names the members taken out of fullEntry() before the dialog sees it. The title
    // stays in each row, since an entry without one could not be saved at all.
    QTest::addColumn<QStringList>("missing"); // members the stored entry lacks

    QTest::newRow("no user name") << QStringList{"user"};
    QTest::newRow("no password") << QStringList{"password"};
    QTest::newRow("neither") << QStringList{"user", "password"};
}

// Imports, the command line and other writers store entries without a user
// name or a password; such an entry opens ready to save, and Edit gives its
// other fields back as they were, with the missing ones empty.
void TestAddNewEntry::entryMissingAField()
{
    QFETCH(QStringList, missing);

    QJsonObject entry = fullEntry();
    for (const QString& member : std::as_const(missing))
        entry.remove(member);
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, entry, m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());

    QCOMPARE(form.save->text(), QStringLiteral("Edit"));
    QVERIFY(form.save->isEnabled());
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClicks(form.url, QStringLiteral("/inbox"));
    form.save->click();
    QCOMPARE(accepted.count(), 1);
    // Built from the full entry and not from the reduced one: a member that was missing is
    // expected back as an empty string, not as absent. For the row "no user name" the result has
    // "user" with the value "".
    QJsonObject expected = fullEntry();
    for (const QString& member : std::as_const(missing))
        expected.insert(member, QString());
    expected.insert(QStringLiteral("url"), QStringLiteral("https://mail.example.org/inbox"));
    QCOMPARE(dialog.edited(Entry::fromJson(entry)).toJson(), expected);
}

void TestAddNewEntry::gettersReturnValuesUnchanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("pinned");

    // clang-format off
    QTest::newRow("plain") << "Mail" << "alice" << "pw" << "https://example.org" << "note" << false;
    // The blanks stand in front, behind and inside, so that trimming and collapsing would both be
    // noticed. The dialog may disregard blanks when it judges the title, but it must not cut them
    // from what it returns.
    QTest::newRow("blanks around and inside")
        << "  My Bank " << " alice " << " p w " << " https://example.org " << "  indented  " << true;
    QTest::newRow("line breaks in notes") << "t" << "u" << "p" << "" << "one\n\ntwo\n" << false;
    QTest::newRow("URL without scheme") << "t" << "u" << "p" << "example.org/login" << "" << true;
    // The URL field takes text as it is: nothing refuses a value that is not an address or puts a
    // scheme in front of it.
    QTest::newRow("not a URL at all") << "t" << "u" << "p" << "just words" << "" << false;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Café") << QString::fromUtf8("Jürgen")
                               << QString::fromUtf8("пароль€") << "" << QString::fromUtf8("ßüñ") << false;
    QTest::newRow("generator's symbols") << "t" << "u" << "?)(/%#!=" << "" << "" << false;
    // clang-format on
}

// What the user typed comes back after Save as it was typed.
void TestAddNewEntry::gettersReturnValuesUnchanged()
{
    QFETCH(QString, title);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, url);
    QFETCH(QString, notes);
    QFETCH(bool, pinned);

    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());

    // The lambda acts on the dialog while exec() is running it, and the click on Save at its end
    // is what makes exec() return. The getters are read only afterwards, as a caller would, so the
    // values have to outlast the closing of the dialog.
    const int result = execWith(dialog, [&] {
        type(form.title, title);
        type(form.user, user);
        type(form.password, password);
        type(form.url, url);
        // The notes go in as a whole, line breaks included. The row "one\n\ntwo\n" then shows that
        // neither the empty line nor the break at the end is lost.
        form.notes->setPlainText(notes);
        // In add mode the box starts unchecked, so a single click is enough to check it.
        if (pinned)
            clickCheckBox(form.pinned);
        QTest::mouseClick(form.save, Qt::LeftButton);
    });

    // The cast is needed because QCOMPARE takes two values of one type, and exec() returns an int
    // while Accepted is an enumerator.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.GetTitle(), title);
    QCOMPARE(dialog.GetUsername(), user);
    QCOMPARE(dialog.GetPassword(), password);
    QCOMPARE(dialog.GetUrl(), url);
    QCOMPARE(dialog.GetNotes(), notes);
    QCOMPARE(dialog.GetPinned(), pinned);
}

namespace {
enum class Action { Save, Cancel, Escape };
}
// The macro specialises a template of Qt, so it has to stand at file scope. That is why the
// unnamed namespace is closed first, and why this comes before the first addColumn with either
// type.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Totp::Fault)

void TestAddNewEntry::closing_data()
{
    // Three ways out in two modes. The expected results are the same for both modes: only the
    // button with the Save role accepts, and its label, "Save" or "Edit", makes no difference.
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("result");

    QTest::newRow("add, Save") << false << Action::Save << int(QDialog::Accepted);
    QTest::newRow("add, Cancel") << false << Action::Cancel << int(QDialog::Rejected);
    QTest::newRow("add, Escape") << false << Action::Escape << int(QDialog::Rejected);
    QTest::newRow("edit, Edit") << true << Action::Save << int(QDialog::Accepted);
    QTest::newRow("edit, Cancel") << true << Action::Cancel << int(QDialog::Rejected);
    QTest::newRow("edit, Escape") << true << Action::Escape << int(QDialog::Rejected);
}

// The form is complete in every case, so only the way out decides.
void TestAddNewEntry::closing()
{
    QFETCH(bool, editMode);
    QFETCH(Action, action);
    QFETCH(int, result);

    AddNewEntry dialog(QStringLiteral("Entry"), editMode, fullEntry(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());

    const int returned = execWith(dialog, [&] {
        // The entry passed to the constructor is ignored in add mode, so the title has to be typed
        // here; without it Save would be disabled, the click would do nothing and exec() would not
        // return.
        if (!editMode) {
            QTest::keyClicks(form.title, QStringLiteral("t"));
            QTest::keyClicks(form.user, QStringLiteral("u"));
            QTest::keyClicks(form.password, QStringLiteral("p"));
        }
        switch (action) {
        case Action::Save:
            QTest::mouseClick(form.save, Qt::LeftButton);
            break;
        case Action::Cancel:
            QTest::mouseClick(form.cancel, Qt::LeftButton);
            break;
        case Action::Escape:
            // Sent to the title field and not to the dialog, since that is where a user's focus
            // would be. The line edit does not use the key, so it travels up to QDialog, which
            // rejects on Escape.
            QTest::keyClick(form.title, Qt::Key_Escape);
            break;
        }
    });

    QCOMPARE(returned, result);
}

void TestAddNewEntry::showPasswordToggles()
{
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, fullEntry(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(form.password->echoMode(), QLineEdit::Password);
    const QFont formFont = form.title->font();
    const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A precondition of the font checks below. If the system's fixed font had the same family as
    // the form's, the switch could not be observed and the comparisons would pass without proving
    // anything.
    QVERIFY(fixedFont.family() != formFont.family());
    QCOMPARE(form.password->font().family(), formFont.family());

    clickCheckBox(form.showPassword);
    QVERIFY(form.showPassword->isChecked());
    QCOMPARE(form.password->echoMode(), QLineEdit::Normal);
    QCOMPARE(form.password->displayText(), QStringLiteral("s3cret"));
    QCOMPARE(form.password->font().family(), fixedFont.family());
    // Only the password changes its font; a font set on the whole form would show up here.
    QCOMPARE(form.title->font().family(), formFont.family());

    clickCheckBox(form.showPassword);
    QVERIFY(!form.showPassword->isChecked());
    QCOMPARE(form.password->echoMode(), QLineEdit::Password);
    // Masked again, the display holds mask characters instead of the text. The complete font is
    // compared next, not just its family, so a size or weight left over from the fixed font would
    // be noticed.
    QVERIFY(form.password->displayText() != QStringLiteral("s3cret"));
    QCOMPARE(form.password->font(), formFont);
    QCOMPARE(dialog.GetPassword(), QStringLiteral("s3cret"));
}

void TestAddNewEntry::generatePassword_data()
{
    // A QVariant rather than an int, so that a row can express three cases: nothing stored, a
    // number, and a number stored as text. The last must work because an INI file holds its values
    // as text.
    QTest::addColumn<QVariant>("storedLength"); // invalid: not stored
    QTest::addColumn<bool>("shown");            // "Show Password" checked before generating
    QTest::addColumn<int>("length");

    QTest::newRow("not stored: 26") << QVariant() << false << 26;
    QTest::newRow("26") << QVariant(26) << false << 26;
    QTest::newRow("40, shown") << QVariant(40) << true << 40;
    QTest::newRow("stored as text") << QVariant(QStringLiteral("40")) << false << 40;
    // Length 0 is a valid setting and gives an empty password. Save stays enabled even then,
    // because the title is the only required field.
    QTest::newRow("0 empties the field") << QVariant(0) << false << 0;
}

// With OpenSSL's generator; the old password is replaced either way.
void TestAddNewEntry::generatePassword()
{
    QFETCH(QVariant, storedLength);
    QFETCH(bool, shown);
    QFETCH(int, length);

    if (storedLength.isValid())
        m_settings->setValue(SettingsKeys::PasswordLength, storedLength);
    // Opened on a full entry so that there is a password to replace: "s3cret" has 6 characters, a
    // length no row expects, so a click that did nothing would fail the size check.
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, fullEntry(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    if (shown)
        form.showPassword->setChecked(true);
    QVERIFY(form.save->isEnabled());

    QTest::mouseClick(form.generate, Qt::LeftButton);

    const QString password = form.password->text();
    QCOMPARE(password.size(), length);
    // Each character is checked against the generator's own alphabet, and the one that does not
    // belong is printed on failure.
    for (QChar c : password)
        QVERIFY2(PasswordGenerator::alphabet().contains(c), qPrintable(QString(c)));
    QCOMPARE(dialog.GetPassword(), password);
    QVERIFY(form.save->isEnabled()); // only the title is required
    QCOMPARE(form.password->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
    // No override cursor may be left once the click is handled, or the whole application would go
    // on showing the wait cursor.
    QVERIFY(!QApplication::overrideCursor());

    // A second click must give another password; with 26 or more random characters, two equal ones
    // are practically impossible. Length 0 is left out because both results are empty and so
    // necessarily equal.
    if (length > 0) {
        QTest::mouseClick(form.generate, Qt::LeftButton);
        QCOMPARE(form.password->text().size(), length);
        QVERIFY(form.password->text() != password);
    }
}

// The replaced source is the one drawn from, and it is drawn from while the
// wait cursor is up.
void TestAddNewEntry::generatePasswordUnderWaitCursor()
{
    // With no class switched off and a source of zeros, five characters take five draws and give
    // "aaaaa". The count shows that each character comes from a draw of its own, and the text
    // shows that no other source was mixed in.
    m_settings->setValue(SettingsKeys::PasswordLength, 5);
    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    int draws = 0;
    int drawsUnderWaitCursor = 0;
    dialog.setRandomSource([&](unsigned char* buffer, int count) {
        ++draws;
        // overrideCursor() returns null when none is set, so the pointer is checked before its
        // shape is read. Looking from inside the source is what proves the order: the cursor is
        // already up at the first draw and still up at the fifth.
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor)
            ++drawsUnderWaitCursor;
        return zeroSource(buffer, count);
    });

    QTest::mouseClick(form.generate, Qt::LeftButton);

    QCOMPARE(form.password->text(), QStringLiteral("aaaaa"));
    QCOMPARE(draws, 5);
    QCOMPARE(drawsUnderWaitCursor, 5);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!form.save->isEnabled()); // the title is still empty
}

// The generator reports the failure itself, once, over this dialog; the
// password the field held stays, so that Save cannot store an empty one over
// it.
void TestAddNewEntry::failingRandomSource()
{
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, fullEntry(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    int draws = 0;
    // Returning 0 reports failure and the buffer stays unwritten. The single draw expected below
    // means that generation stops at the first failure instead of trying again for the remaining
    // characters.
    dialog.setRandomSource([&draws](unsigned char*, int) {
        ++draws;
        return 0;
    });
    // Filled from inside the click on Generate, which does not return until the message box is
    // answered. They are declared above the answerer because its callback holds references to
    // them, and locals are destroyed in reverse order.
    QWidget* boxParent = nullptr;
    QString boxTitle;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        // What the test wants to know is copied out before Ok is clicked, since the box may be
        // gone once the click has been handled. The parent is only compared as a pointer later.
        boxParent = box->parentWidget();
        boxTitle = box->windowTitle();
        boxIcon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(form.save->isEnabled());

    // The dialog stays hidden: shown, it would be the answerer's modal widget.
    form.generate->click();

    QCOMPARE(answerer.texts(), QStringList{failureText});
    QCOMPARE(boxParent, &dialog);
    QCOMPARE(boxTitle, QStringLiteral("Quillmarte"));
    QCOMPARE(boxIcon, QMessageBox::Critical);
    QCOMPARE(draws, 1);
    QCOMPARE(form.password->text(), QStringLiteral("s3cret"));
    QVERIFY(form.save->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestAddNewEntry::generateWithStoredOptions_data()
{
    // The keys of the map are settings keys, written one by one before the dialog is built.
    // Options a row does not name stay unset and so take the defaults.
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("pattern"); // the whole password

    using namespace SettingsKeys;
    QTest::newRow("digits, 8") << QVariantMap{{PasswordLength, 8},
                                              {PasswordUpperCase, false},
                                              {PasswordLowerCase, false},
                                              {PasswordSymbols, false}}
                               << "[0-9]{8}";
    // Four characters are the fewest that can hold one of each of the four classes. The four
    // lookaheads ask for an upper-case letter, a lower-case letter, a digit and a symbol, and the
    // last part excludes the look-alikes. "A7b?" matches; "AOb?" does not, for it has no digit and
    // contains an O.
    QTest::newRow("every class, no look-alikes")
        << QVariantMap{{PasswordLength, 4}, {PasswordNoLookAlikes, true}, {PasswordEveryClass, true}}
        << "(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9])(?=.*[?)(/%#!=])[^0Oo1lI|]{4}";
    // The word list has just two words, so the pattern can spell out the possible results: one
    // word, then twice a dot and another word, as in "abacus.abdomen.abacus". The number in front
    // of each word in the file must not appear in the passphrase.
    QTest::newRow("passphrase") << QVariantMap{{GeneratePassphrase, true},
                                               {PassphraseWords, 3},
                                               {PassphraseSeparator, "."}}
                                << "(abacus|abdomen)(\\.(abacus|abdomen)){2}";
}

// The stored options shape what Generate Password makes.
void TestAddNewEntry::generateWithStoredOptions()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, pattern);

    // Written afresh for each row, also for those that do not make a passphrase. It is closed
    // before the dialog exists, since until then the text may still lie in the file object's
    // buffer and not on disk.
    const QString list = m_root.filePath(QStringLiteral("words.txt"));
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("11111\tabacus\n11112\tabdomen\n");
    file.close();
    m_settings->setValue(SettingsKeys::PassphraseWordList, list);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        m_settings->setValue(it.key(), it.value());

    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    // Anchored at both ends, so a password that merely contains a matching part, for instance one
    // that is a character too long, does not pass.
    const QRegularExpression expected(QRegularExpression::anchoredPattern(pattern));
    // One random result proves little: a generator that ignored an option could still meet the
    // pattern by chance. Fifty in a row make that very unlikely.
    for (int click = 0; click < 50; ++click) {
        QTest::mouseClick(form.generate, Qt::LeftButton);
        QVERIFY2(expected.match(form.password->text()).hasMatch(), qPrintable(form.password->text()));
    }
    QVERIFY(!QApplication::overrideCursor());
}

// A passphrase is stored as the choice but its word list has gone: the
// user is told why, and the field keeps what it held.
void TestAddNewEntry::passphraseWithoutWordList()
{
    // Inside the temporary folder, where no test creates a file of this name, so the path is
    // certain not to exist. The message has to contain it in full, which tells the user which file
    // to bring back.
    const QString missing = m_root.filePath(QStringLiteral("no such list.txt"));
    m_settings->setValue(SettingsKeys::GeneratePassphrase, true);
    m_settings->setValue(SettingsKeys::PassphraseWordList, missing);
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, fullEntry(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    ModalAnswerer answerer;

    form.generate->click();

    QCOMPARE(answerer.count(), 1);
    QVERIFY2(answerer.texts().first().contains(missing), qPrintable(answerer.texts().first()));
    QCOMPARE(form.password->text(), QStringLiteral("s3cret"));
    QVERIFY(!QApplication::overrideCursor());
}

// The button beside Generate Password opens the options over the editor;
// what is chosen there is what the next password is made of.
void TestAddNewEntry::optionsButtonStoresChoices()
{
    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    auto* options = dialog.findChild<QPushButton*>(QStringLiteral("buttonGeneratorOptions"));
    const Form form(dialog);
    QVERIFY(form.complete() && options);
    // Both buttons have the same parent, so they lie on the same page and are shown and hidden
    // together.
    QCOMPARE(options->parentWidget(), form.generate->parentWidget());

    QWidget* optionsParent = nullptr;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* shown = qobject_cast<GeneratorOptionsDialog*>(modal);
        if (!shown)
            return;
        optionsParent = shown->parentWidget();
        auto* length = shown->findChild<QSpinBox*>(QStringLiteral("spinBoxLength"));
        auto* symbols = shown->findChild<QCheckBox*>(QStringLiteral("checkBoxSymbols"));
        auto* buttons = shown->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!length || !symbols || !buttons)
            return;
        // Both values differ from the defaults, which are 26 characters with symbols included. The
        // choice is confirmed with Ok, and the settings are read only after the options dialog has
        // closed.
        length->setValue(12);
        symbols->setChecked(false);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    options->click();

    QCOMPARE(optionsParent, &dialog);
    QCOMPARE(m_settings->value(SettingsKeys::PasswordLength).toInt(), 12);
    QCOMPARE(m_settings->value(SettingsKeys::PasswordSymbols).toBool(), false);
    // The same editor is used and not reopened, so it has to read the settings at the click and
    // not keep what it found when it was built. The pattern checks both choices at once: 12
    // characters, and letters and digits only.
    form.generate->click();
    const QRegularExpression expected(QStringLiteral("^[A-Za-z0-9]{12}$"));
    QVERIFY2(expected.match(form.password->text()).hasMatch(), qPrintable(form.password->text()));
}

// The meter under the password field follows each key; it shows bits, never
// the password, and a weak password can still be saved.
void TestAddNewEntry::strengthMeterFollowsTyping()
{
    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    auto* meter = dialog.findChild<StrengthMeter*>(QStringLiteral("strengthMeter"));
    auto* label = meter ? meter->findChild<QLabel*>(QStringLiteral("strengthLabel")) : nullptr;
    auto* bar = meter ? meter->findChild<QProgressBar*>(QStringLiteral("strengthBar")) : nullptr;
    QVERIFY(meter && label && bar);
    // The positions compared below mean something only after the layout has run, so the dialog is
    // shown and the test waits for its window first.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // In the password's own row, under the field; the form keeps its rows.
    auto* formLayout = dialog.findChild<QFormLayout*>(QStringLiteral("formLayout"));
    QVERIFY(formLayout);
    QCOMPARE(formLayout->rowCount(), 13);
    QVERIFY(meter->geometry().top() >= form.password->geometry().bottom());
    QVERIFY(meter->geometry().bottom() < form.showPassword->geometry().top());
    QCOMPARE(label->text(), QString());

    const QString typed = QStringLiteral("k7#Qp2!xZr9?Lm4(Wt8/");
    QStringList shown;
    int lastBits = -1;
    // length is the number of characters typed so far, one more in each round. The label is read
    // after each key, so the meter has to update at once and not after a delay.
    for (int length = 1; length <= typed.size(); ++length) {
        QTest::keyClicks(form.password, typed.mid(length - 1, 1));
        shown << label->text();
        QVERIFY2(label->text().startsWith(QStringLiteral("about ")) &&
                     label->text().endsWith(QStringLiteral(" bits")),
                 qPrintable(label->text()));
        // The label must not contain the beginning of the password. At least two characters are
        // compared, because a single letter or digit could stand in "about N bits" by coincidence;
        // from the third key on it is all that has been typed.
        QVERIFY(!label->text().contains(typed.left(qMax(length, 2))));
        // Splits at blanks and takes the second part: "about 57 bits" gives "57". The value of the
        // last round is kept for the comparison with the bar.
        lastBits = label->text().section(QLatin1Char(' '), 1, 1).toInt();
    }
    QVERIFY(lastBits >= 100);
    // The bar ends at fullBarBits while the label goes on counting, so a long password fills the
    // bar without exceeding its range.
    QCOMPARE(bar->value(), qMin(lastBits, StrengthMeter::fullBarBits));
    // Twenty keys must produce more than ten different labels. A meter that updated only now and
    // then, or jumped between a few levels, would fail here.
    QVERIFY(QSet<QString>(shown.cbegin(), shown.cend()).size() > 10);

    form.password->clear();
    QCOMPARE(label->text(), QString());
    QCOMPARE(bar->value(), 0);

    QTest::keyClicks(form.title, QStringLiteral("Mail"));
    QTest::keyClicks(form.user, QStringLiteral("alice"));
    // Eight characters long and yet rated at 0 bits, so the estimate goes by more than length.
    // Save stays enabled: the meter only informs.
    QTest::keyClicks(form.password, QStringLiteral("password"));
    QCOMPARE(label->text(), QStringLiteral("about 0 bits"));
    QVERIFY(form.save->isEnabled());
}

void TestAddNewEntry::fieldStyles_data()
{
    // With an invalid QVariant nothing is stored, and the expected result is then that of the
    // light theme: no sheet at all.
    QTest::addColumn<QVariant>("darkTheme"); // invalid: not stored
    QTest::addColumn<bool>("styled");

    QTest::newRow("dark") << QVariant(true) << true;
    QTest::newRow("dark, stored as text") << QVariant(QStringLiteral("true")) << true;
    QTest::newRow("light") << QVariant(false) << false;
    QTest::newRow("not stored") << QVariant() << false;
}

// Each field's sheet follows its own text as the user types, in both modes.
void TestAddNewEntry::fieldStyles()
{
    QFETCH(QVariant, darkTheme);
    QFETCH(bool, styled);

    if (darkTheme.isValid())
        m_settings->setValue(SettingsKeys::DarkThemeEnabled, darkTheme);
    const QString empty = styled ? emptyStyle : QString();
    const QString filled = styled ? filledStyle : QString();
    // Collects the sheets in the order of Form::lineEdits(), which is what the positions in the
    // expected lists refer to.
    const auto sheets = [](const Form& form) {
        QStringList result;
        for (const QLineEdit* field : form.lineEdits())
            result << field->styleSheet();
        return result;
    };

    AddNewEntry added(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    const Form form(added);
    QVERIFY(form.complete());
    QCOMPARE(sheets(form), QStringList({empty, empty, empty, empty}));

    // One more position turns to the filled sheet in each round and all four are compared each
    // time, so a field that restyled its neighbours would be caught at once.
    QStringList expected{empty, empty, empty, empty};
    for (int index = 0; index < 4; ++index) {
        QTest::keyClicks(form.lineEdits().at(index), QStringLiteral("x"));
        expected[index] = filled;
        QCOMPARE(sheets(form), expected);
    }
    // Each field holds a single "x", so one Backspace empties it. The URL is then emptied by
    // clear() and not by a key: the sheet has to follow every change of the text, whoever makes
    // it.
    QTest::keyClick(form.user, Qt::Key_Backspace);
    QCOMPARE(sheets(form), QStringList({filled, empty, filled, filled}));
    form.url->clear();
    QCOMPARE(sheets(form), QStringList({filled, empty, filled, empty}));

    QJsonObject entry = fullEntry();
    // Without a password the third field opens empty among three filled ones. The sheets of an
    // edited entry must therefore be chosen from its texts at the start, before a key is pressed.
    entry.remove(QStringLiteral("password"));
    AddNewEntry edited(QStringLiteral("Edit Entry"), true, entry, m_settings.get());
    const Form editForm(edited);
    QVERIFY(editForm.complete());
    QCOMPARE(sheets(editForm), QStringList({filled, filled, empty, filled}));
    QTest::keyClicks(editForm.password, QStringLiteral("p"));
    QCOMPARE(sheets(editForm), QStringList({filled, filled, filled, filled}));
}

void TestAddNewEntry::windowFrame_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("editMode");
    QTest::newRow("add") << "Add New Entry" << false;
    QTest::newRow("edit") << "Edit Entry" << true;
}

void TestAddNewEntry::windowFrame()
{
    QFETCH(QString, title);
    QFETCH(bool, editMode);

    AddNewEntry dialog(title, editMode, fullEntry(), m_settings.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.objectName(), QStringLiteral("AddNewEntryClass"));
    QCOMPARE(dialog.windowTitle(), title);
    // Shown with show() and not run with exec(), so the modality must come from the dialog itself
    // and not from the way it is started.
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog.isModal());
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The frame has a title but neither a system menu nor a close button. What is left to end the
    // dialog is its own buttons and Escape.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    // Size, minimum and maximum are equal, which makes the window fixed: the user cannot resize
    // it.
    QCOMPARE(dialog.size(), QSize(520, 560));
    QCOMPARE(dialog.minimumSize(), QSize(520, 560));
    QCOMPARE(dialog.maximumSize(), QSize(520, 560));
}

void TestAddNewEntry::tabOrder_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to"); // after Tab; Shift+Tab leads back

    // Each row covers one step forward and the same step back. Together they form a chain from the
    // title to Cancel, in which the "to" of one row is the "from" of the next.
    QTest::newRow("title -> user name") << "lineEdit_Title"
                                        << "lineEdit_Username";
    QTest::newRow("user name -> password") << "lineEdit_Username"
                                           << "lineEdit_Password";
    QTest::newRow("password -> show password") << "lineEdit_Password"
                                               << "checkBoxShowPassword";
    QTest::newRow("show password -> generate") << "checkBoxShowPassword"
                                               << "buttonGeneratePassword";
    QTest::newRow("generate -> options") << "buttonGeneratePassword"
                                         << "buttonGeneratorOptions";
    QTest::newRow("options -> URL") << "buttonGeneratorOptions"
                                    << "lineEdit_Url";
    QTest::newRow("URL -> tags") << "lineEdit_Url"
                                 << "lineEdit_Tags";
    QTest::newRow("tags -> notes") << "lineEdit_Tags"
                                   << "plainTextEditNotes";
    QTest::newRow("notes -> one-time code") << "plainTextEditNotes"
                                            << "lineEdit_Otp";
    // Show QR code is disabled without a one-time code, and so skipped.
    QTest::newRow("one-time code -> pinned") << "lineEdit_Otp"
                                             << "checkBoxPinned";
    // The other tabs' controls are hidden, and so skipped.
    QTest::newRow("pinned -> never in browser") << "checkBoxPinned"
                                                << "checkBoxNeverInBrowser";
    QTest::newRow("never in browser -> tab bar") << "checkBoxNeverInBrowser"
                                                 << "qt_tabwidget_tabbar";
    QTest::newRow("tab bar -> save") << "qt_tabwidget_tabbar"
                                     << "save";
    QTest::newRow("save -> cancel") << "save"
                                    << "cancel";
}

// In edit mode, where Save is enabled and so takes part in the order. Tab in
// the notes moves on and leaves no tab character behind.
void TestAddNewEntry::tabOrder()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, fullEntry(), m_settings.get());
    const Form form(dialog);
    QVERIFY(form.complete());
    QVERIFY(form.save->isEnabled());
    // The buttons of a QDialogButtonBox are known by their role. Naming them here lets the table
    // refer to them like the other widgets, so this has to come before the lookup of the starting
    // widget.
    form.save->setObjectName(QStringLiteral("save"));
    form.cancel->setObjectName(QStringLiteral("cancel"));
    dialog.show();
    // Waits for the window to be active and not merely visible: QApplication::focusWidget() is
    // null as long as no window of the application has the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* start = dialog.findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);

    // Sent to the window and not to a widget, so that Qt delivers it to the focus widget and runs
    // its usual focus change. Shift+Tab arrives as Key_Backtab, which is why the way back uses
    // that key.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), from);

    QCOMPARE(dialog.GetNotes(), fullEntry().value(QStringLiteral("notes")).toString());
}

void TestAddNewEntry::otpCodeShown_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code"); // empty: the reason of `fault`, or nothing for an empty value
    QTest::addColumn<QString>("secondsLeft");
    QTest::addColumn<Totp::Fault>("fault");

    // The time is 59 and a step lasts 30 seconds: 59 is 29 seconds into its step, so 1 second is
    // left.
    QTest::newRow("URI, 8 digits") << rfcUri << qint64(59) << "94287082"
                                   << "1 s" << Totp::Fault::None;
    // 1111111100 is 20 seconds into its step, which leaves 10. The 8-digit code of this step, seen
    // in otpCodeFollowsTheClock, is 07081804; a bare secret gets 6 digits, and these are its last
    // six. The seed is given in lower case, which must be read like upper case.
    QTest::newRow("bare secret, 6 digits") << rfcSeed.toLower() << qint64(1111111100) << "081804"
                                           << "10 s" << Totp::Fault::None;
    // The last character is a 1, which the Base32 alphabet of A to Z and 2 to 7 does not contain.
    QTest::newRow("bad Base32") << "GEZDGNBVGY3TQOJ1" << qint64(59) << ""
                                << "" << Totp::Fault::BadBase32;
    QTest::newRow("period 0") << rfcUri + "&period=0" << qint64(59) << ""
                              << "" << Totp::Fault::BadPeriod;
    QTest::newRow("empty") << "" << qint64(59) << ""
                           << "" << Totp::Fault::Empty;
}

// The code of the dialog's clock and the seconds it has left; a value that
// cannot be read shows why, and only a readable one offers its QR code.
void TestAddNewEntry::otpCodeShown()
{
    QFETCH(QString, value);
    QFETCH(qint64, time);
    QFETCH(QString, code);
    QFETCH(QString, secondsLeft);
    QFETCH(Totp::Fault, fault);

    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    // A fixed clock in seconds, so the code depends on the row alone and the seconds left cannot
    // change while the test types.
    dialog.setClock([time] { return time; });
    const OtpRow row(dialog);
    QVERIFY(row.complete());
    // Before a value is typed there is nothing to encode, so the button starts disabled.
    QVERIFY(!row.showQr->isEnabled());

    QTest::keyClicks(row.field, value);
    // An empty field has a fault of its own but shows no reason, as it is the usual state of an
    // entry without a one-time code. In that row the "code" column is empty, which is what the
    // label must then show.
    const QString shown =
        fault == Totp::Fault::None || fault == Totp::Fault::Empty ? code : Totp::faultText(fault);
    QCOMPARE(row.code->text(), shown);
    QCOMPARE(row.secondsLeft->text(), secondsLeft);
    QCOMPARE(row.showQr->isEnabled(), fault == Totp::Fault::None);
}

// While the dialog is open the code moves on with the clock, without any
// input.
void TestAddNewEntry::otpCodeFollowsTheClock()
{
    // Captured by reference, so that assigning to it moves the dialog's clock. It is declared
    // before the dialog so that it lives longer than the callback that reads it.
    qint64 time = 59;
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, entryWithOtp(rfcUri), m_settings.get());
    dialog.setClock([&time] { return time; });
    const OtpRow row(dialog);
    QVERIFY(row.complete());
    dialog.show();
    // The value was loaded by the constructor, before the clock was replaced. The label must
    // nevertheless show the code of the new clock by now, without a wait.
    QCOMPARE(row.code->text(), QStringLiteral("94287082"));
    QCOMPARE(row.secondsLeft->text(), QStringLiteral("1 s"));

    time = 1111111109;
    // Nothing tells the dialog that the time has changed. The macro keeps the event loop running
    // until the dialog looks at the clock by itself, and gives it up to 2.5 seconds. The seconds
    // are then compared without a wait, so both labels have to change together.
    QTRY_COMPARE_WITH_TIMEOUT(row.code->text(), QStringLiteral("07081804"), 2500);
    QCOMPARE(row.secondsLeft->text(), QStringLiteral("1 s"));
    // Only two seconds later, but past a boundary: 1111111110 is a multiple of 30, so a new step
    // has begun and 29 of its seconds are left.
    time = 1111111111;
    QTRY_COMPARE_WITH_TIMEOUT(row.code->text(), QStringLiteral("14050471"), 2500);
    QCOMPARE(row.secondsLeft->text(), QStringLiteral("29 s"));
}

void TestAddNewEntry::malformedOtpRefusesSave_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<Totp::Fault>("fault");

    QTest::newRow("bad Base32") << "not base32!" << Totp::Fault::BadBase32;
    QTest::newRow("unknown algorithm") << rfcUri + "&algorithm=MD5" << Totp::Fault::UnknownAlgorithm;
    // This row and the next pin the two ends of the allowed range: 6 and 8 digits are accepted in
    // otpCodeShown, 5 and 9 are refused here.
    QTest::newRow("5 digits") << "otpauth://totp/x?secret=" + rfcSeed + "&digits=5" << Totp::Fault::BadDigits;
    QTest::newRow("9 digits") << "otpauth://totp/x?secret=" + rfcSeed + "&digits=9" << Totp::Fault::BadDigits;
    QTest::newRow("period 0") << rfcUri + "&period=0" << Totp::Fault::BadPeriod;
    QTest::newRow("no secret") << "otpauth://totp/x?issuer=ACME" << Totp::Fault::MissingSecret;
    QTest::newRow("counter-based") << "otpauth://hotp/x?secret=" + rfcSeed << Totp::Fault::NotTotpUri;
}

// Save shows the reason and leaves the dialog open; once the value is
// mended the same Save goes through. The dialog stays hidden, so that the
// answerer's modal widget is the message box.
void TestAddNewEntry::malformedOtpRefusesSave()
{
    QFETCH(QString, value);
    QFETCH(Totp::Fault, fault);

    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, fullEntry(), m_settings.get());
    const Form form(dialog);
    const OtpRow row(dialog);
    QVERIFY(form.complete() && row.complete());
    // The dialog is not run with exec(), so there is no result to look at. Counting the accepted
    // signal tells whether Save went through.
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    QStringList titles;
    ModalAnswerer answerer([&titles](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            titles << box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QTest::keyClicks(row.field, value);
    form.save->click();
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(answerer.texts(), QStringList{Totp::faultText(fault)});
    QCOMPARE(titles, QStringList{QStringLiteral("Quillmarte")});

    // The bare secret takes the place of the bad value in the same open dialog. The answerer's
    // count then has to stay at 1, as the second Save must not bring up another message.
    row.field->clear();
    QTest::keyClicks(row.field, rfcSeed);
    form.save->click();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(dialog.edited(Entry::fromJson(fullEntry())).otp(), rfcSeed);
}

void TestAddNewEntry::otpKeptOrDropped_data()
{
    QTest::addColumn<QJsonValue>("stored"); // undefined: the entry has no "otp"
    QTest::addColumn<bool>("retype");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QJsonValue>("expected"); // undefined: no "otp" after the edit

    // An undefined value stands for a missing member. QJsonObject::value() returns the same for a
    // key it does not have, so the expected value can be compared directly in the test, without a
    // special case.
    const QJsonValue none(QJsonValue::Undefined);
    const QString malformed = rfcUri + QStringLiteral("&digits=12");
    QTest::newRow("untouched URI kept") << QJsonValue(rfcUri) << false << "" << QJsonValue(rfcUri);
    // Only a value the user has changed is checked on Save. One that was already malformed in the
    // vault passes without a message and is written back as it was, so the entry's other fields
    // can still be edited.
    QTest::newRow("untouched malformed value kept")
        << QJsonValue(malformed) << false << "" << QJsonValue(malformed);
    // A number cannot be shown in the text field, and an untouched field must not turn it into an
    // empty string: the member comes back as the number 42.
    QTest::newRow("untouched non-string kept") << QJsonValue(42) << false << "" << QJsonValue(42);
    QTest::newRow("emptied: dropped") << QJsonValue(rfcUri) << true << "" << none;
    // Blanks count as emptied, so the member is dropped. Around a real value they are cut, as the
    // row "added, blanks around cut" shows.
    QTest::newRow("blanks: dropped") << QJsonValue(rfcUri) << true << "   " << none;
    QTest::newRow("replaced") << QJsonValue(rfcUri) << true << rfcSeed << QJsonValue(rfcSeed);
    QTest::newRow("added, blanks around cut") << none << true << "  " + rfcSeed + " " << QJsonValue(rfcSeed);
    QTest::newRow("none stays none") << none << false << "" << none;
}

// What Edit gives back for the entry's "otp" through the editor's own Save.
void TestAddNewEntry::otpKeptOrDropped()
{
    QFETCH(QJsonValue, stored);
    QFETCH(bool, retype);
    QFETCH(QString, typed);
    QFETCH(QJsonValue, expected);

    const QJsonObject entry = stored.isUndefined() ? fullEntry() : entryWithOtp(stored);
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, entry, m_settings.get());
    const Form form(dialog);
    const OtpRow row(dialog);
    QVERIFY(form.complete() && row.complete());

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ModalAnswerer answerer;
    // When retype is false the field is not touched at all. That is a case of its own, different
    // from typing nothing into a cleared field, which drops the value.
    if (retype) {
        row.field->clear();
        QTest::keyClicks(row.field, typed);
    }
    form.save->click();
    QCOMPARE(answerer.count(), 0);
    QCOMPARE(accepted.count(), 1);

    const QJsonObject after = dialog.edited(Entry::fromJson(entry)).toJson();
    QCOMPARE(after.value(QStringLiteral("otp")), expected);
    // With "otp" removed from both sides, what remains must be equal, so editing the one-time code
    // may not change, add or lose another member.
    QJsonObject rest = after;
    rest.remove(QStringLiteral("otp"));
    QJsonObject restBefore = entry;
    restBefore.remove(QStringLiteral("otp"));
    QCOMPARE(rest, restBefore);
}

void TestAddNewEntry::qrCode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");

    // The label comes from the path of the URI. A bare secret carries none, so the title of the
    // entry, "Mail" in fullEntry(), takes its place.
    QTest::newRow("URI: its label") << rfcUri << "ACME:alice";
    QTest::newRow("bare secret: the title") << rfcSeed << "Mail";
}

// The QR code appears only on the button's click, with the label under it.
void TestAddNewEntry::qrCode()
{
    QFETCH(QString, value);
    QFETCH(QString, label);

    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, entryWithOtp(value), m_settings.get());
    const OtpRow row(dialog);
    QVERIFY(row.complete());
    QVERIFY(row.showQr->isEnabled());

    // Both are copied out while the QR dialog is still open, because its labels may be gone after
    // reject(). toImage() gives an image that does not depend on the label.
    QString shownLabel;
    QImage shownImage;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* qr = qobject_cast<QrCodeDialog*>(modal);
        if (!qr)
            return;
        shownLabel = qr->findChild<QLabel*>(QStringLiteral("labelQrLabel"))->text();
        shownImage = qr->findChild<QLabel*>(QStringLiteral("labelQrImage"))->pixmap().toImage();
        qr->reject();
    });
    // Gives the event loop time to show a dialog nobody asked for. The count of 0 means that
    // opening an entry with a one-time code does not put its secret on the screen.
    QTest::qWait(50);
    QCOMPARE(answerer.count(), 0);

    row.showQr->click();
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(shownLabel, label);
    QVERIFY(!shownImage.isNull());
    QCOMPARE(shownImage.width(), shownImage.height());
}

// A QR code of a known size: version 1 (21 modules) for a short text, a dark
// finder pattern in the corner past the quiet zone, and light quiet zone.
void TestAddNewEntry::qrCodeRender()
{
    const int scale = 3;
    const QImage image = QrCodeDialog::render(QStringLiteral("HELLO"), scale);
    // Four light modules surround the 21 on each side, which makes 29 modules, or 87 pixels at 3
    // pixels each.
    QCOMPARE(image.width(), (21 + 8) * scale);
    QCOMPARE(image.height(), image.width());
    // Takes coordinates in modules, counted from the symbol's corner, and reads the middle pixel
    // of that module: module 0 covers the pixels 12 to 14, and pixel 13 is read. Negative
    // coordinates fall into the quiet zone.
    const auto dark = [&](int moduleX, int moduleY) {
        return image.pixelColor((moduleX + 4) * scale + 1, (moduleY + 4) * scale + 1) == Qt::black;
    };
    // The points follow the 7 by 7 finder pattern: dark at its corners 0,0 and 6,6, light in the
    // ring at 1,1 and dark in the centre at 3,3. The points 20,0 and 0,20 are the outer corners of
    // the other two finders, and 7,7 is the light separator.
    QVERIFY(!dark(-1, -1));
    QVERIFY(dark(0, 0));
    QVERIFY(dark(6, 6));
    QVERIFY(!dark(1, 1));
    QVERIFY(dark(3, 3));
    QVERIFY(dark(20, 0));
    QVERIFY(dark(0, 20));
    QVERIFY(!dark(7, 7));
}

// The field's text is overwritten where it lies when the dialog goes, so a
// copy that shared it is left with zeros.
void TestAddNewEntry::otpFieldWipedWithTheDialog()
{
    QString shared;
    {
        AddNewEntry dialog(QStringLiteral("Edit Entry"), true, entryWithOtp(rfcUri), m_settings.get());
        // QString shares its characters between copies, so this one points to the memory the field
        // uses. Only reading calls may follow: a change to the copy, or a non-const access, would
        // detach it and the test would no longer see what happens to the field's text.
        shared = OtpRow(dialog).field->text();
        QCOMPARE(shared, rfcUri);
    }
    QCOMPARE(shared, QString(rfcUri.size(), QChar(0)));
}

// Every line edit takes more than its default of 32767 characters. The
// address's secret stands at its end, where a cut address loses it. Only the
// title is changed, and Edit gives every other value back whole.
void TestAddNewEntry::longValuesKept()
{
    // More than 7000 characters beyond the default limit, so a field that kept the default would
    // cut the value short.
    const qsizetype length = 40003;
    // The filler is a parameter the reader of the address has to ignore, placed in front of the
    // secret and the digits. If the field cut the text, both would be lost and no code could be
    // shown. Both placeholders are filled in a single arg() call.
    const QString address = QStringLiteral("otpauth://totp/ACME:alice?padding=%1&secret=%2&digits=8")
                                .arg(QString(length, QLatin1Char('x')), rfcSeed);
    QJsonObject entry = entryWithOtp(address);
    entry.insert(QStringLiteral("title"), QString(length, QLatin1Char('t')));
    entry.insert(QStringLiteral("user"), QString(length, QLatin1Char('u')));
    entry.insert(QStringLiteral("password"), QString(length, QLatin1Char('p')));
    entry.insert(QStringLiteral("url"), QString(length, QLatin1Char('w')));
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, entry, m_settings.get());
    dialog.setClock([] { return qint64(59); });
    const Form form(dialog);
    const OtpRow row(dialog);
    QVERIFY(form.complete() && row.complete());

    for (const QLineEdit* field : form.lineEdits())
        QCOMPARE(field->text().size(), length);
    QCOMPARE(row.field->text().size(), address.size());
    // The code expected for the time 59 proves that the address was read to its end, since both
    // the secret and the 8 digits stand behind the filler.
    QCOMPARE(row.code->text(), QStringLiteral("94287082"));
    QVERIFY(row.showQr->isEnabled());

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ModalAnswerer answerer;
    QTest::keyClicks(form.title, QStringLiteral("!"));
    form.save->click();
    QCOMPARE(answerer.texts(), QStringList());
    QCOMPARE(accepted.count(), 1);

    const Entry edited = dialog.edited(Entry::fromJson(entry));
    QCOMPARE(edited.title.size(), length + 1);
    QCOMPARE(edited.password.size(), length);
    QCOMPARE(edited.otp().size(), address.size());
    QJsonObject expected = entry;
    expected.insert(QStringLiteral("title"), QString(length, QLatin1Char('t')) + QLatin1Char('!'));
    QVERIFY(edited.toJson() == expected);
}

namespace {

// Searches the whole tree below the dialog and not only its direct children. It returns null when
// the name or the type does not match, and many callers use the result without checking, so the
// names must agree with the form's.
template <typename T> T* child(const QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QLatin1String(name));
}

// A key as the user presses it: to the window, where shortcuts and
// mnemonics are looked up, then to the focus widget.
void press(QDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // windowHandle() is null until the dialog has been shown, so callers go through showActive()
    // first.
    QTest::keyClick(dialog.windowHandle(), key, modifiers);
    // A button's mnemonic shows the button pressed and clicks it 100 ms later.
    if (modifiers == Qt::AltModifier)
        QTest::qWait(150);
}

void typeHere(const QString& text)
{
    // Needs a widget with the focus, which the press() before it is meant to have set. The text
    // goes wherever the focus is, so a wrong focus shows up as a wrong result.
    QTest::keyClicks(QApplication::focusWidget(), text);
}

QString focused()
{
    // An empty name stands for no focus, which makes the comparison in the test fail with a
    // message instead of crashing on a null pointer.
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Fixed to UTC, so that the stored times do not depend on the time zone of the machine that runs
// the tests.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// An entry with every member, and two earlier versions.
Entry richEntry()
{
    // The two versions are dated 18 and 20 December 2026 and the entry itself 2 January 2027.
    // Their titles and passwords differ from each other and from the entry's, so a test can tell
    // which version it is looking at.
    Entry older = Entry::fromJson(fullEntry());
    older.title = QStringLiteral("Older mail");
    older.password = QStringLiteral("older-pass");
    older.setModified(utc(2026, 12, 18, 7, 0, 0));
    Entry earlier = Entry::fromJson(fullEntry());
    earlier.title = QStringLiteral("Old mail");
    earlier.password = QStringLiteral("old-pass");
    earlier.setTags({QStringLiteral("Old")});
    earlier.setFields({{QStringLiteral("Recovery"), QStringLiteral("r-code"), true}});
    earlier.setModified(utc(2026, 12, 20, 8, 0, 0));

    Entry entry = Entry::fromJson(fullEntry());
    entry.setTags({QStringLiteral("Work/Servers"), QStringLiteral("Mail")});
    // The third value is the protected flag. One protected and one open field are enough to see
    // whether the two are treated differently.
    entry.setFields({{QStringLiteral("PIN"), QStringLiteral("4711"), true},
                     {QStringLiteral("Account"), QStringLiteral("A-42"), false}});
    entry.setAttachments({{QStringLiteral("key.txt"), QByteArray("key bytes")}});
    entry.setCreated(utc(2026, 12, 16, 3, 12, 24));
    entry.setModified(utc(2027, 1, 2, 4, 5, 6));
    // Stored oldest first, whereas the list in the dialog shows the newest first: its row 0 is
    // history().at(1). Neither version has an attachment; only the entry itself does.
    entry.setHistory({older, earlier});
    return entry;
}

bool showActive(QDialog& dialog)
{
    // Waits until the window is active, since keys and focus checks lead nowhere before that. The
    // result is returned so that the caller can stop the test with QVERIFY.
    dialog.show();
    return QTest::qWaitForWindowActive(&dialog);
}

QStringList fieldNames(const Entry& entry)
{
    // Keeps the order of the fields, which is what the tests that move a field up or down compare.
    QStringList names;
    for (const CustomField& field : entry.fields())
        names << field.name;
    return names;
}

using Change = std::function<void(AddNewEntry&)>;

} // namespace

// Makes the function type usable as a column, so that in editedRoundTrip each row can carry the
// edit itself. Like the types above, it is declared outside the unnamed namespace and before its
// first use.
Q_DECLARE_METATYPE(Change)

void TestAddNewEntry::tabsByKeyboard_data()
{
    // The key and the modifiers travel as plain integers and are cast back to Qt's types when the
    // key is pressed.
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("chain"); // the focus, then where Tab leads

    const QStringList ending{QStringLiteral("qt_tabwidget_tabbar"), QStringLiteral("save"),
                             QStringLiteral("cancel")};
    // These are the stops for richEntry() with its first field current. The button that moves a
    // field up is not among them, as the first field has nowhere to go. The copy button is,
    // because the test sets a copier.
    const QStringList fields =
        QStringList{
            "tableFields",         "buttonAddField",      "buttonRemoveField",      "buttonFieldDown",
            "lineEdit_FieldName",  "lineEdit_FieldValue", "checkBoxFieldProtected", "checkBoxShowFieldValue",
            "buttonCopyFieldValue"} +
        ending;
    const QStringList attachments =
        QStringList{"tableAttachments", "buttonAddAttachment", "buttonSaveAttachment", "buttonOpenAttachment",
                    "buttonRemoveAttachment"} +
        ending;
    const QStringList history =
        QStringList{"listHistory", "buttonShowVersion", "buttonRestoreVersion"} + ending;
    const int ctrl = int(Qt::ControlModifier);
    const int alt = int(Qt::AltModifier);

    QTest::newRow("Ctrl+Tab") << "lineEdit_Title" << int(Qt::Key_Tab) << ctrl << "tabFields" << fields;
    QTest::newRow("Ctrl+Tab from the notes")
        << "plainTextEditNotes" << int(Qt::Key_Tab) << ctrl << "tabFields" << fields;
    QTest::newRow("Ctrl+Tab from the fields table")
        << "tableFields" << int(Qt::Key_Tab) << ctrl << "tabAttachments" << attachments;
    QTest::newRow("Ctrl+PgDown") << "lineEdit_Title" << int(Qt::Key_PageDown) << ctrl << "tabFields"
                                 << fields;
    // Going back from the first page leads to the last one, so the history is a single step away
    // from the form.
    QTest::newRow("Ctrl+Shift+Tab wraps")
        << "lineEdit_Title" << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier)
        << "tabHistory" << history;
    QTest::newRow("Ctrl+PgUp wraps") << "lineEdit_Title" << int(Qt::Key_PageUp) << ctrl << "tabHistory"
                                     << history;
    QTest::newRow("Alt+F") << "lineEdit_Title" << int(Qt::Key_F) << alt << "tabFields" << fields;
    QTest::newRow("Alt+T") << "lineEdit_Title" << int(Qt::Key_T) << alt << "tabAttachments" << attachments;
    QTest::newRow("Alt+H") << "lineEdit_Title" << int(Qt::Key_H) << alt << "tabHistory" << history;
    // Starts on the history page. The chain has a single element, so only the landing on the title
    // is checked; tabOrder covers the way on from there.
    QTest::newRow("Alt+E back to the form")
        << "listHistory" << int(Qt::Key_E) << alt << "formLayoutWidget" << QStringList{"lineEdit_Title"};
    QTest::newRow("Alt+G to the tags") << "lineEdit_Title" << int(Qt::Key_G) << alt << "formLayoutWidget"
                                       << QStringList{"lineEdit_Tags", "plainTextEditNotes"};
}

// Every page and each of its controls is reached from the keyboard, and
// Tab on a page goes through its controls to the tab bar and the buttons.
void TestAddNewEntry::tabsByKeyboard()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, page);
    QFETCH(QStringList, chain);

    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, richEntry().toJson(), m_settings.get());
    // Does nothing with the text, but its presence enables the copy button. Without a copier the
    // button would be disabled, Tab would skip it and the chain of the fields page would not fit.
    dialog.setSecretCopier([](const QString&) {});
    const Form form(dialog);
    form.save->setObjectName(QStringLiteral("save"));
    form.cancel->setObjectName(QStringLiteral("cancel"));
    auto* tabs = child<QTabWidget>(dialog, "tabWidget");
    QVERIFY(tabs && showActive(dialog));
    auto* from = dialog.findChild<QWidget*>(start);
    QVERIFY(from);
    // A widget on a hidden page cannot take the focus, so the page that contains the starting
    // widget is brought to the front first.
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->widget(index)->isAncestorOf(from))
            tabs->setCurrentIndex(index);
    }
    from->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), start);

    press(dialog, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(tabs->currentWidget()->objectName(), page);
    // The first element is where the shortcut itself puts the focus. Each further element is
    // reached by one Tab, so a control that was added or left out shows up at its exact place.
    QCOMPARE(focused(), chain.first());
    for (qsizetype step = 1; step < chain.size(); ++step) {
        press(dialog, Qt::Key_Tab);
        QCOMPARE(focused(), chain.at(step));
    }
    QCOMPARE(dialog.GetNotes(), fullEntry().value(QStringLiteral("notes")).toString());
}

// Add, rename, reorder and remove, each with keys alone.
void TestAddNewEntry::fieldsByKeyboard()
{
    const Entry stored = richEntry();
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
    QVERIFY(showActive(dialog));
    // Reads the names through edited(), so each comparison below sees what would be stored and not
    // merely what the table shows.
    const auto names = [&dialog, &stored] { return fieldNames(dialog.edited(stored)); };

    press(dialog, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("tableFields"));
    press(dialog, Qt::Key_A, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("lineEdit_FieldName"));
    typeHere(QStringLiteral("Email")); // over the suggested name, which is selected
    press(dialog, Qt::Key_Tab);
    typeHere(QStringLiteral("me@example.org"));
    press(dialog, Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("checkBoxFieldProtected"));
    press(dialog, Qt::Key_Space);
    QCOMPARE(dialog.edited(stored).fields().last(),
             (CustomField{QStringLiteral("Email"), QStringLiteral("me@example.org"), true}));
    QVERIFY(dialog.changedByUser());

    // Alt+N leads to the name of the current field with its text selected: what is typed replaces
    // "Email" and is not added to it.
    press(dialog, Qt::Key_N, Qt::AltModifier);
    typeHere(QStringLiteral("Mail address"));
    QCOMPARE(names(), (QStringList{"PIN", "Account", "Mail address"}));

    // The moved field stays the current one, so the second Alt+U moves the same field on to the
    // top and Alt+D brings it down again by one.
    press(dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(names(), (QStringList{"PIN", "Mail address", "Account"}));
    press(dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(names(), (QStringList{"Mail address", "PIN", "Account"}));
    press(dialog, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(names(), (QStringList{"PIN", "Mail address", "Account"}));

    // A mnemonic clicks a button without taking the focus there, and the
    // page gives the focus back where it was; the table comes first.
    press(dialog, Qt::Key_E, Qt::AltModifier);
    press(dialog, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("lineEdit_FieldName"));
    // The field is in the middle of three, so it can move both ways and all the buttons are
    // enabled. Going back from its name, the five steps pass the two move buttons, Remove and Add,
    // and end on the table.
    for (int step = 0; step < 5; ++step)
        press(dialog, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), QStringLiteral("tableFields"));
    // From row 1 Down goes to row 2, "Account", and Delete in the table removes that one. The two
    // Alt+R that follow remove what is left, without a field being chosen again in between.
    press(dialog, Qt::Key_Down);
    press(dialog, Qt::Key_Delete);
    QCOMPARE(names(), (QStringList{"PIN", "Mail address"}));
    press(dialog, Qt::Key_R, Qt::AltModifier);
    press(dialog, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(names(), QStringList());
    // With the last field gone the member itself disappears from the entry; no empty list is
    // stored.
    QVERIFY(!dialog.edited(stored).otherMembers.contains(Entry::fieldsKey()));
}

void TestAddNewEntry::badFieldNameRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks") << "  " << true;
    QTest::newRow("built-in name") << "password" << true;
    // Compared without regard to case: "Tags" collides with the built-in member "tags", just as
    // "pin" collides with the existing field "PIN".
    QTest::newRow("built-in member of this version") << "Tags" << true;
    QTest::newRow("taken, in other case") << "pin" << true;
    QTest::newRow("free") << "Recovery code" << false;
}

// Save names the reason and leaves the dialog open at the name; the
// mended name then goes through.
void TestAddNewEntry::badFieldNameRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);

    const Entry stored = richEntry();
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
    const Form form(dialog);
    QVERIFY(showActive(dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QStringList told;
    ModalAnswerer answerer([&told](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            told << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });

    press(dialog, Qt::Key_F, Qt::AltModifier);
    press(dialog, Qt::Key_A, Qt::AltModifier);
    // The suggested name of a new field is selected, so one Backspace removes all of it. In the
    // row "empty" nothing is typed afterwards, and the name really is empty.
    press(dialog, Qt::Key_Backspace);
    typeHere(name);
    // canSave() and the click on Save have to agree: what the first refuses must also bring up the
    // message.
    QCOMPARE(dialog.canSave(), !refused);
    form.save->click();
    if (!refused) {
        QCOMPARE(told, QStringList());
        QCOMPARE(accepted.count(), 1);
        return;
    }
    QCOMPARE(accepted.count(), 0);
    // The expected text is worked out with the names of the other two fields. The new field's own
    // name is not in the list, or every name would count as taken.
    QCOMPARE(told,
             QStringList{Entry::fieldNameProblem(name, {QStringLiteral("PIN"), QStringLiteral("Account")})});
    QCOMPARE(child<QTabWidget>(dialog, "tabWidget")->currentWidget()->objectName(),
             QStringLiteral("tabFields"));
    // Rows count from 0, so 2 is the new field behind "PIN" and "Account". The page, the row and
    // the focus together put the user where the name can be corrected.
    QCOMPARE(child<QTableWidget>(dialog, "tableFields")->currentRow(), 2);
    // Asks the dialog for its own focus widget and not the application: the dialog remembers it
    // even if its window is not active again yet after the message box.
    QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("lineEdit_FieldName"));

    // The refused name is selected, so typing replaces it. Otherwise the row "built-in name" would
    // end with "passwordRecovery code" and fail the comparison of the names.
    QTest::keyClicks(dialog.focusWidget(), QStringLiteral("Recovery code"));
    form.save->click();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(told.size(), 1);
    QCOMPARE(fieldNames(dialog.edited(stored)), (QStringList{"PIN", "Account", "Recovery code"}));
}

void TestAddNewEntry::protectedValueMasked_data()
{
    QTest::addColumn<bool>("isProtected");
    QTest::newRow("protected") << true;
    QTest::newRow("not protected") << false;
}

// A protected value is masked in the field and never written in the table;
// Show shows it until the user hides it or turns to another field.
void TestAddNewEntry::protectedValueMasked()
{
    QFETCH(bool, isProtected);

    Entry stored = Entry::fromJson(fullEntry());
    // The second field is there only so that the test can leave the first one and come back to it.
    stored.setFields({{QStringLiteral("PIN"), QStringLiteral("4711"), isProtected},
                      {QStringLiteral("Other"), QStringLiteral("x"), false}});
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
    QVERIFY(showActive(dialog));
    auto* value = child<QLineEdit>(dialog, "lineEdit_FieldValue");
    auto* table = child<QTableWidget>(dialog, "tableFields");
    QVERIFY(value && table);
    // How the value is expected to look while Show is off. For an open field both states are the
    // same, so there the test shows that Show does no harm.
    const QLineEdit::EchoMode masked = isProtected ? QLineEdit::Password : QLineEdit::Normal;

    press(dialog, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(value->echoMode(), masked);
    // Column 1 holds the value and column 2 tells whether it is protected. Comparing two truth
    // values covers both rows: the text equals the real value exactly when the field is not
    // protected.
    QCOMPARE(table->item(0, 1)->text() == QStringLiteral("4711"), !isProtected);
    QCOMPARE(table->item(0, 2)->text(), isProtected ? QStringLiteral("Yes") : QStringLiteral("No"));

    press(dialog, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(value->echoMode(), QLineEdit::Normal);
    QCOMPARE(value->displayText(), QStringLiteral("4711"));
    press(dialog, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(value->echoMode(), masked);

    // Show is turned on and then the current field changes, down and up again. Back at the first
    // field the value must be masked, so showing one value does not carry over to the next visit.
    press(dialog, Qt::Key_S, Qt::AltModifier);
    table->setFocus(Qt::TabFocusReason);
    press(dialog, Qt::Key_Down);
    press(dialog, Qt::Key_Up);
    QCOMPARE(value->echoMode(), masked);

    // Turning protection over masks or unmasks at once, in the table too.
    press(dialog, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(value->echoMode(), isProtected ? QLineEdit::Normal : QLineEdit::Password);
    QCOMPARE(table->item(0, 1)->text() == QStringLiteral("4711"), isProtected);
    QCOMPARE(dialog.edited(stored).fields().first().isProtected, !isProtected);
}

void TestAddNewEntry::copyGoesThroughTheCopier()
{
    const Entry stored = richEntry();
    {
        AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
        QStringList copied;
        // The copier stands in for whatever puts a secret on the clipboard, and the dialog hands
        // it the text. The field "Account" is not protected and yet its value takes the same way.
        dialog.setSecretCopier([&copied](const QString& text) { copied << text; });
        QVERIFY(showActive(dialog));
        press(dialog, Qt::Key_F, Qt::AltModifier);
        press(dialog, Qt::Key_C, Qt::AltModifier);
        press(dialog, Qt::Key_F, Qt::AltModifier);
        press(dialog, Qt::Key_Down);
        press(dialog, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(copied, (QStringList{"4711", "A-42"}));
    }
    // Without the window's path there is no other way to the clipboard.
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
    QVERIFY(!child<QPushButton>(dialog, "buttonCopyFieldValue")->isEnabled());
}

void TestAddNewEntry::heldSecretsWiped_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("dialog goes") << false;
    QTest::newRow("vault locks") << true;
}

// The value of a field not in the value field is wiped where it lies; the
// copier's copy shares it. After a lock nothing of the rows or earlier
// versions is left to show.
void TestAddNewEntry::heldSecretsWiped()
{
    QFETCH(bool, locked);

    Entry stored = richEntry();
    stored.setFields({{QStringLiteral("PIN"), QStringLiteral("4711"), true},
                      {QStringLiteral("Seed"), QStringLiteral("seed-words"), true}});
    QString shared;
    QWidget window;
    // Held by a pointer so that the test can choose the moment it is destroyed. The window is its
    // parent because the lock starts from the window. Being declared after the window, the dialog
    // goes first, so the parent never deletes it a second time.
    auto dialog = std::make_unique<AddNewEntry>(QStringLiteral("Edit Entry"), true, stored.toJson(),
                                                m_settings.get(), &window);
    dialog->setSecretCopier([&shared](const QString& text) { shared = text; });
    window.show();
    QVERIFY(showActive(*dialog));
    // Selects the second field, copies its value and returns to the first. The seed's text is then
    // held only in the dialog's list of fields and no longer shown, and that copy is the one to be
    // wiped.
    press(*dialog, Qt::Key_F, Qt::AltModifier);
    press(*dialog, Qt::Key_Down);
    press(*dialog, Qt::Key_C, Qt::AltModifier);
    press(*dialog, Qt::Key_Up);
    QCOMPARE(shared, QStringLiteral("seed-words"));

    if (locked) {
        // The lock reports one dialog closed. The object itself still exists, which is why its
        // lists can be inspected here, and they have to be empty already.
        QCOMPARE(LockClose::closeAll(&window), 1);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(child<QListWidget>(*dialog, "listHistory")->count(), 0);
        QCOMPARE(child<QTableWidget>(*dialog, "tableFields")->rowCount(), 0);
        QCOMPARE(child<QTableWidget>(*dialog, "tableAttachments")->rowCount(), 0);
        QVERIFY(child<QLineEdit>(*dialog, "lineEdit_FieldValue")->text().isEmpty());
    } else {
        dialog.reset();
    }
    // "seed-words" has 10 characters, and all of them have to be zero. The string keeps its length
    // because the characters are overwritten in place and not removed.
    QCOMPARE(shared, QString(10, QChar(0)));
}

void TestAddNewEntry::editedRoundTrip_data()
{
    // Each row gives the stored entry, a function that acts on the open dialog, and the entry
    // expected back. Most expectations are the stored object with one member exchanged, so a side
    // effect on another member is noticed.
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QJsonObject>("expected");

    const QJsonObject rich = richEntry().toJson();
    // Takes the object by value and returns the changed copy, so the object a row starts from
    // stays as it is for the rows after it. An undefined value removes the member.
    const auto with = [](QJsonObject object, const QString& key, const QJsonValue& value) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return object;
    };
    const auto onTab = [](AddNewEntry& dialog, const char* name) {
        auto* tabs = child<QTabWidget>(dialog, "tabWidget");
        tabs->setCurrentWidget(child<QWidget>(dialog, name));
    };
    const Change nothing = [](AddNewEntry&) {};

    QTest::newRow("every member, untouched") << rich << nothing << rich;
    // The field already shows the entry's two tags, and the keys are added behind them. Blanks
    // around commas and slashes go away, so "Work/ Servers" becomes "Work/Servers", which is there
    // already and is not stored twice. That leaves the three tags expected.
    QTest::newRow("tags typed") << rich << Change([](AddNewEntry& dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit_Tags"), QStringLiteral(", Home , Work/ Servers"));
    }) << with(rich, "tags", QJsonArray{"Work/Servers", "Mail", "Home"});
    QTest::newRow("tags emptied") << rich << Change([](AddNewEntry& dialog) {
        child<QLineEdit>(dialog, "lineEdit_Tags")->clear();
    }) << with(rich, "tags", QJsonValue::Undefined);
    // Row 1 of the table is "Account". Choosing it loads its value, and the keys go to the end of
    // it: "A-42" becomes "A-42-7". The first field must stay as it was, its protected flag
    // included.
    QTest::newRow("field value typed")
        << rich << Change([onTab](AddNewEntry& dialog) {
               onTab(dialog, "tabFields");
               child<QTableWidget>(dialog, "tableFields")->setCurrentCell(1, 0);
               QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit_FieldValue"), QStringLiteral("-7"));
           })
        << with(rich, "fields",
                QJsonArray{QJsonObject{{"name", "PIN"}, {"value", "4711"}, {"protected", true}},
                           QJsonObject{{"name", "Account"}, {"value", "A-42-7"}, {"protected", false}}});
    QTest::newRow("attachment removed") << rich << Change([onTab](AddNewEntry& dialog) {
        onTab(dialog, "tabAttachments");
        child<QPushButton>(dialog, "buttonRemoveAttachment")->click();
    }) << with(rich, "attachments", QJsonValue::Undefined);
    // edited() returns only what the form holds. A new modification time and a new version in the
    // history come from Entry::edited(), which the caller applies when it saves, as
    // restoreFromHistory does.
    QTest::newRow("title typed: times and history stay") << rich << Change([](AddNewEntry& dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit_Title"), QStringLiteral("!"));
    }) << with(rich, "title", "Mail!");

    // Each of these members has a type the dialog cannot use. The rows below check that such a
    // value is written back unchanged until the user edits that very member, and that only then a
    // proper one takes its place.
    QJsonObject foreign = fullEntry();
    foreign.insert("tags", "Work");
    foreign.insert("fields", QJsonObject{{"PIN", "4711"}});
    foreign.insert("attachments", 5);
    foreign.insert("created", 12);
    foreign.insert("modified", "yesterday");
    foreign.insert("history", "none");
    QTest::newRow("foreign shapes, untouched") << foreign << nothing << foreign;
    QTest::newRow("foreign shapes, title typed") << foreign << Change([](AddNewEntry& dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit_Title"), QStringLiteral("!"));
    }) << with(foreign, "title", "Mail!");
    QTest::newRow("foreign tags, tags typed") << foreign << Change([](AddNewEntry& dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit_Tags"), QStringLiteral("Home"));
    }) << with(foreign, "tags", QJsonArray{"Home"});
    // The foreign object cannot be shown as fields, so the table starts empty and the new field
    // gets the first suggested name, "Field 1". Adding it replaces the foreign value.
    QTest::newRow("foreign fields, field added")
        << foreign << Change([onTab](AddNewEntry& dialog) {
               onTab(dialog, "tabFields");
               child<QPushButton>(dialog, "buttonAddField")->click();
           })
        << with(foreign, "fields",
                QJsonArray{QJsonObject{{"name", "Field 1"}, {"value", ""}, {"protected", false}}});

    // The browser's server reads "browserNever"; the box shows and sets it.
    const auto neverBox = [](bool checked) {
        return Change([checked](AddNewEntry& dialog) {
            auto* box = child<QCheckBox>(dialog, "checkBoxNeverInBrowser");
            // QCOMPARE returns from the function it stands in, here only from this lambda. A
            // failure is still recorded for the row, but the test goes on to its own comparison.
            QCOMPARE(box->isChecked(), !checked); // as the stored entry has it
            box->setChecked(checked);
        });
    };
    const QJsonObject never = with(rich, "browserNever", true);
    QTest::newRow("never in browser, turned on") << rich << neverBox(true) << never;
    QTest::newRow("never in browser, turned off") << never << neverBox(false) << rich;
    QTest::newRow("never in browser, untouched") << never << nothing << never;
    const QJsonObject foreignNever = with(rich, "browserNever", "yes");
    QTest::newRow("never in browser of a foreign shape, untouched")
        << foreignNever << nothing << foreignNever;
}

// What edited() gives for each member, as the caller stores it.
void TestAddNewEntry::editedRoundTrip()
{
    QFETCH(QJsonObject, stored);
    QFETCH(Change, change);
    QFETCH(QJsonObject, expected);

    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored, m_settings.get());
    change(dialog);
    const QJsonObject edited = dialog.edited(Entry::fromJson(stored)).toJson();
    // On failure the whole edited object is printed as JSON, so the member that differs can be
    // found in the output.
    QVERIFY2(edited == expected, QJsonDocument(edited).toJson().constData());
}

// The part after the last comma is completed from the vault's tags, and
// the choice takes that part's place; Return in the list does not save.
void TestAddNewEntry::tagsComplete()
{
    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    // Three tags of which only one begins with "wo", so the number of completions shows whether
    // the right part of the text was looked up.
    dialog.setKnownTags({QStringLiteral("Work/Servers"), QStringLiteral("Mail"), QStringLiteral("Home")});
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QVERIFY(showActive(dialog));
    auto* tags = child<QLineEdit>(dialog, "lineEdit_Tags");
    auto* completer = dialog.findChild<QCompleter*>();
    QVERIFY(tags && completer);

    press(dialog, Qt::Key_G, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("lineEdit_Tags"));
    // Only "wo" behind the comma is looked up, and without regard to case. The "Mail" in front of
    // it is also a known tag but must not take part.
    typeHere(QStringLiteral("Mail, wo"));
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 1);
    // Keys go to the list directly, as it has the keyboard while it is open. Down picks the single
    // proposal and Return takes it. Return must end there and not reach the dialog's default
    // button, which is why the accepted signal is counted.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(tags->text(), QStringLiteral("Mail, Work/Servers"));
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.edited(Entry()).tags(), (QStringList{"Mail", "Work/Servers"}));
}

void TestAddNewEntry::attachmentSizeRefused_data()
{
    QTest::addColumn<QList<qint64>>("sizes"); // of the files added, in order
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<int>("kept");

    const qint64 limit = Entry::attachmentLimit;
    QTest::newRow("at the limit") << QList<qint64>{limit} << QStringList() << 1;
    QTest::newRow("one byte over") << QList<qint64>{limit + 1}
                                   << QStringList{Entry::attachmentSizeProblem(limit + 1, 0)} << 0;
    // Four files at the limit use up the total for one entry, so even a fifth of a single byte is
    // refused while the first four stay. The two arguments are the size of the new file and what
    // the entry already holds.
    QTest::newRow("over the entry's total") << QList<qint64>{limit, limit, limit, limit, 1}
                                            << QStringList{Entry::attachmentSizeProblem(1, 4 * limit)} << 4;
}

// The files are sparse: a refused one is never read.
void TestAddNewEntry::attachmentSizeRefused()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QStringList, told);
    QFETCH(int, kept);

    QStringList paths;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        QFile file(m_root.filePath(QStringLiteral("file%1.bin").arg(index)));
        // resize() sets the length without writing any content, so files of this size are made
        // quickly. Truncate matters because the names are the same in each row and an earlier file
        // may still be there.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(sizes.at(index)));
        paths << file.fileName();
    }
    AddNewEntry dialog(QStringLiteral("Add New Entry"), false, QJsonObject(), m_settings.get());
    QList<AddNewEntry::FileChoice> choices;
    // Hands out one path per call, so the number of clicks below must not exceed the number of
    // files: takeFirst() needs a list that is not empty.
    dialog.setFileChooser([&paths, &choices](QWidget*, AddNewEntry::FileChoice choice, const QString&) {
        choices << choice;
        return paths.takeFirst();
    });
    ModalAnswerer answerer;
    for (qsizetype index = 0; index < sizes.size(); ++index)
        child<QPushButton>(dialog, "buttonAddAttachment")->click();
    QCOMPARE(answerer.texts(), told);
    QCOMPARE(choices, QList<AddNewEntry::FileChoice>(sizes.size(), AddNewEntry::FileChoice::Open));
    QCOMPARE(child<QTableWidget>(dialog, "tableAttachments")->rowCount(), kept);
    // A refused file is no change by the user, so closing the dialog afterwards is no reason to
    // ask about unsaved changes.
    QCOMPARE(dialog.changedByUser(), kept > 0);
}

void TestAddNewEntry::openedCopyIsPrivateAndGoes_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Save") << "Save";
    QTest::newRow("the program quits") << "quit";
    QTest::newRow("left by a run that did not end, removed at the next start") << "next start";
}

// The copy the desktop's program opens is the user's alone, and it is
// gone once the editor closes, or the program quits under it.
void TestAddNewEntry::openedCopyIsPrivateAndGoes()
{
    QFETCH(QString, end);

    // The copy is made below the runtime directory, so pointing it to the temporary folder keeps
    // it within reach of the test. The guard puts the old value back on every way out, also when a
    // failed comparison returns early.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root.path()));
    const auto restore = qScopeGuard([&runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });

    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, richEntry().toJson(), m_settings.get());
    QString opened;
    QByteArray content;
    QFile::Permissions permissions;
    // Takes the place of the desktop's program. The copy may be gone soon after, so its content
    // and permissions are read here, at the moment another program would open it.
    dialog.setFileOpener([&](const QUrl& url) {
        opened = url.toLocalFile();
        QFile file(opened);
        if (file.open(QIODevice::ReadOnly))
            content = file.readAll();
        permissions = file.permissions();
        return true;
    });
    child<QPushButton>(dialog, "buttonOpenAttachment")->click();
    QCOMPARE(content, QByteArray("key bytes"));
    QCOMPARE(QFileInfo(opened).fileName(), QStringLiteral("key.txt"));
    // Qt reports the rights of the current user in addition to those of the owner. These are
    // masked out, and what remains has to be exactly read and write for the owner, with nothing
    // for the group or others.
    QCOMPARE(permissions & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    const QString folder = QFileInfo(opened).absolutePath();
    // Checks the folder of the copy and the one above it. If either let other users in, the
    // permissions of the file alone would not keep the copy private.
    for (const QString& each : {folder, QFileInfo(folder).absolutePath()}) {
        QCOMPARE(platform::checkPrivateFolder(QFile::encodeName(each).toStdString()),
                 platform::PrivateFolderRefusal::None);
    }
    QVERIFY(QFileInfo(folder).absolutePath().startsWith(m_root.path()));

    // Four ways for the copy to go. For "next start" the dialog stays open and the static cleanup
    // is called as a new run would do it. For "quit" the signal is raised directly, so its
    // handlers have finished before the checks below.
    if (end == QLatin1String("Cancel"))
        dialog.reject();
    else if (end == QLatin1String("Save"))
        dialog.accept();
    else if (end == QLatin1String("next start"))
        AddNewEntry::removeLeftoverCopies();
    else
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    QVERIFY(!QFileInfo::exists(opened));
    QVERIFY(!QFileInfo::exists(folder));
}

// Also over a file that let others read it.
void TestAddNewEntry::saveAsIsOwnerOnly()
{
    // The file already exists with 27 characters, and the attachment has only 9. If the old
    // content were not cut, its tail would follow the new bytes; if the old permissions were kept,
    // the group and others could still read the result. The inner block closes the file before the
    // dialog writes to it.
    const QString path = m_root.filePath(QStringLiteral("saved.txt"));
    {
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
        before.write("an older and longer content");
        before.setPermissions(before.permissions() | QFile::ReadGroup | QFile::ReadOther);
    }
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, richEntry().toJson(), m_settings.get());
    QStringList suggested;
    dialog.setFileChooser([&](QWidget*, AddNewEntry::FileChoice choice, const QString& name) {
        suggested << name;
        // A path is returned only when the dialog asks where to save. A request to open a file
        // gets an empty path, so a mixed-up choice leaves the old content in place and fails the
        // comparison.
        return choice == AddNewEntry::FileChoice::Save ? path : QString();
    });
    child<QPushButton>(dialog, "buttonSaveAttachment")->click();
    QCOMPARE(suggested, QStringList{"key.txt"});
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("key bytes"));
    QCOMPARE(saved.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

// Newest first; the form takes the chosen version, and the caller's save
// of it is an edit that keeps the entry as it was in the history.
void TestAddNewEntry::restoreFromHistory()
{
    const Entry stored = richEntry();
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
    const Form form(dialog);
    QVERIFY(showActive(dialog));
    auto* list = child<QListWidget>(dialog, "listHistory");
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral("Old mail")));
    QVERIFY(list->item(1)->text().endsWith(QStringLiteral("Older mail")));
    // The list may show the time and title of a version but not its password.
    QVERIFY(!list->item(0)->text().contains(QStringLiteral("old-pass")));

    press(dialog, Qt::Key_H, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("listHistory"));
    QCOMPARE(list->currentRow(), 0);
    // Looking at the history is not a change. Only restoring a version makes one, as the same
    // check after Alt+R shows.
    QVERIFY(!dialog.changedByUser());
    press(dialog, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(focused(), QStringLiteral("lineEdit_Title"));
    QCOMPARE(form.title->text(), QStringLiteral("Old mail"));
    QCOMPARE(form.password->text(), QStringLiteral("old-pass"));
    QVERIFY(dialog.changedByUser());

    const Entry restored = dialog.edited(stored);
    // The second and newest of the stored versions, which is the first row of the list.
    const Entry version = stored.history().at(1);
    QCOMPARE(restored.title, version.title);
    QCOMPARE(restored.password, version.password);
    QCOMPARE(restored.tags(), version.tags());
    QCOMPARE(restored.fields(), version.fields());
    // Versions keep no files: the entry's own stay.
    QVERIFY(!stored.attachments().isEmpty());
    QCOMPARE(restored.attachments(), stored.attachments());
    QCOMPARE(restored.created(), stored.created());
    // Does what the caller does on saving. The two versions there were and the entry as it stood
    // before the restore make three, and the last must equal the entry without its files.
    // Restoring therefore loses nothing and can itself be undone.
    const Entry saved = Entry::edited(stored, restored, utc(2027, 2, 1, 0, 0, 0));
    QCOMPARE(saved.history().size(), 3);
    Entry withoutFiles = stored;
    withoutFiles.setAttachments({});
    QVERIFY(Entry::sameContent(saved.history().last(), withoutFiles));
}

// Show opens the version in the form, which takes nothing and masks the
// password; Escape closes it and leaves the editor as it was.
void TestAddNewEntry::showVersionReadOnly()
{
    const Entry stored = richEntry();
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored.toJson(), m_settings.get());
    QVERIFY(showActive(dialog));
    QStringList seen;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* view = qobject_cast<AddNewEntry*>(modal);
        // The editor is modal and visible, so the answerer may meet it as well. It must be passed
        // over, or its own contents would be recorded and Escape would close it.
        if (!view || view == &dialog)
            return;
        const Form shown(*view);
        const auto* tabs = child<QTabWidget>(*view, "tabWidget");
        // Six values in a fixed order: the window title, the entry's title, whether the password
        // is masked, whether the fields are read-only, whether one of Save, Generate or Add field
        // is available, and the index of the history page. The last is -1 when the view has no
        // such page, so a version cannot be opened from within a version.
        seen << view->windowTitle() << shown.title->text()
             << QString::number(shown.password->echoMode() == QLineEdit::Password)
             << QString::number(shown.title->isReadOnly() && shown.password->isReadOnly() &&
                                child<QLineEdit>(*view, "lineEdit_FieldName")->isReadOnly())
             << QString::number(shown.save->isVisible() || shown.generate->isEnabled() ||
                                child<QPushButton>(*view, "buttonAddField")->isEnabled())
             << QString::number(tabs->indexOf(child<QWidget>(*view, "tabHistory")));
        QTest::keyClick(view, Qt::Key_Escape);
    });
    press(dialog, Qt::Key_H, Qt::AltModifier);
    // The second row is the older version, so the title "Older mail" shows that the chosen row is
    // opened and not simply the newest.
    press(dialog, Qt::Key_Down);
    press(dialog, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(seen.size(), 6);
    QVERIFY(seen.at(0).startsWith(QStringLiteral("Earlier Version of ")));
    QCOMPARE(seen.mid(1), (QStringList{"Older mail", "1", "1", "0", "-1"}));
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.changedByUser());
    QCOMPARE(dialog.edited(stored), stored);
}

void TestAddNewEntry::timesShown_data()
{
    QTest::addColumn<QJsonValue>("created");
    QTest::addColumn<QJsonValue>("modified");

    QTest::newRow("both") << QJsonValue("2026-12-16T03:12:24Z") << QJsonValue("2027-01-02T04:05:06Z");
    QTest::newRow("only created") << QJsonValue("2026-12-16T03:12:24Z") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined);
    // A number has no text, and "yesterday" is no ISO date. Both must be treated like a missing
    // time and not shown as they are.
    QTest::newRow("foreign shapes") << QJsonValue(12) << QJsonValue("yesterday");
}

// In local time, to the second; a time that is missing or unreadable shows
// nothing, not even its caption.
void TestAddNewEntry::timesShown()
{
    QFETCH(QJsonValue, created);
    QFETCH(QJsonValue, modified);

    QJsonObject stored = fullEntry();
    // An undefined value means the member is to be missing, so it is left out of the entry.
    if (!created.isUndefined())
        stored.insert("created", created);
    if (!modified.isUndefined())
        stored.insert("modified", modified);
    AddNewEntry dialog(QStringLiteral("Edit Entry"), true, stored, m_settings.get());
    QVERIFY(showActive(dialog));
    // isVisible() is true only if all the parents are visible too. The labels are on the history
    // page, so it has to be the current one before they are checked.
    press(dialog, Qt::Key_H, Qt::AltModifier);
    // The name is part of both object names: "Created" leads to labelCreatedCaption and
    // labelCreated.
    const std::pair<const char*, QJsonValue> rows[] = {{"Created", created}, {"Modified", modified}};
    for (const auto& [name, value] : rows) {
        auto* caption = dialog.findChild<QLabel*>(QStringLiteral("label%1Caption").arg(QLatin1String(name)));
        auto* shown = dialog.findChild<QLabel*>(QStringLiteral("label%1").arg(QLatin1String(name)));
        QVERIFY(caption && shown);
        // The same reading rule as for the stored text: a value that is not a string gives an
        // empty one, from which an invalid time results. Its validity then decides what is
        // expected for the caption and the time alike.
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
        QCOMPARE(caption->isVisible(), time.isValid());
        QCOMPARE(shown->isVisible(), time.isValid());
        if (!time.isValid()) {
            QCOMPARE(shown->text(), QString());
            continue;
        }
        const QDateTime local = time.toLocalTime();
        QVERIFY2(shown->text().contains(QLocale().toString(local.date(), QLocale::ShortFormat)),
                 qPrintable(shown->text()));
        // Only minutes and seconds are compared, which leaves open whether the locale writes the
        // hour on a 12-hour or a 24-hour clock. 03:12:24 UTC must show "12:24" wherever the local
        // offset is a whole number of hours.
        QVERIFY2(shown->text().contains(local.time().toString(QStringLiteral("mm:ss"))),
                 qPrintable(shown->text()));
    }
}

// Provides main() with the application object that widgets need. The moc file is included after it
// because a class with Q_OBJECT that is declared in a source file needs its generated code in the
// same file.
QTEST_MAIN(TestAddNewEntry)
#include "tst_addnewentry.moc"

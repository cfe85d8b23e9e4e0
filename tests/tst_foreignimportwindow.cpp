// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Import from and export to another manager's format, from the main window's
// File menu on the offscreen platform. The file name comes from the window's
// file chooser; the dialogs are driven from a timer, with the keys a user
// presses where the keyboard is what is tested.

#include "mainwindow/quillmarte.h"
#include "support/modalanswerer.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/entry.h"
#include "vault/foreign/foreignexport.h"
#include "vault/foreign/foreignimport.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <qplatformdefs.h>

#include "support/testapplication.h"

using ForeignImport::Format;

// QTest keeps a data column's values by metatype, so both enums are declared as metatypes for the
// export test, which has one column of each. The macro specialises a Qt template and so has to
// stand outside any namespace, after both types are complete.
Q_DECLARE_METATYPE(ForeignExport::Format)
Q_DECLARE_METATYPE(ForeignImport::Format)

namespace {

const QString passphrase = QStringLiteral("correct horse battery");

// The user, URL and pinned flag are the same for both entries, and the notes follow from the
// title: "Bank" gets "notes of Bank". The tests compare the store's JSON with these objects whole,
// so the keys here must be exactly those the store gives back.
QJsonObject entry(const QString& title, const QString& password, const QString& id)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), QStringLiteral("anna")},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("url"), QStringLiteral("https://example.org")},
                       {QStringLiteral("notes"), QStringLiteral("notes of ") + title},
                       {QStringLiteral("pinned"), false},
                       {QStringLiteral("ID"), id}};
}

// The order counts. The vault on disk is compared with these titles first, in this order, and
// imported ones after them. The export test also expects exactly two entries back, so a third one
// here means a change there.
QJsonArray sampleEntries()
{
    return {entry(QStringLiteral("Bank"), QStringLiteral("b4nk"), QStringLiteral("{id-1}")),
            entry(QStringLiteral("Mail"), QStringLiteral("s3cret"), QStringLiteral("{id-2}"))};
}

// Bitwarden's unencrypted export: two logins of a folder and a note, and a
// card, which has no place in an entry.
const QByteArray bitwardenJson = R"({
  "encrypted": false,
  "folders": [{"id": "f-1", "name": "Work"}],
  "items": [
    {"id": "i-1", "folderId": "f-1", "type": 1, "name": "Build server", "notes": null, "favorite": false,
     "login": {"uris": [{"match": null, "uri": "https://build.example"}], "username": "jo",
               "password": "bu1ld", "totp": null}},
    {"id": "i-2", "folderId": null, "type": 2, "name": "Wi-Fi", "notes": "guest: 12345", "favorite": true,
     "secureNote": {"type": 0}},
    {"id": "i-3", "type": 3, "name": "Visa", "card": {"cardholderName": "A", "number": "4111"}}
  ]
})";

// Ten columns. The test of a row with a field too many expects this number in its message, so
// adding or dropping a column changes that text too.
const QByteArray
    keepassHeader("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                  "\"Last Modified\",\"Created\"\n");

const QByteArray keepassCsv =
    keepassHeader + "\"Root/Shop\",\"Shop\",\"sam\",\"sh0p\",\"https://shop.example\",\"\",\"\",\"0\","
                    "\"2024-03-05T10:11:12Z\",\"2023-01-02T03:04:05Z\"\n"
                    "\"Root\",\"Forum\",\"sam\",\"f0rum\",\"\",\"two\nlines\",\"\",\"0\","
                    "\"2024-03-05T10:11:12Z\",\"2023-01-02T03:04:05Z\"\n"
                    "\"Root\",\"Router\",\"admin\",\"r0uter\",\"http://192.168.0.1\",\"\",\"\",\"0\","
                    "\"2024-03-05T10:11:12Z\",\"2023-01-02T03:04:05Z\"\n";

// True only if the file opened and took all the bytes. An existing file is replaced. The QFile
// closes when the function returns, so the content has been handed over before a dialog opens the
// file.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the order of the array, so a comparison of two results also checks the order of the
// entries.
QStringList titlesOf(const QJsonArray& entries)
{
    QStringList titles;
    for (const QJsonValue& each : entries)
        titles << each.toObject().value(QStringLiteral("title")).toString();
    return titles;
}

// A window unlocked over a vault holding sampleEntries(), whose file
// chooser answers with `chosenFile`.
class Fixture : public WindowOverVault
{
public:
    // The chooser reads chosenFile when the window calls it, not now, so a test sets the path
    // after construction and before it triggers the action. Its bool argument is ignored: import
    // and export get the same answer. A test must check `unlocked` before it uses the window.
    Fixture() : WindowOverVault(sampleEntries(), passphrase)
    {
        if (window)
            window->setFileChooser([this](bool) { return chosenFile; });
        unlock();
    }

    // Builds a path in the temporary folder and creates nothing; an import test has to write the
    // file itself.
    QString fileIn(const QString& name) const { return files.path() + QLatin1Char('/') + name; }

    QTemporaryDir files;
    QString chosenFile;
};

// What the import dialog showed when it came up, read from its form.
struct Seen
{
    // Stays false if the import dialog did not come up, so the tests check it before they trust
    // the other fields.
    bool opened = false;
    QString fileShown;
    // Neither a row nor -1, which QComboBox gives when nothing is selected, so a value that was
    // not read can't pass for "no format".
    int formatIndex = -2;
    QString formatText;
    QString summary;
    bool addEnabled = false;
    bool credentialsShown = false;
};

// Searches all descendants by type and object name and returns null if there is none. The callers
// use the result unchecked, so the names they pass must match those in the dialog's form.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QLatin1String(name));
}

// Finds Add by its role, not by its text or object name. It takes the first button with the accept
// role, so Add has to stay the first of that role in the box. Null if no button has it.
QPushButton* addButton(QWidget* dialog)
{
    auto* box = child<QDialogButtonBox>(dialog, "buttonBox");
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Takes a copy of the dialog's state at the moment of the call. What changes later, after a key or
// another format, has to be recorded by the steps themselves.
Seen seenIn(QWidget* dialog)
{
    Seen seen;
    seen.opened = true;
    // The path as shown; a label the layout gave no room shows nothing.
    const auto* file = child<QLabel>(dialog, "labelFile");
    seen.fileShown = file->isVisibleTo(dialog) && file->width() > 0 ? file->text() : QString();
    const auto* combo = child<QComboBox>(dialog, "comboFormat");
    seen.formatIndex = combo->currentIndex();
    seen.formatText = combo->currentText();
    seen.summary = child<QLabel>(dialog, "labelSummary")->text();
    seen.addEnabled = addButton(dialog)->isEnabled();
    // isVisibleTo() tells whether the field would show along with the dialog, so the answer
    // doesn't depend on the dialog itself being on screen.
    seen.credentialsShown = child<QLineEdit>(dialog, "editPassword")->isVisibleTo(dialog);
    return seen;
}

// Answers the import dialog: records what it shows, then presses `key`
// (Return takes the default button, Escape cancels) or runs `steps`.
class ImportAnswerer
{
public:
    using Steps = std::function<void(QDialog* dialog)>;

    // Must exist before the action is triggered, because the dialog is answered while trigger() is
    // still running. Once trigger() returns, `seen` and `unexpected` can be checked.
    explicit ImportAnswerer(Steps steps)
        : answerer([this, steps](QWidget* modal) {
              auto* dialog = qobject_cast<QDialog*>(modal);
              if (!dialog || modal->objectName() != QLatin1String("DialogForeignImport")) {
                  // Another modal, such as a message box, is noted by class name and rejected, so
                  // the test goes on and can report it instead of waiting for an answer.
                  unexpected << modal->metaObject()->className();
                  if (dialog)
                      dialog->reject();
                  return;
              }
              // Has to come before the steps, which change the dialog and usually close it.
              seen = seenIn(dialog);
              steps(dialog);
              // A dialog the steps left open would hang the test.
              if (dialog->isVisible())
                  dialog->done(99);
          })
    {
    }

    static Steps pressing(Qt::Key key)
    {
        // The focus is looked up when the dialog is up, not when the steps are made. The key goes
        // to the widget a user would be typing in, and to the dialog itself if nothing has the
        // focus.
        return [key](QDialog* dialog) {
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
        };
    }

    Seen seen;
    QStringList unexpected;
    // Declared last on purpose: its callback writes to `seen` and `unexpected` through `this`, so
    // it has to be created after them and destroyed before them.
    ModalAnswerer answerer;
};

} // namespace

// Tests that open a dialog share one pattern: build a Fixture, set chosenFile, create an answerer,
// trigger the menu action, then check what the dialog showed and what became of the store and the
// vault file. The fixture is new for each run, so no entries carry over. A slot ending in _data
// supplies the rows for the slot of the same name without it.
class TestForeignImportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void addsThenSkipsTheSameFile_data();
    void addsThenSkipsTheSameFile();
    void cancelChangesNothing();
    void unreadableFileCannotBeAdded_data();
    void unreadableFileCannotBeAdded();
    void credentialsFieldsFollowTheFormat();
    void keepassDatabaseOpensWithItsPassword();
    void exportWritesOwnerOnlyAndReadsBack_data();
    void exportWritesOwnerOnlyAndReadsBack();
    void commandsNeedTheOpenVault();
};

void TestForeignImportWindow::initTestCase()
{
    prepareTestApplication();
}

void TestForeignImportWindow::init()
{
    // Qt Test calls init() before each test and each data row, so settings left by one run don't
    // reach the next.
    QSettings().clear();
}

void TestForeignImportWindow::addsThenSkipsTheSameFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("formatTitle");
    // Titles in the order of the file, because they are compared with the saved vault without
    // sorting.
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("summaryAgain");

    // Of the three items the login and the note are added and the card is counted as not imported.
    // The second time both are identical to entries already there, so 0 are to be added and 2
    // skipped, while the card is reported again.
    QTest::newRow("Bitwarden JSON, a card not carried")
        << QStringLiteral("bitwarden.json") << bitwardenJson << QStringLiteral("Bitwarden JSON")
        << QStringList{QStringLiteral("Build server"), QStringLiteral("Wi-Fi")}
        << QStringLiteral("2 entries to add\nNot imported: 1 card")
        << QStringLiteral("0 entries to add\n2 identical entries skipped\nNot imported: 1 card");
    // Nothing is left out of this file, so the summary has no "Not imported" line at all.
    QTest::newRow("KeePassXC CSV") << QStringLiteral("keepassxc.csv") << keepassCsv
                                   << QStringLiteral("KeePassXC CSV")
                                   << QStringList{QStringLiteral("Shop"), QStringLiteral("Forum"),
                                                  QStringLiteral("Router")}
                                   << QStringLiteral("3 entries to add")
                                   << QStringLiteral("0 entries to add\n3 identical entries skipped");
}

// Add (Return on the dialog) adds the entries beside the vault's own and
// saves them at once; the same file a second time adds nothing.
void TestForeignImportWindow::addsThenSkipsTheSameFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, formatTitle);
    QFETCH(QStringList, added);
    QFETCH(QString, summary);
    QFETCH(QString, summaryAgain);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(fileName);
    QVERIFY(writeBytes(fixture.chosenFile, content));
    {
        // The block ends this answerer before the second import creates its own, so two are not
        // waiting for the same dialog.
        ImportAnswerer answer(ImportAnswerer::pressing(Qt::Key_Return));
        fixture.window->form()->actionImportForeign->trigger();
        QVERIFY(answer.seen.opened);
        QVERIFY(answer.unexpected.isEmpty());
        QVERIFY(answer.seen.fileShown.endsWith(fileName));
        QCOMPARE(answer.seen.formatText, formatTitle);
        QCOMPARE(answer.seen.summary, summary);
        QVERIFY(answer.seen.addEnabled);
        QVERIFY(!answer.seen.credentialsShown);
    }
    // Both sides are sorted for the window's list, whose order is not under test here. The vault
    // on disk is compared unsorted: the old entries come first, then the new ones as in the file,
    // for the Bitwarden row Bank, Mail, Build server, Wi-Fi.
    const QStringList expected = titlesOf(sampleEntries()) + added;
    QStringList shown = fixture.titles();
    shown.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(shown, sorted);
    // Saved by the Add itself, not left for the lock.
    QCOMPARE(titlesOf(fixture.vaultOnDisk()), expected);
    QCOMPARE(fixture.window->statusBar()->currentMessage(),
             QStringLiteral("Added %1 entries.").arg(added.size()));

    // The whole file is kept for comparison, so a second import that wrote the vault again with
    // other bytes would fail even if its entries were the same.
    const QByteArray saved = fixture.folder.vaultBytes();
    {
        // Return is pressed although Add should be disabled. If that leaves the dialog open, the
        // answerer closes it with its own result code and trigger() can return.
        ImportAnswerer answer(ImportAnswerer::pressing(Qt::Key_Return));
        fixture.window->form()->actionImportForeign->trigger();
        QVERIFY(answer.seen.opened);
        QCOMPARE(answer.seen.summary, summaryAgain);
        QVERIFY(!answer.seen.addEnabled);
    }
    QCOMPARE(fixture.window->entryStore().entries().size(), expected.size());
    QCOMPARE(fixture.folder.vaultBytes(), saved);
}

// Escape, and Cancel clicked after a format was changed: the store, the
// list and the vault file stay as they were.
void TestForeignImportWindow::cancelChangesNothing()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(QStringLiteral("keepassxc.csv"));
    QVERIFY(writeBytes(fixture.chosenFile, keepassCsv));
    const QByteArray before = fixture.folder.vaultBytes();
    const QStringList rowsBefore = fixture.titles();

    const QList<ImportAnswerer::Steps> ways{
        ImportAnswerer::pressing(Qt::Key_Escape), [](QDialog* dialog) {
            auto* combo = child<QComboBox>(dialog, "comboFormat");
            combo->setCurrentIndex(combo->findText(QStringLiteral("KeePassXC CSV")));
            // A failed QVERIFY returns from this lambda alone, not from the test. The dialog is
            // then still open and ImportAnswerer closes it.
            QVERIFY(addButton(dialog)->isEnabled());
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        }};
    // Both ways run on the same window and vault, and the checks after the loop cover them
    // together.
    for (const ImportAnswerer::Steps& way : ways) {
        ImportAnswerer answer(way);
        fixture.window->form()->actionImportForeign->trigger();
        QVERIFY(answer.seen.opened);
        // Add was ready to be pressed, so the unchanged vault is due to the cancel and not to a
        // file that could not be read.
        QVERIFY(answer.seen.addEnabled);
    }
    QCOMPARE(fixture.folder.vaultBytes(), before);
    QCOMPARE(fixture.titles(), rowsBefore);
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
}

void TestForeignImportWindow::unreadableFileCannotBeAdded_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("formatText");
    QTest::addColumn<QString>("summaryPart");

    QTest::newRow("a CSV row with a field too many")
        << (keepassCsv + "\"Root\",\"Extra\",\"u\",\"p\",\"\",\"\",\"\",\"0\",\"\",\"\",\"one too many\"\n")
        << QStringLiteral("KeePassXC CSV") << QStringLiteral("Line 6 has 11 fields where the header has 10.");
    // The format is still recognised and shown; it is the encryption that keeps the file from
    // being read.
    QTest::newRow("an encrypted Bitwarden export")
        << QByteArray(R"({"encrypted": true, "encKeyValidation_DO_NOT_EDIT": "2.x", "items": []})")
        << QStringLiteral("Bitwarden JSON") << QStringLiteral("This Bitwarden export is encrypted");
    QTest::newRow("no known format") << QByteArray("just some notes\nof mine\n") << QString()
                                     << QStringLiteral("The format of this file is not known.");
}

// The reason is shown in the dialog and Add stays disabled, also for a
// Return that would otherwise press it; nothing changes.
void TestForeignImportWindow::unreadableFileCannotBeAdded()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, formatText);
    QFETCH(QString, summaryPart);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // The name is the same for all rows, so the different formats expected can come only from the
    // content.
    fixture.chosenFile = fixture.fileIn(QStringLiteral("export.txt"));
    QVERIFY(writeBytes(fixture.chosenFile, content));
    const QByteArray before = fixture.folder.vaultBytes();
    {
        ImportAnswerer answer(ImportAnswerer::pressing(Qt::Key_Return));
        fixture.window->form()->actionImportForeign->trigger();
        QVERIFY(answer.seen.opened);
        QVERIFY2(answer.seen.summary.contains(summaryPart), qPrintable(answer.seen.summary));
        QVERIFY(!answer.seen.addEnabled);
        QCOMPARE(answer.seen.formatText, formatText);
        // An empty text could also belong to a blank row of the list; -1 makes sure that no format
        // is selected.
        if (formatText.isEmpty())
            QCOMPARE(answer.seen.formatIndex, -1);
    }
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
    QCOMPARE(fixture.folder.vaultBytes(), before);
}

// A KeePass database asks for its password and key file and is read only
// on Read, which Enter in the password field presses; a failed read empties
// the password field for the next try. Another format hides them again.
void TestForeignImportWindow::credentialsFieldsFollowTheFormat()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(QStringLiteral("keepassxc.csv"));
    QVERIFY(writeBytes(fixture.chosenFile, keepassCsv));
    const QByteArray before = fixture.folder.vaultBytes();

    // Filled in while the dialog is open and checked after it has closed. The defaults are the
    // opposite of what is expected, or a text that can't match, so a step that did not run fails
    // its check.
    struct
    {
        bool shown = false;
        bool masked = false;
        bool keyFileShown = false;
        QString waiting;
        bool addBeforeRead = true;
        QString afterRead;
        QString passwordAfterRead = QStringLiteral("(not read)");
        bool passwordFocused = false;
        bool stillOpen = false;
        bool hiddenAgain = false;
        QString csvSummary;
    } kdbx;
    {
        ImportAnswerer answer([&kdbx](QDialog* dialog) {
            auto* combo = child<QComboBox>(dialog, "comboFormat");
            auto* password = child<QLineEdit>(dialog, "editPassword");
            auto* summary = child<QLabel>(dialog, "labelSummary");
            // The file is really a CSV, and choosing the database format by hand overrides what
            // was detected. That brings up the credentials fields and makes the later Read fail
            // because the file is no database, whatever password is typed.
            combo->setCurrentIndex(combo->findData(int(Format::Kdbx)));
            kdbx.shown = password->isVisibleTo(dialog);
            kdbx.masked = password->echoMode() == QLineEdit::Password;
            kdbx.keyFileShown = child<QLineEdit>(dialog, "editKeyFile")->isVisibleTo(dialog) &&
                                child<QPushButton>(dialog, "buttonKeyFile")->isVisibleTo(dialog);
            kdbx.waiting = summary->text();
            kdbx.addBeforeRead = addButton(dialog)->isEnabled();
            QTest::keyClicks(password, QStringLiteral("not it"));
            // This Return must press Read and not close the dialog, which the next line records.
            QTest::keyClick(password, Qt::Key_Return);
            kdbx.stillOpen = dialog->isVisible();
            kdbx.afterRead = summary->text();
            kdbx.passwordAfterRead = password->text();
            kdbx.passwordFocused = dialog->focusWidget() == password;
            // Back to the format the file really has: it is read again without a password or Read,
            // giving the three entries of keepassCsv.
            combo->setCurrentIndex(combo->findData(int(Format::KeePassXcCsv)));
            kdbx.hiddenAgain = !password->isVisibleTo(dialog);
            kdbx.csvSummary = summary->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        fixture.window->form()->actionImportForeign->trigger();
        QVERIFY(answer.seen.opened);
        // Recorded before the steps chose another format, so it shows that a detected CSV doesn't
        // ask for credentials.
        QVERIFY(!answer.seen.credentialsShown);
    }
    QVERIFY(kdbx.shown);
    QVERIFY(kdbx.masked);
    QVERIFY(kdbx.keyFileShown);
    QCOMPARE(kdbx.waiting, QStringLiteral("Enter the password or choose the key file, then press Read."));
    QVERIFY(!kdbx.addBeforeRead);
    QVERIFY(kdbx.stillOpen);
    QVERIFY2(kdbx.afterRead.contains(QStringLiteral("This is not a KeePass database.")),
             qPrintable(kdbx.afterRead));
    QCOMPARE(kdbx.passwordAfterRead, QString());
    QVERIFY(kdbx.passwordFocused);
    QVERIFY(kdbx.hiddenAgain);
    QCOMPARE(kdbx.csvSummary, QStringLiteral("3 entries to add"));
    QCOMPARE(fixture.folder.vaultBytes(), before);
}

// A database KeePassXC made: a wrong password is refused in the dialog and
// emptied for another try; the right one shows what will be added, and Add
// brings its entries in with their group as a tag. All by the keyboard.
void TestForeignImportWindow::keepassDatabaseOpensWithItsPassword()
{
    const QString keepassxc = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (keepassxc.isEmpty())
        QSKIP("keepassxc-cli is not installed");
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // The password has a letter outside ASCII and the tag has a slash, so the trip through XML,
    // the database and the import also tests the text encoding and the group path.
    Entry mail;
    mail.title = QStringLiteral("Mail");
    mail.user = QStringLiteral("me@example.org");
    mail.password = QStringLiteral("m\u00e4il pw");
    mail.setTags({QStringLiteral("Work/Mail")});
    const QString xml = fixture.fileIn(QStringLiteral("export.xml"));
    QVERIFY(writeBytes(xml, ForeignExport::write({mail}, ForeignExport::Format::KeePassXml)));
    fixture.chosenFile = fixture.fileIn(QStringLiteral("keepassxc.kdbx"));
    QProcess peer;
    peer.start(keepassxc, {QStringLiteral("import"), QStringLiteral("-p"), xml, fixture.chosenFile});
    // The password is given twice, once to set it and once to repeat it. Closing the channel
    // afterwards lets the program see the end of its input instead of waiting for more.
    peer.write("database pw\ndatabase pw\n");
    peer.closeWriteChannel();
    QVERIFY(peer.waitForFinished(60000));
    QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());

    struct
    {
        QString wrong;
        QString passwordAfterWrong = QStringLiteral("(not read)");
        QString right;
        bool addEnabled = false;
    } seen;
    {
        ImportAnswerer answer([&seen](QDialog* dialog) {
            auto* summary = child<QLabel>(dialog, "labelSummary");
            auto* password = child<QLineEdit>(dialog, "editPassword");
            // The keys go to whatever has the focus, not to the password field by name, so the
            // test also needs the dialog to open with the focus in that field.
            QWidget* typed = dialog->focusWidget();
            QTest::keyClicks(typed, QStringLiteral("not it"));
            QTest::keyClick(typed, Qt::Key_Return);
            seen.wrong = summary->text();
            seen.passwordAfterWrong = password->text();
            // Relies on the failed try having emptied the field and kept the focus there.
            // Otherwise the text would be "not itdatabase pw", or would land elsewhere.
            QTest::keyClicks(dialog->focusWidget(), QStringLiteral("database pw"));
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
            seen.right = summary->text();
            seen.addEnabled = addButton(dialog)->isEnabled();
            // The same key now has to press Add. If it did anything else, the answerer would close
            // the dialog and the entry would be missing from the vault below.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        });
        fixture.window->form()->actionImportForeign->trigger();
        QVERIFY(answer.seen.opened);
        QCOMPARE(answer.seen.formatText, QStringLiteral("KeePass or KeePassXC database"));
        QVERIFY(answer.seen.credentialsShown);
        QVERIFY(!answer.seen.addEnabled);
    }
    QVERIFY2(seen.wrong.contains(QStringLiteral("The password or the key file is wrong.")),
             qPrintable(seen.wrong));
    QCOMPARE(seen.passwordAfterWrong, QString());
    // The vault already has an entry titled "Mail", but with another user and password, so this
    // one is not skipped as identical.
    QCOMPARE(seen.right, QStringLiteral("1 entry to add"));
    QVERIFY(seen.addEnabled);
    const QJsonArray onDisk = fixture.vaultOnDisk();
    QCOMPARE(titlesOf(onDisk), titlesOf(sampleEntries()) + QStringList{mail.title});
    const Entry added = Entry::fromJson(onDisk.last().toObject());
    QCOMPARE(added.user, mail.user);
    QCOMPARE(added.password, mail.password);
    QCOMPARE(added.tags(), mail.tags());
}

void TestForeignImportWindow::exportWritesOwnerOnlyAndReadsBack_data()
{
    QTest::addColumn<ForeignExport::Format>("exported");
    QTest::addColumn<Format>("readAs");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("KeePassXC CSV") << ForeignExport::Format::KeePassXcCsv << Format::KeePassXcCsv
                                   << QStringLiteral("out.csv");
    // "out" has no dot, so the file is expected as "out.xml"; the other rows keep the name they
    // give.
    QTest::newRow("KeePass XML, the suffix added")
        << ForeignExport::Format::KeePassXml << Format::KeePassXml << QStringLiteral("out");
    QTest::newRow("Bitwarden JSON") << ForeignExport::Format::BitwardenJson << Format::BitwardenJson
                                    << QStringLiteral("out.json");
}

// The format chosen, the clear-text warning answered with Yes: the file is
// the owner's alone and another manager's reader gets the entries back.
void TestForeignImportWindow::exportWritesOwnerOnlyAndReadsBack()
{
    QFETCH(ForeignExport::Format, exported);
    QFETCH(Format, readAs);
    QFETCH(QString, fileName);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(fileName);
    QStringList boxes;
    {
        ModalAnswerer answerer([&boxes, exported](QWidget* modal) {
            if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                boxes << QStringLiteral("format");
                input->setTextValue(ForeignExport::formatTitle(exported));
                input->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Every message box is recorded by its text, so an error box would show up as an
                // extra item in the comparison below. Boxes without a Yes button are closed with
                // Ok to let the export go on.
                boxes << box->text();
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click()
                                              : box->button(QMessageBox::Ok)->click();
            }
        });
        fixture.window->form()->actionExportForeign->trigger();
    }
    QCOMPARE(boxes, (QStringList{QStringLiteral("format"),
                                 QStringLiteral("All entries are exported as plain text.")}));

    QString written = fixture.chosenFile;
    if (!fileName.contains(QLatin1Char('.')))
        written += QStringLiteral(".xml");
    QT_STATBUF status;
    QCOMPARE(QT_STAT(QFile::encodeName(written).constData(), &status), 0);
    // The mask leaves out the file type bits. 0600 is read and write for the owner and nothing for
    // group or others.
    QCOMPARE(status.st_mode & 0777, 0600u);

    // The file is the format chosen: its reader gets the vault's entries
    // back (the writers draw fresh IDs for groups and folders, so the bytes
    // differ from one export to the next).
    QCOMPARE(ForeignImport::detectPath(written), readAs);
    const ForeignImport::Result back = ForeignImport::readPath(written, readAs);
    QVERIFY2(back, qPrintable(back.error));
    // Has to come before the loop, which indexes `originals` by the number of entries read.
    QCOMPARE(back.entries.size(), 2);
    QList<Entry> read = back.entries;
    // A format may give the entries back in another order. Both lists are sorted by title, and the
    // titles differ, so equal positions hold the same entry.
    std::sort(read.begin(), read.end(), [](const Entry& a, const Entry& b) { return a.title < b.title; });
    QList<QJsonObject> originals;
    for (const QJsonValue& value : sampleEntries())
        originals << value.toObject();
    std::sort(originals.begin(), originals.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("title")).toString() < b.value(QStringLiteral("title")).toString();
    });
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QJsonObject original = originals.at(i);
        QCOMPARE(read.at(i).title, original.value(QStringLiteral("title")).toString());
        QCOMPARE(read.at(i).user, original.value(QStringLiteral("user")).toString());
        QCOMPARE(read.at(i).password, original.value(QStringLiteral("password")).toString());
        QCOMPARE(read.at(i).url, original.value(QStringLiteral("url")).toString());
    }
}

// While the vault is locked there is no store to add to or export.
void TestForeignImportWindow::commandsNeedTheOpenVault()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    Ui::QuillmarteClass* form = fixture.window->form();
    // The program's own import and export are checked along with the two for foreign formats.
    const QList<QAction*> actions{form->actionImport, form->actionExport, form->actionImportForeign,
                                  form->actionExportForeign};
    // Checked while unlocked first, so that finding them disabled later is the effect of the lock.
    for (QAction* action : actions)
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(fixture.window->lockVault());
    QVERIFY(fixture.window->lockStatePointer()->isLocked());
    for (QAction* action : actions)
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
}

// Supplies main() with the application object that the widgets need. The .moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestForeignImportWindow)
#include "tst_foreignimportwindow.moc"

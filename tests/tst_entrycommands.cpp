// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on single entries, on an unlocked main window on the
// offscreen platform. The editor and the message boxes are answered from a
// timer; after every change the vault file is read back and compared with
// the list.

#include "app/resources.h"
#include "dialogs/addnewentry.h"
#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/quillmarte.h"
#include "support/modalanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/settingskeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringListModel>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Fixture's constructor passes this on to WindowOverVault together with the entries, so the tests
// that build a Fixture share it and need not name it.
const QString passphrase = QStringLiteral("correct horse battery");

// Pads n with zeros to twelve decimal digits: idOf(3) gives
// {00000000-0000-4000-8000-000000000003}. The first group of eight zeros marks an ID as one of the
// tests' own; isFreshId relies on it to tell these from IDs the program made during a test.
QString idOf(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// The notes follow from the title, so "Bank" gets "notes of Bank"; timesAndHistory types that same
// text back in when it edits. An empty argument is stored as an empty string, not left out, and
// there are no times, history or one-time code: a test that needs them inserts them afterwards.
QJsonObject entry(const QString& title, const QString& user, const QString& password, const QString& url,
                  bool pinned, int n)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), user},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("notes"), QStringLiteral("notes of ") + title},
                       {QStringLiteral("pinned"), pinned},
                       {QStringLiteral("ID"), idOf(n)}};
}

// A member a later version may write: edits and clones carry it along.
QJsonObject withUnknownMember(QJsonObject entry)
{
    // An array of a string and a number, so the whole-object comparisons in editEntry (Bank) and
    // cloneKeepsContentsWithNewId (Mail) also cover a nested value, not just a plain string.
    entry.insert(QStringLiteral("colour"), QJsonArray{QStringLiteral("blue"), 3});
    return entry;
}

// Lists as Cloud, Mail, Bank, Forum, Shop: Mail and Cloud are pinned, Forum
// has no password and no URL; Bank and Mail carry a member the program does
// not know.
QJsonArray sampleEntries()
{
    // The IDs 1 to 5 follow the store order Bank, Mail, Forum, Shop, Cloud. The pinned two list in
    // reverse store order, Cloud before Mail, and then come Bank, Forum and Shop. Mail and Cloud
    // share the user name "anna", so a lookup by user name finds Mail for both; tests that go by
    // user name need another entry, such as Bank with "anna.k".
    return {
        withUnknownMember(entry(QStringLiteral("Bank"), QStringLiteral("anna.k"), QStringLiteral("b4nk"),
                                QStringLiteral("bank.example"), false, 1)),
        withUnknownMember(entry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"),
                                QStringLiteral("https://mail.example"), true, 2)),
        entry(QStringLiteral("Forum"), QStringLiteral("ak"), QString(), QString(), false, 3),
        entry(QStringLiteral("Shop"), QStringLiteral("anna@shop"), QStringLiteral("sh0p"),
              QStringLiteral("http://shop.example"), false, 4),
        entry(QStringLiteral("Cloud"), QStringLiteral("anna"), QStringLiteral("cl0ud"), QString(), true, 5)};
}

// A window unlocked over a vault file holding `entries`.
class Fixture : public WindowOverVault
{
public:
    // Tests check `unlocked` straight after building a Fixture, before they touch the window,
    // because a constructor has no way to end the test function that runs it. The URL opener below
    // captures `this`, so a Fixture has to stay where it was built.
    explicit Fixture(const QJsonArray& entries = sampleEntries()) : WindowOverVault(entries, passphrase)
    {
        // The opener stands in for the desktop's browser, so no test starts one. It reads
        // browserAvailable at the time of the call, which lets failedOpenIsShown switch it off
        // after the window is built and unlocked.
        if (window)
            window->setUrlOpener([this](const QUrl& url) {
                // Recorded before the answer is given, so an address that is refused still counts
                // as tried.
                opened << url;
                return browserAvailable;
            });
        unlock();
    }

    // Null for a row outside the list and for an item of another type. Callers use the result
    // without a check, so they compare the row count first or take a row they know is there.
    CustomListWidgetItem* item(int row) const
    {
        return dynamic_cast<CustomListWidgetItem*>(list()->item(row));
    }

    // Gives the topmost row with exactly this title, counting rows hidden by a search as well, or
    // -1 when there is none. After a clone two rows share a title and this finds the upper one.
    int rowOf(const QString& title) const
    {
        for (int row = 0; row < list()->count(); ++row) {
            if (list()->item(row)->text() == title)
                return row;
        }
        return -1;
    }

    // A click, as the user selects.
    void select(const QString& title) const
    {
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget. The row has to be shown at the time: a row hidden by the search has no
        // place to click.
        const QRect row = list()->visualItemRect(list()->item(rowOf(title)));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    }

    // The vault file holds what the list shows: the entries of the file, each
    // with its title and ID, in the order a fill from the file gives (pinned
    // in reverse store order, then the others in store order).
    bool listMatchesVault(QString* why) const
    {
        // Read back from disk, not taken from the window, so a change that reached the list and
        // the store but was not saved shows up here.
        const QJsonArray stored = vaultOnDisk();
        QStringList pinned;
        QStringList others;
        for (const QJsonValue& value : stored) {
            const QJsonObject entry = value.toObject();
            // Title and ID together form the row's text, so a clone, which shares its title with
            // the original, is still told apart from it.
            const QString row = entry.value(QStringLiteral("title")).toString() + QLatin1Char('|') +
                                entry.value(QStringLiteral("ID")).toString();
            // Prepending turns the store order round for pinned entries: Mail, then Cloud become
            // Cloud, Mail. An entry without a "pinned" member reads as false and goes with the
            // others.
            if (entry.value(QStringLiteral("pinned")).toBool())
                pinned.prepend(row);
            else
                others << row;
        }
        QStringList shown;
        for (int row = 0; row < list()->count(); ++row)
            shown << item(row)->text() + QLatin1Char('|') + item(row)->id();
        // Two comparisons: the rows against the file by title, ID and order, and the store in
        // memory against the file in every member. If just the second fails, both lines of the
        // message below read the same, and the difference is between store and file.
        if (shown == pinned + others &&
            QJsonDocument(stored) == QJsonDocument(window->entryStore().entries().toJsonArray()))
            return true;
        *why = QStringLiteral("list: %1\nfile: %2")
                   .arg(shown.join(QStringLiteral(", ")), (pinned + others).join(QStringLiteral(", ")));
        return false;
    }

    // The entry count is the status bar's only label.
    QString countText() const
    {
        // Searches direct children alone, so a label inside some other widget of the status bar is
        // not taken for the count. If there is none, the text returned makes the comparison fail
        // with a readable message instead of using a null pointer.
        const auto* label = window->statusBar()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QStringLiteral("(no count label)");
    }

    // In the order of the calls; entryTouchedBy compares the size before and after a command and
    // then looks at the last one.
    QList<QUrl> opened;
    // What the opener reports back to the window: whether the address was taken.
    bool browserAvailable = true;
};

// A macro and not a function, because QVERIFY2 leaves the function it stands in with a plain
// return; inside a helper it would leave the helper and the test would go on. The do/while makes
// it one statement and keeps `why` out of the test's scope.
#define VERIFY_LIST_MATCHES_VAULT(fixture)                                                                   \
    do {                                                                                                     \
        QString why;                                                                                         \
        QVERIFY2((fixture).listMatchesVault(&why), qPrintable(why));                                         \
    } while (false)

// Tests fill this by position, as title, user, password, url, notes, pinned. The first five have
// the same type, so a change of their order still compiles and puts the texts into the wrong
// fields.
struct EditorInput
{
    QString title;
    QString user;
    QString password;
    QString url;
    QString notes;
    bool pinned = false;
};

// Answers the entry editor: with no input, Cancel; otherwise the fields are
// replaced by the input and Save (or Edit) is clicked.
ModalAnswerer::Answer editorAnswer(const std::optional<EditorInput>& input)
{
    // Captures the input by value: the answer runs later, from the answerer's timer, when the
    // argument of this function may be gone.
    return [input](QWidget* modal) {
        auto* editor = qobject_cast<AddNewEntry*>(modal);
        // A modal of another kind, such as a message box, is left as it is; tests that expect both
        // handle the box themselves.
        if (!editor)
            return;
        auto* buttons = editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // Cancel comes before any field is touched, so this also stands for a user who opens the
        // editor and changes nothing.
        if (!input) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        // The field is cleared first because the editor of an existing entry comes filled in;
        // without that the new text would be added to the old. Key events take the path of real
        // typing, so what the editor does while the user types happens here as well.
        const auto retype = [editor](const char* name, const QString& text) {
            auto* field = editor->findChild<QLineEdit*>(QLatin1String(name));
            field->clear();
            QTest::keyClicks(field, text);
        };
        retype("lineEdit_Title", input->title);
        retype("lineEdit_Username", input->user);
        retype("lineEdit_Password", input->password);
        retype("lineEdit_Url", input->url);
        // Set as a whole and not typed, so the line break that addEntry puts in the notes arrives
        // as it is.
        editor->findChild<QPlainTextEdit*>(QStringLiteral("plainTextEditNotes"))->setPlainText(input->notes);
        editor->findChild<QCheckBox*>(QStringLiteral("checkBoxPinned"))->setChecked(input->pinned);
        // A click on a disabled button does nothing, so an input the editor will not save leaves
        // the dialog open.
        buttons->button(QDialogButtonBox::Save)->click();
    };
}

// Accepts the editor as it was filled in. An entry the editor will not save
// (a field missing) is cancelled, so that the test fails instead of waiting.
ModalAnswerer::Answer acceptEditorUnchanged()
{
    // Holds no state, so one answer may be run on any number of dialogs;
    // commandsActOnTheRowsOwnEntry makes one on the spot and runs it at once.
    return [](QWidget* modal) {
        auto* editor = qobject_cast<AddNewEntry*>(modal);
        if (!editor)
            return;
        QPushButton* save =
            editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save);
        if (save->isEnabled())
            save->click();
        else
            editor->reject();
    };
}

// Expects the form QUuid gives its text, lower-case hexadecimal in braces. The IDs of idOf have
// that form too, which is why their first group is ruled out separately: idOf(1) passes the
// pattern and still returns false.
bool isFreshId(const QString& id)
{
    static const QRegularExpression braced(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return braced.match(id).hasMatch() && !id.startsWith(QLatin1String("{00000000-"));
}

// The time the window's clock is set to where a test looks at entry times.
const QDateTime testNow = QDateTime(QDate(2026, 12, 16), QTime(3, 12, 24), QTimeZone::utc());
// The same instant as testNow, in the form entries store it. The two are written out separately
// and have to be changed together.
const QString testNowText = QStringLiteral("2026-12-16T03:12:24Z");

// The window's clock counts whole seconds since the epoch, so the stored text has no fraction.
// Tests call this once the window is unlocked and before the change whose times they compare.
void setTestClock(Quillmarte& window)
{
    window.setClock([] { return testNow.toSecsSinceEpoch(); });
}

// A new value needs a case in actionFor, in entryTouchedBy and in the slot switch of
// commandsActOnVisibleRowOnly, besides a row in the data functions that should cover it.
enum class Command { Edit, Clone, Delete, CopyPassword, CopyUsername, OpenInBrowser, CopyTotp };

// What happens after a password is copied, for the clipboard timer.
enum class AfterCopy { Wait, UserCopiesThenWait, Lock, UserCopiesThenLock, Exit };

// There is no default case, so the compiler can warn when a command is added without its action.
// The null pointer at the end is reached just for a value outside the enum.
QAction* actionFor(const Quillmarte& window, Command command)
{
    const Ui::QuillmarteClass* form = window.form();
    switch (command) {
    case Command::Edit:
        return form->actionEdit;
    case Command::Clone:
        return form->actionClone;
    case Command::Delete:
        return form->actionDelete;
    case Command::CopyPassword:
        return form->actionCopyPassword;
    case Command::CopyUsername:
        return form->actionCopyUsername;
    case Command::OpenInBrowser:
        return form->actionOpen_in_Browser;
    case Command::CopyTotp:
        return form->actionCopyTOTP;
    }
    return nullptr;
}

// What the context menu holds, by action name and "-" for a separator, read
// while it is open; it is then closed without choosing anything.
QStringList contextMenuContents(Quillmarte& window, bool* shown)
{
    // Stays empty, with `shown` false, when showContextMenu opens nothing; that is how the callers
    // recognise that no menu came up.
    QStringList contents;
    *shown = false;
    // Captures the locals by reference. That holds because the timer is a local too, declared
    // after `contents`, so it is gone before what it refers to.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Until a menu is up, the timer fires without effect and tries again 10 ms later.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        *shown = true;
        // actions() also lists disabled and hidden actions, so a name that does not appear was not
        // put into the menu at all. Separators are taken down as they come, even two in a row.
        for (const QAction* action : menu->actions())
            contents << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        menu->close();
    });
    // Has to run before the menu is opened, as the reading and closing happen from this timer
    // while the call below is still busy with the menu.
    closer.start(10);
    QListWidget* list = window.form()->listWidget;
    window.showContextMenu(list->viewport()->rect().center());
    return contents;
}

// Runs a command and tells which entry it touched, by title: the one the
// editor or the delete question showed (both are cancelled), the one cloned,
// copied or opened. Empty when it touched none.
QString entryTouchedBy(Fixture& fixture, Command command, const std::function<void()>& run)
{
    // Taken before the command, for two uses: the lookups below search the entries as they were,
    // and a clone is noticed by the store having grown beyond this size.
    const QJsonArray before = fixture.window->entryStore().entries().toJsonArray();
    // Returns the title of the first entry whose member has this value, so the value has to be
    // unique among the entries for the answer to be exact. A value nobody has gives a text that
    // matches no title; an empty string would read as "touched none".
    const auto titleWhere = [&before](const char* field, const QString& value) {
        for (const QJsonValue& entry : before) {
            if (entry[QLatin1String(field)].toString() == value)
                return entry[QStringLiteral("title")].toString();
        }
        return QStringLiteral("(no entry has this %1)").arg(QLatin1String(field));
    };
    // A marker on the clipboard: if it is still there afterwards, the command copied nothing. This
    // works as long as no entry holds that word as its password or user name.
    const QString untouched = QStringLiteral("untouched");
    QGuiApplication::clipboard()->setText(untouched);
    const qsizetype openedBefore = fixture.opened.size();

    QString shown;
    {
        // Records which entry the dialog is about and then backs out, so Edit and Delete leave the
        // vault unchanged and the caller can run the same command again.
        ModalAnswerer answerer([&shown](QWidget* modal) {
            if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
                shown = editor->GetTitle();
                editor->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The title stands between the first two double quotes: This will delete "Forum".
                // gives Forum. A title with a quote in it would be cut short.
                shown = box->text().section(QLatin1Char('"'), 1, 1);
                box->button(QMessageBox::Cancel)->click();
            }
        });
        run();
        // Runs events for another 20 ms while the answerer still lives, so a dialog that opens
        // only after the command returned is recorded and closed as well.
        QTest::qWait(20);
    }

    const QString copied = QGuiApplication::clipboard()->text();
    switch (command) {
    case Command::Edit:
    case Command::Delete:
        return shown;
    case Command::Clone: {
        const EntryStore after = fixture.window->entryStore().entries();
        // A clone is put at the end of the store and keeps the title of its source, so the last
        // title names the entry that was cloned.
        return after.size() > before.size() ? after.toJsonArray().last()[QStringLiteral("title")].toString()
                                            : QString();
    }
    case Command::CopyPassword:
        return copied == untouched ? QString() : titleWhere("password", copied);
    case Command::CopyUsername:
        return copied == untouched ? QString() : titleWhere("user", copied);
    case Command::OpenInBrowser:
        return fixture.opened.size() == openedBefore
                   ? QString()
                   : titleWhere("url", fixture.opened.last().toString().remove(QStringLiteral("https://")));
    case Command::CopyTotp:
        // No entry stores the code itself, so it cannot be traced back to a title; this says just
        // that something was copied.
        return copied == untouched ? QString() : QStringLiteral("(a one-time code)");
    }
    return QStringLiteral("(unknown command)");
}

} // namespace

// The macro specialises a template of Qt and so has to stand outside any namespace, here after the
// unnamed one has closed. Without it the enum could not be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Command)

// What is done to an entry whose times and history are looked at.
enum class Change { Add, Edit, EditUnchanged, Clone };
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(AfterCopy)

class TestEntryCommands : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds the tests among the private slots: this one runs once at the start, and a slot
    // ending in _data supplies the rows for the slot of the same name without the ending. A test
    // not declared here is not run.
    void initTestCase();
    // Runs again before every data row, not just once for each test function.
    void init();

    void addEntry_data();
    void addEntry();
    void editEntry_data();
    void editEntry();
    void cloneKeepsContentsWithNewId();
    void timesAndHistory_data();
    void timesAndHistory();
    void storedAtLockGetsTimesAndHistory_data();
    void storedAtLockGetsTimesAndHistory();
    void deleteEntry_data();
    void deleteEntry();
    void copyToClipboard_data();
    void copyToClipboard();
    void clipboardTimer_data();
    void clipboardTimer();
    void copyTotpFollowsSelection_data();
    void copyTotpFollowsSelection();
    void copyTotp_data();
    void copyTotp();
    void copyTotpAction();
    void openInBrowser_data();
    void openInBrowser();
    void failedOpenIsShown_data();
    void failedOpenIsShown();
    void contextMenu_data();
    void contextMenu();
    void commandsWithoutSelection_data();
    void commandsWithoutSelection();
    void commandsActOnVisibleRowOnly_data();
    void commandsActOnVisibleRowOnly();
    void vaultLocksUnderDialog_data();
    void vaultLocksUnderDialog();
    void editKeepsWhatTheVaultHolds_data();
    void editKeepsWhatTheVaultHolds();
    void commandsActOnTheRowsOwnEntry_data();
    void commandsActOnTheRowsOwnEntry();
    void savedEntryIsSelected_data();
    void savedEntryIsSelected();
    void copyTotpWithoutCode_data();
    void copyTotpWithoutCode();
    void editorCompletesTagsAndCopiesThroughWindow_data();
    void editorCompletesTagsAndCopiesThroughWindow();
};

void TestEntryCommands::initTestCase()
{
    prepareTestApplication();
}

void TestEntryCommands::init()
{
    // Keeps a setting that one row left behind from changing the next row's window, which reads
    // its settings anew.
    QSettings().clear();
}

void TestEntryCommands::addEntry_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<int>("expectedRow"); // -1: no new row

    // The five sample entries take rows 0 to 4, so an unpinned newcomer is row 5. A pinned one is
    // stored last as well, but pinned entries list in reverse store order, which puts it at row 0,
    // above Cloud.
    QTest::newRow("unpinned goes to the bottom") << true << false << 5;
    QTest::newRow("pinned goes to the top") << true << true << 0;
    QTest::newRow("Cancel changes nothing") << false << false << -1;
}

void TestEntryCommands::addEntry()
{
    QFETCH(bool, save);
    QFETCH(bool, pinned);
    QFETCH(int, expectedRow);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    setTestClock(*fixture.window);
    // Taken after the unlock and compared byte for byte after Cancel, so a save that wrote other
    // bytes would be noticed even if it held the same entries.
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    const QStringList titlesBefore = fixture.titles();

    // The texts include a space and a line break, so the comparison with the stored entry also
    // covers characters beyond letters.
    const EditorInput input{QStringLiteral("Travel"),     QStringLiteral("anna.t"),
                            QStringLiteral("tr4vel pw"),  QStringLiteral("travel.example"),
                            QStringLiteral("two\nlines"), pinned};
    {
        ModalAnswerer answerer(editorAnswer(save ? std::optional<EditorInput>(input) : std::nullopt));
        fixture.window->form()->actionNew->trigger();
        // A list of one: a second dialog on the way, such as a message box, would make the
        // comparison fail.
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Add New Entry")});
    }

    if (!save) {
        QCOMPARE(fixture.titles(), titlesBefore);
        QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
        // The samples carry no times, so this also shows that neither the unlock nor the cancelled
        // editor added "created" or "modified" to an entry.
        QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
        return;
    }
    // Checked before item(expectedRow) is used, since a row that is not there would give a null
    // pointer.
    QCOMPARE(fixture.list()->count(), 6);
    const CustomListWidgetItem* added = fixture.item(expectedRow);
    QCOMPARE(added->text(), input.title);
    QVERIFY2(isFreshId(added->id()), qPrintable(added->id()));
    // Last in the store whether pinned or not; pinning changes the place in the list, not the
    // place in the file.
    const QJsonObject stored = fixture.window->entryStore().entries().toJsonArray().last().toObject();
    // Compared as a whole object, so a member too many, for instance an empty "history", fails
    // just as a wrong value does. The ID is taken from the row because it differs on every run.
    const QJsonObject expected{
        {QStringLiteral("title"), input.title},       {QStringLiteral("user"), input.user},
        {QStringLiteral("password"), input.password}, {QStringLiteral("url"), input.url},
        {QStringLiteral("notes"), input.notes},       {QStringLiteral("pinned"), pinned},
        {QStringLiteral("ID"), added->id()},          {QStringLiteral("created"), testNowText},
        {QStringLiteral("modified"), testNowText}};
    QCOMPARE(stored, expected);
    // The space at the end belongs to the label's text.
    QCOMPARE(fixture.countText(), QStringLiteral("6 entries "));
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

void TestEntryCommands::editEntry_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("expectedTitles");

    // A save takes the entry out of its place and appends it. The store becomes Mail, Forum, Shop,
    // Cloud, Bank, which lists as Cloud, Mail, Forum, Shop, Bank.
    QTest::newRow("unpinned, unchanged: moves to the bottom")
        << "Bank" << false << true << QStringList{"Cloud", "Mail", "Forum", "Shop", "Bank"};
    // The same move for a pinned entry ends at the other side: the store becomes Bank, Forum,
    // Shop, Cloud, Mail, and the reverse order of the pinned ones puts Mail above Cloud.
    QTest::newRow("pinned: moves to the top")
        << "Mail" << false << true << QStringList{"Mail", "Cloud", "Bank", "Forum", "Shop"};
    QTest::newRow("double-click runs the editor")
        << "Bank" << true << true << QStringList{"Cloud", "Mail", "Forum", "Shop", "Bank"};
    QTest::newRow("Cancel keeps ID and place")
        << "Bank" << false << false << QStringList{"Cloud", "Mail", "Bank", "Forum", "Shop"};
}

void TestEntryCommands::editEntry()
{
    QFETCH(QString, title);
    QFETCH(bool, byDoubleClick);
    QFETCH(bool, save);
    QFETCH(QStringList, expectedTitles);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    const int row = fixture.rowOf(title);
    const QString oldId = fixture.item(row)->id();
    // Has to be read before the command: the save gives the entry a new ID, and afterwards the old
    // one finds nothing.
    const QJsonObject oldEntry = fixture.window->entryStore().findEntry(oldId);

    QString editorTitle;
    {
        ModalAnswerer answerer(save ? acceptEditorUnchanged() : editorAnswer(std::nullopt));
        if (byDoubleClick) {
            // What the window system delivers for a double click.
            QWidget* viewport = fixture.list()->viewport();
            // Worked out before the first click and used for all the events below, so they land on
            // the same row.
            const QPoint centre = fixture.list()->visualItemRect(fixture.list()->item(row)).center();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, centre);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
        } else {
            fixture.select(title);
            fixture.window->form()->actionEdit->trigger();
        }
        // For the double-click row this also shows that one double click opens one editor, not
        // two.
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Edit Entry")});
    }

    QCOMPARE(fixture.titles(), expectedTitles);
    // The title is the same before and after, and no other sample has it, so it finds the entry
    // again although both its row and its ID may have changed.
    const CustomListWidgetItem* edited = fixture.item(fixture.rowOf(title));
    if (!save) {
        QCOMPARE(edited->id(), oldId);
        QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
        return;
    }
    QVERIFY(edited->id() != oldId);
    QVERIFY(isFreshId(edited->id()));
    // The old ID must be gone from the store too; an edit that appended the new version without
    // removing the old one would still show a fresh ID in the list.
    QVERIFY(fixture.window->entryStore().findEntry(oldId).isEmpty());
    // Apart from the ID nothing may differ. An edit that changed no field sets no "modified" and
    // starts no "history", and the member the program does not know, which Bank and Mail carry,
    // has to come through.
    QJsonObject expected = oldEntry;
    expected.insert(QStringLiteral("ID"), edited->id());
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray().last().toObject(), expected);
    QCOMPARE(fixture.countText(), QStringLiteral("5 entries "));
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

void TestEntryCommands::cloneKeepsContentsWithNewId()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    setTestClock(*fixture.window);
    // Mail is pinned and has the extra member, so the copy has to take over both.
    fixture.select(QStringLiteral("Mail"));

    fixture.window->form()->actionClone->trigger();

    // The copy is stored last and is pinned, so it lists first. The original stays second among
    // the pinned ones, now at row 2, which the check of its ID below confirms.
    QCOMPARE(fixture.titles(), (QStringList{"Mail", "Cloud", "Mail", "Bank", "Forum", "Shop"}));
    const QString copyId = fixture.item(0)->id();
    QVERIFY(isFreshId(copyId));
    QCOMPARE(fixture.item(2)->id(), idOf(2));
    // Built from the original as the store holds it, then given the copy's ID and both times.
    // Everything else, the notes and the unknown member included, has to be equal.
    QJsonObject expected = fixture.window->entryStore().findEntry(idOf(2));
    expected.insert(QStringLiteral("ID"), copyId);
    expected.insert(QStringLiteral("created"), testNowText);
    expected.insert(QStringLiteral("modified"), testNowText);
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray().last().toObject(), expected);
    QCOMPARE(fixture.countText(), QStringLiteral("6 entries "));
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

void TestEntryCommands::timesAndHistory_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("storedVersions");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<QStringList>("history"); // titles, oldest first

    // These two have to be the same texts that timesAndHistory puts into the stored entry.
    const QString made = QStringLiteral("2020-01-02T03:04:05Z");
    const QString changed = QStringLiteral("2021-01-02T03:04:05Z");
    // Half open, as the loop that builds the stored versions is: versions(1, 20) gives "Bank v1"
    // to "Bank v19", nineteen titles.
    const auto versions = [](int from, int to) {
        QStringList titles;
        for (int i = from; i < to; ++i)
            titles << QStringLiteral("Bank v%1").arg(i);
        return titles;
    };
    // No stored versions matter here: the new entry is looked at, not the Bank that was there
    // before.
    QTest::newRow("add sets both times") << Change::Add << 0 << testNowText << testNowText << QStringList{};
    QTest::newRow("edit keeps created, sets modified, keeps the old version")
        << Change::Edit << 0 << made << testNowText << QStringList{"Bank"};
    // The replaced version goes to the end, after v0 and v1, so the order stays oldest first.
    QTest::newRow("edit appends to the earlier versions")
        << Change::Edit << 2 << made << testNowText << versions(0, 2) + QStringList{"Bank"};
    // Twenty versions are stored, v0 to v19. The edit adds the replaced entry as the twenty-first,
    // so v0 drops out and v1 to v19 plus "Bank" make twenty again.
    QTest::newRow("history keeps the newest twenty")
        << Change::Edit << 20 << made << testNowText << versions(1, 20) + QStringList{"Bank"};
    // Save was clicked, but as no field differs the time stays at the 2021 value and no version is
    // added.
    QTest::newRow("edit that changed nothing keeps time and history")
        << Change::EditUnchanged << 2 << made << changed << versions(0, 2);
    // The copy counts as made now and starts without a past, even though its source has two
    // versions.
    QTest::newRow("clone sets both times and leaves the history")
        << Change::Clone << 2 << testNowText << testNowText << QStringList{};
}

// An entry says when it was made and last changed, and keeps the versions
// an edit replaced.
void TestEntryCommands::timesAndHistory()
{
    QFETCH(Change, change);
    QFETCH(int, storedVersions);
    QFETCH(QString, created);
    QFETCH(QString, modified);
    QFETCH(QStringList, history);

    QJsonObject bank = entry(QStringLiteral("Bank"), QStringLiteral("anna.k"), QStringLiteral("b4nk"),
                             QStringLiteral("bank.example"), false, 1);
    bank.insert(QStringLiteral("created"), QStringLiteral("2020-01-02T03:04:05Z"));
    bank.insert(QStringLiteral("modified"), QStringLiteral("2021-01-02T03:04:05Z"));
    // Each version has a title with its number, so both a dropped version and a wrong order can be
    // read from the titles alone.
    QJsonArray versions;
    for (int i = 0; i < storedVersions; ++i)
        versions.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("Bank v%1").arg(i)},
                                    {QStringLiteral("password"), QStringLiteral("old-%1").arg(i)}});
    // With no versions the member is left out instead of being stored empty, as for an entry that
    // was never edited.
    if (!versions.isEmpty())
        bank.insert(QStringLiteral("history"), versions);
    Fixture fixture(QJsonArray{bank});
    QVERIFY(fixture.unlocked);
    setTestClock(*fixture.window);
    fixture.select(QStringLiteral("Bank"));

    // Equal to the stored Bank in everything but the password. That one difference makes it a real
    // change, while the title stays "Bank", as the expected history and the lookups assume. The
    // notes have to match what entry() makes of the title.
    const EditorInput input{QStringLiteral("Bank"),          QStringLiteral("anna.k"),
                            QStringLiteral("n3w pw"),        QStringLiteral("bank.example"),
                            QStringLiteral("notes of Bank"), false};
    {
        // For a clone the answer goes unused, because actionClone opens no editor.
        ModalAnswerer answerer(change == Change::EditUnchanged ? acceptEditorUnchanged()
                                                               : editorAnswer(input));
        switch (change) {
        case Change::Add:
            fixture.window->form()->actionNew->trigger();
            break;
        case Change::Edit:
        case Change::EditUnchanged:
            fixture.window->form()->actionEdit->trigger();
            break;
        case Change::Clone:
            fixture.window->form()->actionClone->trigger();
            break;
        }
    }

    const QJsonArray onDisk = fixture.vaultOnDisk();
    QCOMPARE(onDisk.size(), change == Change::Add || change == Change::Clone ? 2 : 1);
    // Last in every case: an added or cloned entry is appended, and an edit leaves a single entry.
    const QJsonObject result = onDisk.last().toObject();
    QCOMPARE(result.value(QStringLiteral("created")).toString(), created);
    QCOMPARE(result.value(QStringLiteral("modified")).toString(), modified);
    QStringList titles;
    for (const QJsonValue& version : result.value(QStringLiteral("history")).toArray()) {
        titles << version[QStringLiteral("title")].toString();
        // A version must not hold a history of its own; otherwise every edit would store all the
        // earlier ones again inside the new one, and the file would grow with each save far beyond
        // twenty versions.
        QVERIFY(!version.toObject().contains(QStringLiteral("history")));
    }
    QCOMPARE(titles, history);
    // No history means no member at all, not an empty array.
    QCOMPARE(result.contains(QStringLiteral("history")), !history.isEmpty());
    // The version an edit replaced is the entry as it was, password and all.
    if (change == Change::Edit)
        QCOMPARE(result[QStringLiteral("history")].toArray().last()[QStringLiteral("password")].toString(),
                 QStringLiteral("b4nk"));
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

void TestEntryCommands::storedAtLockGetsTimesAndHistory_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("an edit") << true;
    QTest::newRow("a new entry") << false;
}

// A lock stores what an open editor holds as its Save would: with the same
// times and history.
void TestEntryCommands::storedAtLockGetsTimesAndHistory()
{
    QFETCH(bool, edit);

    QJsonObject bank = entry(QStringLiteral("Bank"), QStringLiteral("anna.k"), QStringLiteral("b4nk"),
                             QStringLiteral("bank.example"), false, 1);
    // There is no "modified" here, so the one found after the lock can only come from the edit
    // that the lock stored.
    bank.insert(QStringLiteral("created"), QStringLiteral("2020-01-02T03:04:05Z"));
    Fixture fixture(QJsonArray{bank});
    QVERIFY(fixture.unlocked);
    setTestClock(*fixture.window);
    fixture.select(QStringLiteral("Bank"));
    {
        // The answerer may call again as long as the editor is open. The flag is set before
        // anything is typed, so that the title is entered once and the lock triggered once.
        bool typed = false;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* editor = qobject_cast<AddNewEntry*>(modal);
            if (!editor || typed)
                return;
            typed = true;
            auto* title = editor->findChild<QLineEdit*>(QStringLiteral("lineEdit_Title"));
            title->clear();
            QTest::keyClicks(title, QStringLiteral("Savings"));
            // The edited entry brings its password with it; for a new entry one is typed along
            // with the title.
            if (!edit)
                QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("lineEdit_Password")),
                                 QStringLiteral("pw"));
            // Locks from inside the open editor. Nobody clicks Save or Cancel, so whatever ends up
            // in the file was stored by the lock itself.
            fixture.window->form()->actionEncrypt->trigger();
        });
        // The slots are called directly, and the call returns when the dialog is over, with the
        // vault already locked.
        if (edit)
            fixture.window->editEntry();
        else
            fixture.window->addNewEntry();
    }
    QVERIFY(fixture.window->lockStatePointer()->isLocked());

    const QJsonArray onDisk = fixture.vaultOnDisk();
    // An edit replaces the one entry. A new one is appended beside it, so the last entry is the
    // one to look at in both cases.
    QCOMPARE(onDisk.size(), edit ? 1 : 2);
    const QJsonObject saved = onDisk.last().toObject();
    QCOMPARE(saved[QStringLiteral("title")].toString(), QStringLiteral("Savings"));
    // An edit keeps the time the entry was made; a new entry gets the clock's time for both
    // members.
    QCOMPARE(saved[QStringLiteral("created")].toString(),
             edit ? QStringLiteral("2020-01-02T03:04:05Z") : testNowText);
    QCOMPARE(saved[QStringLiteral("modified")].toString(), testNowText);
    const QJsonArray history = saved[QStringLiteral("history")].toArray();
    // The edit leaves one version behind, the entry under its old title. The new entry was never
    // anything else and has none.
    QCOMPARE(history.size(), edit ? 1 : 0);
    if (edit)
        QCOMPARE(history.first()[QStringLiteral("title")].toString(), QStringLiteral("Bank"));
}

void TestEntryCommands::deleteEntry_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes deletes") << true;
    QTest::newRow("Cancel keeps") << false;
}

void TestEntryCommands::deleteEntry()
{
    QFETCH(bool, yes);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    fixture.select(QStringLiteral("Forum"));

    // The start values differ from what is expected below, so the comparisons fail if no box was
    // shown.
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    {
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            text = box->text();
            informative = box->informativeText();
            icon = box->icon();
            buttons = box->standardButtons();
            // Turns the default button's pointer back into the enum value, which a comparison can
            // print by number or name where a pointer would say nothing.
            defaultButton = box->standardButton(box->defaultButton());
            // Comes last, since the click closes the box that the lines above read from.
            box->button(yes ? QMessageBox::Yes : QMessageBox::Cancel)->click();
        });
        fixture.window->form()->actionDelete->trigger();
    }

    // entryTouchedBy and commandsActOnTheRowsOwnEntry cut the title out of this text at the
    // quotes, so a change of the wording has to keep them.
    QCOMPARE(text, QStringLiteral("This will delete \"Forum\"."));
    QCOMPARE(informative, QStringLiteral("Do you want to continue?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(defaultButton, QMessageBox::Yes);

    if (!yes) {
        QCOMPARE(fixture.titles(), (QStringList{"Cloud", "Mail", "Bank", "Forum", "Shop"}));
        // Equal bytes show that Cancel did not write the file at all, or at least nothing
        // different.
        QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
        QCOMPARE(fixture.countText(), QStringLiteral("5 entries "));
        return;
    }
    QCOMPARE(fixture.titles(), (QStringList{"Cloud", "Mail", "Bank", "Shop"}));
    // Forum has the third ID. Looking in the store as well as in the list shows that the entry is
    // gone and not just its row.
    QVERIFY(fixture.window->entryStore().findEntry(idOf(3)).isEmpty());
    QCOMPARE(fixture.countText(), QStringLiteral("4 entries "));
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

void TestEntryCommands::copyToClipboard_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("message");

    QTest::newRow("password") << Command::CopyPassword << "Mail"
                              << "s3cret"
                              << "Password copied";
    QTest::newRow("user name") << Command::CopyUsername << "Shop"
                               << "anna@shop"
                               << "Username copied";
    // An empty password is copied like any other: it replaces what was on the clipboard and gets
    // the same message.
    QTest::newRow("empty password") << Command::CopyPassword << "Forum"
                                    << ""
                                    << "Password copied";
}

// The copy carries the desktop's password-manager hint, so that clipboard
// managers keep no history of it.
void TestEntryCommands::copyToClipboard()
{
    QFETCH(Command, command);
    QFETCH(QString, title);
    QFETCH(QString, expectedText);
    QFETCH(QString, message);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Gives the empty password something to replace; on an empty clipboard a copy of nothing could
    // not be told from no copy.
    clipboard->setText(QStringLiteral("something from before"));
    fixture.select(title);

    actionFor(*fixture.window, command)->trigger();
    // Started after the command, so it measures slightly less than the message's full time on
    // screen.
    QElapsedTimer shown;
    shown.start();

    // The data belongs to the clipboard and is valid until the clipboard changes, so it is read
    // before events run again.
    const QMimeData* copied = clipboard->mimeData(QClipboard::Clipboard);
    QVERIFY(copied);
    QVERIFY(copied->hasText());
    QCOMPARE(copied->text(), expectedText);
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    QCOMPARE(fixture.window->statusBar()->currentMessage(), message);

    // The message has to stay for at least 1.9 seconds and be gone within 5. The lower bound
    // catches one that is cleared at once, which the wait alone would accept.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.window->statusBar()->currentMessage().isEmpty(), 5000);
    QVERIFY2(shown.elapsed() >= 1900, qPrintable(QString::number(shown.elapsed())));
    QCOMPARE(clipboard->text(), expectedText); // never cleared by the program
}

void TestEntryCommands::clipboardTimer_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<AfterCopy>("after");
    QTest::addColumn<QString>("left"); // on the clipboard at the end

    // One second is less than the 1.5 seconds the test waits. The 600 of the lock and exit rows is
    // far longer than the test runs, so when the clipboard is empty there, the lock or the exit
    // emptied it and not the timer.
    QTest::newRow("unchanged: cleared after the delay") << 1 << AfterCopy::Wait << "";
    QTest::newRow("replaced by the user: kept") << 1 << AfterCopy::UserCopiesThenWait << "the user's";
    QTest::newRow("lock: cleared when set") << 600 << AfterCopy::Lock << "";
    QTest::newRow("lock after the user's copy: kept") << 600 << AfterCopy::UserCopiesThenLock << "the user's";
    QTest::newRow("exit: cleared when set") << 600 << AfterCopy::Exit << "";
    // 0 turns the clearing off altogether: with no delay set, neither time nor lock nor exit takes
    // the password away.
    QTest::newRow("0: never, after a wait") << 0 << AfterCopy::Wait << "s3cret";
    QTest::newRow("0: never, at lock") << 0 << AfterCopy::Lock << "s3cret";
    QTest::newRow("0: never, at exit") << 0 << AfterCopy::Exit << "s3cret";
}

// The program takes back only what it put on the clipboard.
void TestEntryCommands::clipboardTimer()
{
    QFETCH(int, seconds);
    QFETCH(AfterCopy, after);
    QFETCH(QString, left);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // Written before the copy, so the copy is made under this delay. The next row gets clean
    // settings from init().
    fixture.window->settingsObject()->setValue(SettingsKeys::ClipboardClearSeconds, seconds);
    QClipboard* clipboard = QGuiApplication::clipboard();
    fixture.select(QStringLiteral("Mail"));
    fixture.window->form()->actionCopyPassword->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("s3cret"));

    // Plays another program's copy after ours. From then on the clipboard no longer holds what the
    // window put there, and neither the timer nor the lock may empty it.
    if (after == AfterCopy::UserCopiesThenWait || after == AfterCopy::UserCopiesThenLock)
        clipboard->setText(QStringLiteral("the user's"));
    switch (after) {
    case AfterCopy::Wait:
    case AfterCopy::UserCopiesThenWait:
        // Half a second more than the one-second delay, so the timer has had its turn. With 0 the
        // same wait shows that nothing happens.
        QTest::qWait(1500);
        break;
    case AfterCopy::Lock:
    case AfterCopy::UserCopiesThenLock:
        fixture.window->lockVault();
        QVERIFY(fixture.window->lockStatePointer()->isLocked());
        break;
    case AfterCopy::Exit:
        // close() is true when the window accepted it, so the clipboard is looked at after a real
        // exit and not after a refused one.
        QVERIFY(fixture.window->close());
        break;
    }

    QCOMPARE(clipboard->text(), left);
}

namespace {

// RFC 6238's SHA-1 seed, the ASCII digits 1 to 0 twice, in Base32.
const QString rfcSeed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

// The code is a JSON value and not a string, so a test can store one of the wrong type, such as a
// number. The entry is unpinned and has no URL.
QJsonObject entryWithOtp(const QString& title, const QJsonValue& otp, int n)
{
    QJsonObject object = entry(title, QStringLiteral("anna"), QStringLiteral("pw"), QString(), false, n);
    object.insert(QStringLiteral("otp"), otp);
    return object;
}

} // namespace

void TestEntryCommands::copyTotpFollowsSelection_data()
{
    // A column of JSON values, for the same reason: the last row needs a number.
    QTest::addColumn<QJsonValue>("otp");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("URI") << QJsonValue(QStringLiteral("otpauth://totp/x?secret=") + rfcSeed) << true;
    // A secret may stand alone, without the otpauth address around it, and Base32 is taken in
    // lower case too.
    QTest::newRow("bare secret, lower case") << QJsonValue(rfcSeed.toLower()) << true;
    // The secret is good here; the five digits alone make the address unusable, and the action
    // stays disabled.
    QTest::newRow("malformed") << QJsonValue(QStringLiteral("otpauth://totp/x?secret=") + rfcSeed +
                                             QStringLiteral("&digits=5"))
                               << false;
    QTest::newRow("empty") << QJsonValue(QString()) << false;
    QTest::newRow("not a string") << QJsonValue(123456) << false;
}

// Enabled only while the selected row's entry holds a one-time code that can
// be made; another row, no row, or the row hidden by the search disable it.
void TestEntryCommands::copyTotpFollowsSelection()
{
    QFETCH(QJsonValue, otp);
    QFETCH(bool, enabled);

    Fixture fixture(
        {entryWithOtp(QStringLiteral("Coded"), otp, 1),
         entry(QStringLiteral("Plain"), QStringLiteral("anna"), QStringLiteral("pw"), QString(), false, 2)});
    QVERIFY(fixture.unlocked);
    QAction* copyTotp = fixture.window->form()->actionCopyTOTP;
    // Nothing is selected right after the unlock, so the action starts out disabled whatever the
    // entry holds.
    QVERIFY(!copyTotp->isEnabled());

    fixture.select(QStringLiteral("Coded"));
    QCOMPARE(copyTotp->isEnabled(), enabled);
    fixture.select(QStringLiteral("Plain"));
    QVERIFY(!copyTotp->isEnabled());
    // Selected a second time, to show that the action comes back after another row had turned it
    // off.
    fixture.select(QStringLiteral("Coded"));
    QCOMPARE(copyTotp->isEnabled(), enabled);
    // The search hides Coded while it was the selected row, so the action must go off without a
    // click on another row.
    QTest::keyClicks(fixture.window->form()->lineEditSearch, QStringLiteral("Plain"));
    QVERIFY(!copyTotp->isEnabled());
}

void TestEntryCommands::copyTotp_data()
{
    QTest::addColumn<QString>("otp");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // Without a period in the address a code lasts 30 seconds. Second 59 belongs to the step from
    // 30 to 59, which ends at 60, so 1 second is left.
    QTest::newRow("SHA-1, 8 digits, last second")
        << QStringLiteral("otpauth://totp/x?secret=%1&digits=8").arg(rfcSeed) << qint64(59) << "94287082"
        << "TOTP copied (valid 1 s)";
    // The bare secret gives the defaults, six digits and 30 seconds. The step runs from 1111111080
    // to 1111111110, so at 1111111100 there are 10 seconds left. The zero in front has to stay,
    // which it would not if the code were written as a plain number.
    QTest::newRow("bare secret, leading zero") << rfcSeed << qint64(1111111100) << "081804"
                                               << "TOTP copied (valid 10 s)";
    // With a period of 60, second 118 lies in step 118 / 60 = 1, the same step number that second
    // 59 has with a period of 30, so the code is the published one for 59 s. The step ends at 120,
    // which leaves 2 seconds.
    QTest::newRow("SHA-256, minute period")
        << QStringLiteral("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA"
                          "&algorithm=SHA256&digits=8&period=60")
        << qint64(118) << "46119246"
        << "TOTP copied (valid 2 s)";
}

// The code of the window's clock goes to the clipboard with the hints a
// password gets, and the status bar tells how long it lasts.
void TestEntryCommands::copyTotp()
{
    QFETCH(QString, otp);
    QFETCH(qint64, time);
    QFETCH(QString, code);
    QFETCH(QString, message);

    Fixture fixture({entryWithOtp(QStringLiteral("Coded"), otp, 1)});
    QVERIFY(fixture.unlocked);
    // A fixed time, so the code and the seconds left are the same on every run.
    fixture.window->setClock([time] { return time; });
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("something from before"));
    fixture.select(QStringLiteral("Coded"));
    QVERIFY(fixture.window->form()->actionCopyTOTP->isEnabled());

    // Shortcuts work in the active window, so the test waits for that first. The key is sent to
    // the window handle and not to a widget, so that it passes through Qt's shortcut handling as a
    // real key press does.
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    QTest::keyClick(fixture.window->windowHandle(), Qt::Key_T, Qt::ControlModifier);

    const QMimeData* copied = clipboard->mimeData(QClipboard::Clipboard);
    QVERIFY(copied);
    QCOMPARE(copied->text(), code);
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    QCOMPARE(fixture.window->statusBar()->currentMessage(), message);
}

// Ctrl+T belongs to Copy TOTP alone, which stands in the Entry menu with the
// other copy commands.
void TestEntryCommands::copyTotpAction()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const Ui::QuillmarteClass* form = fixture.window->form();
    // The ampersand marks the letter underlined in the menu and is part of the text.
    QCOMPARE(form->actionCopyTOTP->text(), QStringLiteral("Copy &TOTP"));
    QCOMPARE(form->actionCopyTOTP->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QStringList holders;
    // Goes through every action below the window, at any depth. Two enabled actions with one
    // shortcut make it ambiguous in Qt, and then the key triggers neither, so the list of holders
    // has to be exactly this one.
    for (const QAction* action : fixture.window->findChildren<QAction*>())
        if (action->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+T"))))
            holders << action->objectName();
    QCOMPARE(holders, QStringList{QStringLiteral("actionCopyTOTP")});
    const QList<QAction*> entryMenu = form->menuEntries->actions();
    const qsizetype copyUsername = entryMenu.indexOf(form->actionCopyUsername);
    // indexOf gives -1 when the action is not in the menu; the next line would then compare the
    // menu's first action instead. value() gives a null pointer past the end, so Copy username as
    // the last action fails the comparison without a crash.
    QVERIFY(copyUsername >= 0);
    QCOMPARE(entryMenu.value(copyUsername + 1), form->actionCopyTOTP);
}

void TestEntryCommands::openInBrowser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected"); // empty: the warning instead

    QTest::newRow("no scheme") << "bank.example/login"
                               << "https://bank.example/login";
    QTest::newRow("http stays") << "http://shop.example"
                                << "http://shop.example";
    QTest::newRow("https stays") << "https://mail.example/inbox?x=1"
                                 << "https://mail.example/inbox?x=1";
    QTest::newRow("upper-case HTTP gets the prefix") << "HTTP://SHOP.example"
                                                     << "https://HTTP://SHOP.example";
    QTest::newRow("any http at the start stays") << "httpbin.example"
                                                 << "httpbin.example";
    QTest::newRow("other scheme gets the prefix") << "ftp://files.example"
                                                  << "https://ftp://files.example";
    QTest::newRow("empty: warning, nothing opened") << ""
                                                    << "";
}

void TestEntryCommands::openInBrowser()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);

    Fixture fixture(
        {entry(QStringLiteral("Site"), QStringLiteral("anna"), QStringLiteral("pw"), url, false, 1)});
    QVERIFY(fixture.unlocked);
    fixture.select(QStringLiteral("Site"));

    QString boxTitle;
    QString boxText;
    {
        // Runs for the one row that expects the warning; in the others boxText stays empty, which
        // is checked as well.
        ModalAnswerer answerer([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        fixture.window->form()->actionOpen_in_Browser->trigger();
    }

    // Without a URL the opener must not be called at all, and the box tells the user what to do.
    if (expected.isEmpty()) {
        QVERIFY(fixture.opened.isEmpty());
        QCOMPARE(boxTitle, QStringLiteral("Quillmarte"));
        QCOMPARE(boxText, QStringLiteral("The entry has no URL set. Edit the entry to add one."));
        return;
    }
    QVERIFY(boxText.isEmpty());
    QCOMPARE(fixture.opened, QList<QUrl>{QUrl(expected, QUrl::TolerantMode)});
}

void TestEntryCommands::failedOpenIsShown_data()
{
    QTest::addColumn<bool>("homepage");
    QTest::addColumn<QString>("address");

    QTest::newRow("open in browser") << false << "https://bank.example";
    QTest::newRow("homepage") << true << AppIdentity::homepage;
}

// With no browser to take the address, the user sees the failure and the
// address itself.
void TestEntryCommands::failedOpenIsShown()
{
    QFETCH(bool, homepage);
    QFETCH(QString, address);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // The window was built with a working opener; from here on it records the address and reports
    // failure.
    fixture.browserAvailable = false;
    fixture.select(QStringLiteral("Bank"));

    ModalAnswerer answerer;
    if (homepage)
        fixture.window->form()->actionHomepage->trigger();
    else
        fixture.window->form()->actionOpen_in_Browser->trigger();

    // Tried once, with no second attempt after the failure, and told to the user in one dialog.
    QCOMPARE(fixture.opened.size(), 1);
    QCOMPARE(answerer.count(), 1);
    // Looks for the address inside the message, so the wording around it may change. For Bank that
    // is the address with the prefix added, not the stored bank.example.
    QVERIFY2(answerer.texts().first().contains(address), qPrintable(answerer.texts().first()));
}

void TestEntryCommands::contextMenu_data()
{
    QTest::addColumn<QString>("selected"); // empty: nothing selected
    QTest::addColumn<QStringList>("expected");

    // Copy TOTP is in the menu although Mail has no one-time code.
    QTest::newRow("entry with URL") << "Mail" << QStringList{"actionEdit",
                                                             "actionClone",
                                                             "-",
                                                             "actionCopyPassword",
                                                             "actionCopyUsername",
                                                             "actionCopyTOTP",
                                                             "-",
                                                             "actionOpen_in_Browser",
                                                             "-",
                                                             "actionDelete"};
    // Without a URL the browser action is left out while the separators on both sides of it stay,
    // hence two in a row.
    QTest::newRow("entry without URL")
        << "Forum"
        << QStringList{"actionEdit",     "actionClone", "-", "actionCopyPassword", "actionCopyUsername",
                       "actionCopyTOTP", "-",           "-", "actionDelete"};
    QTest::newRow("nothing selected: no menu") << "" << QStringList{};
}

void TestEntryCommands::contextMenu()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, expected);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    if (!selected.isEmpty())
        fixture.select(selected);

    bool shown = false;
    QCOMPARE(contextMenuContents(*fixture.window, &shown), expected);
    // Needed beside the list of names, since a menu that opened without any action would give an
    // empty list too.
    QCOMPARE(shown, !expected.isEmpty());
}

void TestEntryCommands::commandsWithoutSelection_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("edit") << Command::Edit;
    QTest::newRow("clone") << Command::Clone;
    QTest::newRow("delete") << Command::Delete;
    QTest::newRow("copy password") << Command::CopyPassword;
    QTest::newRow("copy user name") << Command::CopyUsername;
    QTest::newRow("open in browser") << Command::OpenInBrowser;
}

// The actions are disabled without a selection, but a shortcut or a caller
// can still reach the slots.
void TestEntryCommands::commandsWithoutSelection()
{
    QFETCH(Command, command);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // The unlock leaves no row selected, which is the state this test is about.
    QVERIFY(fixture.list()->selectedItems().isEmpty());
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QAction* action = actionFor(*fixture.window, command);
    // trigger() on a disabled action does nothing, so without this the slots would not be reached
    // and the test would pass for the wrong reason.
    action->setEnabled(true);

    ModalAnswerer answerer;
    action->trigger();
    // Gives a dialog or a copy that comes late the time to show up before the checks.
    QTest::qWait(50);

    // From here on each possible effect is ruled out in turn: a dialog, a change of list, store or
    // file, a copy, a message, an opened address.
    QCOMPARE(answerer.count(), 0);
    QCOMPARE(fixture.titles(), (QStringList{"Cloud", "Mail", "Bank", "Forum", "Shop"}));
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
    QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    QVERIFY(fixture.window->statusBar()->currentMessage().isEmpty());
    QVERIFY(fixture.opened.isEmpty());
}

void TestEntryCommands::commandsActOnVisibleRowOnly_data()
{
    QTest::addColumn<QString>("selected");     // clicked before the search; empty: nothing
    QTest::addColumn<QStringList>("searches"); // typed in turn into the search field
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("touched"); // empty: no entry

    // `acts` tells whether the command should reach the selected entry; the loop below turns it
    // into the title expected in the "touched" column, or into an empty one.
    struct Scenario
    {
        const char* name;
        QString selected;
        QStringList searches;
        bool acts;
    };
    // Bank contains "an" and stays visible; "ma" leaves other rows such as Mail, and "git" leaves
    // none. Clearing the search shows Bank again but does not bring its selection back, so the
    // commands still act on nothing until the user clicks a row.
    const QList<Scenario> scenarios{
        {"no search", QStringLiteral("Bank"), {}, true},
        {"search keeps the row", QStringLiteral("Bank"), {QStringLiteral("an")}, true},
        {"search hides every row", QStringLiteral("Bank"), {QStringLiteral("git")}, false},
        {"search hides the row, others shown", QStringLiteral("Bank"), {QStringLiteral("ma")}, false},
        {"hidden, then the search cleared",
         QStringLiteral("Bank"),
         {QStringLiteral("git"), QString()},
         false},
        {"nothing selected, search", QString(), {QStringLiteral("ma")}, false},
    };
    const QList<QPair<const char*, Command>> commands{
        {"edit", Command::Edit},
        {"clone", Command::Clone},
        {"delete", Command::Delete},
        {"copy password", Command::CopyPassword},
        {"copy user name", Command::CopyUsername},
        {"open in browser", Command::OpenInBrowser},
    };
    // Every scenario meets every command, 6 times 6 rows, named like "no search: edit".
    for (const Scenario& scenario : scenarios) {
        for (const auto& [name, command] : commands) {
            QTest::addRow("%s: %s", scenario.name, name) << scenario.selected << scenario.searches << command
                                                         << (scenario.acts ? scenario.selected : QString());
        }
    }
}

// The action (tool bar, menu, shortcut) is enabled only for a row the user
// sees; the command reached by other ways (its slot, the context menu) acts
// on the same row or on none.
void TestEntryCommands::commandsActOnVisibleRowOnly()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, searches);
    QFETCH(Command, command);
    QFETCH(QString, touched);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    if (!selected.isEmpty())
        fixture.select(selected);
    // setText replaces the whole field, so each text is a new search and not an addition to the
    // one before; the empty one clears it.
    for (const QString& text : searches)
        fixture.window->form()->lineEditSearch->setText(text);

    QAction* action = actionFor(*fixture.window, command);
    // The action's state has to agree with whether there is an entry to touch, before anything is
    // triggered.
    QCOMPARE(action->isEnabled(), !touched.isEmpty());
    // A disabled action ignores trigger(), so for the rows that expect nothing this shows the
    // user's way is closed; the slot below is tried separately.
    QCOMPARE(entryTouchedBy(fixture, command, [action] { action->trigger(); }), touched);

    // Calls the slot past the action, so the slot has to check for a visible row by itself.
    const auto slot = [&fixture, command] {
        Quillmarte& window = *fixture.window;
        switch (command) {
        case Command::Edit:
            return window.editEntry();
        case Command::Clone:
            return window.cloneEntry();
        case Command::Delete:
            return window.deleteSelectedItem();
        case Command::CopyPassword:
            return window.copyPassword();
        case Command::CopyUsername:
            return window.copyUsername();
        case Command::OpenInBrowser:
            return window.openInBrowser();
        case Command::CopyTotp:
            return window.copyTotp();
        }
    };
    // The second run finds the same title: Edit and Delete were cancelled, and after a clone the
    // selected row is the copy, which has the title of its source.
    QCOMPARE(entryTouchedBy(fixture, command, slot), touched);

    bool menuShown = false;
    contextMenuContents(*fixture.window, &menuShown);
    QCOMPARE(menuShown, !touched.isEmpty());
}

void TestEntryCommands::vaultLocksUnderDialog_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("add") << "add";
    QTest::newRow("edit") << "edit";
    QTest::newRow("delete") << "delete";
}

// Idle time or a session lock minimises the window while a dialog of a
// command is open; the lock clears the list under the command, which must
// then leave things alone instead of using the row it had.
void TestEntryCommands::vaultLocksUnderDialog()
{
    QFETCH(QString, command);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.select(QStringLiteral("Bank"));

    // Nothing titled "Late" may be found in the vault afterwards.
    const EditorInput input{QStringLiteral("Late"), QStringLiteral("u"), QStringLiteral("p"), {}, {}, false};
    const auto answerEditor = editorAnswer(input);
    {
        // The window is minimised first and the dialog answered after it, so Save or Yes comes
        // when the vault is locked. At the moment of the lock nothing has been typed, unlike in
        // storedAtLockGetsTimesAndHistory, so the lock has no change to store either.
        ModalAnswerer answerer([&](QWidget* modal) {
            fixture.window->showMinimized();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Yes)->click();
            else
                answerEditor(modal);
        });
        if (command == QLatin1String("add"))
            fixture.window->addNewEntry();
        else if (command == QLatin1String("edit"))
            fixture.window->editEntry();
        else
            fixture.window->deleteSelectedItem();
        // One dialog, and none after it: the late answer does not bring up a second question or an
        // error box.
        QCOMPARE(answerer.count(), 1);
    }

    QVERIFY(fixture.window->lockStatePointer()->isLocked());
    QCOMPARE(fixture.list()->count(), 0);
    QVERIFY(fixture.window->entryStore().entries().isEmpty());
    // Compared with the samples in full, IDs included, so Bank was neither deleted nor saved again
    // under a new ID.
    QCOMPARE(fixture.vaultOnDisk(), sampleEntries());
}

void TestEntryCommands::editKeepsWhatTheVaultHolds_data()
{
    QTest::addColumn<QJsonObject>("stored");

    QJsonObject withoutUser = entry(QStringLiteral("Forum"), QString(), QStringLiteral("f0rum"),
                                    QStringLiteral("forum.example"), false, 1);
    // The member is removed, not just empty: another writer may leave it out. The test expects the
    // edit to add it as an empty string.
    withoutUser.remove(QStringLiteral("user"));
    QTest::newRow("no user name") << withoutUser;

    // Longer than a line edit takes by default, and the address's secret
    // stands at its end, where a cut address loses it.
    QJsonObject longValues = entryWithOtp(QStringLiteral("Bank"),
                                          QStringLiteral("otpauth://totp/Bank:anna?padding=%1&secret=%2")
                                              .arg(QString(33000, QLatin1Char('x')), rfcSeed),
                                          1);
    // QLineEdit holds 32767 characters unless told otherwise. The address, padded with 33000, and
    // this password are both beyond that, so a field left at its default would cut them.
    longValues.insert(QStringLiteral("password"), QString(40003, QLatin1Char('p')));
    QTest::newRow("long password and one-time code address") << longValues;
}

// An entry another writer made is edited through the window: only its title
// is changed, and the vault file gets everything else back as it was.
void TestEntryCommands::editKeepsWhatTheVaultHolds()
{
    QFETCH(QJsonObject, stored);

    Fixture fixture(QJsonArray{stored});
    QVERIFY(fixture.unlocked);
    const QString title = stored.value(QStringLiteral("title")).toString();
    fixture.select(title);
    {
        // Tells the second call of the answer from the first; it is set before Save is clicked.
        bool answered = false;
        ModalAnswerer answerer([&answered](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(QMessageBox::Ok)->click();
                return;
            }
            auto* editor = qobject_cast<AddNewEntry*>(modal);
            if (!editor)
                return;
            // Still open: the edit was refused, and the test fails instead of
            // waiting.
            if (answered) {
                editor->reject();
                return;
            }
            answered = true;
            // Typed without clearing the field, so it has to land behind the title that is there:
            // Forum becomes "Forum (edited)".
            QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("lineEdit_Title")),
                             QStringLiteral(" (edited)"));
            QPushButton* save = editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                    ->button(QDialogButtonBox::Save);
            // From the event loop, so that a message box of a refusal is
            // answered too.
            QTimer::singleShot(0, save, &QPushButton::click);
        });
        fixture.window->form()->actionEdit->trigger();
        // A refusal would add the text of its message box here and fail the test, even though the
        // box itself was answered.
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("Edit Entry")});
    }

    const QJsonArray onDisk = fixture.vaultOnDisk();
    QCOMPARE(onDisk.size(), 1);
    const QJsonObject saved = onDisk.first().toObject();
    QCOMPARE(saved.value(QStringLiteral("title")).toString(), title + QStringLiteral(" (edited)"));
    QVERIFY(isFreshId(saved.value(QStringLiteral("ID")).toString()));
    const QString password = stored.value(QStringLiteral("password")).toString();
    const QString otp = stored.value(QStringLiteral("otp")).toString();
    // The sizes are compared ahead of the contents, so a cut value is reported as two numbers and
    // not as tens of thousands of characters. The full comparison comes further down.
    QCOMPARE(saved.value(QStringLiteral("password")).toString().size(), password.size());
    QCOMPARE(saved.value(QStringLiteral("otp")).toString().size(), otp.size());

    QJsonObject expected = stored;
    expected.insert(QStringLiteral("title"), saved.value(QStringLiteral("title")));
    expected.insert(QStringLiteral("ID"), saved.value(QStringLiteral("ID")));
    // The one member the edit may add besides its own marks.
    if (!expected.contains(QStringLiteral("user")))
        expected.insert(QStringLiteral("user"), QString());
    // The edit's own marks: when it was made, and the entry as it was.
    QJsonObject rest = saved;
    QVERIFY(rest.contains(QStringLiteral("modified")));
    rest.remove(QStringLiteral("modified"));
    // take() removes the member as it returns it, so `rest` is left with what has to equal the
    // stored entry.
    const QJsonArray history = rest.take(QStringLiteral("history")).toArray();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first()[QStringLiteral("title")].toString(), title);
    // QVERIFY rather than QCOMPARE: equality is all that is asked for, and the long values are not
    // printed when it fails.
    QVERIFY(rest == expected);
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

namespace {

// RFC 6238's SHA-256 seed, the ASCII digits 1 to 0 to 32 bytes, in Base32.
const QString rfcSeed256 = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA");

// Two entries under one ID, as a merge that kept both sides' changes leaves
// them; they list as Bank, then "Bank (old)".
QJsonArray sharedIdEntries()
{
    // The two entries differ in every field a command can show or copy, so a command that went for
    // the wrong one gives itself away. The ID is the one thing, apart from the pin, that they have
    // in common.
    QJsonObject bank = entry(QStringLiteral("Bank"), QStringLiteral("anna.k"), QStringLiteral("b4nk"),
                             QStringLiteral("bank.example"), false, 1);
    bank.insert(QStringLiteral("otp"), QStringLiteral("otpauth://totp/x?secret=%1&digits=8").arg(rfcSeed));
    QJsonObject old = entry(QStringLiteral("Bank (old)"), QStringLiteral("anna.old"),
                            QStringLiteral("old b4nk"), QStringLiteral("old.bank.example"), false, 1);
    // Another seed and another algorithm than the first entry's, so at the same second the two
    // give different codes.
    old.insert(QStringLiteral("otp"),
               QStringLiteral("otpauth://totp/x?secret=%1&algorithm=SHA256&digits=8").arg(rfcSeed256));
    // Both are unpinned, so the list keeps this order.
    return {bank, old};
}

// An entry of the vault file as "title|password|ID", a fresh ID as "new".
QStringList describeVault(const QJsonArray& entries)
{
    // A fresh ID differs on every run and so becomes the word "new", while the tests' own IDs stay
    // readable: a row can then tell the entry that was replaced from the one left alone.
    QStringList described;
    for (const QJsonValue& value : entries) {
        const QString id = value[QStringLiteral("ID")].toString();
        described << value[QStringLiteral("title")].toString() + QLatin1Char('|') +
                         value[QStringLiteral("password")].toString() + QLatin1Char('|') +
                         (isFreshId(id) ? QStringLiteral("new") : id);
    }
    return described;
}

} // namespace

void TestEntryCommands::commandsActOnTheRowsOwnEntry_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("copied");      // on the clipboard afterwards
    QTest::addColumn<QString>("opened");      // handed to the browser
    QTest::addColumn<QStringList>("vault");   // the vault file afterwards
    QTest::addColumn<QString>("editorTitle"); // the editor or the question showed

    const QString bank = QStringLiteral("Bank|b4nk|") + idOf(1);
    const QString old = QStringLiteral("Bank (old)|old b4nk|") + idOf(1);
    const QString untouched = QStringLiteral("untouched");
    // What must not happen is that both go, or the first: the entry that stays is Bank, still
    // under the shared ID.
    QTest::newRow("delete removes that one")
        << Command::Delete << untouched << QString() << QStringList{bank} << "Bank (old)";
    // The edit changes no field, so just the ID tells the new version from the old. The first
    // entry keeps the shared ID.
    QTest::newRow("edit replaces that one") << Command::Edit << untouched << QString()
                                            << QStringList{bank, "Bank (old)|old b4nk|new"} << "Bank (old)";
    // A clone opens no dialog, so no title is expected; the source stays beside its copy.
    QTest::newRow("clone copies that one") << Command::Clone << untouched << QString()
                                           << QStringList{bank, old, "Bank (old)|old b4nk|new"} << "";
    QTest::newRow("copy password") << Command::CopyPassword << "old b4nk" << QString()
                                   << QStringList{bank, old} << "";
    QTest::newRow("copy user name") << Command::CopyUsername << "anna.old" << QString()
                                    << QStringList{bank, old} << "";
    QTest::newRow("open in browser") << Command::OpenInBrowser << untouched << "https://old.bank.example"
                                     << QStringList{bank, old} << "";
    // RFC 6238 at 59 s: 94287082 under SHA-1, 46119246 under SHA-256.
    QTest::newRow("copy TOTP") << Command::CopyTotp << "46119246" << QString() << QStringList{bank, old}
                               << "";
}

// The row holds its own entry: a command on the second of two entries that
// share an ID acts on that one, never on the first with the ID.
void TestEntryCommands::commandsActOnTheRowsOwnEntry()
{
    QFETCH(Command, command);
    QFETCH(QString, copied);
    QFETCH(QString, opened);
    QFETCH(QStringList, vault);
    QFETCH(QString, editorTitle);

    Fixture fixture(sharedIdEntries());
    QVERIFY(fixture.unlocked);
    QCOMPARE(fixture.titles(), (QStringList{"Bank", "Bank (old)"}));
    // Matters for the TOTP row, whose code is the one for this second.
    fixture.window->setClock([] { return qint64(59); });
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // rowOf compares whole titles, so this does not stop at "Bank".
    fixture.select(QStringLiteral("Bank (old)"));

    QString shown;
    {
        ModalAnswerer answerer([&shown](QWidget* modal) {
            if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
                shown = editor->GetTitle();
                // The title is read before this, because the answer closes the editor.
                acceptEditorUnchanged()(modal);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown = box->text().section(QLatin1Char('"'), 1, 1);
                box->button(QMessageBox::Yes)->click();
            }
        });
        QAction* action = actionFor(*fixture.window, command);
        // With two entries under one ID the action must still be enabled, and a disabled one would
        // make trigger() do nothing.
        QVERIFY(action->isEnabled());
        action->trigger();
    }

    QCOMPARE(shown, editorTitle);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // An empty column stands for no address at all, not for one empty URL.
    QCOMPARE(fixture.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QCOMPARE(describeVault(fixture.vaultOnDisk()), vault);
    // The rows share an ID, so here it is the title that shows whether the list and the file keep
    // the two in the same order.
    VERIFY_LIST_MATCHES_VAULT(fixture);
}

void TestEntryCommands::savedEntryIsSelected_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("selectFirst"); // empty: nothing
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("row"); // -1: not checked

    // Row numbers after the save: five entries and a sixth below them give row 5, and pinned ones
    // go to row 0. The edit row keeps five entries, and the edited one moves to the end, row 4.
    QTest::newRow("add") << "add"
                         << "Bank"
                         << "Travel" << 5;
    QTest::newRow("add, pinned") << "add pinned"
                                 << ""
                                 << "Travel" << 0;
    // The save takes in the other window's entry and fills the list anew,
    // in the order the merge gives.
    QTest::newRow("add after another writer's save") << "add, other writer"
                                                     << "Bank"
                                                     << "Travel" << -1;
    QTest::newRow("edit") << "edit"
                          << "Bank"
                          << "Travel" << 4;
    QTest::newRow("clone, pinned") << "clone"
                                   << "Mail"
                                   << "Mail" << 0;
}

// The user goes on with the entry just saved: its row is the selected one,
// with the item actions and the details strip.
void TestEntryCommands::savedEntryIsSelected()
{
    QFETCH(QString, command);
    QFETCH(QString, selectFirst);
    QFETCH(QString, title);
    QFETCH(int, row);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    if (!selectFirst.isEmpty())
        fixture.select(selectFirst);
    // Kept until the end of the test, where it also tells whether the extra entry has to be
    // counted.
    std::unique_ptr<Quillmarte> other;
    if (command == QLatin1String("add, other writer")) {
        other = fixture.unlockAnotherWindow();
        QVERIFY(other);
        // Saved through a second window over the same vault file, so the first window does not
        // know of it until its own save.
        other->createEntry(QStringLiteral("Theirs"), {}, {}, {}, false, {});
    }
    EditorInput input{title, QStringLiteral("anna.t"), QStringLiteral("pw"), {}, {}, false};
    input.pinned = command == QLatin1String("add pinned");
    {
        ModalAnswerer answerer(editorAnswer(input));
        // Takes in the three kinds of add. The clone branch opens no editor, so the input goes
        // unused there and the title to look for is that of the source.
        if (command.startsWith(QLatin1String("add")))
            fixture.window->addNewEntry();
        else if (command == QLatin1String("edit"))
            fixture.window->editEntry();
        else
            fixture.window->cloneEntry();
    }

    // The saved entry: its title under a fresh ID (a clone shares the title).
    QJsonObject saved;
    // The fresh ID is what keeps the original Mail out of the clone row; Theirs has a fresh ID
    // too, but another title.
    for (const QJsonValue& value : fixture.window->entryStore().entries().toJsonArray()) {
        if (value[QStringLiteral("title")].toString() == title &&
            isFreshId(value[QStringLiteral("ID")].toString()))
            saved = value.toObject();
    }
    QVERIFY(!saved.isEmpty());
    const CustomListWidgetItem* selected = visibleSelectedItem(fixture.list());
    QVERIFY(selected);
    // Compared by ID, since in the clone row two items have the same title.
    QCOMPARE(selected->id(), saved[QStringLiteral("ID")].toString());
    if (row >= 0)
        QCOMPARE(fixture.list()->row(selected), row);
    QCOMPARE(selected->text(), title);
    QCOMPARE(fixture.list()->selectedItems().size(), 1);
    // Five samples, Theirs and Travel make 7 in the other writer's row. Elsewhere it is 6, and 5
    // for an edit, which replaces an entry and adds none.
    QCOMPARE(fixture.list()->count(), other ? 7 : 5 + int(command != QLatin1String("edit")));
    QVERIFY(fixture.window->form()->actionEdit->isEnabled());
    const QString user = saved[QStringLiteral("user")].toString();
    // The strip separates its parts with four spaces; the first part names the user, "User:
    // anna.t" for what was typed and "User: anna" for the clone of Mail.
    QCOMPARE(fixture.window->form()->labelDetails->text().section(QStringLiteral("    "), 0, 0),
             QStringLiteral("User: ") + user);
}

void TestEntryCommands::copyTotpWithoutCode_data()
{
    QTest::addColumn<QJsonValue>("otp"); // undefined: no member at all
    QTest::addColumn<QString>("message");

    // No member and an empty string count as the same thing and give the same message; a code that
    // is there but unusable gets another one, so the user knows there is something to correct.
    QTest::newRow("no code") << QJsonValue(QJsonValue::Undefined) << "\"Plain\" has no one-time code";
    QTest::newRow("empty code") << QJsonValue(QString()) << "\"Plain\" has no one-time code";
    QTest::newRow("malformed code") << QJsonValue(
                                           QStringLiteral("otpauth://totp/x?secret=%1&digits=5").arg(rfcSeed))
                                    << "The one-time code of \"Plain\" cannot be read";
}

// Ctrl+T on an entry that cannot give a code says so instead of nothing,
// from the list and from the search field alike; the clipboard keeps what it
// had.
void TestEntryCommands::copyTotpWithoutCode()
{
    QFETCH(QJsonValue, otp);
    QFETCH(QString, message);

    QJsonObject plain =
        entry(QStringLiteral("Plain"), QStringLiteral("anna"), QStringLiteral("pw"), {}, false, 1);
    // An undefined value stands for leaving the member out of the entry.
    if (!otp.isUndefined())
        plain.insert(QStringLiteral("otp"), otp);
    Fixture fixture({plain});
    QVERIFY(fixture.unlocked);
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    fixture.select(QStringLiteral("Plain"));
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));

    for (QWidget* focus : {static_cast<QWidget*>(fixture.list()),
                           static_cast<QWidget*>(fixture.window->form()->lineEditSearch)}) {
        // Without this the second round could pass on the message left by the first.
        fixture.window->statusBar()->clearMessage();
        focus->setFocus();
        // Sent to the window and not to the focused widget, so the shortcut handling decides where
        // Ctrl+T goes, as it does for a real key press. In the search field it must not be lost to
        // the line edit.
        QTest::keyClick(fixture.window->windowHandle(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(fixture.window->statusBar()->currentMessage(), message);
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void TestEntryCommands::editorCompletesTagsAndCopiesThroughWindow_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("new entry") << false;
    QTest::newRow("edited entry") << true;
}

// The window's editor offers the vault's tags, and a protected value it
// copies goes to the window's clipboard, with its timer.
void TestEntryCommands::editorCompletesTagsAndCopiesThroughWindow()
{
    QFETCH(bool, edit);

    // Built as an Entry and turned back into JSON, so the tags and fields get into the file in the
    // form that class writes, and the test need not know it.
    Entry bank = Entry::fromJson(entry(QStringLiteral("Bank"), QStringLiteral("anna.k"),
                                       QStringLiteral("b4nk"), QStringLiteral("bank.example"), false, 1));
    bank.setTags({QStringLiteral("Work/Servers"), QStringLiteral("money")});
    bank.setFields({{QStringLiteral("PIN"), QStringLiteral("2468"), true}});
    Entry mail = Entry::fromJson(
        entry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("m41l"), QString(), false, 2));
    // "money" is on both entries, so the offered list shows whether a shared tag comes up once or
    // twice.
    mail.setTags({QStringLiteral("Mail"), QStringLiteral("money")});
    Fixture fixture(QJsonArray{bank.toJson(), mail.toJson()});
    QVERIFY(fixture.unlocked);
    fixture.select(QStringLiteral("Bank"));
    // Emptied first, so the value found at the end can only come from the editor's copy button.
    QGuiApplication::clipboard()->clear();

    QStringList offered;
    bool copied = false;
    {
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* editor = qobject_cast<AddNewEntry*>(modal);
            // A filled `offered` means the editor was already dealt with; the flag for a repeated
            // call is the result itself.
            if (!editor || !offered.isEmpty())
                return;
            auto* completer = editor->findChild<QCompleter*>();
            // The cast is not checked at run time, so the completer has to keep a QStringListModel
            // as its model.
            offered = static_cast<QStringListModel*>(completer->model())->stringList();
            if (edit) {
                auto* copy = editor->findChild<QPushButton*>(QStringLiteral("buttonCopyFieldValue"));
                // Noted before the click, as a click on a disabled button has no effect and the
                // clipboard check alone would not say why. A new entry has no field to copy, so
                // this part is for the edit.
                copied = copy->isEnabled();
                copy->click();
            }
            editor->reject();
        });
        if (edit)
            fixture.window->editEntry();
        else
            fixture.window->addNewEntry();
    }
    // The tags of both entries, each once, sorted without regard to case: with case counted,
    // "Work/Servers" would come before "money".
    QCOMPARE(offered,
             (QStringList{QStringLiteral("Mail"), QStringLiteral("money"), QStringLiteral("Work/Servers")}));
    if (edit) {
        QVERIFY(copied);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2468"));
    }
    // Leaves no value behind for the tests that may follow.
    QGuiApplication::clipboard()->clear();
}

// Provides main(), which creates the application object and runs the private slots. The moc file
// is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestEntryCommands)
#include "tst_entrycommands.moc"

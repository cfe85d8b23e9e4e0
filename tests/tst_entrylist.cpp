// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The entry list of an unlocked main window on the offscreen platform: the
// order of the rows, the count label, the title search, Escape in the search
// field, the item actions that follow the selection, and the keyboard paths
// between the search field and the list, also after a lock and unlock.

#include "app/resources.h"
#include "dialogs/addnewentry.h"
#include "dialogs/generatoroptionsdialog.h"
#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/quillmarte.h"
#include "support/childrun.h"
#include "support/modalanswerer.h"
#include "support/passphraseanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <memory>

namespace {

// One passphrase serves every vault of these tests. The profile tests save the second vault with
// it and then switch without an answerer, so another passphrase there would leave nobody to answer
// for it.
const QString passphrase = QStringLiteral("correct horse battery");

// An unlocked window over an empty folder: the new-vault dialog is answered,
// and the tests put their entries into the store themselves.
std::unique_ptr<Quillmarte> unlockedWindow(const QString& location)
{
    // Written before the window exists, so that the window finds the folder however early it reads
    // its settings.
    QSettings().setValue(SettingsKeys::DatafileLocation, location);
    auto window = std::make_unique<Quillmarte>(false);
    // The answerer stands ready with its passphrase before show(), because the dialog may come up
    // as soon as events run in the wait below. It has to stay alive until that wait is over.
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    window->show();
    const bool ready = QTest::qWaitFor(
        [&window] { return window->statusBar()->currentMessage() == QLatin1String("Ready"); }, 15000);
    // The status message alone does not prove that the vault is open, so the lock state is asked
    // as well. On a timeout or a locked vault the caller gets nullptr, which its QVERIFY(window)
    // turns into a failure at the start of the test.
    if (!ready || window->lockStatePointer()->isLocked())
        return nullptr;
    return window;
}

// "Title" is unpinned, "Title*" pinned, "Title?" without a "pinned" value.
QJsonObject entryFromPattern(const QString& pattern, int index)
{
    QString title = pattern;
    QJsonObject entry;
    if (title.endsWith(QLatin1Char('*'))) {
        // The marker is cut off before the title is used further down, so "Mail*" becomes the
        // title "Mail" with the user name "user of Mail".
        title.chop(1);
        entry.insert(QStringLiteral("pinned"), true);
    } else if (title.endsWith(QLatin1Char('?'))) {
        title.chop(1);
    } else {
        // An explicit false, unlike the "?" form, which leaves the key out. The two stored shapes
        // have to give the same kind of row.
        entry.insert(QStringLiteral("pinned"), false);
    }
    entry.insert(QStringLiteral("title"), title);
    entry.insert(QStringLiteral("user"), QStringLiteral("user of ") + title);
    entry.insert(QStringLiteral("password"), QStringLiteral("pw"));
    entry.insert(QStringLiteral("url"), QString());
    entry.insert(QStringLiteral("notes"), QString());
    // The index is written in decimal and padded to twelve digits, so index 3 ends in
    // 000000000003. IDs are unique within one list, but two lists built this way share theirs,
    // because each counts from 0.
    entry.insert(QStringLiteral("ID"),
                 QStringLiteral("{00000000-0000-4000-8000-%1}").arg(index, 12, 10, QLatin1Char('0')));
    return entry;
}

// The position in the list becomes the index in the ID, so the same patterns give the same entries
// on each call.
QJsonArray entriesFromPatterns(const QStringList& patterns)
{
    QJsonArray entries;
    for (int i = 0; i < patterns.size(); ++i)
        entries.append(entryFromPattern(patterns.at(i), i));
    return entries;
}

// The store comes first, because populateEntryList builds the rows from what the store holds at
// that moment. Tests that need the entries on disk call saveVault afterwards.
void fill(Quillmarte& window, const QJsonArray& entries)
{
    window.entryStore().replaceFromDocument(QJsonDocument(entries));
    window.populateEntryList();
}

// Gives nullptr for a row out of range, where the list has no item, and for an item of another
// class.
CustomListWidgetItem* rowItem(const Quillmarte& window, int row)
{
    return dynamic_cast<CustomListWidgetItem*>(window.form()->listWidget->item(row));
}

QStringList titles(const Quillmarte& window)
{
    QStringList result;
    for (int row = 0; row < window.form()->listWidget->count(); ++row)
        result << rowItem(window, row)->text();
    return result;
}

// Hidden here means hidden by setRowHidden or its like. A row that is merely scrolled out of sight
// still counts as visible.
QStringList visibleTitles(const Quillmarte& window)
{
    QStringList result;
    const QListWidget* list = window.form()->listWidget;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->isRowHidden(row))
            result << list->item(row)->text();
    }
    return result;
}

// Each row as "title|ID|pinned", to compare two lists whole.
QStringList rowRecords(const Quillmarte& window)
{
    QStringList result;
    for (int row = 0; row < window.form()->listWidget->count(); ++row) {
        const CustomListWidgetItem* item = rowItem(window, row);
        result << item->text() + QLatin1Char('|') + item->id() + QLatin1Char('|') +
                      (item->isPinned() ? QLatin1String("pinned") : QLatin1String("-"));
    }
    return result;
}

// Icons cannot be compared directly, so both sides are drawn and compared as pixels. The fixed
// size, the device pixel ratio of 1.0 and the common format keep the screen and the source file's
// format from making equal icons look different.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The entry count is the status bar's only label.
QString countLabelText(const Quillmarte& window)
{
    const auto* label = window.statusBar()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Without a label the placeholder text shows up in the failed comparison, which tells more
    // than a crash on a null pointer.
    return label ? label->text() : QStringLiteral("(no count label)");
}

// The trailing blank belongs to the label's text and must be kept. Only 1 takes the singular: 0
// gives "0 entries " and 2 gives "2 entries ".
QString countText(int rows)
{
    return rows == 1 ? QStringLiteral("1 entry ") : QString::number(rows) + QStringLiteral(" entries ");
}

// The actions that need a selected entry. An action added here is checked by every test that calls
// allEnabled.
QList<QAction*> itemActions(const Quillmarte& window)
{
    const Ui::QuillmarteClass* form = window.form();
    return {form->actionEdit,         form->actionClone,        form->actionDelete,
            form->actionCopyPassword, form->actionCopyUsername, form->actionOpen_in_Browser};
}

// With false this asks whether all the actions are disabled, not whether some are. A mixed state
// gives false for either argument, so a test notices when one action is left behind.
bool allEnabled(const Quillmarte& window, bool enabled)
{
    for (const QAction* action : itemActions(window)) {
        if (action->isEnabled() != enabled)
            return false;
    }
    return true;
}

// The row counts hidden rows too. visualItemRect gives viewport coordinates and the viewport is
// the widget that takes the mouse, so the click has to go there and not to the list itself.
void clickRow(Quillmarte& window, int row)
{
    QListWidget* list = window.form()->listWidget;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Looks at the selection, not at the current item. Several tests make a row current without
// selecting it, and for those this gives an empty string.
QString selectedTitle(const Quillmarte& window)
{
    const QList<QListWidgetItem*> selected = window.form()->listWidget->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Keys go to the window as the window system delivers them: shortcuts first,
// then the focus widget.
void press(Quillmarte& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The window handle exists once the window has been shown, which unlockedWindow has done by
    // the time a test gets its window.
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

// QApplication::focusWidget() reports a widget of the active window, so tests that set or check
// the focus call this first.
bool activate(Quillmarte& window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// What the count label is checked after.
enum class Happening {
    NewVault,
    FillThree,
    FillOne,
    RefillFromEmptyStore,
    AddToEmptyVault,
    DeleteOneOfTwo,
    DeleteTheOnlyOne,
    SearchHidesRows,
    SearchCleared,
    ImportTwo,
    Lock,
    SwitchToEmptyProfile,
    SwitchToProfileWithOne,
};

// The list's settings: the ones the form and the window give it, and every
// property of the item view classes, which a change of view mode touches.
QStringList listSettings(const QListWidget* list)
{
    QStringList settings;
    // These properties come from the base classes below QAbstractItemView, which the loop further
    // down does not reach, so they are named one by one.
    for (const char* name :
         {"objectName", "focusPolicy", "styleSheet", "accessibleName", "contextMenuPolicy"})
        settings << QLatin1String(name) + QLatin1Char('=') + list->property(name).toString();
    const QMetaObject* meta = list->metaObject();
    // Starting at the offset of QAbstractItemView takes in its own properties and those of the
    // classes derived from it, up to the list's own class.
    for (int i = QAbstractItemView::staticMetaObject.propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The number of rows and the current row are content, not settings, and may differ between
        // two calls without anything being wrong.
        if (qstrcmp(property.name(), "count") != 0 && qstrcmp(property.name(), "currentRow") != 0)
            settings << QLatin1String(property.name()) + QLatin1Char('=') + property.read(list).toString();
    }
    // Whether drops are accepted is kept on the viewport, a widget of its own, so the list's
    // properties do not show it.
    settings << QStringLiteral("viewport accepts drops=%1").arg(list->viewport()->acceptDrops());
    return settings;
}

} // namespace

// Makes the enum usable as a column type for addColumn and QFETCH. The macro has to stand at
// global scope, which is why it follows the end of the unnamed namespace.
Q_DECLARE_METATYPE(Happening)

// What follows the selection of a row, for the details strip.
enum class AfterSelecting { Nothing, SearchHidesIt, Lock };
Q_DECLARE_METATYPE(AfterSelecting)

// What fills the list anew while the search field holds text.
enum class Refill { Fill, Import, MergeFromOtherWriter, SwitchProfile };
Q_DECLARE_METATYPE(Refill)

class TestEntryList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests as private slots and runs them in this order. A slot ending in _data
    // supplies the rows for the slot of the same name, initTestCase runs once, and init runs again
    // before each data row.
    void initTestCase();
    void init();

    void fillOrder_data();
    void fillOrder();
    void refillAgreesWithRowByRow();
    void countLabel_data();
    void countLabel();

    void search_data();
    void search();
    void searchFollowsTyping();
    void rowAddedDuringSearchIsVisible_data();
    void rowAddedDuringSearchIsVisible();
    void escapeInSearchField_data();
    void escapeInSearchField();

    void itemActionsFollowSelection_data();
    void itemActionsFollowSelection();
    void searchDeselectsHiddenRow();
    void detailsStrip_data();
    void detailsStrip();

    void leavingSearchSelectsFirstVisibleRow_data();
    void leavingSearchSelectsFirstVisibleRow();
    void enterOpensSelectedRow_data();
    void enterOpensSelectedRow();
    void findShortcutFocusesSearch();
    void unlockLeavesKeyboardInSearch();
    void closedDialogGivesKeyboardBack();
    void closedNestedDialogGivesKeyboardBack();
    void typingOnListSearches_data();
    void typingOnListSearches();
    void copyKeyOnListCopiesPassword_data();
    void copyKeyOnListCopiesPassword();
    void refillShowsWhatTheSearchAsks_data();
    void refillShowsWhatTheSearchAsks();
    void copyUserKeyInSearchField_data();
    void copyUserKeyInSearchField();
    void copyUserKeyWhereTheFieldErasesWithIt();
    void enterInSearchOpensFirstVisibleRow_data();
    void enterInSearchOpensFirstVisibleRow();
    void listWorksAfterLockAndUnlock();
};

void TestEntryList::initTestCase()
{
    prepareTestApplication();
}

void TestEntryList::init()
{
    // Each data row starts from empty settings, so neither the vault location nor any other
    // setting stored by an earlier window reaches the next one.
    QSettings().clear();
}

void TestEntryList::fillOrder_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QStringList>("expected");

    // The order comes out as if each pinned entry were put on top and each unpinned one at the
    // end: A gives A; B gives A, B; C goes on top for C, A, B; D ends it as C, A, B, D.
    QTest::newRow("pinned ones first, the later stored higher")
        << QStringList{"A*", "B", "C*", "D"} << QStringList{"C", "A", "B", "D"};
    // Sorting of any kind would move "zeta" down. The title "Alpha" is there twice and must give
    // two rows, because entries are told apart by ID and not by title.
    QTest::newRow("none pinned: store order, no sorting")
        << QStringList{"zeta", "Alpha", "beta", "Alpha"} << QStringList{"zeta", "Alpha", "beta", "Alpha"};
    QTest::newRow("all pinned: reverse store order")
        << QStringList{"A*", "B*", "C*"} << QStringList{"C", "B", "A"};
    // A and D have no pinned value and keep their places among the unpinned, so only B moves: B,
    // A, C, D.
    QTest::newRow("no pinned value counts as unpinned")
        << QStringList{"A?", "B*", "C", "D?"} << QStringList{"B", "A", "C", "D"};
    QTest::newRow("one entry") << QStringList{"Only"} << QStringList{"Only"};
}

void TestEntryList::fillOrder()
{
    QFETCH(QStringList, store);
    QFETCH(QStringList, expected);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    const QJsonArray entries = entriesFromPatterns(store);
    fill(*window, entries);

    QCOMPARE(titles(*window), expected);
    QCOMPARE(visibleTitles(*window), expected);
    QCOMPARE(countLabelText(*window), countText(expected.size()));

    const QImage pin = iconImage(QIcon(QStringLiteral(":/quillmarte/icons/pin.png")));
    const QImage noPin = iconImage(QIcon(QStringLiteral(":/quillmarte/icons/nopin.png")));
    // If an icon failed to load, or both looked the same, the comparisons in the loop would pass
    // without proving anything.
    QVERIFY(!pin.isNull() && !noPin.isNull() && pin != noPin);
    for (int row = 0; row < expected.size(); ++row) {
        const CustomListWidgetItem* item = rowItem(*window, row);
        QVERIFY(item);
        // The entry is looked up by the row's ID and its title compared with the row's text, which
        // shows that ID and title still belong together after the pinned rows have moved.
        const QJsonObject entry = window->entryStore().findEntry(item->id());
        QCOMPARE(entry.value(QStringLiteral("title")).toString(), item->text());
        // A missing value reads as false, so rows made from the "?" patterns are expected to be
        // unpinned and to carry the other icon.
        const bool pinned = entry.value(QStringLiteral("pinned")).toBool(false);
        QCOMPARE(item->isPinned(), pinned);
        QVERIFY2(iconImage(item->icon()) == (pinned ? pin : noPin), qPrintable(item->text()));
    }
}

// Each new entry gets its row through addEntryItem as it is added; refilling
// from the store afterwards must give the same list.
void TestEntryList::refillAgreesWithRowByRow()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);

    QStringList patterns;
    // The product modulo 5 is below 2 for i = 0, 3, 5, 8, 10 and so on, for instance 3 * 7 = 21,
    // which leaves 1. That pins 10 of the 24 entries and mixes them among the others, so the order
    // of both kinds is put to the test.
    for (int i = 0; i < 24; ++i)
        patterns << QStringLiteral("Entry %1").arg(i) + ((i * 7) % 5 < 2 ? QStringLiteral("*") : QString());
    const QJsonArray entries = entriesFromPatterns(patterns);
    // The store is set without fill(), so the list is still empty and every row in it comes from
    // the addEntryItem calls below.
    window->entryStore().replaceFromDocument(QJsonDocument(entries));
    const EntryStore& store = window->entryStore().entries();
    for (qsizetype i = 0; i < store.size(); ++i)
        window->addEntryItem(store.recordPointer(i));
    // Taken before the refill, which replaces the rows. The records hold text, ID and pin state by
    // value, so they outlast the items.
    const QStringList builtRowByRow = rowRecords(*window);
    const QString countRowByRow = countLabelText(*window);

    window->populateEntryList();

    QCOMPARE(rowRecords(*window), builtRowByRow);
    QCOMPARE(countLabelText(*window), countRowByRow);
    // Comparing the two counts with each other would let them be wrong in the same way, so one is
    // also held against the 24 patterns.
    QCOMPARE(countRowByRow, countText(patterns.size()));
}

void TestEntryList::countLabel_data()
{
    QTest::addColumn<Happening>("happening");
    QTest::addColumn<QString>("expected");

    QTest::newRow("new vault unlocked") << Happening::NewVault << "0 entries ";
    QTest::newRow("filled with three") << Happening::FillThree << "3 entries ";
    QTest::newRow("filled with one: singular") << Happening::FillOne << "1 entry ";
    QTest::newRow("refilled from an empty store") << Happening::RefillFromEmptyStore << "0 entries ";
    QTest::newRow("one added to an empty vault") << Happening::AddToEmptyVault << "1 entry ";
    QTest::newRow("one of two deleted") << Happening::DeleteOneOfTwo << "1 entry ";
    QTest::newRow("the only one deleted") << Happening::DeleteTheOnlyOne << "0 entries ";
    // The label counts the rows on show, not the entries stored: "bank" leaves one of the three.
    QTest::newRow("rows hidden by the search do not count") << Happening::SearchHidesRows << "1 entry ";
    QTest::newRow("search cleared again") << Happening::SearchCleared << "3 entries ";
    // An import takes the place of what was there. If it added to it, the label would read "5
    // entries ".
    QTest::newRow("two imported over three") << Happening::ImportTwo << "2 entries ";
    QTest::newRow("locked: no count") << Happening::Lock << "";
    QTest::newRow("switched to a profile without a vault") << Happening::SwitchToEmptyProfile << "0 entries ";
    QTest::newRow("switched to a profile of one entry") << Happening::SwitchToProfileWithOne << "1 entry ";
}

// Every row but the first starts from a vault of three entries, whose count
// the label shows before the thing happens.
void TestEntryList::countLabel()
{
    QFETCH(Happening, happening);
    QFETCH(QString, expected);

    TempVaultFolder folder;
    TempVaultFolder other;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    if (happening != Happening::NewVault) {
        fill(*window,
             entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
        // The known start makes a label that is not updated stand out, because the later cases
        // that change the list expect another number, or three again after a detour.
        QCOMPARE(countLabelText(*window), QStringLiteral("3 entries "));
    }
    QListWidget* list = window->form()->listWidget;
    // Making the row current also selects it, and the selection is what gets deleted. The answerer
    // lives until deleteSelectedItem returns, so a modal question raised inside that call is
    // answered while the call waits.
    const auto deleteRow = [&window, list](int row) {
        list->setCurrentRow(row);
        ModalAnswerer yes;
        window->deleteSelectedItem();
    };

    switch (happening) {
    case Happening::NewVault:
    case Happening::FillThree:
        break;
    case Happening::FillOne:
        fill(*window, entriesFromPatterns({QStringLiteral("Only")}));
        break;
    case Happening::RefillFromEmptyStore:
        fill(*window, QJsonArray());
        break;
    case Happening::AddToEmptyVault:
        // The three entries from the common start have to go first, or the new one would be the
        // fourth.
        fill(*window, QJsonArray());
        window->createEntry(QStringLiteral("New"), QStringLiteral("u"), QStringLiteral("p"), QString(), false,
                            QString());
        break;
    case Happening::DeleteOneOfTwo:
        fill(*window, entriesFromPatterns({QStringLiteral("Mail"), QStringLiteral("Bank")}));
        // Row 1 is Bank, as neither entry is pinned, so Mail must be what remains. The check of
        // the titles shows that the right row went, which the count alone would not.
        deleteRow(1);
        QCOMPARE(titles(*window), QStringList{QStringLiteral("Mail")});
        break;
    case Happening::DeleteTheOnlyOne:
        fill(*window, entriesFromPatterns({QStringLiteral("Only")}));
        deleteRow(0);
        QCOMPARE(list->count(), 0);
        break;
    case Happening::SearchHidesRows:
        window->form()->lineEditSearch->setText(QStringLiteral("bank"));
        QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Bank")});
        break;
    case Happening::SearchCleared:
        window->form()->lineEditSearch->setText(QStringLiteral("bank"));
        window->form()->lineEditSearch->clear();
        break;
    case Happening::ImportTwo:
        // The import reads the JSON array of entries as bytes, the same shape that fill() hands to
        // the store.
        QVERIFY(window->importEntriesFromBytes(
            QJsonDocument(entriesFromPatterns({QStringLiteral("A"), QStringLiteral("B")})).toJson()));
        break;
    case Happening::Lock:
        window->lockVault();
        QVERIFY(window->lockStatePointer()->isLocked());
        break;
    case Happening::SwitchToEmptyProfile:
        window->changeProfile(other.location());
        QCOMPARE(window->currentDataLocation(), other.location());
        // The other folder holds no vault and nothing here answers a dialog, yet the window has to
        // end up unlocked with an empty list.
        QVERIFY(!window->lockStatePointer()->isLocked());
        break;
    case Happening::SwitchToProfileWithOne: {
        // A second vault is written straight to the other folder, without a window. It has the
        // passphrase of the open vault, so the switch below gets by without an answerer.
        Database database;
        database.replaceFromDocument(QJsonDocument(entriesFromPatterns({QStringLiteral("Elsewhere")})));
        // utf16() gives a zero-terminated array of 16-bit units, read here as char16_t, which has
        // the same size. It points into the string's own data, and the string lives as long as the
        // program.
        QVERIFY(
            database.save(reinterpret_cast<const char16_t*>(passphrase.utf16()), other.location(), false));
        window->changeProfile(other.location());
        QCOMPARE(titles(*window), QStringList{QStringLiteral("Elsewhere")});
        break;
    }
    }

    QCOMPARE(countLabelText(*window), expected);
}

void TestEntryList::search_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visible");

    // Each title is here for one of the rows below. None is pinned, so the list keeps this order
    // and the expected titles can be written in it.
    const QStringList store{"my password", "Mail", "Bank account", "über Straße", "two  blanks", "İstanbul"};
    QTest::newRow("upper case finds lower case") << store << "PASS" << QStringList{"my password"};
    QTest::newRow("anywhere in the title") << store << "ccou" << QStringList{"Bank account"};
    // This is exactly the user name entryFromPattern gives the entry Mail, so a search that looked
    // at user names would find it.
    QTest::newRow("a user name does not match") << store << "user of Mail" << QStringList{};
    QTest::newRow("non-ASCII lower-casing") << store << "ÜBER" << QStringList{"über Straße"};
    // toLower turns İ into two characters, an i and a combining dot above, so the searched "i" is
    // found at the start of the title. Of the other titles only "Mail" has an i.
    QTest::newRow("full lower-casing: İ becomes i and a dot")
        << store << "i" << QStringList{"Mail", "İstanbul"};
    QTest::newRow("one blank") << store << " "
                               << QStringList{"my password", "Bank account", "über Straße", "two  blanks"};
    // Only this title has two blanks side by side. Trimming the search would leave nothing to
    // search for, and squeezing the blanks into one would find four titles.
    QTest::newRow("blanks are not trimmed") << store << "  " << QStringList{"two  blanks"};
    // The title "Mail" has no blank after it. With a trimmed search it would be found.
    QTest::newRow("blank after a word") << store << "mail " << QStringList{};
    QTest::newRow("empty text shows all") << store << "" << store;
}

// Pinned rows move, so the rows are checked by title, whatever their order.
void TestEntryList::search()
{
    QFETCH(QStringList, store);
    QFETCH(QString, text);
    QFETCH(QStringList, visible);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns(store));
    QListWidget* list = window->form()->listWidget;
    // Row 1 is Mail, which many of the searches hide. The check below wants it to stay the current
    // row all the same: hiding takes away the selection, not the current position.
    list->setCurrentRow(1);
    // The whole store as JSON text, to show at the end that searching changed nothing in the
    // entries themselves.
    const QString storedBefore = QJsonDocument(window->entryStore().entries().toJsonArray()).toJson();

    // No title contains this, so every row is hidden first and the real search has to bring back
    // the ones it wants. It also makes sure that the next call changes the text, since setText
    // with the text already there emits no textChanged.
    window->form()->lineEditSearch->setText(QStringLiteral("something else"));
    window->form()->lineEditSearch->setText(text);

    QCOMPARE(visibleTitles(*window), visible);
    QCOMPARE(list->count(), store.size());
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(QString(QJsonDocument(window->entryStore().entries().toJsonArray()).toJson()), storedBefore);
}

// Each keystroke changes only the rows whose visibility changes; after every
// step the list must look as if all rows had been shown and the
// non-matching ones hidden.
void TestEntryList::searchFollowsTyping()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    // The two pinned titles change places with the rest, giving Pass, Paypal, pastebin, Spa,
    // apple, bank, Zapp, so rows that match and rows that do not are mixed.
    const QStringList store{"Paypal*", "pastebin", "Spa", "apple", "Pass*", "bank", "Zapp"};
    fill(*window, entriesFromPatterns(store));
    QLineEdit* search = window->form()->lineEditSearch;

    // The steps narrow the search, widen it, clear it, change to unrelated text and match nothing.
    // "pa" shows Pass, Paypal, pastebin and Spa, "pas" hides Paypal and Spa, and going back to
    // "pa" must show those two again. The last step, "A", matches all seven titles, so nothing may
    // be hidden.
    const QStringList steps{"p", "pa", "pas", "pa", "", "ap", "app", "x", "", "A"};
    for (const QString& step : steps) {
        search->setText(step);
        QStringList expected;
        // titles() lists hidden rows as well, so the expectation is worked out afresh from all
        // rows and does not depend on what the previous step left.
        for (const QString& title : titles(*window)) {
            if (title.toLower().contains(step.toLower()))
                expected << title;
        }
        QVERIFY2(visibleTitles(*window) == expected,
                 qPrintable(QStringLiteral("after \"%1\": %2").arg(step, visibleTitles(*window).join(", "))));
    }
}

void TestEntryList::rowAddedDuringSearchIsVisible_data()
{
    QTest::addColumn<bool>("pinned");
    QTest::newRow("unpinned, at the bottom") << false;
    QTest::newRow("pinned, at the top") << true;
}

// The search applies when its text changes, not to rows that come later.
void TestEntryList::rowAddedDuringSearchIsVisible()
{
    QFETCH(bool, pinned);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    QLineEdit* search = window->form()->lineEditSearch;
    search->setText(QStringLiteral("bank"));
    QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Bank")});

    // The entry is put into a store of its own and reaches the window as one row through
    // addEntryItem; the window's entries are not touched. That store lives to the end of the test,
    // so the record pointer stays valid.
    Entry shop;
    shop.title = QStringLiteral("Shop");
    // The letters keep this ID apart from those of entryFromPattern, which have digits in that
    // place.
    shop.id = QStringLiteral("{00000000-0000-4000-8000-00000000aaaa}");
    shop.pinned = pinned;
    EntryStore added;
    added.append(shop);
    window->addEntryItem(added.recordPointer(0));

    const QListWidget* list = window->form()->listWidget;
    // A pinned row goes to the top, above Mail. An unpinned one goes to the end, which is row 3
    // after the three from fill().
    const int newRow = pinned ? 0 : list->count() - 1;
    QCOMPARE(list->item(newRow)->text(), QStringLiteral("Shop"));
    QVERIFY(!list->isRowHidden(newRow));
    // Bank, which the search found, and Shop, which has not been searched yet. The count label has
    // to include the new row too.
    QCOMPARE(visibleTitles(*window).size(), 2);
    QCOMPARE(countLabelText(*window), countText(2));

    // The next change of the text applies to every row again.
    search->setText(QStringLiteral("ban"));
    // "Shop" does not contain "ban", so the row that came in late is hidden now, whether it stands
    // at the top or at the bottom.
    QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Bank")});
}

void TestEntryList::escapeInSearchField_data()
{
    QTest::addColumn<QString>("textBefore");
    QTest::addColumn<bool>("inSearchField"); // false: Escape goes to the list
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("textChanges");

    // One change, not several: the text has to go in a single step, since each change would run
    // the search again.
    QTest::newRow("clears the text") << "ban" << true << "" << 1;
    QTest::newRow("empty field: nothing changes") << "" << true << "" << 0;
    QTest::newRow("elsewhere: the text stays") << "ban" << false << "ban" << 0;
}

void TestEntryList::escapeInSearchField()
{
    QFETCH(QString, textBefore);
    QFETCH(bool, inSearchField);
    QFETCH(QString, textAfter);
    QFETCH(int, textChanges);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    // As a filter on the application the window sees the events of every widget before the widget
    // does, among them the keys meant for the search field.
    qApp->installEventFilter(window.get());
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    QLineEdit* search = window->form()->lineEditSearch;

    // Typed keys reach the field through the filter.
    QTest::keyClicks(search, textBefore);
    QCOMPARE(search->text(), textBefore);
    // The spy starts after the typing. Otherwise the three letters of "ban" would already have
    // counted as three changes.
    QSignalSpy changes(search, &QLineEdit::textChanged);

    QWidget* target = inSearchField ? static_cast<QWidget*>(search) : window->form()->listWidget;
    // The key is sent to the chosen widget directly, so the test does not depend on which widget
    // has the focus.
    QTest::keyClick(target, Qt::Key_Escape);

    QCOMPARE(search->text(), textAfter);
    QCOMPARE(changes.count(), textChanges);
    // "ban" leaves Bank alone; an empty field shows all three rows.
    QCOMPARE(visibleTitles(*window).size(), textAfter.isEmpty() ? 3 : 1);
    qApp->removeEventFilter(window.get());
}

void TestEntryList::itemActionsFollowSelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse click") << "mouse";
    QTest::newRow("arrow key in the list") << "keyboard";
    QTest::newRow("by the program") << "program";
}

void TestEntryList::itemActionsFollowSelection()
{
    QFETCH(QString, how);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    QListWidget* list = window->form()->listWidget;
    // A filled list starts with nothing selected, so no item action may be available yet.
    QVERIFY(allEnabled(*window, false));

    if (how == QLatin1String("mouse")) {
        clickRow(*window, 1);
    } else if (how == QLatin1String("keyboard")) {
        QVERIFY(activate(*window));
        list->setFocus();
        // NoUpdate moves the current row without selecting it. The arrow key then goes from row 0
        // to row 1 and has to make the selection itself, as it would for a user.
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        press(*window, Qt::Key_Down);
    } else {
        list->setCurrentRow(1);
    }
    // All three ways end on row 1, so the checks from here on are the same for each.
    QCOMPARE(selectedTitle(*window), QStringLiteral("Bank"));
    QVERIFY(allEnabled(*window, true));

    list->clearSelection();
    QVERIFY(allEnabled(*window, false));

    list->setCurrentRow(0);
    QVERIFY(allEnabled(*window, true));
    // A refill replaces the rows, and the actions must not stay enabled for an entry whose row is
    // gone.
    window->populateEntryList();
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(allEnabled(*window, false));
}

// A row the search hides is no longer selected, and stays unselected when
// the search is cleared; the item actions go with it.
void TestEntryList::searchDeselectsHiddenRow()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    QListWidget* list = window->form()->listWidget;
    QLineEdit* search = window->form()->lineEditSearch;
    clickRow(*window, 1);
    QVERIFY(allEnabled(*window, true));

    // "Bank" contains "an", so the selected row stays on show and must keep its selection while
    // the others are hidden.
    search->setText(QStringLiteral("an"));
    QCOMPARE(selectedTitle(*window), QStringLiteral("Bank"));
    QVERIFY(allEnabled(*window, true));

    // No title contains "git", so the selected row is hidden with the rest.
    search->setText(QStringLiteral("git"));
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(allEnabled(*window, false));

    search->clear();
    QCOMPARE(visibleTitles(*window).size(), 3);
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(allEnabled(*window, false));
}

void TestEntryList::detailsStrip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<AfterSelecting>("after");
    QTest::addColumn<QString>("details");

    // The parts that have a value are joined with four blanks between them. A part without a value
    // is left out together with its heading, as the next rows show.
    QTest::newRow("user name and URL")
        << "Bank" << AfterSelecting::Nothing << "User: bob    URL: https://bank.test";
    QTest::newRow("URL only") << "Mail" << AfterSelecting::Nothing << "URL: https://mail.test";
    // The tags must appear as typed. A label that took its text for rich text would show a bold
    // name instead.
    QTest::newRow("user name only, shown as text")
        << "Forum" << AfterSelecting::Nothing << "User: <b>carol</b>";
    QTest::newRow("neither") << "Empty" << AfterSelecting::Nothing << "";
    // The tags come last and are joined with a comma and a blank. The slash inside "Work/Shop" is
    // shown as it is stored.
    QTest::newRow("tags after user name and URL")
        << "Tagged" << AfterSelecting::Nothing
        << "User: dave    URL: https://shop.test    Tags: Work/Shop, Home";
    // In this entry the tags are a single string and not an array, so the strip is expected to
    // leave them out and show the rest of the entry as usual.
    QTest::newRow("tags of another shape are not shown")
        << "Odd tags" << AfterSelecting::Nothing << "User: eve";
    QTest::newRow("hidden by the search") << "Bank" << AfterSelecting::SearchHidesIt << "";
    QTest::newRow("locked") << "Bank" << AfterSelecting::Lock << "";
}

// The strip under the list shows what tells the selected entry apart, and
// never its password.
void TestEntryList::detailsStrip()
{
    QFETCH(QString, title);
    QFETCH(AfterSelecting, after);
    QFETCH(QString, details);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    const auto entry = [](const char* title, const char* user, const char* url) {
        return QJsonObject{{QStringLiteral("title"), QLatin1String(title)},
                           {QStringLiteral("user"), QLatin1String(user)},
                           {QStringLiteral("url"), QLatin1String(url)},
                           {QStringLiteral("password"), QStringLiteral("pw-of-") + QLatin1String(title)},
                           {QStringLiteral("pinned"), false}};
    };
    QJsonObject tagged = entry("Tagged", "dave", "https://shop.test");
    tagged.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("Work/Shop"), QStringLiteral("Home")});
    QJsonObject oddTags = entry("Odd tags", "eve", "");
    oddTags.insert(QStringLiteral("tags"), QStringLiteral("Work"));
    fill(*window,
         QJsonArray{entry("Bank", "bob", "https://bank.test"), entry("Mail", "", "https://mail.test"),
                    entry("Forum", "<b>carol</b>", ""), entry("Empty", "", ""), tagged, oddTags});
    const QLabel* strip = window->form()->labelDetails;
    QCOMPARE(strip->text(), QString());

    // Nothing is hidden yet and titles() lists the rows in order, so the place of the title in it
    // is also the row to click.
    clickRow(*window, int(titles(*window).indexOf(title)));
    QCOMPARE(selectedTitle(*window), title);
    switch (after) {
    case AfterSelecting::Nothing:
        break;
    case AfterSelecting::SearchHidesIt:
        window->form()->lineEditSearch->setText(QStringLiteral("no such title"));
        break;
    case AfterSelecting::Lock:
        window->lockVault();
        QVERIFY(window->lockStatePointer()->isLocked());
        break;
    }

    QCOMPARE(strip->text(), details);
    QVERIFY(!strip->text().contains(QStringLiteral("pw-of-")));
    // With plain text as its format the label does not interpret markup that an entry brings
    // along.
    QCOMPARE(strip->textFormat(), Qt::PlainText);
}

void TestEntryList::leavingSearchSelectsFirstVisibleRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("selected"); // empty: nothing, and the focus stays in the search field

    QTest::newRow("Down, no search") << int(Qt::Key_Down) << ""
                                     << "Mail";
    QTest::newRow("Tab, no search") << int(Qt::Key_Tab) << ""
                                    << "Mail";
    // "o" is in Forum and Shop but not in Mail or Bank. Shop is selected and still visible, yet
    // the key has to go to Forum, the first row on show.
    QTest::newRow("Down, first rows hidden") << int(Qt::Key_Down) << "o"
                                             << "Forum";
    QTest::newRow("Tab, first rows hidden") << int(Qt::Key_Tab) << "o"
                                            << "Forum";
    // The search hides Shop and so takes its selection away. With no row to go to, the key must
    // not move the focus into an empty list.
    QTest::newRow("Down, nothing matches") << int(Qt::Key_Down) << "xyz"
                                           << "";
}

// Lists Mail, Bank, Forum, Shop; Shop is selected before the key.
void TestEntryList::leavingSearchSelectsFirstVisibleRow()
{
    QFETCH(int, key);
    QFETCH(QString, search);
    QFETCH(QString, selected);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"),
                                       QStringLiteral("Forum"), QStringLiteral("Shop")}));
    QListWidget* list = window->form()->listWidget;
    QLineEdit* field = window->form()->lineEditSearch;
    // The last row is selected, so a key that just moved the focus and kept the old selection
    // would fail in the rows that expect Mail or Forum.
    list->setCurrentRow(3);
    QVERIFY(activate(*window));
    field->setFocus();
    QTest::keyClicks(field, search);

    press(*window, Qt::Key(key));

    QCOMPARE(selectedTitle(*window), selected);
    if (selected.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(allEnabled(*window, false));
        return;
    }
    QCOMPARE(QApplication::focusWidget(), list);
    // The current item has to move along with the selection, because the next arrow key starts
    // from the current item.
    QCOMPARE(list->currentItem()->text(), selected);
    QVERIFY(allEnabled(*window, true));
    QCOMPARE(field->text(), search);
}

void TestEntryList::enterOpensSelectedRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectRow"); // with Down from the first row

    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    // The keypad key arrives with the keypad modifier set, so a handler that insists on no
    // modifiers at all would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Return without a selected row") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
}

void TestEntryList::enterOpensSelectedRow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, selectRow);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank")}));
    QListWidget* list = window->form()->listWidget;
    QVERIFY(activate(*window));
    list->setFocus();
    // Mail is current but not selected. Down then selects Bank; without Down nothing is selected,
    // and Return must not fall back on the current row.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    if (selectRow)
        press(*window, Qt::Key_Down);
    QCOMPARE(selectedTitle(*window), selectRow ? QStringLiteral("Bank") : QString());

    QStringList editors; // window title and the title field of each editor opened
    {
        // An editor run as a modal dialog would hold up the key press until it closes, so the
        // answerer notes what it shows and rejects it. Being in a block of its own, the answerer
        // is gone before the results are compared.
        ModalAnswerer answerer([&editors](QWidget* modal) {
            if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
                editors << editor->windowTitle() + QLatin1Char('|') + editor->GetTitle();
                editor->reject();
            }
        });
        press(*window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Leaves time for an editor that opens a little later. The row that expects none would
        // otherwise pass too early.
        QTest::qWait(50);
    }

    // The whole list is compared, so a key that opened the editor twice would fail as well.
    QCOMPARE(editors, selectRow ? QStringList{QStringLiteral("Edit Entry|Bank")} : QStringList());
}

void TestEntryList::findShortcutFocusesSearch()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank")}));
    QListWidget* list = window->form()->listWidget;
    QLineEdit* field = window->form()->lineEditSearch;
    // The text is set while the field is not in use, so the selection found after the shortcut
    // must come from the shortcut.
    field->setText(QStringLiteral("an"));
    QVERIFY(activate(*window));
    list->setFocus();
    QCOMPARE(QApplication::focusWidget(), list);

    press(*window, Qt::Key_F, Qt::ControlModifier);

    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->selectedText(), QStringLiteral("an"));
    // What is typed next replaces the search.
    press(*window, Qt::Key_M);
    QCOMPARE(field->text(), QStringLiteral("m"));
    // Had the "m" been added to the old text, the field would hold "anm" and no row would be left.
    QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Mail")});
}

// Right after the unlock the window has the keyboard and typing searches.
void TestEntryList::unlockLeavesKeyboardInSearch()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    // activate() is left out on purpose of the check: the window has to become active by itself
    // once the unlock dialog is gone.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(QApplication::focusWidget(), window->form()->lineEditSearch);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank")}));

    // No focus is set before this key. The "b" has to land in the search field, where it leaves
    // Bank and hides Mail.
    press(*window, Qt::Key_B);

    QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Bank")});
}

// Ctrl+N, Escape, Ctrl+N: the second shortcut reaches the window only if the
// window took the keyboard back when the first editor closed.
void TestEntryList::closedDialogGivesKeyboardBack()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // As start-up installs it: the window watches the whole application.
    qApp->installEventFilter(window.get());
    int editorsSeen = 0;
    // The shortcut below does not return while the modal editor is open, so the editor is closed
    // from a timer, which goes on firing inside the editor's own event loop.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&editorsSeen] {
        if (QWidget* editor = QApplication::activeModalWidget()) {
            ++editorsSeen;
            QTest::keyClick(editor, Qt::Key_Escape);
        }
    });
    answer.start(20);

    for (int editor = 1; editor <= 2; ++editor) {
        // Waits for the focus to come back to the window and, if it does not, names the window
        // that has it. On the second round this is the check the test is for.
        QVERIFY2(
            QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == window->windowHandle(); }),
            qPrintable(QStringLiteral("before editor %1, focus on %2")
                           .arg(editor)
                           .arg(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title()
                                                               : QStringLiteral("nothing"))));
        // The key goes to whichever window has the focus, as a real key would. Sending it to the
        // main window directly would work even if the focus had been lost.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_N, Qt::ControlModifier);
        // By now the editor has been opened and closed, and each shortcut must have added exactly
        // one to the count.
        QCOMPARE(editorsSeen, editor);
    }
}

// The generator's options, opened from the editor and closed with Escape:
// the editor must have the keyboard again, or the next Escape goes nowhere.
void TestEntryList::closedNestedDialogGivesKeyboardBack()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    qApp->installEventFilter(window.get());
    // Becomes null when the editor is destroyed, so the last check can tell that it is really gone
    // without touching a dead object.
    QPointer<QWidget> editor;
    bool optionsClosed = false;
    bool editorHadKeyboard = false;
    QElapsedTimer sinceOptionsClosed;
    QTimer answer;
    // Each tick does one step, chosen by which dialog is on top: first the editor is remembered
    // and its options button clicked, then the options are closed with Escape, then the editor is
    // closed with Escape once it has the focus again.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (qobject_cast<GeneratorOptionsDialog*>(modal)) {
            QTest::keyClick(modal, Qt::Key_Escape);
            optionsClosed = true;
            sinceOptionsClosed.start();
        } else if (!editor) {
            editor = modal;
            // Queued, so that this slot returns before the options dialog starts its own event
            // loop. The ticks that follow can then deal with that dialog.
            QMetaObject::invokeMethod(
                modal->findChild<QPushButton*>(QStringLiteral("buttonGeneratorOptions")), &QPushButton::click,
                Qt::QueuedConnection);
        } else if (optionsClosed && QGuiApplication::focusWindow() == modal->windowHandle()) {
            editorHadKeyboard = true;
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        } else if (optionsClosed && sinceOptionsClosed.elapsed() > 3000) {
            // After three seconds the editor is closed without the keyboard, so the test ends with
            // editorHadKeyboard still false and fails instead of hanging.
            qobject_cast<QDialog*>(modal)->reject(); // the keyboard never came back
        }
    });
    answer.start(20);

    // Comes back when the editor has closed, so all the steps in the timer have been taken before
    // the checks below.
    QTest::keyClick(window->windowHandle(), Qt::Key_N, Qt::ControlModifier);

    QVERIFY(optionsClosed);
    QVERIFY(editorHadKeyboard);
    QVERIFY(!editor);
}

void TestEntryList::typingOnListSearches_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // once "r" is typed on the list
    QTest::addColumn<QStringList>("visible");

    // "r" is in "Forum" and at the end of "Shop keeper", but in neither Mail nor Bank.
    QTest::newRow("empty search field") << ""
                                        << "r" << QStringList{"Forum", "Shop keeper"};
    // "or" is in "Forum" alone. If moving the focus had selected the text in the field, the key
    // would have replaced the "o" and the field would hold just "r".
    QTest::newRow("goes on after the text there") << "o"
                                                  << "or" << QStringList{"Forum"};
}

void TestEntryList::typingOnListSearches()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, visible);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"),
                                       QStringLiteral("Forum"), QStringLiteral("Shop keeper")}));
    QListWidget* list = window->form()->listWidget;
    QLineEdit* field = window->form()->lineEditSearch;
    field->setText(before);
    QVERIFY(activate(*window));
    list->setFocus();

    press(*window, Qt::Key_R);

    QCOMPARE(field->text(), after);
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(visibleTitles(*window), visible);
    // The next key goes to the field on its own.
    press(*window, Qt::Key_U);
    // The letter must arrive once. A list that still passed its keys on, or a field that took them
    // twice, would give another text.
    QCOMPARE(field->text(), after + QLatin1Char('u'));
}

void TestEntryList::copyKeyOnListCopiesPassword_data()
{
    QTest::addColumn<bool>("selectRow");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("row selected with the keyboard: its password") << true << "pw";
    // An item view by itself answers the copy key with the text of its current item. That must not
    // happen here, so the clipboard has to keep what it held.
    QTest::newRow("no row selected: nothing, not the current row's title") << false << "untouched";
}

void TestEntryList::copyKeyOnListCopiesPassword()
{
    QFETCH(bool, selectRow);
    QFETCH(QString, clipboard);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank")}));
    QListWidget* list = window->form()->listWidget;
    QVERIFY(activate(*window));
    list->setFocus();
    // Bank is the current row in both cases: reached with Down and selected, or made current with
    // NoUpdate and not selected. The selection is the only difference between the two.
    list->setCurrentRow(selectRow ? 0 : 1, QItemSelectionModel::NoUpdate);
    if (selectRow)
        press(*window, Qt::Key_Down);
    QCOMPARE(selectedTitle(*window), selectRow ? QStringLiteral("Bank") : QString());
    // A known text shows whether the key wrote to the clipboard at all, and removes what an
    // earlier test may have left there.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

    press(*window, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void TestEntryList::refillShowsWhatTheSearchAsks_data()
{
    QTest::addColumn<Refill>("refill");
    QTest::addColumn<QStringList>("titlesAfter"); // every row, sorted

    QTest::newRow("fill from the store") << Refill::Fill << QStringList{"Bank", "Forum", "Mail", "Shop"};
    QTest::newRow("import") << Refill::Import << QStringList{"Anna", "Banner", "Cloud"};
    QTest::newRow("merge of another writer's save")
        << Refill::MergeFromOtherWriter << QStringList{"Band", "Bank", "Forum", "Mail", "Shop", "Zoo"};
    QTest::newRow("switch of profile") << Refill::SwitchProfile << QStringList{"Oak", "Pantry"};
}

// Whatever fills the list, the rows shown are those the search field's text
// selects, and the count, the item actions and the details strip go with the
// selection that is left.
void TestEntryList::refillShowsWhatTheSearchAsks()
{
    QFETCH(Refill, refill);
    QFETCH(QStringList, titlesAfter);

    TempVaultFolder folder;
    TempVaultFolder other;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"),
                                       QStringLiteral("Forum"), QStringLiteral("Shop")}));
    // The merge needs the four entries on disk, because the second window opens the same folder
    // and adds to what it finds there.
    window->saveVault();
    clickRow(*window, 1);
    QCOMPARE(selectedTitle(*window), QStringLiteral("Bank"));
    QLineEdit* search = window->form()->lineEditSearch;
    search->setText(QStringLiteral("an"));
    QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Bank")});

    switch (refill) {
    case Refill::Fill:
        window->populateEntryList();
        break;
    case Refill::Import:
        // "Anna" and "Banner" contain the searched "an" and "Cloud" does not, so a list that
        // ignored the search after the import would show one row too many.
        QVERIFY(window->importEntriesFromBytes(
            QJsonDocument(entriesFromPatterns(
                              {QStringLiteral("Banner"), QStringLiteral("Cloud"), QStringLiteral("Anna*")}))
                .toJson()));
        break;
    case Refill::MergeFromOtherWriter: {
        // A second window on the same folder plays the other writer. Its saveVault is not called,
        // so the merge depends on createEntry having written the two new entries to the folder.
        const auto second = unlockedWindow(folder.location());
        QVERIFY(second);
        second->createEntry(QStringLiteral("Band"), {}, {}, {}, false, {});
        second->createEntry(QStringLiteral("Zoo"), {}, {}, {}, false, {});
        // This save finds the entries of the other window and takes them in. The message in the
        // status bar confirms that a merge took place and the file was not simply written over.
        window->saveVault();
        QCOMPARE(window->statusBar()->currentMessage(), Quillmarte::mergedChangesText());
        break;
    }
    case Refill::SwitchProfile: {
        Database database;
        database.replaceFromDocument(
            QJsonDocument(entriesFromPatterns({QStringLiteral("Pantry"), QStringLiteral("Oak")})));
        QVERIFY(
            database.save(reinterpret_cast<const char16_t*>(passphrase.utf16()), other.location(), false));
        window->changeProfile(other.location());
        QVERIFY(!window->lockStatePointer()->isLocked());
        break;
    }
    }

    // Sorted, because pinned rows and merged entries may stand in an order that is not the point
    // of this test.
    QStringList all = titles(*window);
    all.sort();
    QCOMPARE(all, titlesAfter);
    // The text as it is now: a lock on the way may have cleared it.
    const QString asked = search->text().toLower();
    QStringList matching;
    for (const QString& title : titles(*window)) {
        if (title.toLower().contains(asked))
            matching << title;
    }
    QCOMPARE(visibleTitles(*window), matching);
    QCOMPARE(countLabelText(*window), countText(int(matching.size())));
    // The test does not lay down whether a selection survives the refill. It asks that the actions
    // and the details strip agree with whatever is selected now.
    const CustomListWidgetItem* selected = visibleSelectedItem(window->form()->listWidget);
    QVERIFY(allEnabled(*window, selected != nullptr));
    // Entries from the patterns have an empty URL and no tags, so the user name is all that the
    // strip shows for them.
    QCOMPARE(window->form()->labelDetails->text(),
             selected ? QStringLiteral("User: user of ") + selected->text() : QString());
}

void TestEntryList::copyUserKeyInSearchField_data()
{
    QTest::addColumn<bool>("selectRow");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("row selected: its user name") << true << "user of Bank";
    QTest::newRow("no row selected: nothing") << false << "untouched";
}

// Ctrl+U copies the selected entry's user name in the search field as
// anywhere in the window; the field keeps its text.
void TestEntryList::copyUserKeyInSearchField()
{
    QFETCH(bool, selectRow);
    QFETCH(QString, clipboard);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank")}));
    QLineEdit* field = window->form()->lineEditSearch;
    // Bank stays visible under this search, so it can be selected while the field holds text.
    field->setText(QStringLiteral("ban"));
    if (selectRow)
        window->form()->listWidget->setCurrentRow(1);
    QVERIFY(activate(*window));
    field->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

    press(*window, Qt::Key_U, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // A field that handled the key itself would have lost its text here, and the text would be on
    // the clipboard in place of the user name.
    QCOMPARE(field->text(), QStringLiteral("ban"));
    QCOMPARE(QApplication::focusWidget(), field);
}

// A line edit under X11 key bindings erases its whole text with Ctrl+U (and
// puts it on the clipboard); the offscreen platform has no such binding. The
// test above is run again on an X server, where the field has it.
void TestEntryList::copyUserKeyWhereTheFieldErasesWithIt()
{
    // Where the binding exists, the data-driven test has already met it in this run, and a second
    // run would add nothing.
    if (!QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine).isEmpty())
        QSKIP("The field binds Ctrl+U here: the test above shows it.");
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        QSKIP("No xvfb-run to start an X server with.");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The X keymap library reads a string past its end where it knows the
    // length, which AddressSanitizer's strict string checks take for an
    // overflow; the program's own strings stay under the strict checks.
    const QString sanitizerOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // The setting is put at the end, after a colon, so that it overrides an earlier value of the
    // same option. Without any options in the environment there is nothing to relax.
    if (!sanitizerOptions.isEmpty())
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizerOptions + QStringLiteral(":strict_string_checks=0"));
    child.setProcessEnvironment(environment);
    child.setProgram(xvfbRun);
    // "-a" lets xvfb-run look for a free server number, so several runs can go on side by side.
    // The child is this same program, limited to one test function by its name, so it does not get
    // to this test and start a child again.
    child.setArguments({QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                        QStringLiteral("copyUserKeyInSearchField")});
    const ChildOutcome outcome = runToEnd(child);

    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    // Skipped rows would also end with exit code 0, so the passes are counted: one line for each
    // of the two data rows. A row added to copyUserKeyInSearchField_data needs this number raised.
    QCOMPARE(outcome.output.count("PASS   : TestEntryList::copyUserKeyInSearchField("), 2);
}

void TestEntryList::enterInSearchOpensFirstVisibleRow_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("opened"); // empty: no editor

    QTest::newRow("no search: the top row") << ""
                                            << "Mail";
    // Shop also contains "o" and is the selected row, yet Forum stands above it and is the one to
    // open.
    QTest::newRow("first rows hidden") << "o"
                                       << "Forum";
    QTest::newRow("nothing matches") << "xyz"
                                     << "";
}

// Lists Mail, Bank, Forum, Shop; Shop is selected before the key, which
// opens the first row the search shows, as Enter on that row would.
void TestEntryList::enterInSearchOpensFirstVisibleRow()
{
    QFETCH(QString, search);
    QFETCH(QString, opened);

    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"),
                                       QStringLiteral("Forum"), QStringLiteral("Shop")}));
    QLineEdit* field = window->form()->lineEditSearch;
    window->form()->listWidget->setCurrentRow(3);
    QVERIFY(activate(*window));
    field->setFocus();
    QTest::keyClicks(field, search);

    QStringList editors;
    {
        ModalAnswerer answerer([&editors](QWidget* modal) {
            if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
                editors << editor->windowTitle() + QLatin1Char('|') + editor->GetTitle();
                // Rejected, so the entry stays as it is and the key press can return.
                editor->reject();
            }
        });
        press(*window, Qt::Key_Return);
        QTest::qWait(50);
    }

    QCOMPARE(editors, opened.isEmpty() ? QStringList() : QStringList{QStringLiteral("Edit Entry|") + opened});
    // The opened row is also the selected one afterwards. When nothing matches, Shop has been
    // hidden and has lost its selection, so nothing is selected.
    QCOMPARE(selectedTitle(*window), opened);
    QCOMPARE(field->text(), search);
}

// The lock empties the list and renews its layout; after the next unlock it
// is the same list, set up as before: rows shown one below the other, a click
// selects and shows the details, a double click opens the editor, and Down
// in the search field goes to the first row.
void TestEntryList::listWorksAfterLockAndUnlock()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    // Without this save the entries would exist in memory alone, and the unlock below would have
    // nothing to fill the list from.
    window->saveVault();
    QListWidget* list = window->form()->listWidget;
    // Taken before the lock, to compare with the settings after the unlock.
    const QStringList settings = listSettings(list);
    const QStringList rows{QStringLiteral("Mail"), QStringLiteral("Bank"), QStringLiteral("Forum")};
    QCOMPARE(titles(*window), rows);

    QVERIFY(window->lockVault());
    QVERIFY(window->lockStatePointer()->isLocked());
    QCOMPARE(list->count(), 0);
    {
        // The answerer needs to live until the wait in this block ends, since the passphrase is
        // asked for while events are being processed.
        PassphraseAnswerer answerer(window.get(), window->settingsObject());
        answerer.enqueue(passphrase);
        window->showNormal();
        window->PostActivate();
        QVERIFY(QTest::qWaitFor([&window] { return !window->lockStatePointer()->isLocked(); }, 15000));
    }

    // The list has to be the very same object and not a new one in its place, because everything
    // that holds a pointer to it, this test included, goes on using it.
    QCOMPARE(window->form()->listWidget, list);
    QCOMPARE(list->objectName(), QStringLiteral("listWidget"));
    QCOMPARE(listSettings(list), settings);
    QCOMPARE(titles(*window), rows);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Lets a layout that the list has put off take place, so that the rectangles measured below
    // are final.
    QCoreApplication::processEvents();
    // QRect::bottom() is the last line inside the rectangle, so rows that touch differ by one: a
    // row from 0 to 19 is followed by one starting at 20. Rows laid out side by side or on top of
    // each other would fail.
    for (int row = 1; row < list->count(); ++row)
        QCOMPARE(list->visualItemRect(list->item(row)).top(),
                 list->visualItemRect(list->item(row - 1)).bottom() + 1);

    clickRow(*window, 1);
    QCOMPARE(selectedTitle(*window), QStringLiteral("Bank"));
    QVERIFY(allEnabled(*window, true));
    QCOMPARE(window->form()->labelDetails->text(), QStringLiteral("User: user of Bank"));

    QStringList editors;
    {
        ModalAnswerer answerer([&editors](QWidget* modal) {
            if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
                editors << editor->GetTitle();
                editor->reject();
            }
        });
        // What the window system delivers for a double click.
        const QPoint centre = list->visualItemRect(list->item(2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::qWait(50);
    }
    // Exactly one editor, for the row that was double-clicked. The single click that comes first
    // must not open one.
    QCOMPARE(editors, QStringList{QStringLiteral("Forum")});

    // The editor took the activation away while it was open, so the window is made active again
    // before the focus is set.
    QVERIFY(activate(*window));
    QLineEdit* field = window->form()->lineEditSearch;
    field->setFocus();
    press(*window, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), list);
    // Forum was the selected row until now, so Down has moved the selection to the top and not on
    // from where it was.
    QCOMPARE(selectedTitle(*window), QStringLiteral("Mail"));
}

// Supplies main() with the application object and runs the slots. The moc file has to be included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEntryList)
#include "tst_entrylist.moc"

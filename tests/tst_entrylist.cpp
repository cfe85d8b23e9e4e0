// The entry list of an unlocked main window on the offscreen platform: the
// order of the rows, the count label, the title search, Escape in the search
// field and the item actions that follow the selection.

#include "app/appidentity.h"
#include "app/resources.h"
#include "app/settingskeys.h"
#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/quillmarte.h"
#include "support/passphraseanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "ui_quillmarte.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <memory>

namespace {

const QString passphrase = QStringLiteral("correct horse battery");

// An unlocked window over an empty folder: the new-vault dialog is answered,
// and the tests put their entries into the store themselves.
std::unique_ptr<Quillmarte> unlockedWindow(const QString& location)
{
    QSettings().setValue(SettingsKeys::DatafileLocation, location);
    auto window = std::make_unique<Quillmarte>(false);
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    window->show();
    const bool ready = QTest::qWaitFor(
        [&window] { return window->statusBar()->currentMessage() == QLatin1String("Ready"); }, 15000);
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
        title.chop(1);
        entry.insert(QStringLiteral("pinned"), true);
    } else if (title.endsWith(QLatin1Char('?'))) {
        title.chop(1);
    } else {
        entry.insert(QStringLiteral("pinned"), false);
    }
    entry.insert(QStringLiteral("title"), title);
    entry.insert(QStringLiteral("user"), QStringLiteral("user of ") + title);
    entry.insert(QStringLiteral("password"), QStringLiteral("pw"));
    entry.insert(QStringLiteral("url"), QString());
    entry.insert(QStringLiteral("notes"), QString());
    entry.insert(QStringLiteral("ID"),
                 QStringLiteral("{00000000-0000-4000-8000-%1}").arg(index, 12, 10, QLatin1Char('0')));
    return entry;
}

QJsonArray entriesFromPatterns(const QStringList& patterns)
{
    QJsonArray entries;
    for (int i = 0; i < patterns.size(); ++i)
        entries.append(entryFromPattern(patterns.at(i), i));
    return entries;
}

void fill(Quillmarte& window, const QJsonArray& entries)
{
    window.entryStore().replaceFromDocument(QJsonDocument(entries));
    window.populateEntryList();
}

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

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The entry count is the status bar's only label.
QString countLabelText(const Quillmarte& window)
{
    const auto* label = window.statusBar()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return label ? label->text() : QStringLiteral("(no count label)");
}

QString countText(int rows)
{
    return QString::number(rows) + QStringLiteral(" entries ");
}

QList<QAction*> itemActions(const Quillmarte& window)
{
    const Ui::QuillmarteClass* form = window.form();
    return {form->actionEdit,         form->actionClone,        form->actionDelete,
            form->actionCopyPassword, form->actionCopyUsername, form->actionOpen_in_Browser};
}

bool allEnabled(const Quillmarte& window, bool enabled)
{
    for (const QAction* action : itemActions(window)) {
        if (action->isEnabled() != enabled)
            return false;
    }
    return true;
}

void clickRow(Quillmarte& window, int row)
{
    QListWidget* list = window.form()->listWidget;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class TestEntryList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fillOrder_data();
    void fillOrder();
    void refillAgreesWithRowByRow();
    void emptyRefillKeepsCount();

    void search_data();
    void search();
    void searchFollowsTyping();
    void rowAddedDuringSearchIsVisible_data();
    void rowAddedDuringSearchIsVisible();
    void escapeInSearchField_data();
    void escapeInSearchField();

    void itemActionsFollowSelection();
};

void TestEntryList::initTestCase()
{
    prepareTestApplication();
}

void TestEntryList::init()
{
    QSettings().clear();
}

void TestEntryList::fillOrder_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("pinned ones first, the later stored higher")
        << QStringList{"A*", "B", "C*", "D"} << QStringList{"C", "A", "B", "D"};
    QTest::newRow("none pinned: store order, no sorting")
        << QStringList{"zeta", "Alpha", "beta", "Alpha"} << QStringList{"zeta", "Alpha", "beta", "Alpha"};
    QTest::newRow("all pinned: reverse store order")
        << QStringList{"A*", "B*", "C*"} << QStringList{"C", "B", "A"};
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
    QVERIFY(!pin.isNull() && !noPin.isNull() && pin != noPin);
    for (int row = 0; row < expected.size(); ++row) {
        const CustomListWidgetItem* item = rowItem(*window, row);
        QVERIFY(item);
        const QJsonObject entry = window->entryStore().findEntry(item->id());
        QCOMPARE(entry.value(QStringLiteral("title")).toString(), item->text());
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
    for (int i = 0; i < 24; ++i)
        patterns << QStringLiteral("Entry %1").arg(i) + ((i * 7) % 5 < 2 ? QStringLiteral("*") : QString());
    const QJsonArray entries = entriesFromPatterns(patterns);
    window->entryStore().replaceFromDocument(QJsonDocument(entries));
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        window->addEntryItem(entry.value(QStringLiteral("title")).toString(),
                             entry.value(QStringLiteral("ID")).toString(),
                             entry.value(QStringLiteral("pinned")).toBool());
    }
    const QStringList builtRowByRow = rowRecords(*window);
    const QString countRowByRow = countLabelText(*window);

    window->populateEntryList();

    QCOMPARE(rowRecords(*window), builtRowByRow);
    QCOMPARE(countLabelText(*window), countRowByRow);
    QCOMPARE(countRowByRow, countText(patterns.size()));
}

void TestEntryList::emptyRefillKeepsCount()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window, entriesFromPatterns({QStringLiteral("Only")}));
    QCOMPARE(countLabelText(*window), QStringLiteral("1 entries "));

    fill(*window, QJsonArray());

    QCOMPARE(window->form()->listWidget->count(), 0);
    QCOMPARE(countLabelText(*window), QStringLiteral("1 entries "));
}

void TestEntryList::search_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visible");

    const QStringList store{"my password", "Mail", "Bank account", "über Straße", "two  blanks", "İstanbul"};
    QTest::newRow("upper case finds lower case") << store << "PASS" << QStringList{"my password"};
    QTest::newRow("anywhere in the title") << store << "ccou" << QStringList{"Bank account"};
    QTest::newRow("a user name does not match") << store << "user of Mail" << QStringList{};
    QTest::newRow("non-ASCII lower-casing") << store << "ÜBER" << QStringList{"über Straße"};
    QTest::newRow("full lower-casing: İ becomes i and a dot")
        << store << "i" << QStringList{"Mail", "İstanbul"};
    QTest::newRow("one blank") << store << " "
                               << QStringList{"my password", "Bank account", "über Straße", "two  blanks"};
    QTest::newRow("blanks are not trimmed") << store << "  " << QStringList{"two  blanks"};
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
    list->setCurrentRow(1);
    const QString storedBefore = QJsonDocument(window->entryStore().entries()).toJson();

    window->form()->lineEditSearch->setText(QStringLiteral("something else"));
    window->form()->lineEditSearch->setText(text);

    QCOMPARE(visibleTitles(*window), visible);
    QCOMPARE(list->count(), store.size());
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(QString(QJsonDocument(window->entryStore().entries()).toJson()), storedBefore);
}

// Each keystroke changes only the rows whose visibility changes; after every
// step the list must look as if all rows had been shown and the
// non-matching ones hidden.
void TestEntryList::searchFollowsTyping()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    const QStringList store{"Paypal*", "pastebin", "Spa", "apple", "Pass*", "bank", "Zapp"};
    fill(*window, entriesFromPatterns(store));
    QLineEdit* search = window->form()->lineEditSearch;

    const QStringList steps{"p", "pa", "pas", "pa", "", "ap", "app", "x", "", "A"};
    for (const QString& step : steps) {
        search->setText(step);
        QStringList expected;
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

    window->addEntryItem(QStringLiteral("Shop"), QStringLiteral("{00000000-0000-4000-8000-00000000aaaa}"),
                         pinned);

    const QListWidget* list = window->form()->listWidget;
    const int newRow = pinned ? 0 : list->count() - 1;
    QCOMPARE(list->item(newRow)->text(), QStringLiteral("Shop"));
    QVERIFY(!list->isRowHidden(newRow));
    QCOMPARE(visibleTitles(*window).size(), 2);
    QCOMPARE(countLabelText(*window), countText(4));

    // The next change of the text applies to every row again.
    search->setText(QStringLiteral("ban"));
    QCOMPARE(visibleTitles(*window), QStringList{QStringLiteral("Bank")});
}

void TestEntryList::escapeInSearchField_data()
{
    QTest::addColumn<QString>("textBefore");
    QTest::addColumn<bool>("inSearchField"); // false: Escape goes to the list
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("textChanges");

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
    qApp->installEventFilter(window.get());
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    QLineEdit* search = window->form()->lineEditSearch;

    // Typed keys reach the field through the filter.
    QTest::keyClicks(search, textBefore);
    QCOMPARE(search->text(), textBefore);
    QSignalSpy changes(search, &QLineEdit::textChanged);

    QWidget* target = inSearchField ? static_cast<QWidget*>(search) : window->form()->listWidget;
    QTest::keyClick(target, Qt::Key_Escape);

    QCOMPARE(search->text(), textAfter);
    QCOMPARE(changes.count(), textChanges);
    QCOMPARE(visibleTitles(*window).size(), textAfter.isEmpty() ? 3 : 1);
    qApp->removeEventFilter(window.get());
}

void TestEntryList::itemActionsFollowSelection()
{
    TempVaultFolder folder;
    const auto window = unlockedWindow(folder.location());
    QVERIFY(window);
    fill(*window,
         entriesFromPatterns({QStringLiteral("Mail*"), QStringLiteral("Bank"), QStringLiteral("Forum")}));
    QListWidget* list = window->form()->listWidget;
    QVERIFY(allEnabled(*window, false));

    // A selection made with the keyboard alone leaves the actions disabled...
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->selectedItems().size(), 1);
    QVERIFY(allEnabled(*window, false));

    clickRow(*window, 2);
    QCOMPARE(list->selectedItems().value(0), list->item(2));
    QVERIFY(allEnabled(*window, true));

    // ...and enabled when a click had enabled them.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->selectedItems().value(0), list->item(1));
    QVERIFY(allEnabled(*window, true));

    list->clearSelection();
    QVERIFY(allEnabled(*window, false));

    clickRow(*window, 0);
    QVERIFY(allEnabled(*window, true));
    window->populateEntryList();
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(allEnabled(*window, false));
}

QTEST_MAIN(TestEntryList)
#include "tst_entrylist.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tag list beside the entry list, on an unlocked main window on the
// offscreen platform: when it shows, the tree it makes of the tag paths, the
// filter it adds to the search, its keyboard paths, and how it follows the
// entries through changes, refills and a lock.

#include "mainwindow/quillmarte.h"
#include "mainwindow/tagtree.h"
#include "support/modalanswerer.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/entry.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

namespace {

// Fixture hands this to WindowOverVault together with the entries, so the vault that a test
// unlocks is made under the same passphrase.
const QString passphrase = QStringLiteral("correct horse battery");

// Makes the stored form of one entry. The ID is derived from the title, so two entries with one
// title in the same vault would also share their ID. The user name repeats the title, so a search
// word taken from the title matches there as well.
QJsonObject entry(const QString& title, const QJsonValue& tags)
{
    QJsonObject object{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), QStringLiteral("user of ") + title},
                       {QStringLiteral("password"), QStringLiteral("pw")},
                       {QStringLiteral("pinned"), false},
                       {QStringLiteral("ID"), QStringLiteral("{id of %1}").arg(title)}};
    // Undefined stands for an entry with no "tags" key at all. An empty array or a value of the
    // wrong type is stored as given, which lets the rows below tell these cases apart.
    if (!tags.isUndefined())
        object.insert(QStringLiteral("tags"), tags);
    return object;
}

// An empty list still writes the key, with an empty array; entry() with Undefined is the way to
// leave it out.
QJsonObject tagged(const QString& title, const QStringList& tags)
{
    return entry(title, QJsonArray::fromStringList(tags));
}

// Lists as Db, Mail, Shop, Bank, Plain.
QJsonArray sampleEntries()
{
    // The tags are picked to collide. "Workshop" begins with "Work" but is no child of it,
    // "Work/Servers" exists only as a step on the way to Db, Mail has two tags, and lower-case
    // "finance" shows whether sorting heeds case.
    return {tagged(QStringLiteral("Db"), {QStringLiteral("Work/Servers/Db")}),
            tagged(QStringLiteral("Mail"), {QStringLiteral("Work"), QStringLiteral("Home")}),
            tagged(QStringLiteral("Shop"), {QStringLiteral("Workshop")}),
            tagged(QStringLiteral("Bank"), {QStringLiteral("finance")}),
            entry(QStringLiteral("Plain"), QJsonValue::Undefined)};
}

// The tree as lines, two blanks of indent a level; a "*" marks the current
// item. Empty while the tree is hidden.
QStringList treeLines(const QTreeWidget* tree)
{
    // isHidden() reads the tree's own hide flag, so the result does not depend on whether the
    // window around it is on screen.
    QStringList lines;
    if (tree->isHidden())
        return lines;
    // A lambda cannot call itself by name, hence the std::function captured by reference. The
    // invisible root is not printed and its children get depth 0, so the tag "Work/Servers/Db"
    // ends as "Db" behind four blanks.
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem* child = item->child(i);
            lines << QString(depth * 2, QLatin1Char(' ')) + child->text(0) +
                         (child == tree->currentItem() ? QStringLiteral("*") : QString());
            walk(child, depth + 1);
        }
    };
    walk(tree->invisibleRootItem(), 0);
    return lines;
}

// Finds the item for a tag path by matching the text of one path step at each level, with regard
// to case. The empty path means the first top-level item, which is "All entries" in a filled tree.
// The result is null when a step has no item or the tree is empty.
QTreeWidgetItem* itemOf(const QTreeWidget* tree, const QString& path)
{
    if (path.isEmpty())
        return tree->topLevelItem(0);
    QTreeWidgetItem* item = nullptr;
    const QTreeWidgetItem* parent = tree->invisibleRootItem();
    for (const QString& part : path.split(QLatin1Char('/'))) {
        // Cleared for each step, so that a step without a match ends in null and not in the parent
        // found before it. It also lets the inner loop stop at the first match.
        item = nullptr;
        for (int i = 0; i < parent->childCount() && !item; ++i) {
            if (parent->child(i)->text(0) == part)
                item = parent->child(i);
        }
        if (!item)
            return nullptr;
        parent = item;
    }
    return item;
}

// The filter hides rows and leaves them in the list, so count() alone says nothing about what the
// user sees. Titles come in list order, and equal titles appear once for each row.
QStringList visibleTitles(const QListWidget* list)
{
    QStringList titles;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->isRowHidden(row))
            titles << list->item(row)->text();
    }
    return titles;
}

// An unlocked main window over a vault of its own, with shortcuts to the tag tree and the search
// field. Each test, and each pass of filterWithSearch(), builds a new one, so a choice or a
// deletion cannot reach the next. The constructor cannot fail a test, which is why the tests check
// `unlocked` before they touch the tree.
class Fixture : public WindowOverVault
{
public:
    explicit Fixture(const QJsonArray& entries = sampleEntries()) : WindowOverVault(entries, passphrase)
    {
        unlock();
    }

    QTreeWidget* tree() const { return window->form()->treeTags; }
    QLineEdit* search() const { return window->form()->lineEditSearch; }

    // A click on the tag, as the user chooses it.
    bool choose(const QString& path) const
    {
        QTreeWidgetItem* item = itemOf(tree(), path);
        if (!item)
            return false;
        // visualItemRect() answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the tree. Comparing the current item afterwards turns a click that
        // chose something else into false.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
        return tree()->currentItem() == item;
    }

    // Goes through all rows without stopping, so of several equal titles the last one ends up
    // selected. A title that is not in the list leaves the selection as it was.
    void select(const QString& title) const
    {
        for (int row = 0; row < list()->count(); ++row) {
            if (list()->item(row)->text() == title)
                list()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        }
    }

    // The key goes to the window and not to a chosen widget, so shortcuts and the current focus
    // decide who receives it. That routing is what keyboard() checks, and it needs the window to
    // be active.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
};

// What changes the entries while a tag is chosen.
enum class Change { AddWithNewTag, CloneTagged, DeleteLastOfChosen, DeleteEveryTagged, Refill, Lock };

} // namespace

// Lets a Change travel through a QTest data column and QFETCH. The macro specializes a Qt template
// and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestTagTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void treeOfTags_data();
    void treeOfTags();
    void filterWithSearch_data();
    void filterWithSearch();
    void keyboard();
    void followsChanges_data();
    void followsChanges();
};

void TestTagTree::initTestCase()
{
    prepareTestApplication();
}

void TestTagTree::init()
{
    // QTest calls init() before every data row, so settings written by the window of one row do
    // not shape the window of the next.
    QSettings().clear();
}

void TestTagTree::treeOfTags_data()
{
    QTest::addColumn<QJsonArray>("entries");
    QTest::addColumn<QStringList>("lines"); // empty: hidden

    QTest::newRow("no entry has a tag: hidden")
        << QJsonArray{entry(QStringLiteral("A"), QJsonValue::Undefined), tagged(QStringLiteral("B"), {})}
        << QStringList{};
    // A plain string where an array belongs, and an array that holds no strings: neither may
    // produce an item or a branch.
    QTest::newRow("tags of another writer's shape: hidden")
        << QJsonArray{entry(QStringLiteral("A"), QStringLiteral("Work")),
                      entry(QStringLiteral("B"), QJsonArray{1, true})}
        << QStringList{};
    QTest::newRow("the vault's tags, sorted without regard to case")
        << QJsonArray{tagged(QStringLiteral("A"), {QStringLiteral("zeta"), QStringLiteral("Alpha")}),
                      tagged(QStringLiteral("B"), {QStringLiteral("beta"), QStringLiteral("Alpha")})}
        << QStringList{"All entries*", "Alpha", "beta", "zeta"};
    // "finance" comes before "Home", where an order by character code would put it last. "Work" is
    // a tag of Mail and also the first step of Db's path, yet it gets one item.
    QTest::newRow("paths as branches, each step once")
        << sampleEntries()
        << QStringList{"All entries*", "finance", "Home", "Work", "  Servers", "    Db", "Workshop"};
}

void TestTagTree::treeOfTags()
{
    QFETCH(QJsonArray, entries);
    QFETCH(QStringList, lines);

    Fixture fixture(entries);
    QVERIFY(fixture.unlocked);
    QCOMPARE(treeLines(fixture.tree()), lines);
    // isVisibleTo() also takes the parents between the tree and the window into account, so a
    // hidden container around the tree would be noticed here.
    QCOMPARE(fixture.tree()->isVisibleTo(fixture.window.get()), !lines.isEmpty());
}

void TestTagTree::filterWithSearch_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("searchOnly"); // with "All entries"

    const QStringList all{"Db", "Mail", "Shop", "Bank", "Plain"};
    QTest::newRow("all entries") << QString() << QString() << all << all;
    QTest::newRow("a tag and every tag under it")
        << QStringLiteral("Work") << QString() << QStringList{"Db", "Mail"} << all;
    QTest::newRow("a branch no entry has itself")
        << QStringLiteral("Work/Servers") << QString() << QStringList{"Db"} << all;
    QTest::newRow("a leaf") << QStringLiteral("Workshop") << QString() << QStringList{"Shop"} << all;
    // "ma" is found in Mail, and Db drops out although it lies under Work. The search alone gives
    // the same row, since no other sample entry matches.
    QTest::newRow("tag and search together")
        << QStringLiteral("Work") << QStringLiteral("ma") << QStringList{"Mail"} << QStringList{"Mail"};
    QTest::newRow("a search word outside the tag")
        << QStringLiteral("Work") << QStringLiteral("bank") << QStringList{} << QStringList{"Bank"};
    QTest::newRow("tag and tag: together")
        << QStringLiteral("Work") << QStringLiteral("tag:home") << QStringList{"Mail"} << QStringList{"Mail"};
    // "tag:work" also finds Shop through "Workshop", while choosing Work in the tree does not. The
    // search matches part of a tag, the tree goes by whole path steps.
    QTest::newRow("the search alone")
        << QString() << QStringLiteral("tag:work") << QStringList{"Db", "Mail", "Shop"}
        << QStringList{"Db", "Mail", "Shop"};
}

// The chosen tag and the search each hide what they do not ask for, in
// whichever order they were set.
void TestTagTree::filterWithSearch()
{
    QFETCH(QString, tag);
    QFETCH(QString, search);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, searchOnly);

    // The first pass sets the tag and then the search, the second the search and then the tag.
    // Both must end with the same rows.
    for (const bool tagFirst : {true, false}) {
        Fixture fixture;
        QVERIFY(fixture.unlocked);
        QVERIFY(fixture.choose(tag));
        const QStringList tagOnly = visibleTitles(fixture.list());
        // In the second pass the tag was chosen only to record its own filter in tagOnly, so the
        // choice goes back to "All entries" before the search is typed.
        if (!tagFirst)
            QVERIFY(fixture.choose(QString()));
        fixture.search()->setText(search);
        if (!tagFirst)
            QVERIFY(fixture.choose(tag));
        QCOMPARE(visibleTitles(fixture.list()), visible);

        // Clearing the search leaves the tag's filter, and "All entries"
        // the search's.
        fixture.search()->clear();
        QCOMPARE(visibleTitles(fixture.list()), tagOnly);
        // The search is set again because clearing it above removed it, and the last check needs
        // it in force with no tag chosen.
        fixture.search()->setText(search);
        QVERIFY(fixture.choose(QString()));
        QCOMPARE(visibleTitles(fixture.list()), searchOnly);
    }
}

// Alt+T goes to the tags, the arrows choose and the list follows, Enter goes
// on to the list's first row, and Tab leads round the search field, the list
// and the tags.
void TestTagTree::keyboard()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // Focus and shortcuts work only in an active window, so the keys must wait until the platform
    // reports it as active.
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));

    fixture.press(Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.tree());
    // The choice starts on "All entries", so the first step down lands on finance. Reaching
    // Work/Servers with a further Down also shows that the branch is expanded.
    fixture.press(Qt::Key_Down); // finance
    QCOMPARE(visibleTitles(fixture.list()), QStringList{"Bank"});
    fixture.press(Qt::Key_Down); // Home
    fixture.press(Qt::Key_Down); // Work
    QCOMPARE(visibleTitles(fixture.list()), (QStringList{"Db", "Mail"}));
    fixture.press(Qt::Key_Down); // Work/Servers
    QCOMPARE(visibleTitles(fixture.list()), QStringList{"Db"});
    fixture.press(Qt::Key_Up);

    fixture.press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    // Having the focus is not enough: Enter must also select the row. The size is checked before
    // first() is called, and the enabled edit action shows that the window took note of the
    // selection.
    QCOMPARE(fixture.list()->selectedItems().size(), 1);
    QCOMPARE(fixture.list()->selectedItems().first()->text(), QStringLiteral("Db"));
    QVERIFY(fixture.window->form()->actionEdit->isEnabled());

    fixture.press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), fixture.tree());
    fixture.press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), fixture.search());
    fixture.press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    // One step forward to the tags and one back must return to the list, so the round works in
    // both directions.
    fixture.press(Qt::Key_Tab);
    fixture.press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), fixture.list());
    // What the arrows chose is still the filter.
    QCOMPARE(visibleTitles(fixture.list()), (QStringList{"Db", "Mail"}));
}

void TestTagTree::followsChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("visible");

    // Trip is tagged "Travel" and "Work/Trips". The first adds a top-level item, the second a
    // branch under the chosen Work, so Trip shows up in the filtered list at once.
    QTest::newRow("an added entry's new tag joins, the choice stays")
        << Change::AddWithNewTag << "Work"
        << QStringList{"All entries", "finance", "Home",    "Travel",  "Work*",
                       "  Servers",   "    Db",  "  Trips", "Workshop"}
        << QStringList{"Db", "Mail", "Trip"};
    QTest::newRow("a clone keeps the choice")
        << Change::CloneTagged << "Workshop"
        << QStringList{"All entries", "finance", "Home", "Work", "  Servers", "    Db", "Workshop*"}
        << QStringList{"Shop", "Shop"};
    // Shop alone holds "Workshop", so its deletion takes the chosen item away and the choice falls
    // back to "All entries".
    QTest::newRow("the chosen tag's last entry deleted: all entries")
        << Change::DeleteLastOfChosen << "Workshop"
        << QStringList{"All entries*", "finance", "Home", "Work", "  Servers", "    Db"}
        << QStringList{"Db", "Mail", "Bank", "Plain"};
    QTest::newRow("the last tagged entry deleted: hidden")
        << Change::DeleteEveryTagged << "finance" << QStringList{} << QStringList{"Plain"};
    QTest::newRow("a refill keeps the choice")
        << Change::Refill << "Work/Servers"
        << QStringList{"All entries", "finance", "Home", "Work", "  Servers*", "    Db", "Workshop"}
        << QStringList{"Db"};
    QTest::newRow("a lock empties the tree") << Change::Lock << "Work" << QStringList{} << QStringList{};
}

void TestTagTree::followsChanges()
{
    QFETCH(Change, change);
    QFETCH(QString, chosen);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, visible);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    QVERIFY(fixture.choose(chosen));
    // Deletes one entry and then chooses finance again, so that a tag is chosen between deletions.
    // The result of that last choose() is ignored, because after Bank is gone there is no finance
    // item and it returns false. The answerer is created before the delete so that it is in place
    // while the call runs.
    const auto deleteEntry = [&fixture](const QString& title) {
        // The filter would hide it from the commands.
        fixture.choose(QString());
        fixture.select(title);
        ModalAnswerer answerer;
        fixture.window->deleteSelectedItem();
        fixture.choose(QStringLiteral("finance"));
    };
    switch (change) {
    case Change::AddWithNewTag: {
        Entry trip;
        trip.title = QStringLiteral("Trip");
        trip.setTags({QStringLiteral("Travel"), QStringLiteral("Work/Trips")});
        fixture.window->createEntry(trip);
        break;
    }
    case Change::CloneTagged:
        fixture.select(QStringLiteral("Shop"));
        fixture.window->cloneEntry();
        break;
    case Change::DeleteLastOfChosen: {
        fixture.select(QStringLiteral("Shop"));
        ModalAnswerer answerer;
        fixture.window->deleteSelectedItem();
        break;
    }
    case Change::DeleteEveryTagged:
        // Bank is the holder of "finance" and goes last, so the tag can be chosen again after each
        // of the other three.
        for (const char* title : {"Db", "Mail", "Shop", "Bank"})
            deleteEntry(QLatin1String(title));
        break;
    case Change::Refill:
        fixture.window->populateEntryList();
        break;
    case Change::Lock:
        QVERIFY(fixture.window->lockVault());
        QVERIFY(fixture.window->lockStatePointer()->isLocked());
        // treeLines() is empty for a hidden tree whatever it holds, so the items are counted here:
        // a lock must remove the tags themselves and not just hide them.
        QCOMPARE(fixture.tree()->topLevelItemCount(), 0);
        QCOMPARE(fixture.window->findChild<TagTree*>()->chosenTag(), QString());
        break;
    }
    QCOMPARE(treeLines(fixture.tree()), lines);
    QCOMPARE(visibleTitles(fixture.list()), visible);
    // An empty result from treeLines() could also come from a tree that is shown without items.
    // This tells the two apart.
    QCOMPARE(fixture.tree()->isHidden(), lines.isEmpty());
}

QTEST_MAIN(TestTagTree)
#include "tst_tagtree.moc"

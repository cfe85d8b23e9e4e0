// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The duplicate password report: its table and label against a plain
// pairwise comparison, and edits made from it on an unlocked main
// window (offscreen platform, dialogs answered from a timer).

#include "app/resources.h"
#include "dialogs/addnewentry.h"
#include "dialogs/duplicatedialog.h"
#include "mainwindow/quillmarte.h"
#include "support/duplicateoracle.h"
#include "support/modalanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

const QString passphrase = QStringLiteral("correct horse battery");

// The report's table, one "title/ID ~ title/ID" line a row.
QString describeTable(const QTableWidget* table)
{
    // The cells are turned back into DuplicatePair values, so that the same describe() formats the
    // table and the oracle's result, and a difference between the two texts is a difference in the
    // pairs or their order.
    QVector<DuplicatePair> pairs;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* first = dynamic_cast<CustomQTableWidgetItem*>(table->item(row, 0));
        const auto* second = dynamic_cast<CustomQTableWidgetItem*>(table->item(row, 1));
        // The cast gives null both for an empty cell and for an item of another class. The message
        // takes the place of the whole description, so the comparison in the test fails and shows
        // which row is at fault.
        if (!first || !second)
            return QStringLiteral("(row %1 lacks an entry cell)").arg(row);
        pairs.append({first->text(), first->id(), second->text(), second->id()});
    }
    return describe(pairs);
}

// The label's wording for a number of pairs: 0 gives "No duplicates found.", 1 gives "Same
// passwords reused 1 time" and 3 gives "Same passwords reused 3 times". It counts pairs and not
// entries, so three entries with one password count as 3.
QString expectedLabel(qsizetype pairs)
{
    return pairs == 0 ? QStringLiteral("No duplicates found.")
                      : QStringLiteral("Same passwords reused ") + QString::number(pairs) +
                            (pairs == 1 ? QStringLiteral(" time") : QStringLiteral(" times"));
}

// A window unlocked over a vault holding `entries`.
class Fixture : public WindowOverVault
{
public:
    // The constructor does not report a failed unlock, so a test has to check fixture.unlocked
    // before it uses the window.
    explicit Fixture(const QJsonArray& entries) : WindowOverVault(entries, passphrase) { unlock(); }
};

} // namespace

// Lets std::optional<QString> be the type of a test data column. It has to stand outside any
// namespace and before the first addColumn() or QFETCH that uses the type.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestDuplicates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void reportMatchesPairwise_data();
    void reportMatchesPairwise();
    void reportWindow();
    void editFromReport_data();
    void editFromReport();
    void editActsOnTheCellsOwnEntry_data();
    void editActsOnTheCellsOwnEntry();
};

// Runs once and ahead of the first init(), so the application is prepared before QSettings is
// first opened.
void TestDuplicates::initTestCase()
{
    prepareTestApplication();
}

// Runs before each test function and each data row. The dialogs are given the same default
// settings that are cleared here, so nothing one row stores there reaches the next.
void TestDuplicates::init()
{
    QSettings().clear();
}

// The shared cases bring their own columns, "entries" and "expectedPairs", which the test fetches
// by these names.
void TestDuplicates::reportMatchesPairwise_data()
{
    addDuplicateCases();
}

void TestDuplicates::reportMatchesPairwise()
{
    QFETCH(QJsonArray, entries);
    QFETCH(int, expectedPairs);

    // The oracle is held against the case's written count first. Otherwise the oracle and the
    // report could agree on a wrong result.
    QCOMPARE(pairwiseOracle(entries).size(), expectedPairs);

    Database database;
    database.replaceFromDocument(QJsonDocument(entries));
    // The database and the settings are declared before the report, which gets their addresses, so
    // they are destroyed after it.
    QSettings settings;
    DuplicateDialog report(nullptr, &database, &settings);
    const auto* table = report.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->rowCount(), expectedPairs);
    // The store gives an element without "ID" a fresh one, so the report is
    // checked against the stored entries.
    QCOMPARE(describeTable(table), describe(pairwiseOracle(database.entries().toJsonArray())));
    QCOMPARE(report.findChild<QLabel*>(QStringLiteral("labelInfo"))->text(), expectedLabel(expectedPairs));
    // Opening the report is not an edit, even though the store has just filled in missing IDs.
    QVERIFY(!report.entriesChanged());
}

// Uses an empty database, since the window's looks do not depend on the entries. Equal minimum and
// maximum sizes make the window one of fixed size.
void TestDuplicates::reportWindow()
{
    Database database;
    QSettings settings;
    DuplicateDialog report(nullptr, &database, &settings);
    QCOMPARE(report.windowTitle(), QStringLiteral("Duplicate Passwords"));
    QCOMPARE(report.size(), QSize(413, 282));
    QCOMPARE(report.minimumSize(), report.maximumSize());
    // The mask holds two flags and the test fails if either is set: the title bar offers no system
    // menu and no close button.
    QVERIFY(!(report.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)));
    QCOMPARE(report.windowModality(), Qt::ApplicationModal);
    QCOMPARE(report.findChild<QPushButton*>(QStringLiteral("okButton"))->text(), QStringLiteral("Close"));
}

// Bank, Mail and Shop share a password, which gives three pairs. A new password for Bank leaves
// the pair of Mail and Shop. Typing the same password again keeps three pairs, but a saved entry
// goes to the end, so the order becomes Mail, Shop, Bank and the pairs are listed from that order.
void TestDuplicates::editFromReport_data()
{
    QTest::addColumn<std::optional<QString>>("newPassword"); // none: the editor is cancelled
    QTest::addColumn<bool>("escape");                        // else Close
    QTest::addColumn<bool>("byEnter");                       // else a double-click opens the entry
    QTest::addColumn<QString>("tableAfterEdit");

    const QString untouched = QStringLiteral("Bank/1 ~ Mail/2\nBank/1 ~ Shop/3\nMail/2 ~ Shop/3");
    QTest::newRow("new password, Close") << std::optional<QString>(QStringLiteral("fresh")) << false << false
                                         << QStringLiteral("Mail/2 ~ Shop/3");
    QTest::newRow("new password, Escape") << std::optional<QString>(QStringLiteral("fresh")) << true << false
                                          << QStringLiteral("Mail/2 ~ Shop/3");
    QTest::newRow("opened with Enter, new password") << std::optional<QString>(QStringLiteral("fresh"))
                                                     << false << true << QStringLiteral("Mail/2 ~ Shop/3");
    QTest::newRow("unchanged: the entry moves to the end")
        << std::optional<QString>(QStringLiteral("same")) << false << false
        << QStringLiteral("Mail/2 ~ Shop/3\nMail/2 ~ Bank/1\nShop/3 ~ Bank/1");
    QTest::newRow("editor cancelled") << std::optional<QString>() << false << false << untouched;
    QTest::newRow("editor cancelled, Escape") << std::optional<QString>() << true << false << untouched;
    QTest::newRow("opened with Enter, editor cancelled")
        << std::optional<QString>() << false << true << untouched;
}

// The menu action opens the report, and the rest of the work is done by the callback that the
// answerer calls with the open modal dialog. The callback walks through the stages: it opens
// Bank's editor from the report, saves or cancels there, reads the updated report and closes it.
// The checks follow once the action has returned.
void TestDuplicates::editFromReport()
{
    QFETCH(std::optional<QString>, newPassword);
    QFETCH(bool, escape);
    QFETCH(bool, byEnter);
    QFETCH(QString, tableAfterEdit);

    // Bank carries a member the program does not know; the edit keeps it.
    QJsonObject bank = entry(QStringLiteral("Bank"), QStringLiteral("same"), QStringLiteral("1"));
    bank.insert(QStringLiteral("colour"), QStringLiteral("blue"));
    // Forum has a password of its own and is in no pair. It stands last, so that the result shows
    // the edited Bank moving behind an entry that the report does not list.
    const QJsonArray stored{bank, entry(QStringLiteral("Mail"), QStringLiteral("same"), QStringLiteral("2")),
                            entry(QStringLiteral("Shop"), QStringLiteral("same"), QStringLiteral("3")),
                            entry(QStringLiteral("Forum"), QStringLiteral("other"), QStringLiteral("4"))};
    Fixture fixture(stored);
    QVERIFY(fixture.unlocked);
    // 2026-12-16T03:12:24Z
    fixture.window->setClock([] { return qint64(1797390744); });
    const QByteArray vaultBefore = fixture.folder.vaultBytes();

    // The callback is called again and again, also while a dialog it has answered is still
    // closing. The stage makes each step happen once, and for that it is moved on before the step
    // that opens or closes a dialog.
    enum class Stage { Report, WaitingForEditor, ReportAgain, Done };
    Stage stage = Stage::Report;
    // What the callback sees is kept here and compared later, because a failed QCOMPARE inside the
    // callback would leave the callback and not the test.
    QString tableBefore;
    QString tableAfter;
    QString labelAfter;
    QByteArray vaultWhileOpen;
    int pollsWithoutEditor = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* editor = qobject_cast<AddNewEntry*>(modal)) {
            // An editor seen in another stage has been answered already and must not be clicked a
            // second time.
            if (stage != Stage::WaitingForEditor)
                return;
            stage = Stage::ReportAgain;
            auto* buttons = editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!newPassword) {
                buttons->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            auto* field = editor->findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"));
            // The old password is removed first, as typed keys would otherwise be added to it. In
            // the row that types "same" the field ends with the text it began with.
            field->clear();
            QTest::keyClicks(field, *newPassword);
            buttons->button(QDialogButtonBox::Save)->click();
            return;
        }
        auto* report = qobject_cast<DuplicateDialog*>(modal);
        if (!report)
            return;
        auto* table = report->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        if (stage == Stage::Report) {
            stage = Stage::WaitingForEditor;
            tableBefore = describeTable(table);
            // After this answer has returned, so that the editor's own loop
            // runs under the timer rather than inside it.
            QTimer::singleShot(0, report, [table, byEnter] {
                // The item at row 0, column 0 is Bank, the first entry of the first pair. The
                // signal is emitted directly, which takes the place of a mouse double-click on the
                // cell.
                if (!byEnter) {
                    emit table->itemDoubleClicked(table->item(0, 0));
                    return;
                }
                // The Enter key acts on the current cell of the table, so a cell has to be chosen
                // and the table focused before the key is sent.
                table->setCurrentCell(0, 0);
                table->setFocus();
                QTest::keyClick(table, Qt::Key_Return);
            });
        } else if (stage == Stage::WaitingForEditor && ++pollsWithoutEditor > 500) {
            report->reject(); // the editor never came: fail instead of hanging
        } else if (stage == Stage::ReportAgain) {
            // The table, the label and the vault's bytes are read while the report is still open.
            // Closing comes last, as it is what lets the window go on to save.
            stage = Stage::Done;
            tableAfter = describeTable(table);
            labelAfter = report->findChild<QLabel*>(QStringLiteral("labelInfo"))->text();
            vaultWhileOpen = fixture.folder.vaultBytes();
            if (escape)
                QTest::keyClick(report, Qt::Key_Escape);
            else
                report->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        }
    });
    // Returns after the report has been closed, so the answerer above must exist before this call.
    fixture.window->form()->actionFind_Duplicates->trigger();

    // A report that was rejected because no editor came leaves the stage at WaitingForEditor, and
    // the test fails here.
    QCOMPARE(stage, Stage::Done);
    QCOMPARE(tableBefore, QStringLiteral("Bank/1 ~ Mail/2\nBank/1 ~ Shop/3\nMail/2 ~ Shop/3"));
    QCOMPARE(tableAfter, tableAfterEdit);
    // One line of the table is one pair, so "Mail/2 ~ Shop/3" gives 1 and the label must end in "1
    // time".
    QCOMPARE(labelAfter, expectedLabel(tableAfterEdit.split(QLatin1Char('\n')).size()));
    // An edit made from the report does not reach the file while the report is open.
    QCOMPARE(vaultWhileOpen, vaultBefore);

    if (!newPassword) {
        QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
        QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), stored);
        return;
    }
    // Saved after the report closed: the edited entry keeps its ID and is
    // last, stamped by the window's clock and with the entry as it was in its
    // history.
    QJsonObject edited = stored.at(0).toObject();
    edited[QStringLiteral("password")] = *newPassword;
    // In the row that types the old password again the entry is equal to the stored one. It has
    // still moved to the end, but it gets no "modified" and no history.
    if (edited != stored.at(0).toObject()) {
        edited[QStringLiteral("modified")] = QStringLiteral("2026-12-16T03:12:24Z");
        edited[QStringLiteral("history")] = QJsonArray{stored.at(0)};
    }
    // Both the window's store and the file on disk must hold this order, so the save is checked as
    // well as the edit in memory.
    const QJsonArray expected{stored.at(1), stored.at(2), stored.at(3), edited};
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), expected);
    QCOMPARE(fixture.vaultOnDisk(), expected);
    QCOMPARE(fixture.titles(), (QStringList{QStringLiteral("Mail"), QStringLiteral("Shop"),
                                            QStringLiteral("Forum"), QStringLiteral("Bank")}));
}

// The two entries form one pair, with Bank in column 0 and Bank (old) in column 1. Each row edits
// one of them and names the other as the one to be left alone.
void TestDuplicates::editActsOnTheCellsOwnEntry_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("kept");

    QTest::newRow("the first of the ID") << 0 << "Bank"
                                         << "Bank (old)";
    QTest::newRow("the second of the ID") << 1 << "Bank (old)"
                                          << "Bank";
}

// Two entries that share an ID and a password (a merge that kept both
// sides' changes): the cell opens its own entry, and the edit replaces that
// one, which keeps the ID and goes to the end.
void TestDuplicates::editActsOnTheCellsOwnEntry()
{
    QFETCH(int, column);
    QFETCH(QString, edited);
    QFETCH(QString, kept);

    const QString id = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
    // With the same ID and the same password on both sides, a lookup by ID would find the first
    // entry for either cell. The title is what tells which one was really opened.
    const QJsonArray stored{entry(QStringLiteral("Bank"), QStringLiteral("same"), id),
                            entry(QStringLiteral("Bank (old)"), QStringLiteral("same"), id)};
    Database database;
    database.replaceFromDocument(QJsonDocument(stored));
    QSettings settings;
    DuplicateDialog report(nullptr, &database, &settings);
    const QDateTime editedAt = QDateTime::fromString(QStringLiteral("2026-12-16T03:12:24Z"), Qt::ISODate);
    report.setClock([editedAt] { return editedAt; });
    auto* table = report.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // arg() fills both places marked %1, so the ID appears on each side of the pair.
    QCOMPARE(describeTable(table), QStringLiteral("Bank/%1 ~ Bank (old)/%1").arg(id));

    QString shown;
    {
        ModalAnswerer answerer([&shown](QWidget* modal) {
            auto* editor = qobject_cast<AddNewEntry*>(modal);
            if (!editor)
                return;
            // The title is read before Save is clicked, while the editor is still open and shows
            // the entry it was given.
            shown = editor->GetTitle();
            auto* field = editor->findChild<QLineEdit*>(QStringLiteral("lineEdit_Password"));
            field->clear();
            QTest::keyClicks(field, QStringLiteral("fresh"));
            editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Save)
                ->click();
        });
        // Comes back after the editor has closed, so "shown" and the database can be compared
        // below. The answerer is destroyed at the end of the block, when there is no dialog left
        // to answer.
        report.cellDoubleClicked(table->item(0, column));
    }

    QCOMPARE(shown, edited);
    QVERIFY(report.entriesChanged());
    const QJsonArray after = database.entries().toJsonArray();
    QCOMPARE(after.size(), 2);
    // 1 - column is the other entry of the pair: for column 0 it is the one at index 1. It must be
    // unchanged and now stand first.
    QCOMPARE(after.at(0).toObject(), stored.at(1 - column).toObject());
    QCOMPARE(after.at(0)[QStringLiteral("title")].toString(), kept);
    // An edit like any other: stamped, and the entry as it was kept in its history.
    QJsonObject expected = stored.at(column).toObject();
    expected[QStringLiteral("password")] = QStringLiteral("fresh");
    expected[QStringLiteral("modified")] = QStringLiteral("2026-12-16T03:12:24Z");
    expected[QStringLiteral("history")] = QJsonArray{stored.at(column)};
    QCOMPARE(after.at(1).toObject(), expected);
    // "fresh" and "same" no longer match, so the open report has to drop its one row and change
    // the label.
    QCOMPARE(report.findChild<QLabel*>(QStringLiteral("labelInfo"))->text(), expectedLabel(0));
}

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"

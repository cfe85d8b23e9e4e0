#include "dialogs/duplicatedialog.h"

#include "dialogs/addnewentry.h"
#include "dialogs/dialogframe.h"
#include "dialogs/lockclose.h"
#include "ui_duplicatedialog.h"
#include "vault/database.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>

CustomQTableWidgetItem::CustomQTableWidgetItem(const QString& text, const QString& id)
    : QTableWidgetItem(text), m_id(id)
{
    if (text.isEmpty())
        setData(Qt::AccessibleTextRole, DialogFrame::untitledEntryName());
}

CustomQTableWidgetItem::~CustomQTableWidgetItem() = default;

DuplicateDialog::DuplicateDialog(QWidget* parent, Database* database, QSettings* settings)
    : QDialog(parent), ui(std::make_unique<Ui::DialogDuplicates>()), database(database), settings(settings)
{
    ui->setupUi(this);

    DialogFrame::removeCloseButton(this);
    setFixedSize(size());
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->tableWidget, &QTableWidget::itemDoubleClicked, this, &DuplicateDialog::cellDoubleClicked);
    ui->tableWidget->installEventFilter(this);

    searchDuplicates();
    LockClose::mark(this, [this] { ui->tableWidget->clear(); });
}

DuplicateDialog::~DuplicateDialog() = default;

// Enter on an entry opens it, as a double-click does, so the report works
// from the keyboard; it would otherwise reach the OK button and close it.
bool DuplicateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->tableWidget && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->tableWidget->currentItem()) {
            cellDoubleClicked(ui->tableWidget->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DuplicateDialog::searchDuplicates()
{
    ui->tableWidget->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const QVector<DuplicatePair> pairs = findDuplicatePairs(database->entries());
    const int rows = static_cast<int>(pairs.size());
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setRowCount(rows);
    ui->labelInfo->setText(duplicateSummary(rows));
    for (int row = 0; row < rows; ++row) {
        const DuplicatePair& pair = pairs.at(row);
        ui->tableWidget->setItem(row, 0, new CustomQTableWidgetItem(pair.firstTitle, pair.firstId));
        ui->tableWidget->setItem(row, 1, new CustomQTableWidgetItem(pair.secondTitle, pair.secondId));
    }

    QApplication::restoreOverrideCursor();
}

void DuplicateDialog::cellDoubleClicked(QTableWidgetItem* item)
{
    const auto* cell = dynamic_cast<CustomQTableWidgetItem*>(item);
    if (!cell)
        return;
    const QString id = cell->id();
    const QJsonObject stored = database->findEntry(id);
    AddNewEntry editor(AddNewEntry::tr("Edit Entry"), true, stored, settings, this);
    // The report's edits go to the store, which the lock then saves.
    LockClose::keepAtLock(&editor, [this, &editor, &stored, &id] {
        if (editor.changedByUser() && editor.canSave())
            store(editor.edited(Entry::fromJson(stored)), id);
        else if (editor.changedByUser())
            emit editDroppedAtLock(editor.GetTitle().trimmed().isEmpty()
                                       ? stored.value(QStringLiteral("title")).toString()
                                       : editor.GetTitle());
    });
    if (editor.exec() != QDialog::Accepted)
        return;
    store(editor.edited(Entry::fromJson(stored)), id);
    searchDuplicates();
}

// The edited entry keeps its ID and the members the editor does not show.
void DuplicateDialog::store(Entry edited, const QString& id)
{
    edited.id = id;
    database->removeEntry(id);
    database->addEntry(edited);
    changed = true;
}

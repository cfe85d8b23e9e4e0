// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <utility>

CustomQTableWidgetItem::CustomQTableWidgetItem(EntryRecordPointer entry)
    : QTableWidgetItem(entry->entryText(EntryRecord::Field::Title)), m_entry(std::move(entry))
{
    if (text().isEmpty())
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
        // Without a current cell, as in an empty report, the key goes on to the base class.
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

    const EntryStore& entries = database->entries();
    const QVector<DuplicatePair> pairs = findDuplicatePairs(entries);
    const int rows = static_cast<int>(pairs.size());
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setRowCount(rows);
    ui->labelInfo->setText(duplicateSummary(rows));
    for (int row = 0; row < rows; ++row) {
        const DuplicatePair& pair = pairs.at(row);
        ui->tableWidget->setItem(row, 0, new CustomQTableWidgetItem(entries.recordPointer(pair.firstIndex)));
        ui->tableWidget->setItem(row, 1, new CustomQTableWidgetItem(entries.recordPointer(pair.secondIndex)));
    }

    QApplication::restoreOverrideCursor();
}

void DuplicateDialog::cellDoubleClicked(QTableWidgetItem* item)
{
    const auto* cell = dynamic_cast<CustomQTableWidgetItem*>(item);
    if (!cell)
        return;
    // The cell's own entry, found by its record: an ID may be shared.
    const EntryRecordPointer record(&cell->entry());
    const qsizetype index = database->entries().indexOfRecord(*record);
    if (index < 0)
        return;
    const QString id = cell->id();
    const QJsonObject stored = database->entries().object(index);
    AddNewEntry editor(AddNewEntry::tr("Edit Entry"), true, stored, settings, this);
    if (editorSetup)
        editorSetup(editor);
    // The report's edits go to the store, which the lock then saves.
    LockClose::keepAtLock(&editor, [this, &editor, &stored, &id, record] {
        if (editor.changedByUser() && editor.canSave())
            store(Entry::fromJson(stored), editor.edited(Entry::fromJson(stored)), id, *record);
        else if (editor.changedByUser())
            emit editDroppedAtLock(editor.GetTitle().trimmed().isEmpty()
                                       ? stored.value(QStringLiteral("title")).toString()
                                       : editor.GetTitle());
    });
    if (editor.exec() != QDialog::Accepted)
        return;
    store(Entry::fromJson(stored), editor.edited(Entry::fromJson(stored)), id, *record);
    searchDuplicates();
}

// The edited entry keeps its ID and the members the editor does not show, in
// place of the cell's own entry, and gains its modified time and history as
// any edit does. The vault may have locked while the editor was open, which
// empties the store.
void DuplicateDialog::store(const Entry& before, Entry edited, const QString& id, const EntryRecord& record)
{
    const qsizetype current = database->entries().indexOfRecord(record);
    if (current < 0)
        return;
    Entry result =
        Entry::edited(before, std::move(edited), clock ? clock() : QDateTime::currentDateTimeUtc());
    result.id = id;
    database->removeEntryAt(current);
    database->addEntry(result);
    changed = true;
}

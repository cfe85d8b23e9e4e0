// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/duplicates.h"
#include "vault/entry.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QTableWidgetItem>
#include <QVector>

#include <functional>
#include <memory>

class AddNewEntry;
class Database;
class QSettings;

namespace Ui {
class DialogDuplicates;
}

// A cell of the report: shows an entry's title and holds its record, shared
// with the store, which names the entry even where another shares its ID.
class CustomQTableWidgetItem : public QTableWidgetItem
{
public:
    explicit CustomQTableWidgetItem(EntryRecordPointer entry);
    ~CustomQTableWidgetItem() override;

    QString id() const { return m_entry->entryText(EntryRecord::Field::Id); }
    const EntryRecord& entry() const { return *m_entry; }

private:
    EntryRecordPointer m_entry;
};

// The report of reused passwords. Edits go to the store at once; the caller
// saves after the dialog closed when entriesChanged() says so.
class DuplicateDialog final : public QDialog
{
    Q_OBJECT

public:
    DuplicateDialog(QWidget* parent, Database* database, QSettings* settings);
    ~DuplicateDialog() override;

    void searchDuplicates();
    bool entriesChanged() const { return changed; }

    // The time an edit is stamped with; an empty clock means the system's.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock source) { clock = std::move(source); }
    // Readies each editor the report opens (its clipboard, its tags).
    using EditorSetup = std::function<void(AddNewEntry&)>;
    void setEditorSetup(EditorSetup setup) { editorSetup = std::move(setup); }

public slots:
    void cellDoubleClicked(QTableWidgetItem* item);

signals:
    // A lock closed the report's editor while its changes could not be saved.
    void editDroppedAtLock(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store(const Entry& before, Entry edited, const QString& id, const EntryRecord& record);

    std::unique_ptr<Ui::DialogDuplicates> ui;
    Database* database;
    QSettings* settings;
    bool changed = false;
    Clock clock;
    EditorSetup editorSetup;
};

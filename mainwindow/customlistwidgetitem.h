// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entrystore.h"

#include <QListWidgetItem>
#include <QString>

class QListWidget;

// A row of the entry list. It holds nothing but the entry's record, shared
// with the store: the title it shows, the pin icon and the ID are read from
// the record when asked for, so a large vault's list costs a pointer per row
// rather than copies of its texts. The record, not the ID, which entries may
// share, leads from the row back to its entry in the store.
class CustomListWidgetItem : public QListWidgetItem
{
public:
    explicit CustomListWidgetItem(EntryRecordPointer entry);
    ~CustomListWidgetItem() override;

    const EntryRecord& entry() const { return *m_entry; }
    QString id() const { return m_entry->entryText(EntryRecord::Field::Id); }
    bool isPinned() const { return m_entry->entryPinned(); }

    QVariant data(int role) const override;

private:
    EntryRecordPointer m_entry;
};

// The selected row the user can see, or null: a row hidden by the search is
// never acted on, even while it is still selected.
CustomListWidgetItem* visibleSelectedItem(const QListWidget* list);

// The entry's one-time code setting (a URI or a bare secret); empty when it
// has none.
QString oneTimeCodeSetting(const EntryRecord& entry);

// The row that holds this very record, or null.
CustomListWidgetItem* rowOfRecord(const QListWidget* list, const EntryRecord& entry);

// Makes the row the one selected and current, and scrolls it into view.
void selectRow(QListWidget* list, CustomListWidgetItem* item);

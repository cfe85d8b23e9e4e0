#pragma once

#include "vault/entrystore.h"

#include <QListWidgetItem>
#include <QString>

class QListWidget;

// A row of the entry list. It holds nothing but the entry's record, shared
// with the store: the title it shows, the pin icon and the ID, the only link
// from the row back to its entry, are read from the record when asked for,
// so a large vault's list costs a pointer per row rather than copies of its
// texts.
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

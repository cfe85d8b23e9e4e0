#pragma once

#include <QListWidgetItem>
#include <QString>

class QListWidget;

// A row of the entry list: the entry's title as display text, a pin icon,
// and the entry's ID, the only link from the row back to its entry.
class CustomListWidgetItem : public QListWidgetItem
{
public:
    CustomListWidgetItem() = default;
    ~CustomListWidgetItem() override;

    QString id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }

    bool isPinned() const { return m_pinned; }
    // Also shows the state as the pin or the no-pin icon.
    void setPinned(bool pinned);

private:
    QString m_id;
    bool m_pinned = false;
};

// The selected row the user can see, or null: a row hidden by the search is
// never acted on, even while it is still selected.
CustomListWidgetItem* visibleSelectedItem(const QListWidget* list);

#pragma once

#include <QObject>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QWidget;

// The keyboard paths between the search field and the entry list. Down or Tab
// in the search field goes to the first row it left visible; a printable key
// typed on the list goes on in the search field; Ctrl+F returns to the search
// field. Enter on a row and the copy key on the list are handed to the window
// as requests, so that the list's own copy (of the row's title) never runs.
class EntryListKeys : public QObject
{
    Q_OBJECT

public:
    // Watches both widgets; the Ctrl+F shortcut belongs to `window`.
    EntryListKeys(QLineEdit* search, QListWidget* list, QWidget* window);

signals:
    void openRequested();
    void copyRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool searchKeyPressed(const QKeyEvent* event);
    bool listKeyPressed(const QKeyEvent* event);
    bool selectFirstVisibleRow();
    void focusSearch();

    QLineEdit* m_search;
    QListWidget* m_list;
};

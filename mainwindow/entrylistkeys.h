// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QWidget;

// The keyboard paths between the search field and the entry list. Down or Tab
// in the search field goes to the first row it left visible; a printable key
// typed on the list goes on in the search field; Ctrl+F returns to the search
// field. Enter on a row, or in the search field for the first visible row,
// and the copy key on the list are handed to the window as requests, so that
// the list's own copy (of the row's title) never runs.
class EntryListKeys : public QObject
{
    Q_OBJECT

public:
    // Watches both widgets; the Ctrl+F shortcut belongs to `window`.
    EntryListKeys(QLineEdit* search, QListWidget* list, QWidget* window);

    // The shortcut of `action`, pressed in the search field or on the list,
    // runs `command`: before either widget's own use of the key (the search
    // field's Ctrl+U erases its text), and also while the action is
    // disabled, so that the command can tell why it does nothing.
    void takeShortcut(const QAction* action, std::function<void()> command);

signals:
    void openRequested();
    void copyRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool searchKeyPressed(const QKeyEvent* event);
    bool listKeyPressed(const QKeyEvent* event);
    bool selectFirstVisibleRow(bool focusList);
    void focusSearch();
    const std::function<void()>* commandFor(const QKeyEvent* event) const;

    struct TakenShortcut
    {
        QPointer<const QAction> action;
        std::function<void()> command;
    };

    QLineEdit* m_search;
    QListWidget* m_list;
    std::vector<TakenShortcut> m_taken;
};

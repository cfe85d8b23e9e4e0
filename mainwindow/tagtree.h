// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class EntryStore;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The tag list beside the entry list: "All entries", then every tag of the
// vault as a tree by its "/" path ("Work/Servers" under "Work"). The tag
// chosen in it filters the list together with the search. It shows only
// while some entry has a tag.
//
// Keyboard: Alt+T goes to it; the arrows choose, and the list follows; Enter
// goes on to the first row the list shows. In the window's Tab order it
// stands after the list and before the search field.
class TagTree final : public QObject
{
    Q_OBJECT

public:
    TagTree(QTreeWidget* tree, QLineEdit* search, QListWidget* list, QWidget* window);

    // Builds the tree from the entries' tags anew, keeping the chosen tag
    // and the folded branches where they still exist; a chosen tag that is
    // gone gives way to "All entries".
    void rebuild(const EntryStore& entries);
    // Takes every tag out of the tree and hides it, as after a lock.
    void clear();

    // The chosen tag's path; empty for "All entries".
    QString chosenTag() const { return m_chosen; }

    static QString allEntriesText();

signals:
    void chosenTagChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();
    void currentChanged(const QTreeWidgetItem* current);
    void focusTree();
    void focusFirstVisibleRow();

    QTreeWidget* m_tree;
    QLineEdit* m_search;
    QListWidget* m_list;
    QString m_chosen;
};

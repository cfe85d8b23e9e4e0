// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/tagtree.h"

#include "vault/entrystore.h"

#include <QCollator>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Where an item keeps its tag's whole path; "All entries" keeps none.
constexpr int pathRole = Qt::UserRole;

QString pathOf(const QTreeWidgetItem* item)
{
    // No item at all reads as an empty path, the same as "All entries", so a cleared tree means no
    // tag is chosen.
    return item ? item->data(0, pathRole).toString() : QString();
}

// Every item below `item` by its path.
void collect(const QTreeWidgetItem* item, QHash<QString, const QTreeWidgetItem*>* byPath)
{
    // The starting item itself is left out, and the recursion reaches branches of any depth.
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        byPath->insert(pathOf(child), child);
        collect(child, byPath);
    }
}

} // namespace

TagTree::TagTree(QTreeWidget* tree, QLineEdit* search, QListWidget* list, QWidget* window)
    : QObject(window), m_tree(tree), m_search(search), m_list(list)
{
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree stays hidden until a rebuild finds a tag.
    m_tree->hide();
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](const QTreeWidgetItem* current) { currentChanged(current); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_T), window);
    connect(shortcut, &QShortcut::activated, this, &TagTree::focusTree);
}

QString TagTree::allEntriesText()
{
    return tr("All entries");
}

// The old tree is read for its folded branches before it is cleared, and listeners hear of a
// changed choice only once the new tree stands.
void TagTree::rebuild(const EntryStore& entries)
{
    QSet<QString> paths;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList tags = entries.record(i).entryTags();
        for (const QString& tag : tags) {
            // Each step of a path is a branch of its own, also when no entry
            // has it as a tag.
            for (qsizetype slash = tag.indexOf(QLatin1Char('/')); slash > 0;
                 slash = tag.indexOf(QLatin1Char('/'), slash + 1))
                paths.insert(tag.left(slash));
            // "Work/Servers/Web" has put in "Work" and "Work/Servers" by now and adds itself here;
            // the set drops branches that several tags share.
            paths.insert(tag);
        }
    }

    QSet<QString> folded;
    {
        QHash<QString, const QTreeWidgetItem*> old;
        collect(m_tree->invisibleRootItem(), &old);
        for (auto it = old.cbegin(); it != old.cend(); ++it) {
            // Only a closed branch with children counts as folded, so a tag that gets its first
            // child in this rebuild starts open.
            if (it.value()->childCount() > 0 && !it.value()->isExpanded())
                folded.insert(it.key());
        }
    }

    const QString wanted = m_chosen;
    {
        // Clearing and refilling move the current item; unblocked, currentChanged would overwrite
        // m_chosen and announce choices the user never made.
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
        if (paths.isEmpty()) {
            m_tree->hide();
        } else {
            auto* all = new QTreeWidgetItem(m_tree, QStringList{allEntriesText()});
            // A parent sorts before its children, so each finds its parent made.
            QStringList sorted(paths.begin(), paths.end());
            QCollator collator;
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            // Paths compare step by step, since as plain strings "Work-old" would fall between
            // "Work" and "Work/Servers" ('-' sorts before '/').
            std::sort(sorted.begin(), sorted.end(), [&collator](const QString& a, const QString& b) {
                const QStringList left = a.split(QLatin1Char('/'));
                const QStringList right = b.split(QLatin1Char('/'));
                for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
                    if (const int order = collator.compare(left[i], right[i]); order != 0)
                        return order < 0;
                    // "work" and "Work" are equal to the collator but are separate tags; the exact
                    // comparison gives them a fixed order and keeps each one's children together.
                    if (const int exact = left[i].compare(right[i]); exact != 0)
                        return exact < 0;
                }
                return left.size() < right.size();
            });
            QHash<QString, QTreeWidgetItem*> items;
            QTreeWidgetItem* current = all;
            for (const QString& path : std::as_const(sorted)) {
                const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                // A slash at the very start does not split: "/a" stays a top-level item under its
                // full name.
                QTreeWidgetItem* parent = slash > 0 ? items.value(path.left(slash)) : nullptr;
                const QString name = slash > 0 ? path.mid(slash + 1) : path;
                auto* item = parent ? new QTreeWidgetItem(parent, QStringList{name})
                                    : new QTreeWidgetItem(m_tree, QStringList{name});
                item->setData(0, pathRole, path);
                item->setToolTip(0, path);
                items.insert(path, item);
                if (path == wanted)
                    current = item;
            }
            for (auto it = items.cbegin(); it != items.cend(); ++it)
                it.value()->setExpanded(!folded.contains(it.key()));
            // "All entries" is still the current one here if the wanted path was not among the new
            // items.
            m_tree->setCurrentItem(current);
            show();
        }
    }
    // The blocked signals left m_chosen as it was, so it is read back from the tree; with no tags
    // left there is no current item and it becomes empty.
    m_chosen = pathOf(m_tree->currentItem());
    if (m_chosen != wanted)
        emit chosenTagChanged();
}

// A splitter leaves a child that was hidden when it laid out without width;
// the tags get a part of the list's.
void TagTree::show()
{
    // This asks whether the tree was hidden explicitly, so it also holds while the window itself
    // is not on screen yet.
    if (!m_tree->isHidden())
        return;
    m_tree->show();
    auto* splitter = qobject_cast<QSplitter*>(m_tree->parentWidget());
    const int index = splitter ? splitter->indexOf(m_tree) : -1;
    if (index < 0)
        return;
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (const int size : std::as_const(sizes))
        total += size;
    // A tree that already has width keeps it, and a splitter without any width yet has nothing to
    // share out.
    if (sizes.value(index) > 0 || total <= 0)
        return;
    // A quarter of the total, kept within 100 to 200: of 600 the tree gets 150, and neighbours of
    // 200 and 400 shrink to 150 and 300.
    const int width = std::clamp(total / 4, 100, 200);
    for (int& size : sizes)
        size = size * (total - width) / total;
    sizes[index] = width;
    splitter->setSizes(sizes);
}

void TagTree::clear()
{
    {
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
        m_tree->hide();
    }
    // No chosenTagChanged goes out here, so the caller has to deal with the list itself.
    m_chosen.clear();
}

void TagTree::currentChanged(const QTreeWidgetItem* current)
{
    const QString chosen = pathOf(current);
    // Only a change of path is announced, so listeners do not filter again for the same tag.
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    emit chosenTagChanged();
}

void TagTree::focusTree()
{
    if (m_tree->isVisible())
        m_tree->setFocus(Qt::ShortcutFocusReason);
}

void TagTree::focusFirstVisibleRow()
{
    // Rows the filter hides are skipped; if none is left, the focus stays where it is.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->isRowHidden(row))
            continue;
        m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        m_list->setFocus(Qt::TabFocusReason);
        return;
    }
}

// Neither the search field nor the list takes Tab focus of its own (each
// hands the keyboard on to the other), so the tree says where Tab leads from
// it: back to the search field, and Shift+Tab to the list.
bool TagTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_tree || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Shift is not in this mask, because Shift+Tab arrives as Key_Backtab with Shift held.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
        m_search->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Backtab:
        m_list->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusFirstVisibleRow();
        return true;
    // Everything else, the arrows included, goes on to the tree, whose change of current item then
    // leads to currentChanged.
    default:
        return false;
    }
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/entrylistkeys.h"

#include "mainwindow/customlistwidgetitem.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>

#include <algorithm>
#include <utility>

namespace {

// Text that would go into a line edit as it is typed: no control characters,
// and no key held with Ctrl, Alt or Meta, which belong to shortcuts.
bool isTyping(const QKeyEvent* event)
{
    // all_of() is true for an empty range, so keys without text, such as the arrows, are turned
    // away first. Shift is not in the mask: Shift+A counts as typing.
    if (event->text().isEmpty() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = event->text();
    return std::all_of(text.begin(), text.end(), [](QChar character) { return character.isPrint(); });
}

} // namespace

EntryListKeys::EntryListKeys(QLineEdit* search, QListWidget* list, QWidget* window)
    : QObject(window), m_search(search), m_list(list)
{
    search->installEventFilter(this);
    list->installEventFilter(this);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window);
    connect(find, &QShortcut::activated, this, &EntryListKeys::focusSearch);
}

void EntryListKeys::takeShortcut(const QAction* action, std::function<void()> command)
{
    m_taken.push_back({action, std::move(command)});
}

const std::function<void()>* EntryListKeys::commandFor(const QKeyEvent* event) const
{
    const QKeySequence pressed(event->keyCombination());
    for (const TakenShortcut& taken : m_taken) {
        if (taken.action && taken.action->shortcuts().contains(pressed))
            return &taken.command;
    }
    return nullptr;
}

bool EntryListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A key press of a taken shortcut comes here only where the shortcut did
    // not run: the widget claimed the key, or the action is disabled.
    if (const std::function<void()>* command = commandFor(key);
        command && (watched == m_search || watched == m_list)) {
        (*command)();
        return true;
    }
    if (watched == m_search)
        return searchKeyPressed(key);
    if (watched == m_list)
        return listKeyPressed(key);
    return false;
}

bool EntryListKeys::searchKeyPressed(const QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Tab)
        return selectFirstVisibleRow(true);
    // The keyboard stays in the search field, where the user goes on once
    // the editor is closed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectFirstVisibleRow(false)) {
        emit openRequested();
        return true;
    }
    return false;
}

bool EntryListKeys::listKeyPressed(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!visibleSelectedItem(m_list))
            return false;
        emit openRequested();
        return true;
    }
    // Used up even with no row selected; copyPassword() checks the selection itself.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        return true;
    }
    if (isTyping(event)) {
        focusSearch();
        // focusSearch() has selected the whole text, and insert() would replace it. With "ma" in
        // the field, typing "r" has to give "mar", not "r".
        m_search->deselect();
        m_search->end(false);
        m_search->insert(event->text());
        return true;
    }
    return false;
}

bool EntryListKeys::selectFirstVisibleRow(bool focusList)
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->isRowHidden(row))
            continue;
        m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        if (focusList)
            m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void EntryListKeys::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

/*
 * Carries keyboard input across between the search field and the entry list. One object filters
 * the events of both widgets: a key press answered with true is used up here, and anything else
 * goes on to the widget's own handling. Focus, selection and typed text are moved directly, while
 * opening and copying leave as signals.
 */
#include "mainwindow/entrylistkeys.h"

#include "mainwindow/customlistwidgetitem.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>

#include <algorithm>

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

bool EntryListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (watched == m_search)
        return searchKeyPressed(key);
    if (watched == m_list)
        return listKeyPressed(key);
    return false;
}

bool EntryListKeys::searchKeyPressed(const QKeyEvent* event)
{
    // The arrow keys may carry the keypad modifier, so it is let through. When the search left no
    // row visible, the key keeps its normal effect in the field.
    const bool leaves = (event->key() == Qt::Key_Down || event->key() == Qt::Key_Tab) &&
                        !(event->modifiers() & ~Qt::KeypadModifier);
    return leaves && selectFirstVisibleRow();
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

bool EntryListKeys::selectFirstVisibleRow()
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->isRowHidden(row))
            continue;
        // The row becomes both the current one and the sole selection, so a row selected earlier
        // does not stay selected beside it.
        m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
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

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The entry list: filling it from the store, one row per entry with pinned
// entries on top, the title search, and the item actions that follow the
// selection.

#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/entrycount.h"
#include "mainwindow/quillmarte.h"
#include "mainwindow/tagtree.h"
#include "ui_quillmarte.h"
#include "vault/entrysearch.h"
#include "vault/secretwipe.h"
#include "vault/totp.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// Keeps a widget from repainting while a pass changes many rows; one repaint
// follows when the pass is over.
class UpdatesSuspended
{
public:
    explicit UpdatesSuspended(QWidget* widget) : m_widget(widget), m_wasEnabled(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended()
    {
        if (m_wasEnabled)
            m_widget->setUpdatesEnabled(true);
    }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* m_widget;
    bool m_wasEnabled;
};

// Whether the entry holds a one-time code that can be made; the secret read
// to tell is wiped.
bool hasOneTimeCode(const EntryRecord& entry)
{
    Totp::Parsed parsed = Totp::parse(oneTimeCodeSetting(entry));
    const bool valid = static_cast<bool>(parsed);
    wipeSecret(parsed.parameters.secret);
    return valid;
}

void setItemActionsEnabled(Ui::QuillmarteClass* ui, bool enabled)
{
    for (QAction* action : {ui->actionEdit, ui->actionClone, ui->actionDelete, ui->actionCopyPassword,
                            ui->actionCopyUsername, ui->actionOpen_in_Browser})
        action->setEnabled(enabled);
}

} // namespace

// A fill shows the rows the search field's text asks for, as a change of the
// text does; it leaves no row selected, and what follows the selection says
// so.
void Quillmarte::populateEntryList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QListWidget* list = ui->listWidget;
    list->clear();

    // The order that inserting each pinned row at the top would give: pinned
    // entries in reverse store order, then the others in store order. Built
    // first and appended in one pass, since inserting at row 0 shifts every
    // row below it each time.
    const EntryStore& entries = database.entries();
    std::vector<CustomListWidgetItem*> pinnedItems;
    std::vector<CustomListWidgetItem*> otherItems;
    otherItems.reserve(static_cast<std::size_t>(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto* item = new CustomListWidgetItem(entries.recordPointer(i));
        (item->isPinned() ? pinnedItems : otherItems).push_back(item);
    }

    {
        UpdatesSuspended suspended(list);
        for (auto item = pinnedItems.rbegin(); item != pinnedItems.rend(); ++item)
            list->addItem(*item);
        for (CustomListWidgetItem* item : otherItems)
            list->addItem(item);
    }

    tagTree->rebuild(entries);
    searchChanged();
    listItemSelectionChanged();
    QApplication::restoreOverrideCursor();
}

// The list view keeps the room of its per-row layout arrays (the place of
// each row, the scroll steps: 4 bytes a row each) through a clear, which for a
// million rows is megabytes that a locked window would go on holding. A
// change of view mode replaces the layout with a new, empty one. Back in list
// mode, what the change sets (flow, wrapping, movement, drag and drop) is
// list mode's default again, which the form leaves as it is; the spacing the
// form sets is kept.
void Quillmarte::emptyEntryList()
{
    QListWidget* list = ui->listWidget;
    list->clear();
    list->setViewMode(QListView::IconMode);
    list->setViewMode(QListView::ListMode);
}

void Quillmarte::addEntryItem(const EntryRecordPointer& entry)
{
    QListWidget* list = ui->listWidget;
    auto* item = new CustomListWidgetItem(entry);
    if (item->isPinned())
        list->insertItem(0, item);
    else
        list->addItem(item);
    updateEntryCount();
}

QString entryCountText(qsizetype count)
{
    // The singular has a message of its own, so that English reads right
    // without a translation loaded; every other count takes the plural forms.
    const int n = static_cast<int>(count);
    return n == 1 ? QCoreApplication::translate("EntryCount", "%n entry", nullptr, n)
                  : QCoreApplication::translate("EntryCount", "%n entries", nullptr, n);
}

// The count is what the list shows: the rows a search leaves visible, or
// nothing while the vault is locked. Each change of the lock state recounts,
// and so the commands that need the open vault follow it here.
void Quillmarte::updateEntryCount()
{
    updateVaultActions();
    const QListWidget* list = ui->listWidget;
    int rows = 0;
    for (int row = 0; row < list->count(); ++row)
        rows += list->isRowHidden(row) ? 0 : 1;
    entryCountLabel->setText(lockState.isLocked() ? QString() : entryCountText(rows) + QLatin1Char(' '));
}

// Only rows whose visibility changes are touched, so a keystroke costs a
// relayout of the list once rather than once per row. The result is that of
// showing every row and then hiding those the search does not match.
//
// A selected row that the search hides loses its selection: the commands
// must not act on an entry the user no longer sees.
//
// The tag chosen in the tag list filters together with the search: a row
// shows when both let it.
void Quillmarte::searchChanged()
{
    QListWidget* list = ui->listWidget;
    const EntrySearch search(ui->lineEditSearch->text());
    const QString tag = tagTree->chosenTag();
    const int rows = list->count();

    {
        UpdatesSuspended suspended(list);
        for (int row = 0; row < rows; ++row) {
            const auto* item = static_cast<const CustomListWidgetItem*>(list->item(row));
            const bool hide = (!search.isEmpty() && !search.matches(item->entry())) ||
                              (!tag.isEmpty() && !EntrySearch::isTaggedUnder(item->entry().entryTags(), tag));
            if (list->isRowHidden(row) != hide)
                list->setRowHidden(row, hide);
        }
    }
    const QList<QListWidgetItem*> selected = list->selectedItems();
    for (QListWidgetItem* item : selected) {
        if (item->isHidden())
            item->setSelected(false);
    }
    updateEntryCount();
}

void Quillmarte::listItemClicked(QListWidgetItem*)
{
    listItemSelectionChanged();
}

// The item actions follow the selection, whatever made it: a click, the
// keyboard or the program.
void Quillmarte::listItemSelectionChanged()
{
    const CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    setItemActionsEnabled(ui.get(), item != nullptr);
    // Copy TOTP only for an entry whose one-time code can be made.
    ui->actionCopyTOTP->setEnabled(item && hasOneTimeCode(item->entry()));
    showDetails(item);
}

// The selected entry's user name, URL and tags, never its password: what the
// user needs to tell similar entries apart without opening the editor.
void Quillmarte::showDetails(const CustomListWidgetItem* item)
{
    QStringList parts;
    if (item) {
        const QString user = item->entry().entryText(EntryRecord::Field::User);
        const QString url = item->entry().entryText(EntryRecord::Field::Url);
        if (!user.isEmpty())
            parts << tr("User: %1").arg(user);
        if (!url.isEmpty())
            parts << tr("URL: %1").arg(url);
        const QStringList tags = item->entry().entryTags();
        if (!tags.isEmpty())
            parts << tr("Tags: %1").arg(tags.join(QStringLiteral(", ")));
    }
    const QString details = parts.join(QStringLiteral("    "));
    ui->labelDetails->setText(details);
    ui->labelDetails->setToolTip(details);
}

void Quillmarte::listItemDoubleClicked(QListWidgetItem*)
{
    editEntry();
}

// Installed on the application, so it sees every event of the program: it
// only looks, and lets every event go on.
bool Quillmarte::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == ui->lineEditSearch &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !ui->lineEditSearch->text().isEmpty())
        ui->lineEditSearch->clear();
    if (event->type() == QEvent::Hide)
        takeKeyboardBackAfter(watched);
    return QMainWindow::eventFilter(watched, event);
}

// A window manager gives the keyboard back to the window when one of its
// dialogs closes; without one (a bare X server, a kiosk) the keyboard would
// go nowhere, so the window, or the dialog a nested dialog came from, asks
// for it itself once the dialog is gone.
void Quillmarte::takeKeyboardBackAfter(QObject* hidden)
{
    const auto* dialog = qobject_cast<QDialog*>(hidden);
    if (!dialog || !dialog->isWindow() || !dialog->parentWidget())
        return;
    const QPointer<QWidget> owner = dialog->parentWidget()->window();
    bool ours = false;
    for (const QWidget* widget = owner; widget && !ours; widget = widget->parentWidget())
        ours = widget == this;
    if (!ours)
        return;
    QTimer::singleShot(0, this, [this, owner] {
        if (!owner || !owner->isVisible() || owner->isMinimized() || QApplication::activePopupWidget())
            return;
        // The window only when no dialog is left over it; a dialog only
        // while it is the one the user is in.
        const QWidget* modal = QApplication::activeModalWidget();
        if (owner == this ? modal == nullptr : modal == owner.data())
            owner->activateWindow();
    });
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on single entries: add, edit, clone, delete, copy, open in the
// browser, and the list's context menu. Each change goes to the store and the
// list together and is saved at once. The commands act on the selected row the
// user sees; without one (nothing selected, or the selected row hidden by the
// search) they do nothing, however they were reached.

#include "dialogs/addnewentry.h"
#include "dialogs/dialogframe.h"
#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/quillmarte.h"
#include "mainwindow/secretclipboard.h"
#include "mainwindow/tagtree.h"
#include "ui_quillmarte.h"
#include "vault/secretwipe.h"
#include "vault/totp.h"

#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QTimeZone>
#include <QUrl>
#include <optional>

namespace {

// A modal dialog runs an event loop in which the vault can lock (idle time,
// session lock) and the list be cleared or refilled. The row is therefore
// held by a persistent index across the dialog and looked up again after it;
// null means it is gone.
CustomListWidgetItem* rowAfterDialog(const QListWidget* list, const QPersistentModelIndex& row)
{
    return row.isValid() ? dynamic_cast<CustomListWidgetItem*>(list->itemFromIndex(row)) : nullptr;
}

// Where the row's entry stands in the store: found by the record the row
// holds, not by its ID, which two entries may share (a merge that kept both
// sides' changes, an import, an older file). -1 without a row, or when the
// store no longer holds it.
qsizetype storeIndexOf(const Database& database, const CustomListWidgetItem* item)
{
    return item ? database.entries().indexOfRecord(item->entry()) : -1;
}

// What the status bar calls the entry.
QString nameOf(const EntryRecord& entry)
{
    const QString title = entry.entryText(EntryRecord::Field::Title);
    return title.isEmpty() ? DialogFrame::untitledEntryName() : title;
}

} // namespace

void Quillmarte::copySecret(const QString& text)
{
    secretClipboard->put(text);
}

void Quillmarte::setUrlOpener(UrlOpener opener)
{
    urlOpener = std::move(opener);
}

void Quillmarte::createEntry(const QString& title, const QString& user, const QString& password,
                             const QString& url, bool pinned, const QString& notes)
{
    Entry entry;
    entry.title = title;
    entry.user = user;
    entry.password = password;
    entry.url = url;
    entry.pinned = pinned;
    entry.notes = notes;
    createEntry(entry);
}

bool Quillmarte::createEntry(Entry entry, QString* newId)
{
    entry.id = Entry::newId();
    if (newId)
        *newId = entry.id;
    database.addEntry(entry);
    const EntryStore& entries = database.entries();
    const EntryRecordPointer added = entries.recordPointer(entries.size() - 1);
    addEntryItem(added);
    tagTree->rebuild(entries);
    const bool saved = saveVault();
    // The user goes on with what was just saved. A save that took in another
    // writer's changes has refilled the list, with the same record.
    if (CustomListWidgetItem* row = rowOfRecord(ui->listWidget, *added); row && !row->isHidden())
        selectRow(ui->listWidget, row);
    return saved;
}

bool Quillmarte::storeEntry(Entry entry, const QString& replacedId, QString* newId)
{
    if (lockState.isLocked())
        return false;
    std::optional<Entry> replaced;
    if (!replacedId.isEmpty()) {
        const qsizetype index = database.entries().indexOf(replacedId);
        if (index < 0)
            return false;
        replaced = database.entries().entry(index);
        delete rowOfRecord(ui->listWidget, *database.entries().recordPointer(index));
        database.removeEntryAt(index);
    }
    QString id;
    if (createEntry(std::move(entry), &id)) {
        if (newId)
            *newId = id;
        return true;
    }
    // What is not on disk is taken back, so that the vault holds what it held.
    if (const qsizetype added = database.entries().indexOf(id); added >= 0)
        database.removeEntryAt(added);
    if (replaced)
        database.addEntry(*replaced);
    populateEntryList();
    tagTree->rebuild(database.entries());
    updateEntryCount();
    return false;
}

// Every editor the window opens copies through the window's clipboard and
// completes the vault's tags.
void Quillmarte::prepareEditor(AddNewEntry& editor)
{
    editor.setSecretCopier([this](const QString& text) { copySecret(text); });
    editor.setKnownTags(database.entries().tags());
}

void Quillmarte::addNewEntry()
{
    AddNewEntry editor(AddNewEntry::tr("Add New Entry"), false, QJsonObject(), &settings, this);
    prepareEditor(editor);
    keepAtLock(editor, {});
    // A vault that locked while the editor was open has no store to add to.
    if (editor.exec() != QDialog::Accepted || lockState.isLocked())
        return;
    createEntry(Entry::added(editor.edited(Entry()), now()));
}

// An edited entry is stored as a new one: new ID, end of the store, and a
// row placed like any new row. The members the editor does not show go with it.
void Quillmarte::editEntry()
{
    CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    const qsizetype index = storeIndexOf(database, item);
    if (index < 0)
        return;
    const QPersistentModelIndex row(ui->listWidget->indexFromItem(item));
    const QJsonObject stored = database.entries().object(index);
    AddNewEntry editor(AddNewEntry::tr("Edit Entry"), true, stored, &settings, this);
    prepareEditor(editor);
    keepAtLock(editor, EntryRecordPointer(&item->entry()));
    if (editor.exec() != QDialog::Accepted)
        return;
    item = rowAfterDialog(ui->listWidget, row);
    const qsizetype current = storeIndexOf(database, item);
    if (current < 0)
        return;
    database.removeEntryAt(current);
    delete item;
    const Entry before = Entry::fromJson(stored);
    createEntry(Entry::edited(before, editor.edited(before), now()));
}

void Quillmarte::cloneEntry()
{
    const qsizetype index = storeIndexOf(database, visibleSelectedItem(ui->listWidget));
    if (index < 0)
        return;
    createEntry(Entry::cloned(Entry::fromJson(database.entries().object(index)), now()));
}

void Quillmarte::deleteSelectedItem()
{
    CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    if (!item)
        return;
    const QPersistentModelIndex row(ui->listWidget->indexFromItem(item));
    QMessageBox box(this);
    box.setWindowTitle(QStringLiteral("Quillmarte"));
    box.setIcon(QMessageBox::Question);
    box.setText(tr("This will delete \"%1\".").arg(item->text()));
    box.setInformativeText(tr("Do you want to continue?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() != QMessageBox::Yes)
        return;
    item = rowAfterDialog(ui->listWidget, row);
    const qsizetype index = storeIndexOf(database, item);
    if (index < 0)
        return;

    database.removeEntryAt(index);
    delete item;
    tagTree->rebuild(database.entries());
    saveVault();
    updateEntryCount();
}

void Quillmarte::copyPassword()
{
    const CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    if (!item)
        return;
    copySecret(item->entry().entryText(EntryRecord::Field::Password));
    statusBar()->showMessage(tr("Password copied"), 2000);
}

// The user name is half of a credential, so it gets the same hints.
void Quillmarte::copyUsername()
{
    const CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    if (!item)
        return;
    copySecret(item->entry().entryText(EntryRecord::Field::User));
    statusBar()->showMessage(tr("Username copied"), 2000);
}

void Quillmarte::setClock(Clock source)
{
    clock = std::move(source);
}

QDateTime Quillmarte::now() const
{
    return clock ? QDateTime::fromSecsSinceEpoch(clock(), QTimeZone::utc()) : QDateTime::currentDateTimeUtc();
}

// The code of this moment goes with the same hints as a password.
void Quillmarte::copyTotp()
{
    const CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    if (!item)
        return;
    const QString setting = oneTimeCodeSetting(item->entry());
    Totp::Parsed parsed = Totp::parse(setting);
    if (!parsed) {
        wipeSecret(parsed.parameters.secret);
        // Ctrl+T reaches here also for an entry without a code, so that the
        // key is not met with silence.
        statusBar()->showMessage(
            setting.isEmpty() ? tr("\"%1\" has no one-time code").arg(nameOf(item->entry()))
                              : tr("The one-time code of \"%1\" cannot be read").arg(nameOf(item->entry())),
            2000);
        return;
    }
    const qint64 time = now().toSecsSinceEpoch();
    const QString code = Totp::code(parsed.parameters, time);
    wipeSecret(parsed.parameters.secret);
    if (code.isEmpty())
        return;
    copySecret(code);
    statusBar()->showMessage(tr("TOTP copied (valid %1 s)").arg(Totp::secondsLeft(parsed.parameters, time)),
                             2000);
}

void Quillmarte::openInBrowser()
{
    const CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    if (!item)
        return;
    QString url = item->entry().entryText(EntryRecord::Field::Url);
    if (url.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"),
                             tr("The entry has no URL set. Edit the entry to add one."), QMessageBox::Ok);
        return;
    }
    // Deliberately case-sensitive: "HTTP://..." is given the prefix as well.
    if (!url.startsWith(QLatin1String("http")))
        url.prepend(QStringLiteral("https://"));
    openUrl(QUrl(url, QUrl::TolerantMode));
}

// Without a selected row there is no entry to offer commands for, so no menu
// is shown.
void Quillmarte::showContextMenu(const QPoint& position)
{
    const CustomListWidgetItem* item = visibleSelectedItem(ui->listWidget);
    if (!item)
        return;
    QMenu menu(this);
    menu.addAction(ui->actionEdit);
    menu.addAction(ui->actionClone);
    menu.addSeparator();
    menu.addAction(ui->actionCopyPassword);
    menu.addAction(ui->actionCopyUsername);
    menu.addAction(ui->actionCopyTOTP);
    menu.addSeparator();
    if (!item->entry().entryText(EntryRecord::Field::Url).isEmpty())
        menu.addAction(ui->actionOpen_in_Browser);
    menu.addSeparator();
    menu.addAction(ui->actionDelete);
    // The request comes in viewport coordinates, as for every scroll area.
    menu.exec(ui->listWidget->viewport()->mapToGlobal(position));
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The unlock and lock cycle of the main window: every transition between a
// locked vault (no entries in memory, empty list) and an unlocked one, as the
// user sees it. The vault itself is driven through the VaultSession.

#include "app/startuptrace.h"
#include "browser/browserserver.h"
#include "dialogs/addnewentry.h"
#include "dialogs/dialogframe.h"
#include "dialogs/lockclose.h"
#include "dialogs/masterpassworddialog.h"
#include "dialogs/secretfields.h"
#include "mainwindow/quillmarte.h"
#include "mainwindow/secretclipboard.h"
#include "mainwindow/serversync.h"
#include "mainwindow/tagtree.h"
#include "ui_quillmarte.h"
#include "vault/datalocation.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindowStateChangeEvent>

void Quillmarte::setVaultLocked(bool locked)
{
    const bool changed = lockState.isLocked() != locked;
    lockState.setLocked(locked);
    if (!changed || !m_browserServer)
        return;
    if (locked)
        m_browserServer->notifyLocked();
    else
        m_browserServer->notifyUnlocked();
}

void Quillmarte::setPassphrase(const QString& passphrase)
{
    if (!vault.setPassphrase(passphrase) && vault.hasPassphrase())
        QMessageBox::critical(this, QStringLiteral("Quillmarte"), VaultSession::protectFailedText(),
                              QMessageBox::Ok);
}

namespace {

// The system's reason goes on a line of its own after the question.
QString encryptionFailedText(const QString& location, const QString& reason)
{
    QString text =
        Quillmarte::tr("Encryption failed.\nDo you have permission to write into the data location:\n%1 ?")
            .arg(location);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

// A wait cursor is lifted while a box asks something, and comes back after.
class CursorLifted
{
public:
    CursorLifted() : m_busy(QApplication::overrideCursor() != nullptr)
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
    }
    ~CursorLifted()
    {
        if (m_busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    CursorLifted(const CursorLifted&) = delete;
    CursorLifted& operator=(const CursorLifted&) = delete;

private:
    bool m_busy;
};

} // namespace

void Quillmarte::showEncryptionFailed(const QString& location, const QString& reason)
{
    QMessageBox::critical(this, QStringLiteral("Quillmarte"), encryptionFailedText(location, reason),
                          QMessageBox::Ok);
}

void Quillmarte::showUnableToCreatePath(const QString& location)
{
    QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                          tr("Unable to create path %1.\n Abort.").arg(location), QMessageBox::Ok);
}

void Quillmarte::setDataLocation(const QString& location)
{
    vault.setDataLocation(location);
    settings.setValue(SettingsKeys::DatafileLocation, location);
    setWindowTitle(QStringLiteral("Quillmarte - ") + location);
    markCurrentProfile();
}

void Quillmarte::syncFromServer()
{
    if (!serverSync->enabled())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    serverSync->fetch(vault);
    QApplication::restoreOverrideCursor();
}

// What opening the vault found beside it: a file it could not write is
// logged, a merge it saved goes up, and a server copy under another
// passphrase is the user's to settle.
void Quillmarte::afterOpen(const VaultSession::Opened& opened)
{
    if (!opened.fileError.isEmpty())
        qWarning().noquote() << opened.fileError;
    if (!opened.saved && !opened.saved.reason.isEmpty())
        showEncryptionFailed(vault.dataLocation(), opened.saved.reason);
    showOtherWriters(opened.saved);
    if (opened.serverCopyUnreadable)
        settleServerPassphrase(VaultSession::serverCopyUnreadableText());
    else if (opened.pushNeeded)
        pushToServer(true);
}

void Quillmarte::PostActivate()
{
    StartupTrace::mark("post-activate");
    // An unlocked vault may hold entries that are not on disk yet (a lock
    // whose save failed); asking again would load the file over them.
    if (!lockState.isLocked())
        return;
    // A window restored while the lock's upload still runs asks once it
    // ends; one already asking is not asked for again.
    if (serverSync->running()) {
        serverSync->whenIdle(this, [this] { PostActivate(); });
        return;
    }
    if (unlocking)
        return;
    const QScopedValueRollback<bool> asking(unlocking, true);

    // A failed load asks again, from the folder check on, until the vault
    // opens or the user leaves through Exit; the dialog tells why it is back.
    QString failure;
    for (;;) {
        if (!vault.makeFolder()) {
            showUnableToCreatePath(vault.dataLocation());
            QCoreApplication::quit();
            return;
        }
        vault.removeLeftovers();
        syncFromServer();

        if (!vault.hasVault()) {
            setVaultLocked(false);
            MasterPasswordDialog dialog(vault.dataLocation(), &settings, true, false, this);
            StartupTrace::mark("dialog");
            StartupTrace::markFirstPaint(&dialog, "dialog-painted");
            if (dialog.exec() == QDialog::Accepted) {
                QString passphrase = dialog.passphrase();
                setPassphrase(passphrase);
                wipeSecret(passphrase);
                vault.startEmpty();
            } else {
                QCoreApplication::quit();
            }
            break;
        }

        MasterPasswordDialog dialog(vault.dataLocation(), &settings, false, true, this);
        dialog.setClosable(false);
        dialog.showMessage(failure);
        StartupTrace::mark("dialog");
        StartupTrace::markFirstPaint(&dialog, "dialog-painted");
        if (dialog.exec() != QDialog::Accepted)
            break;
        QString passphrase = dialog.passphrase();
        setPassphrase(passphrase);
        wipeSecret(passphrase);

        const QString chosenProfile = dialog.selectedProfile();
        if (chosenProfile != vault.dataLocation()) {
            setDataLocation(chosenProfile);
            syncFromServer();
        }

        const VaultSession::Opened opened = vault.open();
        if (opened) {
            setVaultLocked(false);
            populateEntryList();
            afterOpen(opened);
            break;
        }
        failure = opened.loaded.message;
    }
    updateEntryCount();
    statusBar()->showMessage(tr("Ready"));
    if (!lockState.isLocked())
        showDroppedAtLock();
    // The keyboard goes back to the window, where typing starts a search,
    // also where no window manager hands it back when the dialog closes.
    if (!lockState.isLocked()) {
        activateWindow();
        ui->lineEditSearch->setFocus();
    }
}

QString Quillmarte::mergedChangesText()
{
    return tr("Merged changes from another copy of the vault");
}

// What a save found of other writers: changes it merged into the store are
// listed (a vault that was just locked has no list), and a copy that did not
// open was kept aside, which the user is told.
void Quillmarte::showOtherWriters(const Database::SaveResult& saved)
{
    if (saved.merged && !lockState.isLocked()) {
        populateEntryList();
        updateEntryCount();
        statusBar()->showMessage(mergedChangesText());
    }
    if (saved.otherCopyKeptAt.isEmpty())
        return;
    const CursorLifted lifted;
    QMessageBox::information(this, QStringLiteral("Quillmarte"),
                             tr("The vault file had been replaced by a copy that does not open "
                                "with this passphrase. That copy was kept at:\n%1")
                                 .arg(QDir::toNativeSeparators(saved.otherCopyKeptAt)),
                             QMessageBox::Ok);
}

void Quillmarte::keepAtLock(AddNewEntry& editor, EntryRecordPointer record)
{
    LockClose::keepAtLock(&editor, [this, &editor, record] {
        if (!editor.changedByUser())
            return;
        // The row's own entry, by its record: another may share its ID.
        const qsizetype index = record ? database.entries().indexOfRecord(*record) : -1;
        const std::optional<Entry> stored =
            index < 0 ? std::nullopt : std::optional<Entry>(database.entries().entry(index));
        if (!editor.canSave()) {
            // A title the user emptied names nothing; the stored one does.
            const QString title = editor.GetTitle();
            droppedAtLock.append(title.trimmed().isEmpty() && stored ? stored->title : title);
            return;
        }
        // The entry keeps its ID, so that the server's copy merges it as an
        // edit; one that went meanwhile comes back as a new entry.
        Entry kept = stored ? Entry::edited(*stored, editor.edited(*stored), now())
                            : Entry::added(editor.edited(Entry()), now());
        if (stored)
            database.removeEntryAt(index);
        else
            kept.id = Entry::newId();
        database.addEntry(kept);
        keptAtLock = true;
    });
}

// Every window that shows what is in the vault closes before the lock's
// save, which then writes what their editors held.
void Quillmarte::closeVaultDialogs()
{
    keptAtLock = false;
    LockClose::closeAll(this);
}

void Quillmarte::showDroppedAtLock()
{
    QStringList texts;
    for (const QString& title : std::as_const(droppedAtLock))
        texts.append(tr("Changes to \"%1\" were not saved: the vault locked while they were incomplete.")
                         .arg(title.trimmed().isEmpty() ? DialogFrame::untitledEntryName() : title));
    droppedAtLock.clear();
    if (!texts.isEmpty())
        statusBar()->showMessage(texts.join(QLatin1Char(' ')));
}

// The rows go at once, so that nothing shows while the upload runs; the
// store follows the upload, which merges into it, and then the memory that
// held the entries goes back to the system, wiped. What the search field
// held goes too: it names what was looked for, and would hide every row of
// the next unlock.
Database::SaveResult Quillmarte::saveAndLock()
{
    closeVaultDialogs();
    const Database::SaveResult saved = vault.save();
    if (saved) {
        emptyEntryList();
        tagTree->clear();
        SecretFields typedSearch;
        typedSearch.add(ui->lineEditSearch);
        typedSearch.wipe();
        setVaultLocked(true);
        updateEntryCount();
        secretClipboard->takeBack();
    } else if (keptAtLock) {
        populateEntryList();
        updateEntryCount();
    }
    showOtherWriters(saved);
    if (saved) {
        pushToServer(false);
        vault.close();
    }
    return saved;
}

// The saved vault goes to the server; what the server had that the vault
// did not is merged into it first, and listed when the vault is still open.
void Quillmarte::pushToServer(bool vaultOpen)
{
    if (!serverSync->enabled())
        return;
    const CursorLifted lifted;
    const VaultSession::Pushed pushed = serverSync->push(vault);
    if (pushed.failure == VaultSession::Pushed::Failure::ServerPassphraseDiffers && vaultOpen)
        settleServerPassphrase(pushed.error);
    else if (pushed.merged && vaultOpen)
        showMergedFromServer();
}

void Quillmarte::showMergedFromServer()
{
    populateEntryList();
    updateEntryCount();
    statusBar()->showMessage(mergedChangesText());
}

// The server's copy does not open with the vault's passphrase, most likely
// because it was changed on another computer. The user gives the passphrase
// it is under (its entries are merged, and the vault goes on under it), or
// replaces it (it is kept aside on the server first), or leaves both as they
// are.
void Quillmarte::settleServerPassphrase(const QString& why)
{
    const CursorLifted lifted;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Quillmarte"));
    box.setText(why);
    box.setInformativeText(tr("Enter the passphrase the server's copy was saved under to merge it, or "
                              "replace the server's copy with this vault (it is kept aside on the "
                              "server)."));
    QPushButton* enter = box.addButton(tr("Enter Its Passphrase..."), QMessageBox::AcceptRole);
    QPushButton* replace = box.addButton(tr("Replace the Server's Copy"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();

    if (box.clickedButton() == replace) {
        const VaultSession::Pushed pushed = serverSync->replaceServerCopy(vault);
        if (pushed)
            statusBar()->showMessage(tr("The server's copy was replaced by this vault"));
        return;
    }
    if (box.clickedButton() != enter)
        return;

    QString problem;
    for (;;) {
        QInputDialog ask(this);
        ask.setWindowTitle(QStringLiteral("Quillmarte"));
        ask.setLabelText(problem.isEmpty()
                             ? tr("Passphrase of the server's copy:")
                             : problem + QLatin1Char('\n') + tr("Passphrase of the server's copy:"));
        ask.setTextEchoMode(QLineEdit::Password);
        ask.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        if (ask.exec() != QDialog::Accepted)
            return;
        QString passphrase = ask.textValue();
        ask.setTextValue(QString());
        const VaultSession::Outcome adopted = vault.adoptServerPassphrase(passphrase);
        wipeSecret(passphrase);
        if (adopted)
            break;
        problem = adopted.message;
    }
    showMergedFromServer();
    const VaultSession::Pushed pushed = serverSync->push(vault);
    if (pushed.merged)
        showMergedFromServer();
}

bool Quillmarte::lockVault()
{
    // Re-entered from the failure box below, the window system is confirming
    // the minimise that is being undone: nothing to save again.
    if (lockState.isLocked() || reportingLockFailure)
        return lockState.isLocked();
    // A transfer after a save is under way: it is abandoned, and the lock
    // follows as soon as it has ended, so nothing is half-written.
    if (serverSync->running()) {
        serverSync->cancel();
        serverSync->whenIdle(this, [this] { lockVault(); });
        return false;
    }

    const Database::SaveResult saved = saveAndLock();
    if (!saved) {
        // The entries now live only in memory: the window stays up with them
        // rather than looking like a locked vault.
        const auto restore = [this] {
            if (isMinimized())
                setWindowState(windowState() & ~Qt::WindowMinimized);
        };
        reportingLockFailure = true;
        restore();
        showEncryptionFailed(vault.dataLocation(), saved.reason);
        reportingLockFailure = false;
        restore();
    }
    statusBar()->showMessage(tr("Ready"));
    if (!saved)
        showDroppedAtLock();
    return static_cast<bool>(saved);
}

// A vault whose save fails at close is kept open unless the user chooses to
// lose what is not on disk.
bool Quillmarte::lockAtClose()
{
    // Without a passphrase nothing was ever set up to be saved (the first
    // passphrase dialog was left).
    if (lockState.isLocked() || !vault.hasPassphrase())
        return true;
    const Database::SaveResult saved = saveAndLock();
    if (saved)
        return true;

    QApplication::restoreOverrideCursor();
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Quillmarte"));
    box.setText(encryptionFailedText(vault.dataLocation(), saved.reason));
    box.setInformativeText(tr("Quit anyway and lose the changes that are not saved?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    const bool quit = box.exec() == QMessageBox::Yes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return quit;
}

bool Quillmarte::saveVault()
{
    bool ok = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!lockState.isLocked()) {
        const Database::SaveResult saved = vault.save();
        showOtherWriters(saved);
        ok = static_cast<bool>(saved);
        if (!saved) {
            QApplication::restoreOverrideCursor();
            showEncryptionFailed(vault.dataLocation(), saved.reason);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            pushToServer(true);
        }
    }
    QApplication::restoreOverrideCursor();
    return ok;
}

void Quillmarte::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        lockVault();
    event->accept();
}

void Quillmarte::encryptAndLock()
{
    showMinimized();
}

void Quillmarte::openDataLocation(const QString& location)
{
    if (!lockState.isLocked()) {
        const Database::SaveResult saved = saveAndLock();
        if (!saved) {
            showEncryptionFailed(vault.dataLocation(), saved.reason);
            return;
        }
    }

    const bool created = !QFileInfo(location).isDir();
    if (created && !makeDataFolder(location)) {
        showUnableToCreatePath(location);
        return;
    }
    setDataLocation(location);
    if (created)
        syncFromServer();
    vault.removeLeftovers();

    if (!vault.hasVault()) {
        vault.startEmpty();
        setVaultLocked(false);
        updateEntryCount();
        return;
    }
    const VaultSession::Opened opened = vault.open();
    if (opened) {
        setVaultLocked(false);
        populateEntryList();
        afterOpen(opened);
        return;
    }
    QApplication::restoreOverrideCursor();
    PostActivate();
}

// The vault is rewritten under the new passphrase at once, together with
// what it and the server last agreed on, and goes up.
void Quillmarte::changeMasterPassphrase()
{
    // Someone at an unlocked, unattended window must not be able to lock the
    // owner out: the passphrase in use comes first.
    {
        MasterPasswordDialog current(vault.dataLocation(), &settings, false, false, this);
        current.disableExit();
        current.askForCurrentPassphrase([this](const QString& typed) { return vault.isPassphrase(typed); });
        if (current.exec() != QDialog::Accepted)
            return;
    }
    MasterPasswordDialog dialog(vault.dataLocation(), &settings, true, false, this);
    dialog.disableExit();
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString passphrase = dialog.passphrase();
    if (lockState.isLocked()) {
        setPassphrase(passphrase);
        wipeSecret(passphrase);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Database::SaveResult saved = vault.changePassphrase(passphrase);
    wipeSecret(passphrase);
    showOtherWriters(saved);
    if (!saved) {
        QApplication::restoreOverrideCursor();
        showEncryptionFailed(vault.dataLocation(), saved.reason);
        return;
    }
    pushToServer(true);
    QApplication::restoreOverrideCursor();
}

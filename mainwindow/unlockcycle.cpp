// The unlock and lock cycle of the main window: every transition between a
// locked vault (no entries in memory, empty list) and an unlocked one.

#include "dialogs/masterpassworddialog.h"
#include "mainwindow/quillmarte.h"
#include "mainwindow/secretclipboard.h"
#include "mainwindow/serversync.h"
#include "platform/heapscrub.h"
#include "sync/sshsync.h"
#include "sync/vaultsync.h"
#include "ui_quillmarte.h"
#include "vault/datalocation.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindowStateChangeEvent>

void Quillmarte::setPassphrase(const QString& passphrase)
{
    if (!passphraseCustody.setPassphrase(passphrase) && passphraseCustody.buffer())
        QMessageBox::critical(this, QStringLiteral("Quillmarte"), tr("Protecting master passphrase failed."),
                              QMessageBox::Ok);
}

void Quillmarte::protectPassphrase()
{
    if (!passphraseCustody.protect())
        QMessageBox::critical(this, QStringLiteral("Quillmarte"), tr("Protecting master passphrase failed."),
                              QMessageBox::Ok);
}

// A block that failed to decrypt holds no passphrase; handing it out would
// let a save encrypt the vault under unknown bytes, so nothing is handed out.
const char16_t* Quillmarte::unprotectPassphrase()
{
    bool ok = true;
    const char16_t* passphrase = passphraseCustody.unprotect(&ok);
    if (!ok) {
        QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                              tr("Unprotecting master passphrase failed."), QMessageBox::Ok);
        return nullptr;
    }
    return passphrase;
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
    dataLocation = location;
    settings.setValue(SettingsKeys::DatafileLocation, dataLocation);
    setWindowTitle(QStringLiteral("Quillmarte - ") + dataLocation);
    markCurrentProfile();
}

void Quillmarte::syncFromServer(const QString& vaultPath)
{
    if (!serverSync->enabled())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    serverSync->fetch(vaultPath);
    QApplication::restoreOverrideCursor();
}

// Lets a copy fetched from the server take part, once the local vault (when
// there is one) is loaded. Without a local vault only a fetched copy that
// opens with the passphrase unlocks; otherwise an unreadable copy is reported
// and the local vault used. True when both sides changed and the store holds
// their merge, which is to be saved.
bool Quillmarte::takeServerCopy(const char16_t* passphrase, bool hadLocalVault, Database::LoadResult& loaded)
{
    using Outcome = VaultSync::Reconciled::Outcome;
    const VaultSync::Reconciled reconciled = VaultSync::reconcile(database, passphrase, dataLocation);
    if (!reconciled.error.isEmpty())
        qWarning().noquote() << reconciled.error;
    if (reconciled.outcome == Outcome::ServerCopyUnreadable) {
        if (!hadLocalVault)
            loaded = {Database::LoadResult::Failure::NotAuthentic, reconciled.unreadableReason};
        else
            QMessageBox::information(this, QStringLiteral("Quillmarte"),
                                     VaultSync::serverCopyUnreadableText(), QMessageBox::Ok);
    }
    return reconciled.outcome == Outcome::Merged;
}

void Quillmarte::PostActivate()
{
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
        if (!makeDataFolder(dataLocation)) {
            showUnableToCreatePath(dataLocation);
            QCoreApplication::quit();
            return;
        }
        Database::removeLeftoverSaveFiles(dataLocation);
        QString vaultPath = Database::vaultFilePath(dataLocation);
        syncFromServer(vaultPath);

        if (!QFileInfo::exists(vaultPath) && !QFileInfo::exists(VaultSync::fetchedCopyPath(vaultPath))) {
            lockState.setLocked(false);
            MasterPasswordDialog dialog(dataLocation, &settings, true, false, this);
            if (dialog.exec() == QDialog::Accepted) {
                QString passphrase = dialog.passphrase();
                setPassphrase(passphrase);
                wipeSecret(passphrase);
            } else {
                QCoreApplication::quit();
            }
            break;
        }

        MasterPasswordDialog dialog(dataLocation, &settings, false, true, this);
        dialog.setClosable(false);
        dialog.showMessage(failure);
        if (dialog.exec() != QDialog::Accepted)
            break;
        QString passphrase = dialog.passphrase();
        setPassphrase(passphrase);
        wipeSecret(passphrase);

        const QString chosenProfile = dialog.selectedProfile();
        if (chosenProfile != dataLocation) {
            setDataLocation(chosenProfile);
            vaultPath = Database::vaultFilePath(dataLocation);
            syncFromServer(vaultPath);
        }

        const char16_t* clear = unprotectPassphrase();
        const bool hadLocalVault = QFileInfo::exists(vaultPath);
        const bool fetched = QFileInfo::exists(VaultSync::fetchedCopyPath(vaultPath));
        Database::LoadResult loaded;
        if (hadLocalVault || !fetched)
            loaded = database.load(clear, dataLocation);
        const bool mergedWithServer = loaded && takeServerCopy(clear, hadLocalVault, loaded);
        if (loaded) {
            lockState.setLocked(false);
            populateEntryList();
        }
        protectPassphrase();
        if (mergedWithServer)
            saveVault();
        if (loaded)
            break;
        failure = loaded.message;
    }
    updateEntryCount();
    statusBar()->showMessage(tr("Ready"));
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
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::restoreOverrideCursor();
    QMessageBox::information(this, QStringLiteral("Quillmarte"),
                             tr("The vault file had been replaced by a copy that does not open "
                                "with this passphrase. That copy was kept at:\n%1")
                                 .arg(QDir::toNativeSeparators(saved.otherCopyKeptAt)),
                             QMessageBox::Ok);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

Database::SaveResult Quillmarte::saveAndLock(const char16_t* passphrase)
{
    const Database::SaveResult saved = database.save(passphrase, dataLocation, true);
    if (saved) {
        ui->listWidget->clear();
        lockState.setLocked(true);
        updateEntryCount();
        secretClipboard->takeBack();
        // The store and the rows are freed: the memory that held the
        // entries goes back to the system.
        platform::releaseFreedMemory();
    }
    showOtherWriters(saved);
    if (saved)
        pushToServer(false, passphrase);
    return saved;
}

// The saved vault goes to the server; what the server had that the vault
// did not is merged into it first, and listed when the vault is still open.
void Quillmarte::pushToServer(bool keepEntries, const char16_t* passphrase)
{
    if (!serverSync->enabled())
        return;
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::restoreOverrideCursor();
    if (serverSync->push(database, keepEntries && !lockState.isLocked(), passphrase, dataLocation)) {
        populateEntryList();
        updateEntryCount();
        statusBar()->showMessage(mergedChangesText());
    }
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

bool Quillmarte::lockVault(const char16_t* passphrase)
{
    // Re-entered from the failure box below, the window system is confirming
    // the minimise that is being undone: nothing to save again.
    if (lockState.isLocked() || reportingLockFailure) {
        if (passphrase)
            protectPassphrase();
        return lockState.isLocked();
    }
    // A transfer after a save is under way: it is abandoned, and the lock
    // follows as soon as it has ended, so nothing is half-written.
    if (serverSync->running()) {
        serverSync->cancel();
        serverSync->whenIdle(this, [this] { lockVault(nullptr); });
        if (passphrase)
            protectPassphrase();
        return false;
    }
    if (!passphrase)
        passphrase = unprotectPassphrase();

    const Database::SaveResult saved = saveAndLock(passphrase);
    if (!saved) {
        // The entries now live only in memory: the window stays up with them
        // rather than looking like a locked vault.
        const auto restore = [this] {
            if (isMinimized())
                setWindowState(windowState() & ~Qt::WindowMinimized);
        };
        reportingLockFailure = true;
        restore();
        showEncryptionFailed(dataLocation, saved.reason);
        reportingLockFailure = false;
        restore();
    }
    protectPassphrase();
    statusBar()->showMessage(tr("Ready"));
    return static_cast<bool>(saved);
}

// A vault whose save fails at close is kept open unless the user chooses to
// lose what is not on disk.
bool Quillmarte::lockAtClose()
{
    // Without a passphrase nothing was ever set up to be saved (the first
    // passphrase dialog was left).
    if (lockState.isLocked() || !passphraseCustody.buffer())
        return true;
    const char16_t* passphrase = unprotectPassphrase();
    const Database::SaveResult saved = saveAndLock(passphrase);
    protectPassphrase();
    if (saved)
        return true;

    QApplication::restoreOverrideCursor();
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Quillmarte"));
    box.setText(encryptionFailedText(dataLocation, saved.reason));
    box.setInformativeText(tr("Quit anyway and lose the changes that are not saved?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    const bool quit = box.exec() == QMessageBox::Yes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return quit;
}

void Quillmarte::saveVault()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!lockState.isLocked()) {
        const char16_t* passphrase = unprotectPassphrase();
        const Database::SaveResult saved = database.save(passphrase, dataLocation, false);
        showOtherWriters(saved);
        if (!saved) {
            QApplication::restoreOverrideCursor();
            showEncryptionFailed(dataLocation, saved.reason);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            pushToServer(true, passphrase);
        }
        protectPassphrase();
    }
    QApplication::restoreOverrideCursor();
}

void Quillmarte::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        lockVault(nullptr);
    event->accept();
}

void Quillmarte::encryptAndLock()
{
    showMinimized();
}

void Quillmarte::openDataLocation(const QString& location)
{
    if (!lockState.isLocked()) {
        const char16_t* passphrase = unprotectPassphrase();
        const Database::SaveResult saved = saveAndLock(passphrase);
        protectPassphrase();
        if (!saved) {
            showEncryptionFailed(dataLocation, saved.reason);
            return;
        }
    }

    if (!QFileInfo(location).isDir()) {
        if (!makeDataFolder(location)) {
            showUnableToCreatePath(location);
            return;
        }
        syncFromServer(Database::vaultFilePath(location));
    }
    setDataLocation(location);
    Database::removeLeftoverSaveFiles(dataLocation);

    if (!QFileInfo::exists(Database::vaultFilePath(dataLocation))) {
        lockState.setLocked(false);
        updateEntryCount();
        return;
    }
    const char16_t* passphrase = unprotectPassphrase();
    if (database.load(passphrase, dataLocation)) {
        lockState.setLocked(false);
        populateEntryList();
        protectPassphrase();
        return;
    }
    protectPassphrase();
    QApplication::restoreOverrideCursor();
    PostActivate();
}

void Quillmarte::changeMasterPassphrase()
{
    MasterPasswordDialog dialog(dataLocation, &settings, true, false, this);
    dialog.disableExit();
    if (dialog.exec() == QDialog::Accepted) {
        QString passphrase = dialog.passphrase();
        // What the server and this vault last agreed on follows the new
        // passphrase, so that the next merge can still read it.
        if (const char16_t* previous = unprotectPassphrase())
            VaultSync::reencryptAgreedCopy(dataLocation, previous,
                                           reinterpret_cast<const char16_t*>(passphrase.utf16()));
        protectPassphrase();
        setPassphrase(passphrase);
        wipeSecret(passphrase);
    }
}

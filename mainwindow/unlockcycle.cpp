// The unlock and lock cycle of the main window: every transition between a
// locked vault (no entries in memory, empty list) and an unlocked one.

#include "app/settingskeys.h"
#include "dialogs/masterpassworddialog.h"
#include "mainwindow/quillmarte.h"
#include "sync/sshsync.h"
#include "ui_quillmarte.h"
#include "vault/secretwipe.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWindowStateChangeEvent>

void Quillmarte::setPassphrase(const QString& passphrase)
{
    if (!passphraseCustody.setPassphrase(passphrase) && passphraseCustody.buffer())
        QMessageBox::critical(this, QStringLiteral("Quillmarte"), QStringLiteral("Protecting master passphrase failed."),
                              QMessageBox::Ok);
}

void Quillmarte::protectPassphrase()
{
    if (!passphraseCustody.protect())
        QMessageBox::critical(this, QStringLiteral("Quillmarte"), QStringLiteral("Protecting master passphrase failed."),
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
                              QStringLiteral("Unprotecting master passphrase failed."), QMessageBox::Ok);
        return nullptr;
    }
    return passphrase;
}

void Quillmarte::showEncryptionFailed(const QString& location)
{
    QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                          QStringLiteral("Encryption failed.\nDo you have permission to write into the data "
                                         "location:\n") +
                              location + QStringLiteral(" ?"),
                          QMessageBox::Ok);
}

void Quillmarte::showUnableToCreatePath(const QString& location)
{
    QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                          QStringLiteral("Unable to create path ") + location + QStringLiteral(".\n Abort."),
                          QMessageBox::Ok);
}

void Quillmarte::setDataLocation(const QString& location)
{
    dataLocation = location;
    settings.setValue(SettingsKeys::DatafileLocation, dataLocation);
    setWindowTitle(QStringLiteral("Quillmarte - ") + dataLocation);
    markCurrentProfile();
}

// A failed download is only logged: the local file is then used as it is.
void Quillmarte::syncFromServer(const QString& vaultPath)
{
    if (!settings.value(SettingsKeys::SSHenabled, false).toBool())
        return;
    SshSync sync(&settings, this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage(QStringLiteral("Please wait...Syncing..."));
    statusBar()->repaint();
    if (!sync.download(vaultPath))
        qWarning().noquote() << sync.lastError();
    statusBar()->showMessage(QStringLiteral("Sync Ready"));
    QApplication::restoreOverrideCursor();
}

void Quillmarte::PostActivate()
{
    // A failed load asks again, from the folder check on, until the vault
    // opens or the user leaves through Exit.
    for (;;) {
        if (!QDir().mkpath(dataLocation)) {
            showUnableToCreatePath(dataLocation);
            QCoreApplication::quit();
            return;
        }
        QString vaultPath = Database::vaultFilePath(dataLocation);
        syncFromServer(vaultPath);

        if (!QFileInfo::exists(vaultPath)) {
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
        const bool loaded = database.load(clear, dataLocation);
        if (loaded) {
            lockState.setLocked(false);
            populateEntryList();
        }
        protectPassphrase();
        if (loaded)
            break;
    }
    updateEntryCount();
    statusBar()->showMessage(QStringLiteral("Ready"));
}

void Quillmarte::lockVault(const char16_t* passphrase)
{
    if (lockState.isLocked()) {
        if (passphrase)
            protectPassphrase();
        return;
    }
    if (!passphrase)
        passphrase = unprotectPassphrase();

    if (database.save(this, statusBar(), &settings, passphrase, dataLocation, true)) {
        ui->listWidget->clear();
        lockState.setLocked(true);
        updateEntryCount();
    } else {
        showEncryptionFailed(dataLocation);
    }
    protectPassphrase();
    statusBar()->showMessage(QStringLiteral("Ready"));
}

void Quillmarte::saveVault()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!lockState.isLocked()) {
        const char16_t* passphrase = unprotectPassphrase();
        if (!database.save(this, statusBar(), &settings, passphrase, dataLocation, false)) {
            QApplication::restoreOverrideCursor();
            showEncryptionFailed(dataLocation);
            QApplication::setOverrideCursor(Qt::WaitCursor);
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
        if (!database.save(this, statusBar(), &settings, passphrase, dataLocation, true)) {
            showEncryptionFailed(dataLocation);
            protectPassphrase();
            return;
        }
        protectPassphrase();
        lockState.setLocked(true);
        ui->listWidget->clear();
        updateEntryCount();
    }

    if (!QFileInfo(location).isDir()) {
        if (!QDir().mkpath(location)) {
            showUnableToCreatePath(location);
            return;
        }
        syncFromServer(Database::vaultFilePath(location));
    }
    setDataLocation(location);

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
        setPassphrase(passphrase);
        wipeSecret(passphrase);
    }
}

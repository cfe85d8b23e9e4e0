// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Preferences command: runs the dialog and applies what it wrote to the
// running window.

#include "app/idlefilter.h"
#include "dialogs/preferencesdialog.h"
#include "mainwindow/quillmarte.h"
#include "sync/sshsync.h"
#include "vault/database.h"
#include "vault/datalocation.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

void Quillmarte::showPreferences()
{
    PreferencesDialog dialog(&settings, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const bool switching = dialog.dataLocation() != vault.dataLocation();
    if (switching)
        openDataLocation(dialog.dataLocation());

    if (idleFilter && idleFilter->interval() != dialog.lockIntervalMs())
        idleFilter->setInterval(dialog.lockIntervalMs());
    applyBrowserIntegration();

    // A profile known before, or one whose remote copy exists, takes the
    // server's copy of the vault.
    if (SshSync::enabledIn(settings) && !dialog.newLocalProfile()) {
        if (!vault.makeFolder()) {
            QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                                  tr("Unable to create path %1.").arg(vault.dataLocation()), QMessageBox::Ok);
        } else {
            syncFromServer();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const VaultSession::Opened opened = vault.takeFetchedCopy();
            const bool loaded = opened && !opened.serverCopyUnreadable;
            if (loaded)
                populateEntryList();
            QApplication::restoreOverrideCursor();
            if (!loaded) {
                vault.discardFetchedCopy();
                QMessageBox box(this);
                box.setIcon(QMessageBox::Information);
                box.setText(tr("Found remote profile, but unable to decrypt it."));
                box.setInformativeText(tr("Try changing the master password for this profile to "
                                          "match the remote one and try enabling "
                                          "SSH again."));
                box.setStandardButtons(QMessageBox::Ok);
                box.setDefaultButton(QMessageBox::Ok);
                box.exec();
                settings.setValue(SettingsKeys::SSHenabled, false);
            } else {
                afterOpen(opened);
            }
        }
    }

    if (dialog.newLocalProfile() || dialog.remoteProfileFound())
        rebuildProfilesMenu();

    // A folder without a vault opens as an empty vault under the current
    // passphrase; the user should know the old entries are not lost but elsewhere.
    if (switching && vault.dataLocation() == dialog.dataLocation() && !lockState.isLocked() &&
        !vault.hasLocalVault())
        statusBar()->showMessage(tr("New vault in %1").arg(vault.dataLocation()));
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Profiles menu: one action per registered data location, the current one
// checked, and the switch to the location an action stands for. Locations are
// compared as exact, case-sensitive strings, never normalised.

#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"
#include "vault/datalocation.h"
#include "vault/settingskeys.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>

// Drops registered folders that no longer exist, except the current one,
// which is created again instead.
void Quillmarte::rebuildProfilesMenu()
{
    ui->menuProfiles->clear();

    QStringList profiles = settings.value(SettingsKeys::Profiles).toStringList();
    QStringList vanished;
    for (const QString& profile : std::as_const(profiles)) {
        if (QFileInfo(profile).isDir()) {
            addProfileAction(profile);
        } else if (profile == vault.dataLocation()) {
            makeDataFolder(profile);
            addProfileAction(profile);
        } else {
            vanished << profile;
        }
    }
    for (const QString& profile : std::as_const(vanished))
        profiles.removeAll(profile);
    settings.setValue(SettingsKeys::Profiles, profiles);
}

void Quillmarte::addProfileAction(const QString& path)
{
    const QList<QAction*> actions = ui->menuProfiles->actions();
    for (const QAction* action : actions) {
        if (action->text() == path)
            return;
    }
    QAction* action = ui->menuProfiles->addAction(path);
    action->setData(path);
    action->setCheckable(true);
    action->setChecked(path == vault.dataLocation());
    profileGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, path] { changeProfile(path); });
}

void Quillmarte::markCurrentProfile()
{
    const QList<QAction*> actions = profileGroup->actions();
    for (QAction* action : actions)
        action->setChecked(action->data().toString() == vault.dataLocation());
}

void Quillmarte::changeProfile(QString profilePath)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    openDataLocation(profilePath);
    // The chosen action checked itself; a switch that was abandoned leaves the
    // mark on the profile that is still current.
    markCurrentProfile();
    QApplication::restoreOverrideCursor();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/browsermanifests.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace Ui {
class PreferencesDialog;
}

// Edits the data location, the password length, the lock interval, the
// SSH synchronisation settings and whether browsers are served. Accepting writes them to the settings and
// registers a data location that is new to the profile list.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks for a folder, starting in `startFolder`; returns an empty string
    // when cancelled.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;

    PreferencesDialog(QSettings* settings, QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    QString dataLocation() const;
    int lockIntervalMs() const;
    bool newLocalProfile() const { return m_newLocalProfile; }
    bool remoteProfileFound() const { return m_remoteProfileFound; }

    // Replaces the system folder chooser for every dialog made afterwards;
    // an empty function restores it.
    static void setFolderChooser(FolderChooser chooser);

    // What turning browser integration on and off does to the browsers'
    // manifests. Empty functions mean BrowserManifests over the proxy
    // installed beside the program.
    struct ManifestWriter
    {
        std::function<QList<BrowserManifests::Conflict>()> conflicts;
        std::function<bool(bool replaceOthers, QString* reason)> install;
        std::function<void()> remove;
    };
    static void setManifestWriter(ManifestWriter writer);

    // The question asked before the manifest naming `program` is replaced.
    static QString replaceOtherProgramQuestion(const QString& program);

    void accept() override;

public slots:
    void sshUserFieldChanged();
    void sshServerFieldChanged();
    void selectDataPath();
    void sshGroupBoxToggled();

private:
    void makeRoomForLabels();
    void validateSshFields();
    // Writes the manifests for a browser integration turned on, after asking
    // about those that name another program; false, with the reason shown,
    // when they could not be written.
    bool installManifests();

    std::unique_ptr<Ui::PreferencesDialog> ui;
    QSettings* settings;
    bool m_newLocalProfile = false;
    bool m_remoteProfileFound = false;
};

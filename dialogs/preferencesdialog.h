#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace Ui {
class PreferencesDialog;
}

// Edits the data location, the password length, the lock interval and the
// SSH synchronisation settings. Accepting writes them to the settings and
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

    void accept() override;

public slots:
    void sshUserFieldChanged();
    void sshServerFieldChanged();
    void selectDataPath();
    void sshGroupBoxToggled();

private:
    void makeRoomForLabels();
    void validateSshFields();

    std::unique_ptr<Ui::PreferencesDialog> ui;
    QSettings* settings;
    bool m_newLocalProfile = false;
    bool m_remoteProfileFound = false;
};

#pragma once

#include <QString>

class QSettings;
class QStatusBar;
class QWidget;

// The transfers the window starts when synchronisation is on, with
// "Please wait...Syncing..." and then "Sync Ready" in the status bar. With
// synchronisation off they do nothing and show nothing.
class ServerSync
{
public:
    // `parent` gets the host-key question and the error box.
    ServerSync(QWidget* parent, QStatusBar* statusBar, QSettings* settings);

    // After a save: a failed upload shows its reason in an error box, and the
    // save still counts, since the vault is on disk.
    void upload(const QString& vaultPath) const;

    // Before a vault is opened: a failed download is only logged, and the
    // local file is used as it is.
    void download(const QString& vaultPath) const;

private:
    void showStatus(const QString& text) const;

    QWidget* m_parent;
    QStatusBar* m_statusBar;
    QSettings* m_settings;
};

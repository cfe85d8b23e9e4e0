#pragma once

#include "sync/vaultsync.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class Database;
class QAction;
class QSettings;
class QStatusBar;
class QWidget;

// The window's side of the synchronisation when it is on: each network step
// runs on a worker thread while the window waits with its input held back,
// and after a second a modal progress box with Cancel shows. A host-key
// question is never covered by the box: the box waits while the question is
// open, and one that already shows has the question over it. The status bar
// says "Please wait...Syncing..." and then "Sync Ready". With
// synchronisation off every call does nothing and shows nothing.
class ServerSync
{
    Q_DECLARE_TR_FUNCTIONS(ServerSync)

public:
    // `parent` gets the host-key question, the progress box and the error box.
    ServerSync(QWidget* parent, QStatusBar* statusBar, QSettings* settings);

    bool enabled() const;
    // The window's lock command, which keeps working while the progress box shows.
    void setLockAction(QAction* lock) { m_lockAction = lock; }
    bool running() const { return m_running != nullptr; }
    // Abandons the step in progress (a lock is waiting for it).
    void cancel();
    // Runs `work` once the step in progress has ended (at once when none
    // runs), from the event loop, so that steps never nest.
    void whenIdle(QObject* context, std::function<void()> work);

    // Before the passphrase is asked: the server's copy is fetched beside the
    // vault. A failure is only logged, and the local vault is used.
    void fetch(const QString& vaultPath);

    // After a save: merges with the server's copy when it changed, uploads,
    // and hands `database` the merged entries when the vault is still open
    // (`keepEntries`). A failure shows its reason in an error box; the save
    // still counts, since the vault is on disk. True when entries were merged.
    bool push(Database& database, bool keepEntries, const char16_t* passphrase, const QString& dataLocation);

private:
    struct Step;

    // The question, asked on the GUI thread while the worker waits for the
    // answer, with the step's progress box kept from covering it.
    SshSync::TrustHostKey askedOnGuiThread(SshSync::TrustHostKey ask);
    void runOffThread(VaultSync& sync, const std::function<void()>& work);
    void showStatus(const QString& text) const;

    QPointer<QWidget> m_parent;
    QStatusBar* m_statusBar;
    QSettings* m_settings;
    QPointer<QAction> m_lockAction;
    VaultSync* m_running = nullptr;
    Step* m_step = nullptr;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/vaultsession.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QSettings;
class QStatusBar;
class QWidget;

// The window's side of the synchronisation when it is on: each network step
// runs on a worker thread while the window waits with its input held back
// (all but the lock command), and after a second a modal progress box with
// Cancel shows. A host-key question is never covered by the box: the box
// waits while the question is open, and one that already shows has the
// question over it. The status bar says "Please wait...Syncing..." and then
// "Sync Ready". With synchronisation off every call does nothing and shows
// nothing.
class ServerSync
{
    Q_DECLARE_TR_FUNCTIONS(ServerSync)

public:
    // `parent` gets the host-key question, the progress box and the error box.
    ServerSync(QWidget* parent, QStatusBar* statusBar, QSettings* settings);

    bool enabled() const;
    // The window's lock command, which keeps working while a step runs.
    void setLockAction(QAction* lock) { m_lockAction = lock; }
    bool running() const { return m_running != nullptr; }
    // Abandons the step in progress (a lock is waiting for it).
    void cancel();
    // Runs `work` once the step in progress has ended (at once when none
    // runs), from the event loop, so that steps never nest.
    void whenIdle(QObject* context, std::function<void()> work);

    // Before the passphrase is asked: the server's copy is fetched beside the
    // vault. A failure is only logged, and the local vault is used.
    void fetch(VaultSession& vault);

    // After a save: the session's push (a merge with the server's copy when
    // it changed, the upload). A failure shows its reason in an error box,
    // except a server copy under another passphrase, which is the caller's
    // to settle; the save still counts, since the vault is on disk.
    VaultSession::Pushed push(VaultSession& vault);
    // The server's copy is kept aside on the server and replaced by the vault.
    VaultSession::Pushed replaceServerCopy(VaultSession& vault);

private:
    struct Step;

    // The question, asked on the GUI thread while the worker waits for the
    // answer, with the step's progress box kept from covering it.
    SshSync::TrustHostKey askedOnGuiThread(SshSync::TrustHostKey ask);
    VaultSession::Pushed runPush(const std::function<VaultSession::Pushed(SshSync&)>& step);
    void runOffThread(SshSync& sync, const std::function<void()>& work);
    void showStatus(const QString& text) const;

    QPointer<QWidget> m_parent;
    QStatusBar* m_statusBar;
    QSettings* m_settings;
    QPointer<QAction> m_lockAction;
    SshSync* m_running = nullptr;
    Step* m_step = nullptr;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

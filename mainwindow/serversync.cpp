#include "mainwindow/serversync.h"

#include "dialogs/hostkeyquestion.h"
#include "sync/sshsync.h"

#include <QDebug>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

ServerSync::ServerSync(QWidget* parent, QStatusBar* statusBar, QSettings* settings)
    : m_parent(parent), m_statusBar(statusBar), m_settings(settings)
{
}

void ServerSync::upload(const QString& vaultPath) const
{
    if (!m_settings || !SshSync::enabledIn(*m_settings))
        return;
    showStatus(QStringLiteral("Please wait...Syncing..."));
    SshSync sync(m_settings, hostKeyQuestion(m_parent));
    if (!sync.upload(vaultPath))
        QMessageBox::critical(m_parent, QStringLiteral("Quillmarte"), sync.lastError(), QMessageBox::Ok);
    showStatus(QStringLiteral("Sync Ready"));
}

void ServerSync::download(const QString& vaultPath) const
{
    if (!m_settings || !SshSync::enabledIn(*m_settings))
        return;
    showStatus(QStringLiteral("Please wait...Syncing..."));
    SshSync sync(m_settings, hostKeyQuestion(m_parent));
    if (!sync.download(vaultPath))
        qWarning().noquote() << sync.lastError();
    showStatus(QStringLiteral("Sync Ready"));
}

// The transfer blocks the event loop, so the text is painted at once.
void ServerSync::showStatus(const QString& text) const
{
    if (!m_statusBar)
        return;
    m_statusBar->showMessage(text);
    m_statusBar->repaint();
}

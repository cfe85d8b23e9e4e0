// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/serversync.h"

#include "app/idlefilter.h"
#include "dialogs/hostkeyquestion.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>

namespace {

const char* const waitText = QT_TRANSLATE_NOOP("ServerSync", "Please wait...Syncing...");
const char* const readyText = QT_TRANSLATE_NOOP("ServerSync", "Sync Ready");

// The progress box shows only for a step that takes longer than this.
constexpr int progressDelayMs = 1000;

// Until the progress box shows, the user's input is dropped, so that nothing
// starts while the step runs; only the lock command gets through, since a
// lock cannot wait for a server that may never answer.
class InputHeldBack final : public QObject
{
public:
    explicit InputHeldBack(QAction* lock) : m_lock(lock) { qApp->installEventFilter(this); }
    ~InputHeldBack() override { qApp->removeEventFilter(this); }
    InputHeldBack(const InputHeldBack&) = delete;
    InputHeldBack& operator=(const InputHeldBack&) = delete;

    // While a question is open, its box takes the input.
    bool paused = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (paused)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride) {
            if (m_lock && m_lock->isEnabled() && isLockKey(static_cast<QKeyEvent*>(event)))
                QMetaObject::invokeMethod(m_lock.data(), &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
        if (IdleFilter::isUserInput(type))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool isLockKey(const QKeyEvent* key) const
    {
        const QKeySequence pressed(key->keyCombination());
        const QList<QKeySequence> shortcuts = m_lock->shortcuts();
        return std::any_of(shortcuts.begin(), shortcuts.end(), [&pressed](const QKeySequence& shortcut) {
            return shortcut.matches(pressed) == QKeySequence::ExactMatch;
        });
    }

    QPointer<QAction> m_lock;
};

} // namespace

ServerSync::ServerSync(QWidget* parent, QStatusBar* statusBar, QSettings* settings)
    : m_parent(parent), m_statusBar(statusBar), m_settings(settings)
{
}

bool ServerSync::enabled() const
{
    return m_settings && SshSync::enabledIn(*m_settings);
}

void ServerSync::cancel()
{
    if (m_running)
        m_running->cancel();
}

void ServerSync::whenIdle(QObject* context, std::function<void()> work)
{
    if (!m_running) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    m_waiting.append({context, std::move(work)});
}

void ServerSync::fetch(VaultSession& vault)
{
    if (!enabled())
        return;
    showStatus(tr(waitText));
    SshSync ssh(SshServer::from(*m_settings), askedOnGuiThread(hostKeyQuestion(m_parent)));
    VaultSession::Fetched fetched;
    runOffThread(ssh, [&] { fetched = vault.fetch(ssh); });
    if (fetched.status == SshSync::Fetch::Failed)
        qWarning().noquote() << fetched.error;
    showStatus(tr(readyText));
}

VaultSession::Pushed ServerSync::push(VaultSession& vault)
{
    return runPush([&vault](SshSync& ssh) { return vault.push(ssh); });
}

VaultSession::Pushed ServerSync::replaceServerCopy(VaultSession& vault)
{
    return runPush([&vault](SshSync& ssh) { return vault.replaceServerCopy(ssh); });
}

VaultSession::Pushed ServerSync::runPush(const std::function<VaultSession::Pushed(SshSync&)>& step)
{
    using Failure = VaultSession::Pushed::Failure;
    if (!enabled())
        return {};
    showStatus(tr(waitText));
    SshSync ssh(SshServer::from(*m_settings), askedOnGuiThread(hostKeyQuestion(m_parent)));
    VaultSession::Pushed pushed;
    runOffThread(ssh, [&] { pushed = step(ssh); });
    if (pushed.failure != Failure::None && pushed.failure != Failure::Cancelled &&
        pushed.failure != Failure::ServerPassphraseDiffers)
        QMessageBox::critical(m_parent, QStringLiteral("Quillmarte"), pushed.error, QMessageBox::Ok);
    showStatus(tr(readyText));
    return pushed;
}

// What a running step shares with its host-key question. Everything here
// lives on the GUI thread, except `done`.
struct ServerSync::Step
{
    QProgressDialog& progress;
    QTimer& delay;
    InputHeldBack& held;
    std::atomic<bool> done{false};
    bool shown = false;
    int delayLeftMs = progressDelayMs;

    void show()
    {
        progress.show();
        shown = true;
        held.paused = true;
    }
    // A box that showed while the question is open would be the newer modal
    // and take the input from it; the time the user takes to answer is not
    // the network's either, so the delay stops and goes on afterwards.
    void questionOpens()
    {
        held.paused = true;
        if (shown || !delay.isActive())
            return;
        delayLeftMs = std::max(0, delay.remainingTime());
        delay.stop();
    }
    void questionCloses()
    {
        held.paused = shown;
        if (!shown && !done)
            delay.start(delayLeftMs);
    }
};

SshSync::TrustHostKey ServerSync::askedOnGuiThread(SshSync::TrustHostKey ask)
{
    return [this, ask = std::move(ask)](const QString& fingerprint) {
        bool trusted = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                Step* step = m_step;
                if (step)
                    step->questionOpens();
                trusted = ask(fingerprint);
                if (step)
                    step->questionCloses();
            },
            Qt::BlockingQueuedConnection);
        return trusted;
    };
}

// Input to the window is held back until the progress box shows, all but the
// lock command; from then on the box is modal, so only it (and the lock
// command, which it carries too) can act.
void ServerSync::runOffThread(SshSync& sync, const std::function<void()>& work)
{
    QProgressDialog progress(tr(waitText), tr("Cancel"), 0, 0, m_parent);
    progress.setWindowTitle(QStringLiteral("Quillmarte"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The dialog would show itself after its minimum duration (counted from
    // its construction, whatever setMinimumDuration says) or when a value
    // comes late, over an open question; only the step's delay shows it.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    progress.reset();
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&sync] { sync.cancel(); });
    if (m_lockAction)
        progress.addAction(m_lockAction);
    sync.setProgress([&progress](qint64 moved, qint64 total) {
        QMetaObject::invokeMethod(&progress, [&progress, moved, total] {
            if (total > 0) {
                progress.setMaximum(static_cast<int>(total / 1024) + 1);
                progress.setValue(static_cast<int>(moved / 1024));
            }
        });
    });

    QEventLoop loop;
    QTimer delay;
    delay.setSingleShot(true);
    InputHeldBack held(m_lockAction);
    Step step{progress, delay, held};
    QObject::connect(&delay, &QTimer::timeout, &progress, [&step] {
        if (!step.done)
            step.show();
    });
    delay.start(progressDelayMs);

    m_running = &sync;
    m_step = &step;
    std::thread worker([&] {
        work();
        step.done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    while (!step.done)
        loop.exec();
    worker.join();
    m_step = nullptr;
    m_running = nullptr;
    sync.setProgress({});
    for (auto& [context, waiting] : std::exchange(m_waiting, {})) {
        if (context)
            QTimer::singleShot(0, context, std::move(waiting));
    }
}

// The transfer keeps the event loop busy, so the text is painted at once.
void ServerSync::showStatus(const QString& text) const
{
    if (!m_statusBar)
        return;
    m_statusBar->showMessage(text);
    m_statusBar->repaint();
}

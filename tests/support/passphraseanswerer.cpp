// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/passphraseanswerer.h"

#include "dialogs/masterpassworddialog.h"
#include "vault/settingskeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Marks a modal widget as taken care of. A property rather than a pointer:
// the main window builds each dialog on its stack, so a new dialog often has
// the address of the one before it.
const char* const handledProperty = "passphraseAnswererHandled";

} // namespace

PassphraseAnswerer::PassphraseAnswerer(QWidget* window, QSettings* settings)
    : m_window(window), m_settings(settings)
{
    connect(&m_timer, &QTimer::timeout, this, &PassphraseAnswerer::poll);
    m_timer.start(10);
}

void PassphraseAnswerer::enqueue(const Answer& answer)
{
    m_answers.enqueue(answer);
}

// Dialogs and boxes share m_seen so that their common order is kept; this picks out the dialogs,
// and messages() the box texts.
QList<PassphraseAnswerer::Seen> PassphraseAnswerer::dialogs() const
{
    QList<Seen> result;
    for (const Seen& seen : m_seen) {
        if (!seen.messageBox)
            result << seen;
    }
    return result;
}

QStringList PassphraseAnswerer::messages() const
{
    QStringList result;
    for (const Seen& seen : m_seen) {
        if (seen.messageBox)
            result << seen.text;
    }
    return result;
}

// The answer runs from a timer of its own: a timer is never fired again while
// its handler runs, so answering inside poll() would leave a box that opens
// during the answer (a failed save at a minimise, say) unanswered.
void PassphraseAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The mark stays on the widget, so a dialog that remains open after a refused press is not
    // given a second answer by a later tick.
    if (!modal || !modal->isVisible() || modal->property(handledProperty).toBool())
        return;
    if (auto* dialog = qobject_cast<MasterPasswordDialog*>(modal)) {
        dialog->setProperty(handledProperty, true);
        // The widget may be destroyed before the timer fires, and the QPointer is then null. With
        // `this` as the context object, the call is dropped if the answerer itself goes first.
        QTimer::singleShot(0, this,
                           [this, target = QPointer<MasterPasswordDialog>(dialog)] { answerDialog(target); });
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->setProperty(handledProperty, true);
        QTimer::singleShot(0, this, [this, target = QPointer<QMessageBox>(box)] { answerBox(target); });
    }
}

void PassphraseAnswerer::answerBox(QPointer<QMessageBox> box)
{
    if (!box)
        return;
    Seen seen;
    seen.messageBox = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    m_seen << seen;

    QAbstractButton* button = m_boxButton != QMessageBox::NoButton ? box->button(m_boxButton) : nullptr;
    if (!button)
        button = box->button(QMessageBox::Ok);
    if (!button)
        button = box->button(QMessageBox::Yes);
    // A question of choices of its own is left as it stands.
    if (!button)
        button = box->button(QMessageBox::Cancel);
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
    if (button)
        button->click();
}

void PassphraseAnswerer::answerDialog(QPointer<MasterPasswordDialog> dialog)
{
    if (!dialog)
        return;
    auto* passphrase = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditMasterPassphrase"));
    auto* again = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditMasterPassphraseAgain"));
    auto* profiles = dialog->findChild<QComboBox*>(QStringLiteral("comboBoxProfiles"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    auto* exit = dialog->findChild<QPushButton*>(QStringLiteral("pushButtonExit"));

    Seen seen;
    seen.title = dialog->windowTitle();
    // Asks whether the field would show once the dialog does, so the result depends on the field
    // being hidden and not on the state of the dialog's own window.
    seen.againVisible = again && again->isVisibleTo(dialog);
    seen.cancelEnabled = cancel && cancel->isEnabled();
    seen.exitEnabled = exit && exit->isEnabled();
    seen.profilesEnabled = profiles && profiles->isEnabled();
    // The check of `profiles` in the condition skips the loop when the dialog has no such box.
    for (int index = 0; profiles && index < profiles->count(); ++index)
        seen.profiles << profiles->itemText(index);
    if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("labelMessage"));
        message && message->isVisibleTo(dialog))
        seen.message = message->text();
    // Read now, before anything is typed, so the record shows the state in which the dialog came
    // up.
    if (m_window)
        seen.windowTitle = m_window->windowTitle();
    if (m_settings)
        seen.dataLocation = m_settings->value(SettingsKeys::DatafileLocation).toString();
    // An index, not a reference: boxes opened during this answer append to the list.
    m_seen << seen;
    const qsizetype index = m_seen.size() - 1;

    const bool complete = passphrase && again && profiles && ok && cancel && exit;
    // Without a queued answer, or with one of the widgets missing, the dialog is rejected at once.
    // A missing widget leaves the queue as it was, so pending() still counts that answer.
    if (!complete || m_answers.isEmpty()) {
        m_seen[index].endedByFixture = true;
        dialog->done(QDialog::Rejected);
        return;
    }
    const Answer answer = m_answers.dequeue();
    if (answer.whenShown)
        answer.whenShown();
    // whenShown may run arbitrary test code, which can close or destroy the dialog. The child
    // pointers found above must not be used after that.
    if (!dialog || !dialog->isVisible())
        return;

    QTest::keyClicks(passphrase, answer.passphrase);
    // The second field is filled only where the dialog shows it.
    if (again->isVisibleTo(dialog))
        QTest::keyClicks(again, answer.passphrase);
    if (!answer.profile.isEmpty()) {
        // MatchFixedString alone ignores case, so the second flag is needed to tell "Work" from
        // "work". A name that is not in the list leaves the selection unchanged.
        const int found = profiles->findText(answer.profile, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (found >= 0)
            profiles->setCurrentIndex(found);
    }

    for (Press press : answer.presses) {
        switch (press) {
        case Press::Ok:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        case Press::Cancel:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case Press::Escape:
            QTest::keyClick(passphrase, Qt::Key_Escape);
            break;
        case Press::CloseRequest:
            dialog->close();
            break;
        case Press::Exit:
            QTest::mouseClick(exit, Qt::LeftButton);
            break;
        }
        // A press can end the dialog and destroy it with its children, so both the pointer and its
        // visibility are checked before the next press. For presses Ok and Cancel where Ok is
        // refused, openAfterPress becomes true, false.
        const bool open = dialog && dialog->isVisible();
        m_seen[index].openAfterPress << open;
        if (!open)
            return;
    }
    // Reached only when the dialog is still open after the last press, or when the answer had no
    // presses.
    m_seen[index].endedByFixture = true;
    dialog->done(QDialog::Rejected);
}

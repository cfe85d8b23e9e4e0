// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class MasterPasswordDialog;
class QSettings;
class QWidget;

// Plays the user in front of the main window while it lives: every master
// passphrase dialog that comes up takes the next queued answer (typed into the
// passphrase field and, when it is shown, the Again field; a profile picked;
// then buttons or keys pressed), and every message box has its OK clicked.
// What each dialog offered, the box texts, and the main window's title and
// "DatafileLocation" at the moment a dialog appeared are recorded.
//
// A dialog with no answer left, or one the presses did not close, is ended
// with done(Rejected) so that a test fails instead of hanging.
class PassphraseAnswerer : public QObject
{
public:
    enum class Press { Ok, Cancel, Escape, CloseRequest, Exit };

    struct Answer
    {
        QString passphrase;
        QString profile; // empty: the profile box is left as it is
        QList<Press> presses{Press::Ok};
        std::function<void()> whenShown; // runs before anything is typed
    };

    struct Seen
    {
        bool messageBox = false;
        QString title; // of the dialog or the box
        QString text;  // of a message box

        // Passphrase dialogs only.
        bool againVisible = false;
        bool cancelEnabled = false;
        bool exitEnabled = false;
        bool profilesEnabled = false;
        QStringList profiles;
        QString message; // the line that tells why the dialog is back; empty when hidden
        QString windowTitle;
        QString dataLocation;
        QList<bool> openAfterPress;
        bool endedByFixture = false;
    };

    // `window` and `settings` are read when a dialog appears; either may be null.
    PassphraseAnswerer(QWidget* window, QSettings* settings);

    void enqueue(const Answer& answer);
    void enqueue(const QString& passphrase) { enqueue(Answer{passphrase, {}, {Press::Ok}, {}}); }
    qsizetype pending() const { return m_answers.size(); }

    // A message box that offers this button gets it clicked; other boxes
    // still get OK, Yes or their first button.
    void answerBoxesWith(QMessageBox::StandardButton button) { m_boxButton = button; }

    // In the order they appeared.
    const QList<Seen>& seen() const { return m_seen; }
    QList<Seen> dialogs() const;
    QStringList messages() const;

private:
    void poll();
    void answerDialog(QPointer<MasterPasswordDialog> dialog);
    void answerBox(QPointer<QMessageBox> box);

    QPointer<QWidget> m_window;
    QSettings* m_settings;
    QQueue<Answer> m_answers;
    QList<Seen> m_seen;
    QTimer m_timer;
    QMessageBox::StandardButton m_boxButton = QMessageBox::NoButton;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/hostkeyquestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

SshSync::TrustHostKey hostKeyQuestion(QWidget* parent)
{
    // The synchronisation may outlive a dialog that asked for it.
    return [parent = QPointer<QWidget>(parent)](const QString& fingerprint) {
        // A modal dialog that already shows (a progress box) would otherwise
        // cover the question.
        QWidget* over = parent;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            over = modal;
        QMessageBox question(over);
        question.setIcon(QMessageBox::Question);
        question.setText(SshSync::unknownHostQuestion());
        question.setInformativeText(SshSync::fingerprintLine(fingerprint));
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        question.setDefaultButton(QMessageBox::Yes);
        return question.exec() == QMessageBox::Yes;
    };
}

/*
 * Makes the callback through which a user accepts or refuses an unknown server key while the
 * synchronisation waits.
 */
#include "dialogs/hostkeyquestion.h"

#include <QMessageBox>
#include <QPointer>

SshSync::TrustHostKey hostKeyQuestion(QWidget* parent)
{
    // The synchronisation may outlive a dialog that asked for it.
    return [parent = QPointer<QWidget>(parent)](const QString& fingerprint) {
        // Once the parent is destroyed the QPointer is null, and the box opens without a parent.
        QMessageBox question(parent);
        question.setIcon(QMessageBox::Question);
        question.setText(SshSync::unknownHostQuestion());
        question.setInformativeText(SshSync::fingerprintLine(fingerprint));
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        question.setDefaultButton(QMessageBox::Yes);
        return question.exec() == QMessageBox::Yes;
    };
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/secretfields.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QKeyEvent;
class QSettings;

namespace platform {
class OnScreenKeyboard;
}

namespace Ui {
class DialogMasterPassword;
}

// Asks for the master passphrase: once to unlock a vault, twice when a new
// one is being set. It stores nothing; the caller reads the result after
// exec() has returned QDialog::Accepted.
class MasterPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    MasterPasswordDialog(const QString& dataLocation, QSettings* settings, bool newPassphraseMode,
                         bool lockCancel, QWidget* parent = nullptr);
    ~MasterPasswordDialog() override;

    QString passphrase() const;
    QString selectedProfile() const;
    void disableExit();
    // Shows why the dialog is back (unlock use) on a line under the
    // passphrase; typing a new passphrase clears it. Empty: no such line.
    void showMessage(const QString& message);
    void setClosable(bool closable);
    // Asks for the passphrase in use before it is changed: the profile is
    // fixed to the current location, and OK takes only a passphrase for
    // which `isCurrent` is true; another one is refused with a message.
    void askForCurrentPassphrase(std::function<bool(const QString& typed)> isCurrent);

    // Replaces the system's on-screen keyboard; the button is shown only
    // while the keyboard is available.
    void setOnScreenKeyboard(std::unique_ptr<platform::OnScreenKeyboard> keyboard);

protected:
    void keyPressEvent(QKeyEvent* event) override;

public:
    void accept() override;
    void reject() override;

public slots:
    void PassphraseFieldChanged();
    void exitQuillmarte();
    void showVirtualKeyboard();

private:
    void fillProfiles(const QString& dataLocation);
    void fitHeaderText();
    int formRowsHeight() const;
    void fitFormBlock();
    bool weakPassphraseAccepted();

    std::unique_ptr<Ui::DialogMasterPassword> ui;
    QSettings* settings;
    bool newPassphraseMode;
    bool closable = true;
    std::function<bool(const QString&)> isCurrentPassphrase; // set: asks for the passphrase in use
    int formSlack = 0; // room the designed form block leaves below its rows
    std::unique_ptr<platform::OnScreenKeyboard> onScreenKeyboard;
    SecretFields secretFields; // after the form: wiped before its fields go
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/masterpassworddialog.h"

#include "app/pngimage.h"
#include "dialogs/dialogframe.h"
#include "platform/onscreenkeyboard.h"
#include "ui_masterpassworddialog.h"
#include "vault/passwordstrength.h"
#include "vault/settingskeys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>

MasterPasswordDialog::MasterPasswordDialog(const QString& dataLocation, QSettings* settings,
                                           bool newPassphraseMode, bool lockCancel, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogMasterPassword>()), settings(settings),
      newPassphraseMode(newPassphraseMode)
{
    ui->setupUi(this);
    ui->label_4->setPixmap(PngImage::pixmap(QStringLiteral(":/quillmarte/icons/quillmarte_small.png")));
    secretFields.add(ui->lineEditMasterPassphrase);
    secretFields.add(ui->lineEditMasterPassphraseAgain);
    fitHeaderText();

    DialogFrame::removeCloseButton(this);
    // The list that drops down from the profile box.
    ui->comboBoxProfiles->view()->setAccessibleName(tr("Profiles"));
    setFixedSize(size());

    ui->formLayout->setRowVisible(ui->labelMessage, false);
    ui->formLayout->setRowVisible(ui->strengthMeter, false);
    formSlack = ui->formLayoutWidget->height() - formRowsHeight();

    connect(ui->lineEditMasterPassphrase, &QLineEdit::textChanged, this,
            &MasterPasswordDialog::PassphraseFieldChanged);
    connect(ui->lineEditMasterPassphrase, &QLineEdit::textChanged, ui->labelMessage, &QLabel::clear);

    if (newPassphraseMode) {
        connect(ui->lineEditMasterPassphraseAgain, &QLineEdit::textChanged, this,
                &MasterPasswordDialog::PassphraseFieldChanged);
        ui->comboBoxProfiles->insertItem(0, dataLocation);
        ui->comboBoxProfiles->setEnabled(false);
        // A new passphrase shows how hard it would be to guess; an existing
        // one is not judged.
        ui->formLayout->setRowVisible(ui->strengthMeter, true);
        connect(ui->lineEditMasterPassphrase, &QLineEdit::textChanged, ui->strengthMeter,
                &StrengthMeter::setPassword);
    } else {
        ui->formLayout->setRowVisible(ui->lineEditMasterPassphraseAgain, false);
        fillProfiles(dataLocation);
    }
    fitFormBlock();

    if (lockCancel)
        ui->cancelButton->setEnabled(false);

    closable = true;
    ui->pushButtonExit->setEnabled(true);

    PassphraseFieldChanged();
    // Typing starts in the passphrase field, not in the profile list that
    // leads the tab order.
    ui->lineEditMasterPassphrase->setFocus();

    setOnScreenKeyboard(platform::systemOnScreenKeyboard());
}

MasterPasswordDialog::~MasterPasswordDialog() = default;

// The header strip has a fixed width; with a wider desktop font its two bold
// lines would be cut, so the font steps down until they fit beside the icon.
void MasterPasswordDialog::fitHeaderText()
{
    // Measured with the application's style sheet in force, as it will be shown.
    ui->label->ensurePolished();
    ui->label_4->ensurePolished();
    QLayout* strip = ui->verticalLayoutWidget_2->layout();
    strip->activate();
    // A font set directly would be overridden by an application style sheet;
    // one set through the label's own sheet holds under both looks.
    qreal pointSize = ui->label->font().pointSizeF();
    while (ui->label->width() < ui->label->sizeHint().width() && pointSize > 6.0) {
        pointSize -= 0.5;
        ui->label->setStyleSheet(QStringLiteral("QLabel { font-size: %1pt; }").arg(pointSize));
        strip->invalidate();
        strip->activate();
    }
}

int MasterPasswordDialog::formRowsHeight() const
{
    const QFormLayout* form = ui->formLayout;
    const int width = ui->formLayoutWidget->width();
    return form->hasHeightForWidth() ? form->heightForWidth(width) : form->sizeHint().height();
}

// The blocks of the form sit at fixed places. When rows are hidden or shown,
// the form block takes the height its rows need, the line and the buttons
// below it move with its bottom edge, and the dialog's fixed size follows.
void MasterPasswordDialog::fitFormBlock()
{
    QWidget* formBlock = ui->formLayoutWidget;
    const int delta = formRowsHeight() + formSlack - formBlock->height();
    if (delta == 0)
        return;
    formBlock->resize(formBlock->width(), formBlock->height() + delta);
    for (QWidget* below : {static_cast<QWidget*>(ui->line_2), ui->layoutWidget})
        below->move(below->x(), below->y() + delta);
    setFixedSize(width(), height() + delta);
}

// The current location comes first; registered profiles follow in their
// stored order, each once, and only while their folder exists. Locations are
// compared as typed, so paths differing in letter case are different profiles.
void MasterPasswordDialog::fillProfiles(const QString& dataLocation)
{
    ui->comboBoxProfiles->insertItem(0, dataLocation);
    const QStringList profiles =
        settings ? settings->value(SettingsKeys::Profiles).toStringList() : QStringList();
    for (const QString& path : profiles) {
        if (!QFileInfo(path).isDir())
            continue;
        if (ui->comboBoxProfiles->findText(path, Qt::MatchFixedString | Qt::MatchCaseSensitive) != -1)
            continue;
        ui->comboBoxProfiles->insertItem(ui->comboBoxProfiles->count(), path);
    }
}

QString MasterPasswordDialog::passphrase() const
{
    return ui->lineEditMasterPassphrase->text();
}

QString MasterPasswordDialog::selectedProfile() const
{
    return ui->comboBoxProfiles->currentText();
}

void MasterPasswordDialog::disableExit()
{
    ui->pushButtonExit->setEnabled(false);
}

void MasterPasswordDialog::showMessage(const QString& message)
{
    ui->labelMessage->setText(message);
    ui->formLayout->setRowVisible(ui->labelMessage, !message.isEmpty());
    fitFormBlock();
}

void MasterPasswordDialog::setClosable(bool closable)
{
    this->closable = closable;
}

void MasterPasswordDialog::askForCurrentPassphrase(std::function<bool(const QString&)> isCurrent)
{
    isCurrentPassphrase = std::move(isCurrent);
    while (ui->comboBoxProfiles->count() > 1)
        ui->comboBoxProfiles->removeItem(ui->comboBoxProfiles->count() - 1);
    ui->comboBoxProfiles->setEnabled(false);
    ui->lineEditMasterPassphrase->setPlaceholderText(tr("Type the current master passphrase"));
}

void MasterPasswordDialog::setOnScreenKeyboard(std::unique_ptr<platform::OnScreenKeyboard> keyboard)
{
    onScreenKeyboard = std::move(keyboard);
    ui->pushButtonVirtualKeyboard->setVisible(onScreenKeyboard && onScreenKeyboard->isAvailable());
}

void MasterPasswordDialog::keyPressEvent(QKeyEvent* event)
{
    if (!closable && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MasterPasswordDialog::accept()
{
    if (isCurrentPassphrase && !isCurrentPassphrase(passphrase())) {
        ui->lineEditMasterPassphrase->clear();
        showMessage(tr("This is not the current master passphrase."));
        ui->lineEditMasterPassphrase->setFocus();
        return;
    }
    if (newPassphraseMode && !weakPassphraseAccepted())
        return;
    QDialog::accept();
}

// A weak new passphrase is the user's explicit choice, never a slip of Enter:
// the question defaults to No, which leaves the dialog open to type another.
bool MasterPasswordDialog::weakPassphraseAccepted()
{
    const PasswordStrength::Estimate estimate = PasswordStrength::estimate(passphrase());
    if (!PasswordStrength::needsConfirmation(estimate))
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quillmarte"),
                    PasswordStrength::weakPassphraseQuestion(estimate), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        return true;
    ui->lineEditMasterPassphrase->setFocus();
    ui->lineEditMasterPassphrase->selectAll();
    return false;
}

// Cancel, Escape and every close request end up here.
void MasterPasswordDialog::reject()
{
    if (!closable)
        return;
    QDialog::reject();
}

void MasterPasswordDialog::PassphraseFieldChanged()
{
    const QString typed = ui->lineEditMasterPassphrase->text();
    if (newPassphraseMode)
        ui->okButton->setEnabled(!typed.isEmpty() && typed == ui->lineEditMasterPassphraseAgain->text());
    else
        ui->okButton->setEnabled(!typed.isEmpty());

    if (settings && settings->value(SettingsKeys::DarkThemeEnabled, false).toBool()) {
        for (QLineEdit* field : {ui->lineEditMasterPassphrase, ui->lineEditMasterPassphraseAgain})
            DialogFrame::styleField(field);
    }
}

// Quitting closes the dialog through reject(), which must let it go now.
void MasterPasswordDialog::exitQuillmarte()
{
    closable = true;
    QCoreApplication::quit();
}

void MasterPasswordDialog::showVirtualKeyboard()
{
    if (onScreenKeyboard)
        onScreenKeyboard->launch();
}

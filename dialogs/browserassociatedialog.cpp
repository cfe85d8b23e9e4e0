// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/browserassociatedialog.h"

#include "dialogs/dialogframe.h"
#include "dialogs/lockclose.h"
#include "ui_browserassociatedialog.h"

#include <QLayout>
#include <QPushButton>

BrowserAssociateDialog::BrowserAssociateDialog(const QString& suggestedName, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::BrowserAssociateDialog>())
{
    ui->setupUi(this);
    // The wrapped question is as tall as the dialog's width makes it, with
    // no room left below the name.
    ui->labelQuestion->setMinimumWidth(width() - 2 * layout()->contentsMargins().left());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    DialogFrame::removeCloseButton(this);
    DialogFrame::styleField(ui->lineEditName);

    // Enter, or a stray click of the default button, leaves the browser out.
    ui->buttonDeny->setDefault(true);
    ui->buttonDeny->setAutoDefault(true);
    ui->buttonAllow->setAutoDefault(false);
    connect(ui->buttonAllow, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->buttonDeny, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lineEditName, &QLineEdit::textChanged, this, &BrowserAssociateDialog::updateAllow);

    ui->lineEditName->setText(suggestedName);
    updateAllow();
    ui->lineEditName->setFocus(Qt::OtherFocusReason);
    ui->lineEditName->selectAll();
    LockClose::mark(this);
}

BrowserAssociateDialog::~BrowserAssociateDialog() = default;

QString BrowserAssociateDialog::name() const
{
    return ui->lineEditName->text().trimmed();
}

// A connection is known by its name, so one without a name cannot be allowed.
void BrowserAssociateDialog::updateAllow()
{
    ui->buttonAllow->setEnabled(!name().isEmpty());
}

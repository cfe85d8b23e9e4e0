// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/aboutdialog.h"

#include "dialogs/dialogframe.h"
#include "ui_aboutdialog.h"

#include <QCoreApplication>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Dialog>())
{
    ui->setupUi(this);

    DialogFrame::removeCloseButton(this);
    setFixedSize(size());

    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);

    ui->label->setText(tr("Your passwords, kept encrypted."));
    ui->labelVersion->setText(
        tr("%1 Version %2").arg(ui->labelVersion->text(), QCoreApplication::applicationVersion()));
}

AboutDialog::~AboutDialog() = default;

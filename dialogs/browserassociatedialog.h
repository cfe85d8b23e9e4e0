// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class BrowserAssociateDialog;
}

// Asks whether a browser extension that is not known yet may connect, under
// a name the user gives it. Deny is the default; Allow needs a name. A lock
// closes it as denied.
class BrowserAssociateDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit BrowserAssociateDialog(const QString& suggestedName, QWidget* parent = nullptr);
    ~BrowserAssociateDialog() override;

    // The name as typed, without the spaces around it.
    QString name() const;

private:
    void updateAllow();

    std::unique_ptr<Ui::BrowserAssociateDialog> ui;
};

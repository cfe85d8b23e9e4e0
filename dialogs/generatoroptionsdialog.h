// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/passwordgenerator.h"

#include <QDialog>

#include <memory>

class QSettings;

namespace Ui {
class GeneratorOptionsDialog;
}

// Chooses how Generate Password makes passwords. OK stores the choices in
// the settings; Cancel leaves them as they were. Choices that can make no
// password keep OK disabled and say why.
class GeneratorOptionsDialog final : public QDialog
{
    Q_OBJECT

public:
    // The word list is read from `wordListPath`; when it cannot be used,
    // passphrases cannot be chosen and the dialog says why.
    GeneratorOptionsDialog(QSettings* settings, const QString& wordListPath, QWidget* parent = nullptr);
    ~GeneratorOptionsDialog() override;

    // The choices as the form shows them.
    GeneratorOptions options() const;

    void accept() override;

private:
    void showOptions(const GeneratorOptions& options);
    void updateForm();

    std::unique_ptr<Ui::GeneratorOptionsDialog> ui;
    QSettings* settings;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/generatoroptionsdialog.h"

#include "dialogs/dialogframe.h"
#include "dialogs/lockclose.h"
#include "ui_generatoroptionsdialog.h"
#include "vault/wordlist.h"

#include <QPushButton>
#include <QSettings>

// Shows the stored generator options in a form, checks them as they are changed and writes them
// back on OK. The widgets hold the only copy of the choices: options() builds a fresh value from
// them for the check as well as for storing. The constructor fills the form first, connects the
// signals next and then calls updateForm() once, so the enabled fields and the OK button match the
// values shown. `settings` may be null: the form then starts from the defaults and OK stores
// nothing.
GeneratorOptionsDialog::GeneratorOptionsDialog(QSettings* settings, const QString& wordListPath,
                                               QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::GeneratorOptionsDialog>()), settings(settings)
{
    ui->setupUi(this);
    DialogFrame::removeCloseButton(this);
    // The dialog takes the size its rows need, also when the line that says
    // why OK is disabled comes and goes.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Has to come before showOptions(), as a spin box cuts a value to its current range.
    ui->spinBoxWords->setMaximum(GeneratorOptions::maxWordCount);

    const WordList words = WordList::read(wordListPath);
    ui->labelWordList->setText(words.reason());
    ui->labelWordList->setVisible(!words.isUsable());

    GeneratorOptions shown = settings ? GeneratorOptions::fromSettings(*settings) : GeneratorOptions();
    // The settings may ask for passphrases although the list is unusable. Showing characters
    // instead keeps a disabled radio button from being the checked one; the settings themselves
    // change only on OK.
    if (!words.isUsable())
        shown.passphrase = false;
    showOptions(shown);
    ui->radioButtonPassphrase->setEnabled(words.isUsable());

    // accept() is virtual, so this reaches the override below with its check and its storing.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // toggled fires on checking and on unchecking, so one radio button reports a switch in either
    // direction.
    connect(ui->radioButtonCharacters, &QRadioButton::toggled, this, &GeneratorOptionsDialog::updateForm);
    connect(ui->spinBoxLength, &QSpinBox::valueChanged, this, &GeneratorOptionsDialog::updateForm);
    connect(ui->spinBoxWords, &QSpinBox::valueChanged, this, &GeneratorOptionsDialog::updateForm);
    for (QCheckBox* box : {ui->checkBoxUpperCase, ui->checkBoxLowerCase, ui->checkBoxDigits,
                           ui->checkBoxSymbols, ui->checkBoxEveryClass})
        connect(box, &QCheckBox::toggled, this, &GeneratorOptionsDialog::updateForm);
    updateForm();
    // It is opened from the entry editor, which a lock closes; the choices
    // made so far are dropped as by Cancel.
    LockClose::mark(this);
}

GeneratorOptionsDialog::~GeneratorOptionsDialog() = default;

// The counterpart of options(): a new option needs a line in both. If it were missing there, OK
// would store its default over the user's value.
void GeneratorOptionsDialog::showOptions(const GeneratorOptions& options)
{
    ui->radioButtonCharacters->setChecked(!options.passphrase);
    // While the two radio buttons exclude each other, the checked one cannot be unchecked
    // directly. To switch to passphrases, the line above has no effect and this one makes the
    // change.
    ui->radioButtonPassphrase->setChecked(options.passphrase);
    ui->spinBoxLength->setValue(options.length);
    ui->checkBoxUpperCase->setChecked(options.upperCase);
    ui->checkBoxLowerCase->setChecked(options.lowerCase);
    ui->checkBoxDigits->setChecked(options.digits);
    ui->checkBoxSymbols->setChecked(options.symbols);
    ui->checkBoxNoLookAlikes->setChecked(options.excludeLookAlikes);
    ui->checkBoxEveryClass->setChecked(options.everyClass);
    ui->spinBoxWords->setValue(options.wordCount);
    ui->lineEditSeparator->setText(options.separator);
}

GeneratorOptions GeneratorOptionsDialog::options() const
{
    GeneratorOptions options;
    options.passphrase = ui->radioButtonPassphrase->isChecked();
    options.length = ui->spinBoxLength->value();
    options.upperCase = ui->checkBoxUpperCase->isChecked();
    options.lowerCase = ui->checkBoxLowerCase->isChecked();
    options.digits = ui->checkBoxDigits->isChecked();
    options.symbols = ui->checkBoxSymbols->isChecked();
    options.excludeLookAlikes = ui->checkBoxNoLookAlikes->isChecked();
    options.everyClass = ui->checkBoxEveryClass->isChecked();
    options.wordCount = ui->spinBoxWords->value();
    options.separator = ui->lineEditSeparator->text();
    return options;
}

void GeneratorOptionsDialog::updateForm()
{
    const bool characters = ui->radioButtonCharacters->isChecked();
    const std::initializer_list<QWidget*> characterFields{
        ui->labelLength,    ui->spinBoxLength,   ui->checkBoxUpperCase,    ui->checkBoxLowerCase,
        ui->checkBoxDigits, ui->checkBoxSymbols, ui->checkBoxNoLookAlikes, ui->checkBoxEveryClass};
    // Disabled fields keep their values, so options() still carries the choices of the mode not in
    // use, and switching back brings them up again.
    for (QWidget* field : characterFields)
        field->setEnabled(characters);
    const std::initializer_list<QWidget*> passphraseFields{ui->labelWords, ui->spinBoxWords,
                                                           ui->labelSeparator, ui->lineEditSeparator};
    for (QWidget* field : passphraseFields)
        field->setEnabled(!characters);

    // A problem shows its text and disables OK; once the choices work, both are undone by the same
    // three lines.
    const PasswordGenerator::Failure problem = PasswordGenerator::check(options());
    ui->labelProblem->setText(PasswordGenerator::failureText(problem));
    ui->labelProblem->setVisible(problem != PasswordGenerator::Failure::None);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(problem == PasswordGenerator::Failure::None);
}

void GeneratorOptionsDialog::accept()
{
    // The dialog stays open when the choices can make no password, even if accept() is called by
    // another way than the OK button.
    if (PasswordGenerator::check(options()) != PasswordGenerator::Failure::None)
        return;
    // Stored before the dialog closes, so the settings already hold the choices when exec()
    // returns.
    if (settings)
        options().store(*settings);
    QDialog::accept();
}

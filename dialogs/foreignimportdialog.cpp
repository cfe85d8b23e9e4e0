// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/foreignimportdialog.h"

#include "dialogs/dialogframe.h"
#include "dialogs/lockclose.h"
#include "ui_foreignimportdialog.h"
#include "vault/database.h"
#include "vault/foreign/importadd.h"
#include "vault/secretwipe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

using ForeignImport::Format;

namespace {

// Singular and plural are chosen here because, without a translation loaded, tr() only puts the
// number in for %n. So 1 gives "1 entry to add", while 0 gives "0 entries to add".
QString toAddText(qsizetype n)
{
    return n == 1 ? ForeignImportDialog::tr("%n entry to add", nullptr, int(n))
                  : ForeignImportDialog::tr("%n entries to add", nullptr, int(n));
}

QString skippedText(qsizetype n)
{
    return n == 1 ? ForeignImportDialog::tr("%n identical entry skipped", nullptr, int(n))
                  : ForeignImportDialog::tr("%n identical entries skipped", nullptr, int(n));
}

QString newIdText(qsizetype n)
{
    return n == 1
               ? ForeignImportDialog::tr("%n of them gets a new ID: the vault has another entry with its ID.",
                                         nullptr, int(n))
               : ForeignImportDialog::tr(
                     "%n of them get new IDs: the vault has other entries with their IDs.", nullptr, int(n));
}

} // namespace

// The file may already be read when the constructor returns: the closing formatChosen() does so
// for a format that needs no credentials. `database` is kept by reference and has to outlive the
// dialog.
ForeignImportDialog::ForeignImportDialog(const QString& path, const Database& database, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogForeignImport>()), database(database), path(path)
{
    ui->setupUi(this);
    secretFields.add(ui->editPassword);
    DialogFrame::removeCloseButton(this);
    DialogFrame::styleField(ui->editPassword);
    DialogFrame::styleField(ui->editKeyFile);

    buttonAdd = ui->buttonBox->addButton(tr("&Add"), QDialogButtonBox::AcceptRole);
    buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    // Runs once Add is in the box, so that Add is covered too. A focused auto-default button would
    // take over as the default, and Enter would press it instead of the button that setDefault()
    // names later.
    for (QAbstractButton* button : ui->buttonBox->buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    }
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->buttonRead, &QPushButton::clicked, this, &ForeignImportDialog::read);
    connect(ui->buttonKeyFile, &QPushButton::clicked, this, &ForeignImportDialog::chooseKeyFile);

    // A long path keeps its start and its file name; the whole of it is in
    // the tooltip and for a screen reader.
    const QString shownPath = QDir::toNativeSeparators(path);
    // The text gets at most four fifths of the dialog's width: 400 pixels when the dialog is 500
    // wide.
    ui->labelFile->setText(
        ui->labelFile->fontMetrics().elidedText(shownPath, Qt::ElideMiddle, width() * 4 / 5));
    ui->labelFile->setToolTip(shownPath);
    ui->labelFile->setAccessibleName(tr("File"));
    ui->labelFile->setAccessibleDescription(shownPath);
    // The list that drops down from the format box.
    ui->comboFormat->view()->setAccessibleName(tr("Formats"));
    ui->comboFormat->setPlaceholderText(ForeignImport::formatTitle(Format::Unknown));
    for (const Format each : ForeignImport::formats())
        ui->comboFormat->addItem(ForeignImport::formatTitle(each), QVariant::fromValue(int(each)));
    // A detected format that is not in the list makes findData() return -1: the box then has no
    // current item and shows the placeholder. The signal is connected only afterwards, so this
    // selection does not start a read.
    ui->comboFormat->setCurrentIndex(ui->comboFormat->findData(int(ForeignImport::detectPath(path))));
    connect(ui->comboFormat, &QComboBox::currentIndexChanged, this, &ForeignImportDialog::formatChosen);

    LockClose::mark(this, [this] {
        secretFields.wipe();
        // A lock only rejects the dialog, and the object can live on after that, so the entries
        // are not left to the destructor.
        dropEntries();
    });
    formatChosen();
}

ForeignImportDialog::~ForeignImportDialog()
{
    dropEntries();
}

Format ForeignImportDialog::format() const
{
    const QVariant chosen = ui->comboFormat->currentData();
    // Without a current item the data is invalid and its toInt() would give 0, which must not be
    // taken for a chosen format.
    return chosen.isValid() ? static_cast<Format>(chosen.toInt()) : Format::Unknown;
}

QList<Entry> ForeignImportDialog::takeEntries()
{
    // The member is left empty, so a second call returns an empty list and the destructor finds
    // nothing to overwrite.
    return std::exchange(entries, {});
}

// The passwords read are overwritten; the entries given away share nothing
// with those still held.
void ForeignImportDialog::dropEntries()
{
    for (Entry& entry : entries)
        wipeSecret(entry.password);
    entries.clear();
}

// Add is enabled and becomes the default together, so Enter adds only after a read that found
// something. When `addable` is false the focus is left for the caller to place.
void ForeignImportDialog::setAddable(bool addable)
{
    buttonAdd->setEnabled(addable);
    buttonAdd->setDefault(addable);
    if (addable)
        buttonAdd->setFocus();
}

// A new format drops what the last one read. One read from the file alone is
// read at once; one that needs a password waits for Read, which Enter in the
// password field presses.
void ForeignImportDialog::formatChosen()
{
    dropEntries();
    setAddable(false);
    const Format chosen = format();
    const bool credentials = ForeignImport::needsCredentials(chosen);
    ui->formLayout->setRowVisible(ui->editPassword, credentials);
    ui->formLayout->setRowVisible(ui->keyFileRow, credentials);
    ui->formLayout->setRowVisible(ui->readRow, credentials);
    ui->buttonRead->setDefault(credentials);
    if (chosen == Format::Unknown) {
        ui->labelSummary->setText(
            tr("The format of this file is not known. Choose the manager it comes from."));
        ui->comboFormat->setFocus();
    } else if (credentials) {
        ui->labelSummary->setText(tr("Enter the password or choose the key file, then press Read."));
        ui->editPassword->setFocus();
    } else {
        read();
    }
}

void ForeignImportDialog::read()
{
    const Format chosen = format();
    if (chosen == Format::Unknown)
        return;
    // A repeated Read starts from nothing, so a failed second try cannot leave the first one's
    // entries ready to add.
    dropEntries();
    setAddable(false);
    ForeignImport::Credentials credentials;
    // For other formats the credentials stay empty, even if the hidden fields still hold text.
    if (ForeignImport::needsCredentials(chosen)) {
        credentials.password = ui->editPassword->text();
        credentials.keyFile = ui->editKeyFile->text();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ForeignImport::Result result = ForeignImport::readPath(path, chosen, credentials);
    QApplication::restoreOverrideCursor();
    // The password shares the field's buffer: both are overwritten.
    wipeSecret(credentials.password);
    // This happens after success and failure alike, so each further read needs the password typed
    // again.
    secretFields.wipe();
    if (!result) {
        showError(result.error);
        return;
    }
    // showRead() plans with the member, so the entries move there first; from `result` it then
    // needs only notCarried.
    entries = std::move(result.entries);
    showRead(result);
}

void ForeignImportDialog::showError(const QString& error)
{
    ui->labelSummary->setText(error);
    // The password may have been wrong: the emptied field takes the next try.
    if (ForeignImport::needsCredentials(format())) {
        // An earlier successful read may have moved the default to Add, so it is given back to
        // Read here.
        ui->buttonRead->setDefault(true);
        ui->editPassword->setFocus();
    } else {
        ui->comboFormat->setFocus();
    }
}

void ForeignImportDialog::showRead(const ForeignImport::Result& result)
{
    // With 3 added, 2 identical and no new IDs, the summary has the lines "3 entries to add" and
    // "2 identical entries skipped". The first line is there even when its count is 0.
    const ImportAdd::Summary planned = ImportAdd::plan(database, entries);
    QStringList lines{toAddText(planned.added)};
    if (planned.identicalSkipped > 0)
        lines << skippedText(planned.identicalSkipped);
    if (planned.newIds > 0)
        lines << newIdText(planned.newIds);
    for (const QString& lost : result.notCarried)
        lines << tr("Not imported: %1").arg(lost);
    ui->labelSummary->setText(lines.join(QLatin1Char('\n')));
    ui->buttonRead->setDefault(false);
    setAddable(planned.added > 0);
    // Add stays disabled here, so the focus goes to Cancel. The form has to provide that standard
    // button, as button() returns null without it.
    if (planned.added == 0)
        ui->buttonBox->button(QDialogButtonBox::Cancel)->setFocus();
}

void ForeignImportDialog::chooseKeyFile()
{
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Choose Key File"), QFileInfo(path).absolutePath());
    // A cancelled file dialog returns an empty string, and the key file chosen before stays.
    if (!chosen.isEmpty())
        ui->editKeyFile->setText(chosen);
    ui->editPassword->setFocus();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Export of all entries to a plain JSON file, and import of such a file in
// place of the store's entries; import of another manager's export beside
// them, and export in a format another manager imports.

#include "dialogs/foreignimportdialog.h"
#include "mainwindow/entrycount.h"
#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"
#include "vault/foreign/foreignexport.h"
#include "vault/foreign/foreignimport.h"
#include "vault/foreign/importadd.h"
#include "vault/jsonexchange.h"
#include "vault/secretwipe.h"
#include "vault/vaultbackup.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>

namespace {

bool confirm(QWidget* parent, const QString& text)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setText(text);
    box.setInformativeText(Quillmarte::tr("Do you want to continue?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    // Cancel is also what Escape or closing the box gives, so only a deliberate Yes goes on.
    return box.exec() == QMessageBox::Yes;
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Only marked for translation here; tr(jsonFilter) looks the text up when a dialog opens. The
// context has to stay "Quillmarte", the class whose tr() is called.
const char* const jsonFilter = QT_TRANSLATE_NOOP("Quillmarte", "Json Files (*.json)");

// A file, or the folder the dialog shows for a pass store, which is a folder
// of files and not one. Qt's own dialog, since a desktop's native one takes
// no button of the program's.
QString chooseForeignSource(QWidget* parent)
{
    QFileDialog dialog(parent, Quillmarte::tr("Open Another Manager's Export"), documentsFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QString folder;
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* choose =
            buttons->addButton(Quillmarte::tr("Import This &Folder"), QDialogButtonBox::ActionRole);
        choose->setToolTip(Quillmarte::tr("Imports the folder shown, a pass store"));
        QObject::connect(choose, &QPushButton::clicked, &dialog, [&dialog, &folder] {
            folder = dialog.directory().absolutePath();
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (!folder.isEmpty())
        return folder;
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// What the save dialog offers for each format, and the suffix a name
// without one gets.
QString exportFilter(ForeignExport::Format format)
{
    switch (format) {
    case ForeignExport::Format::KeePassXml:
        return Quillmarte::tr("XML Files (*.xml)");
    case ForeignExport::Format::KeePassXcCsv:
        return Quillmarte::tr("CSV Files (*.csv)");
    case ForeignExport::Format::BitwardenJson:
        return Quillmarte::tr(jsonFilter);
    }
    return {};
}

QString exportSuffix(ForeignExport::Format format)
{
    switch (format) {
    case ForeignExport::Format::KeePassXml:
        return QStringLiteral(".xml");
    case ForeignExport::Format::KeePassXcCsv:
        return QStringLiteral(".csv");
    case ForeignExport::Format::BitwardenJson:
        return QStringLiteral(".json");
    }
    return {};
}

} // namespace

void Quillmarte::setFileChooser(FileChooser chooser)
{
    // A chooser set here takes the place of both file dialogs. It is called with true for an
    // export and false for an import, and an empty name from it means cancelled, as with the
    // dialogs.
    fileChooser = std::move(chooser);
}

void Quillmarte::exportEntries()
{
    if (!confirm(this, tr("All entries are exported as plain text.")))
        return;
    QString fileName = fileChooser ? fileChooser(true)
                                   : QFileDialog::getSaveFileName(this, tr("Export Entries"),
                                                                  documentsFolder(), tr(jsonFilter));
    if (fileName.isEmpty())
        return;
    // "backup" becomes "backup.json", while "backup.txt" keeps the ending the user gave it.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".json");

    if (!JsonExchange::writeFile(fileName, database.entries()))
        return;
    statusBar()->showMessage(tr("Entries exported."), 2000);
}

void Quillmarte::importEntries()
{
    if (!confirm(this, tr("This will overwrite existing entries.")))
        return;
    const QString fileName = fileChooser ? fileChooser(false)
                                         : QFileDialog::getOpenFileName(this, tr("Import Entries"),
                                                                        documentsFolder(), tr(jsonFilter));
    if (fileName.isEmpty())
        return;

    const JsonExchange::ReadResult read = JsonExchange::readFile(fileName);
    if (!read) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"), read.message, QMessageBox::Ok);
        return;
    }
    // Every entry is replaced: the vault file as it is now goes aside first.
    const qsizetype replaced = database.entries().size();
    QString keptAt;
    if (vault.hasLocalVault()) {
        keptAt = VaultBackup::keep(vault.vaultPath(), QDateTime::currentDateTime());
        if (keptAt.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("Quillmarte"), VaultBackup::notKeptBeforeImportText(),
                                 QMessageBox::Ok);
            return;
        }
    }
    replaceEntries(read.document);
    const QString imported = entryCountText(database.entries().size());
    if (keptAt.isEmpty()) {
        statusBar()->showMessage(tr("Imported %1").arg(imported), 2000);
        return;
    }
    // Longer than an acknowledgement: it names a file to find.
    statusBar()->showMessage(tr("Imported %1 in place of %2; the vault before the import was kept at %3.")
                                 .arg(imported, entryCountText(replaced), QDir::toNativeSeparators(keptAt)),
                             10000);
}

bool Quillmarte::importEntriesFromBytes(const QByteArray& bytes)
{
    // The same replacement without questions or messages: bytes that do not parse give false and
    // change nothing.
    const std::optional<QJsonDocument> document = JsonExchange::parse(bytes);
    if (!document)
        return false;
    replaceEntries(*document);
    return true;
}

void Quillmarte::replaceEntries(const QJsonDocument& imported)
{
    // The rows share the records of the old entries, so they go before the store is replaced;
    // populateEntryList() then makes new rows from the new records and updates the count.
    ui->listWidget->clear();
    database.replaceFromDocument(imported);
    populateEntryList();
}

void Quillmarte::updateVaultActions()
{
    // A locked window holds no entries: an export would write none, and an
    // import would show entries the unlock then drops.
    const bool open = !lockState.isLocked();
    ui->actionImport->setEnabled(open);
    ui->actionExport->setEnabled(open);
    ui->actionImportForeign->setEnabled(open);
    ui->actionExportForeign->setEnabled(open);
}

// The entries are added beside the vault's own, never in their place, after
// the dialog showed what adding them does; the vault is saved once.
void Quillmarte::importForeign()
{
    if (lockState.isLocked())
        return;
    const QString path = fileChooser ? fileChooser(false) : chooseForeignSource(this);
    if (path.isEmpty())
        return;
    QList<Entry> entries;
    {
        ForeignImportDialog dialog(path, database, this);
        // A vault that locked while the dialog was open has no store to add to.
        if (dialog.exec() != QDialog::Accepted || lockState.isLocked())
            return;
        entries = dialog.takeEntries();
    }
    const ImportAdd::Summary added = ImportAdd::add(database, entries, now());
    // The store holds copies of its own; the entries read go wiped, as the
    // dialog wipes those it keeps.
    for (Entry& entry : entries) {
        wipeSecret(entry.password);
        wipeSecret(entry.notes);
    }
    entries.clear();
    populateEntryList();
    saveVault();
    statusBar()->showMessage(tr("Added %1.").arg(entryCountText(added.added)), 5000);
}

void Quillmarte::exportForeign()
{
    if (lockState.isLocked())
        return;
    const QList<ForeignExport::Format> formats = ForeignExport::formats();
    QStringList titles;
    for (const ForeignExport::Format each : formats)
        titles << ForeignExport::formatTitle(each);
    bool chosen = false;
    const QString title = QInputDialog::getItem(this, tr("Export to Another Manager"), tr("&Format:"), titles,
                                                0, false, &chosen);
    const qsizetype index = titles.indexOf(title);
    if (!chosen || index < 0)
        return;
    const ForeignExport::Format format = formats.at(index);
    if (!confirm(this, tr("All entries are exported as plain text.")))
        return;
    QString fileName = fileChooser ? fileChooser(true)
                                   : QFileDialog::getSaveFileName(this, tr("Export to Another Manager"),
                                                                  documentsFolder(), exportFilter(format));
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += exportSuffix(format);

    QList<Entry> entries;
    const EntryStore& store = database.entries();
    entries.reserve(store.size());
    for (qsizetype i = 0; i < store.size(); ++i)
        entries.append(store.entry(i));
    QByteArray content = ForeignExport::write(entries, format);
    const SecretGuard wipeContent(content);
    const JsonExchange::WriteResult written = JsonExchange::writeBytes(fileName, content);
    if (!written) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"),
                             tr("The entries could not be exported to %1: %2")
                                 .arg(QDir::toNativeSeparators(fileName), written.reason),
                             QMessageBox::Ok);
        return;
    }
    statusBar()->showMessage(tr("Entries exported."), 2000);
}

// Export of all entries to a plain JSON file, and import of such a file in
// place of the store's entries.

#include "mainwindow/entrycount.h"
#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"
#include "vault/jsonexchange.h"
#include "vault/vaultbackup.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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
    return box.exec() == QMessageBox::Yes;
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

const char* const jsonFilter = QT_TRANSLATE_NOOP("Quillmarte", "Json Files (*.json)");

} // namespace

void Quillmarte::setFileChooser(FileChooser chooser)
{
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
    const std::optional<QJsonDocument> document = JsonExchange::parse(bytes);
    if (!document)
        return false;
    replaceEntries(*document);
    return true;
}

void Quillmarte::replaceEntries(const QJsonDocument& imported)
{
    ui->listWidget->clear();
    database.replaceFromDocument(imported);
    populateEntryList();
}

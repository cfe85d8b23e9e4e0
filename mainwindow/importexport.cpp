// Export of all entries to a plain JSON file, and import of such a file in
// place of the store's entries.

#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"
#include "vault/filereader.h"
#include "vault/secretwipe.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>

namespace {

bool confirm(QWidget* parent, const QString& text)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setText(text);
    box.setInformativeText(QStringLiteral("Do you want to continue?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

const QString jsonFilter = QStringLiteral("Json Files (*.json)");

} // namespace

void Quillmarte::setFileChooser(FileChooser chooser)
{
    fileChooser = std::move(chooser);
}

void Quillmarte::exportEntries()
{
    if (!confirm(this, QStringLiteral("All entries are exported as plain text.")))
        return;
    QString fileName = fileChooser ? fileChooser(true)
                                   : QFileDialog::getSaveFileName(this, QStringLiteral("Export Entries"),
                                                                  documentsFolder(), jsonFilter);
    if (fileName.isEmpty())
        return;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".json");

    // Every password is in the clear here: only the owner may read the file,
    // and a failed write leaves the previous file (or none) in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(database.entries()).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return;
    statusBar()->showMessage(QStringLiteral("Entries exported."), 2000);
}

void Quillmarte::importEntries()
{
    if (!confirm(this, QStringLiteral("This will overwrite existing entries.")))
        return;
    const QString fileName = fileChooser
                                 ? fileChooser(false)
                                 : QFileDialog::getOpenFileName(this, QStringLiteral("Import Entries"),
                                                                documentsFolder(), jsonFilter);
    if (fileName.isEmpty())
        return;

    QByteArray bytes;
    const FileReader::Result read = FileReader::read(fileName, bytes);
    const SecretGuard wipeBytes(bytes);
    if (!read) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"), read.message, QMessageBox::Ok);
        return;
    }

    if (!importEntriesFromBytes(bytes)) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"),
                             QStringLiteral("The file holds no entries to import."), QMessageBox::Ok);
        return;
    }
    const qsizetype count = database.entries().size();
    statusBar()->showMessage(count == 1 ? QStringLiteral("Imported 1 entry")
                                        : QStringLiteral("Imported %1 entries").arg(count),
                             2000);
}

bool Quillmarte::importEntriesFromBytes(const QByteArray& bytes)
{
    // Anything but a JSON array holds no entries; replacing the store with it
    // would wipe the vault at the next save.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return false;

    ui->listWidget->clear();
    database.replaceFromDocument(document);
    populateEntryList();
    return true;
}

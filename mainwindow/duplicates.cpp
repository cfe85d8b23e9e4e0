#include "dialogs/duplicatedialog.h"
#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"

// The report edits the store directly and saves nothing; the vault is written
// once here, however the report was closed.
void Quillmarte::findDuplicates()
{
    DuplicateDialog report(this, &database, &settings);
    report.exec();
    if (!report.entriesChanged())
        return;
    ui->listWidget->clear();
    saveVault();
    populateEntryList();
}

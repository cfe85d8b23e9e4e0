// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/addnewentry.h"
#include "dialogs/duplicatedialog.h"
#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"

// The report edits the store directly and saves nothing; the vault is written
// once here, however the report was closed.
void Quillmarte::findDuplicates()
{
    DuplicateDialog report(this, &database, &settings);
    report.setClock([this] { return now(); });
    report.setEditorSetup([this](AddNewEntry& editor) { prepareEditor(editor); });
    connect(&report, &DuplicateDialog::editDroppedAtLock, this,
            [this](const QString& title) { droppedAtLock.append(title); });
    report.exec();
    // A lock that closed the report saved its edits with the vault.
    if (!report.entriesChanged() || lockState.isLocked())
        return;
    ui->listWidget->clear();
    saveVault();
    populateEntryList();
}

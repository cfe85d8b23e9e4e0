// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/secretfields.h"
#include "vault/entry.h"
#include "vault/foreign/foreignimport.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class Database;
class QPushButton;

namespace Ui {
class DialogForeignImport;
}

// Reads another manager's export and shows what adding it to the open vault
// would do, before anything changes: how many entries it adds, how many it
// skips as the vault has them already, and what it cannot carry. The format
// is told from the file and can be changed; a format that needs a password
// or a key file is read once they are given. It changes nothing itself: the
// caller takes the entries after exec() returned QDialog::Accepted.
class ForeignImportDialog final : public QDialog
{
    Q_OBJECT

public:
    ForeignImportDialog(const QString& path, const Database& database, QWidget* parent = nullptr);
    ~ForeignImportDialog() override;

    ForeignImport::Format format() const;
    // The entries read, handed over once: the dialog keeps none of them.
    QList<Entry> takeEntries();

private:
    void formatChosen();
    void read();
    void showRead(const ForeignImport::Result& result);
    void showError(const QString& error);
    void chooseKeyFile();
    void dropEntries();
    void setAddable(bool addable);

    std::unique_ptr<Ui::DialogForeignImport> ui;
    const Database& database;
    QString path;
    QPushButton* buttonAdd = nullptr;
    QList<Entry> entries;
    SecretFields secretFields; // after the form: wiped before its fields go
};

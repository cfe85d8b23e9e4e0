// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tempvaultfolder.h"

#include "vault/database.h"

#include <QDir>
#include <QFile>

// Gives a test its own temporary folder and reads back the vault file and the file names in it.
TempVaultFolder::TempVaultFolder() : m_dir(QDir::tempPath() + QStringLiteral("/quillmarte-test-XXXXXX")) {}

QString TempVaultFolder::vaultPath() const
{
    return Database::vaultFilePath(location());
}

QByteArray TempVaultFolder::vaultBytes() const
{
    QFile file(vaultPath());
    // A missing or unreadable vault gives the same empty array as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList TempVaultFolder::fileNames() const
{
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Copies of a local vault that a download was about to replace, kept beside
// it as "<file>.<yyyyMMdd-HHmmss>.bak" (with "-2", "-3"... before ".bak" when
// one second saw more than one). Only the newest few are kept.
namespace VaultBackup {

constexpr int keptCopies = 5;

// Copies the file at `vaultPath` to an owner-only backup named after `when`,
// then removes all but the newest keptCopies backups of that file (never the
// one just written). Returns the backup's path, or an empty string when the
// copy could not be made whole.
QString keep(const QString& vaultPath, const QDateTime& when);

// The backups of `vaultPath` by age, oldest first.
QStringList existing(const QString& vaultPath);

// An import replaces every entry, so the vault is kept first; when that
// fails, this is what the user is told instead of importing.
QString notKeptBeforeImportText();

} // namespace VaultBackup

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh, empty data location that disappears with the fixture. Its path
// ends in "/" like every data location of the program.
class TempVaultFolder
{
public:
    TempVaultFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString location() const { return m_dir.path() + QLatin1Char('/'); }
    QString vaultPath() const;
    QByteArray vaultBytes() const;
    // Every file name in the folder, for checks that nothing was left behind.
    QStringList fileNames() const;

private:
    QTemporaryDir m_dir;
};

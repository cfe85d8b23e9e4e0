// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/tempvaultfolder.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <memory>

class Quillmarte;
class QListWidget;

// A main window over a vault file that holds `entries`, sealed under
// `passphrase` in a temporary data location that the settings point at. The
// window's seams can be set before unlock() shows it and answers its unlock
// dialog; `unlocked` then tells whether the list is up.
class WindowOverVault
{
public:
    WindowOverVault(const QJsonArray& entries, const QString& passphrase);
    ~WindowOverVault();

    // Shows the window and waits for it to unlock and say "Ready", which is
    // then cleared from the status bar.
    bool unlock();
    // Another window over the same folder, as a second start of the program
    // makes, unlocked like the first; null when it does not unlock.
    std::unique_ptr<Quillmarte> unlockAnotherWindow();

    QListWidget* list() const;
    // The text of every row, top to bottom.
    QStringList titles() const;
    // What the vault file holds now, or one marker string when it does not open.
    QJsonArray vaultOnDisk() const;

    TempVaultFolder folder;
    std::unique_ptr<Quillmarte> window;
    bool unlocked = false;

private:
    bool unlock(Quillmarte* target);

    QString m_passphrase;
};

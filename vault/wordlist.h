// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The words passphrases are drawn from, read from a text file of one word a
// line; a line may start with its dice number and a tab, as diceware lists do.
class WordList
{
public:
    // The file the settings name, or the default list (also without settings).
    static QString pathFrom(const QSettings* settings);
    // The largest list file read; the default list is about 100 KiB.
    static constexpr qint64 maximumFileSize = qint64(4) * 1024 * 1024;

    // A list that cannot be used comes back empty, with the reason. Only a
    // regular file of at most maximumFileSize bytes is read.
    static WordList read(const QString& path);

    bool isUsable() const { return m_reason.isEmpty(); }
    // Why the list cannot be used, in words for the user; empty when it can.
    const QString& reason() const { return m_reason; }
    // Each word once, in the file's order.
    const QStringList& words() const { return m_words; }

private:
    QStringList m_words;
    QString m_reason;
};

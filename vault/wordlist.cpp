// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/wordlist.h"

#include "vault/filereader.h"
#include "vault/passwordgenerator.h"
#include "vault/settingskeys.h"

#include <QCoreApplication>
#include <QSet>
#include <QSettings>

QString WordList::pathFrom(const QSettings* settings)
{
    if (!settings)
        return SettingsKeys::DefaultPassphraseWordList;
    return settings->value(SettingsKeys::PassphraseWordList, SettingsKeys::DefaultPassphraseWordList)
        .toString();
}

WordList WordList::read(const QString& path)
{
    WordList list;
    // The path comes from the settings and may name anything: a FIFO would
    // block the window (and with it the idle lock), a device like /dev/zero
    // would never end.
    QByteArray contents;
    const FileReader::Result read = FileReader::read(path, contents, maximumFileSize);
    if (!read) {
        list.m_reason = QCoreApplication::translate("WordList", "The word list %1 cannot be read: %2")
                            .arg(path, read.message);
        return list;
    }
    // A word standing twice would be drawn twice as often.
    QSet<QString> seen;
    const QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString word = line.mid(line.lastIndexOf(QLatin1Char('\t')) + 1).trimmed();
        if (word.isEmpty() || seen.contains(word))
            continue;
        seen.insert(word);
        list.m_words.append(word);
    }
    if (list.m_words.isEmpty())
        list.m_reason = QCoreApplication::translate("WordList", "The word list %1 holds no words.").arg(path);
    else if (list.m_words.size() > PasswordGenerator::maxLength)
        list.m_reason = QCoreApplication::translate("WordList", "The word list %1 holds more than %2 words.")
                            .arg(path)
                            .arg(PasswordGenerator::maxLength);
    if (!list.isUsable())
        list.m_words.clear();
    return list;
}

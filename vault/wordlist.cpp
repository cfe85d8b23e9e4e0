/*
 * Finds the passphrase word list's path and loads the file, returning either its distinct words or
 * no words and a reason. The reason alone decides isUsable(), so each failure has to set one.
 */
#include "vault/wordlist.h"

#include "vault/passwordgenerator.h"
#include "vault/settingskeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTextStream>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        list.m_reason = QCoreApplication::translate("WordList", "The word list %1 cannot be read.").arg(path);
        return list;
    }
    // A word standing twice would be drawn twice as often.
    QSet<QString> seen;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        // Without a tab lastIndexOf() gives -1 and the whole line is taken; "11111", a tab and
        // "abacus" gives "abacus".
        const QString word = line.mid(line.lastIndexOf(QLatin1Char('\t')) + 1).trimmed();
        if (word.isEmpty() || seen.contains(word))
            continue;
        seen.insert(word);
        list.m_words.append(word);
    }
    // Both checks run after duplicates are dropped, so repeated words do not count towards the
    // limit.
    if (list.m_words.isEmpty())
        list.m_reason = QCoreApplication::translate("WordList", "The word list %1 holds no words.").arg(path);
    else if (list.m_words.size() > PasswordGenerator::maxLength)
        list.m_reason = QCoreApplication::translate("WordList", "The word list %1 holds more than %2 words.")
                            .arg(path)
                            .arg(PasswordGenerator::maxLength);
    // A list that is too long still holds its words here.
    if (!list.isUsable())
        list.m_words.clear();
    return list;
}

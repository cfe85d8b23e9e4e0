// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper that saves and loads vaults in a child process, so tests can
// inject faults into its system calls or kill it in the middle of a save.
//
//   vaulttool save <location> <passphrase> <count> [tag]   one save of set <tag>
//   vaulttool saveloop <location> <passphrase> <count>     saves A, B, A, B, ... forever
//
// Both save as a program that has opened the vault there (when there is one)
// and then replaces all its entries: the file holds exactly the set. In the
// loop every B is saved as if another writer had rewritten the file since
// the A before it, so that half the saves read, open and merge the file.
//   vaulttool load <location> <passphrase>                 prints the summary of the vault
//   vaulttool digest <count> [tag]                         prints the summary set <tag> would have
//
// A summary line is "<entries> <sha256 of the compact JSON array>". Exit code
// 0 on success, 1 when the save or load fails, 2 on bad arguments.

#include "vault/database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QStringList>
#include <QUuid>

#include <cstdio>
#include <string>

namespace {

// Entry i of set <tag>: every field names both, so a mix of two sets or a
// shifted entry shows in the digest and in a plain look at the titles.
void fillSet(Database& database, int count, const QString& tag)
{
    const QUuid space(QStringLiteral("{6c1f0f5e-2b1e-4d38-9a55-0d7c2b7e4f11}"));
    for (int i = 0; i < count; ++i) {
        const QString key = tag + QLatin1Char('-') + QString::number(i);
        database.addEntry(
            key, QStringLiteral("user%1@example.org").arg(i),
            QStringLiteral("pw-%1-%2").arg(key).arg(i * 7919 % 100003),
            QStringLiteral("https://site%1.example/%2").arg(i).arg(tag),
            QStringLiteral("Notes of %1: the quick brown fox jumps over the lazy dog.").arg(key), i % 5 == 0,
            QUuid::createUuidV5(space, key).toString(QUuid::WithBraces));
    }
}

QByteArray summary(const QJsonArray& entries)
{
    const QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    return QByteArray::number(entries.size()) + ' ' +
           QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex() + '\n';
}

void print(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

bool parseCount(const QString& text, int* count)
{
    bool ok = false;
    *count = text.toInt(&ok);
    return ok && *count >= 0;
}

// A store holding set <tag> that has read the vault at `location`, if any.
void openAndReplace(Database& database, const std::u16string& passphrase, const QString& location, int count,
                    const QString& tag)
{
    if (database.fileState().digest.isEmpty())
        database.load(passphrase.c_str(), location);
    Database set;
    fillSet(set, count, tag);
    database.replaceFromDocument(QJsonDocument(set.entries().toJsonArray()));
}

int usage()
{
    std::fputs("usage: vaulttool save <location> <passphrase> <count> [tag]\n"
               "       vaulttool saveloop <location> <passphrase> <count>\n"
               "       vaulttool load <location> <passphrase>\n"
               "       vaulttool digest <count> [tag]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    const QString command = args.at(1);

    if (command == QLatin1String("digest")) {
        int count = 0;
        if (args.size() < 3 || args.size() > 4 || !parseCount(args.at(2), &count))
            return usage();
        Database database;
        fillSet(database, count, args.size() > 3 ? args.at(3) : QStringLiteral("E"));
        print(summary(database.entries().toJsonArray()));
        return 0;
    }

    if (args.size() < 4)
        return usage();
    QString location = args.at(2);
    if (!location.endsWith(QLatin1Char('/')))
        location += QLatin1Char('/');
    const std::u16string passphrase = args.at(3).toStdU16String();

    if (command == QLatin1String("load")) {
        if (args.size() != 4)
            return usage();
        Database database;
        if (!database.load(passphrase.c_str(), location)) {
            std::fputs("load failed\n", stderr);
            return 1;
        }
        print(summary(database.entries().toJsonArray()));
        return 0;
    }

    int count = 0;
    if (args.size() < 5 || !parseCount(args.at(4), &count))
        return usage();

    if (command == QLatin1String("save")) {
        if (args.size() > 6)
            return usage();
        Database database;
        openAndReplace(database, passphrase, location, count,
                       args.size() > 5 ? args.at(5) : QStringLiteral("E"));
        if (!database.save(passphrase.c_str(), location, true)) {
            std::fputs("save failed\n", stderr);
            return 1;
        }
        return 0;
    }

    if (command == QLatin1String("saveloop")) {
        if (args.size() != 5)
            return usage();
        // Save k (from 1) writes set A when k is odd and B when it is even; the
        // line "saved k" follows the save, so a reader knows what may be on disk.
        Database database;
        for (qint64 k = 1;; ++k) {
            const bool setA = k % 2;
            openAndReplace(database, passphrase, location, count,
                           setA ? QStringLiteral("A") : QStringLiteral("B"));
            // The file now differs from the one remembered, but its entries
            // are those of the last save: the merge keeps exactly B.
            if (!setA)
                database.setFileState({QByteArrayLiteral("rewritten"), database.fileState().versions});
            if (!database.save(passphrase.c_str(), location, false)) {
                std::fputs("save failed\n", stderr);
                return 1;
            }
            print("saved " + QByteArray::number(k) + '\n');
        }
    }

    return usage();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Other writers of the window's vault folder: a second window of the program
// and the command line. What they saved survives the window's saves and
// shows in its list; a copy that does not open is kept, and the user is told
// where.

#include "mainwindow/quillmarte.h"
#include "support/childrun.h"
#include "support/entrytitles.h"
#include "support/modalanswerer.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/vaultbackup.h"

#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

namespace {

const QString passphrase = QStringLiteral("shared folder passphrase");

QJsonArray oneEntry(const QString& title)
{
    return {QJsonObject{{QStringLiteral("title"), title},
                        {QStringLiteral("ID"), QStringLiteral("{00000000-0000-4000-8000-000000000001}")}}};
}

// Sorted, so that a comparison does not depend on the order in which the list shows its rows. The
// expected lists in the tests are written in sorted order to match.
QStringList rowsOf(const QListWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    rows.sort();
    return rows;
}

} // namespace

// Each test unlocks a window, lets another writer change the vault file behind it, and then
// creates an entry, whose save has to deal with the changed file. The checks compare the list on
// screen, the entries on disk and what the user was told.
class TestOtherWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoWindowsKeepBothEntries();
    void commandLineEntryIsListedAtNextSave();
    void copyThatDoesNotOpenIsKeptAndNamed();
};

void TestOtherWriters::initTestCase()
{
    prepareTestApplication();
}

void TestOtherWriters::twoWindowsKeepBothEntries()
{
    WindowOverVault first(oneEntry(QStringLiteral("Old")), passphrase);
    QVERIFY(first.unlock());
    // Both windows are unlocked while the vault holds only Old, so neither starts out with the
    // other's entry.
    const std::unique_ptr<Quillmarte> second = first.unlockAnotherWindow();
    QVERIFY(second);

    first.window->createEntry(QStringLiteral("From first"), {}, {}, {}, false, {});
    second->createEntry(QStringLiteral("From second"), {}, {}, {}, false, {});
    // The second window's save took in the first one's entry.
    const QStringList all{QStringLiteral("From first"), QStringLiteral("From second"), QStringLiteral("Old")};
    QCOMPARE(rowsOf(second->form()->listWidget), all);
    QCOMPARE(second->statusBar()->currentMessage(), Quillmarte::mergedChangesText());

    // The first window saved before From second existed. Locking it, and then the second, must
    // still leave all three entries on disk.
    QVERIFY(first.window->lockVault());
    QVERIFY(second->lockVault());
    QCOMPARE(sortedTitlesOf(first.vaultOnDisk()), all);
    // Only the vault file remains: merging leaves no kept copy beside it.
    QCOMPARE(first.folder.fileNames(), QStringList{Database::vaultFileName()});
}

void TestOtherWriters::commandLineEntryIsListedAtNextSave()
{
    WindowOverVault fixture(oneEntry(QStringLiteral("Old")), passphrase);
    QVERIFY(fixture.unlock());

    QProcess cli;
    cli.setProgram(QStringLiteral(QUILLMARTE_CLI));
    cli.setArguments({QStringLiteral("--folder"), fixture.folder.location(), QStringLiteral("add"),
                      QStringLiteral("From CLI"), QStringLiteral("--password-stdin")});
    // Two lines go to standard input: the vault's passphrase, then the password of the new entry.
    // The window stays unlocked meanwhile.
    const ChildOutcome added = runToEnd(cli, passphrase.toUtf8() + "\ncli-password\n");
    QVERIFY2(added.exited && added.exitCode == 0, qPrintable(describe(added)));

    fixture.window->createEntry(QStringLiteral("From window"), {}, {}, {}, false, {});

    const QStringList all{QStringLiteral("From CLI"), QStringLiteral("From window"), QStringLiteral("Old")};
    // The window was unlocked before From CLI existed, so this row can only have come from the
    // file.
    QCOMPARE(rowsOf(fixture.list()), all);
    QCOMPARE(fixture.window->statusBar()->currentMessage(), Quillmarte::mergedChangesText());
    QCOMPARE(sortedTitlesOf(fixture.vaultOnDisk()), all);
}

void TestOtherWriters::copyThatDoesNotOpenIsKeptAndNamed()
{
    WindowOverVault fixture(oneEntry(QStringLiteral("Old")), passphrase);
    QVERIFY(fixture.unlock());
    TempVaultFolder elsewhere;
    Database other;
    other.addEntry(QStringLiteral("Theirs"), {}, {}, {}, {}, false, QStringLiteral("{theirs}"));
    QVERIFY(other.save(u"another passphrase", elsewhere.location(), false));
    const QByteArray otherCopy = elsewhere.vaultBytes();
    QFile vault(fixture.folder.vaultPath());
    QVERIFY(vault.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(vault.write(otherCopy), otherCopy.size());
    // Closing flushes the buffered bytes, so that the window's save meets the complete foreign
    // copy.
    vault.close();

    // Has to exist before createEntry, because the message comes up during that call and nobody is
    // there to close it.
    ModalAnswerer answerer;
    fixture.window->createEntry(QStringLiteral("New"), {}, {}, {}, false, {});

    const QStringList kept = VaultBackup::existing(fixture.folder.vaultPath());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(answerer.count(), 1);
    // The message must end with the path of the kept copy, on a line of its own.
    QVERIFY2(answerer.texts().first().endsWith(QLatin1Char('\n') + kept.first()),
             qPrintable(answerer.texts().first()));
    QFile keptFile(kept.first());
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), otherCopy);
    // The save writes what the window holds, Old and New; Theirs is not merged in. The parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(sortedTitlesOf(fixture.vaultOnDisk()),
             (QStringList{QStringLiteral("New"), QStringLiteral("Old")}));
    QCOMPARE(rowsOf(fixture.list()), (QStringList{QStringLiteral("New"), QStringLiteral("Old")}));
}

QTEST_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"

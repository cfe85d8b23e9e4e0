// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Export to and import from a plain JSON file, on an unlocked main window on
// the offscreen platform. Boxes are answered from a timer and the file name
// comes from the window's file chooser, never from a real file dialog.

#include "app/resources.h"
#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/quillmarte.h"
#include "support/modalanswerer.h"
#include "support/refusedfiles.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "support/writedenied.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/vaultbackup.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <qplatformdefs.h>

#include <memory>
#include <optional>

namespace {

// Triggers the window's export and import actions and compares the file, the list, the entries in
// memory and the vault on disk. Fixture unlocks a window over a vault and stands in for the file
// chooser, and BoxAnswerer answers the boxes while trigger() is running, so chosenFile must be set
// and a BoxAnswerer alive before an action is triggered. An import first keeps the vault file as a
// backup, then replaces the entries in memory; the vault file itself follows when the vault is
// saved or locked. This passphrase unlocks the vault and also opens its backup.
const QString passphrase = QStringLiteral("correct horse battery");

// The order written here does not matter, as QJsonObject sorts its keys; the export test relies on
// "ID" being followed directly by "notes". The notes are made from the title, so no two entries
// with different titles share them.
QJsonObject entry(const QString& title, const QString& password, bool pinned, const QString& id)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), QStringLiteral("anna")},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("url"), QStringLiteral("https://example.org")},
                       {QStringLiteral("notes"), QStringLiteral("notes of ") + title},
                       {QStringLiteral("pinned"), pinned},
                       {QStringLiteral("ID"), id}};
}

// The default vault. Mail is pinned but stands second, so the order of the list differs from that
// of the file. The status bar texts expect exactly three entries here.
QJsonArray sampleEntries()
{
    return {entry(QStringLiteral("Bank"), QStringLiteral("b4nk"), false, QStringLiteral("{id-1}")),
            entry(QStringLiteral("Mail"), QStringLiteral("s3cret"), true, QStringLiteral("{id-2}")),
            entry(QStringLiteral("Shop"), QStringLiteral("sh0p"), false, QStringLiteral("{id-3}"))};
}

// Matches a UUID in braces with lower-case digits, grouped 8-4-4-4-12, the form of the IDs given
// to entries that come without one. IDs from the fixtures such as {id-1} do not match.
bool isFreshId(const QString& id)
{
    static const QRegularExpression braced(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return braced.match(id).hasMatch();
}

// A window unlocked over a vault holding `entries`, whose file chooser
// answers with `chosenFile`.
class Fixture : public WindowOverVault
{
public:
    // The window may be missing when the base class could not make it, hence the check. Tests look
    // at `unlocked` first, since a constructor cannot use QVERIFY to fail the test. The chooser
    // captures `this`, so the fixture has to stay where it was made.
    explicit Fixture(const QJsonArray& entries = sampleEntries()) : WindowOverVault(entries, passphrase)
    {
        if (window) {
            window->setFileChooser([this](bool save) {
                chooserCalls << save;
                return chosenFile;
            });
        }
        unlock();
    }

    // Title and ID of every row, top to bottom.
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < list()->count(); ++row) {
            const auto* item = dynamic_cast<CustomListWidgetItem*>(list()->item(row));
            // Gives, for example, "Other|{id-9}", so a row with the right title but another
            // entry's ID is noticed.
            result << item->text() + QLatin1Char('|') + item->id();
        }
        return result;
    }

    QString fileIn(const QString& name) const { return files.path() + QLatin1Char('/') + name; }

    // Kept apart from the vault's folder, so a test can list either one and know what belongs
    // there.
    QTemporaryDir files;
    // Read when the chooser is called, so it can be changed between actions. Left empty, it means
    // that no file was chosen.
    QString chosenFile;
    // One element for each call: true for a file to save to, false for one to open.
    QList<bool> chooserCalls;
};

struct SeenBox
{
    // Copies of the box's values, because the box itself may be gone by the time a test compares
    // them.
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// Records every message box and answers it: the confirmation with `confirm`
// (Yes or Cancel), any other box with OK.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton confirm = QMessageBox::Yes)
        : answerer([this, confirm](QWidget* modal) {
              auto* box = qobject_cast<QMessageBox*>(modal);
              // Other modal widgets are left alone.
              if (!box)
                  return;
              // Recorded before the click, which closes the box.
              seen.append({box->windowTitle(), box->text(), box->icon()});
              // The confirmation has the wanted button. A warning does not, so the lookup gives
              // null and OK is taken instead.
              QAbstractButton* button = box->button(confirm);
              if (!button)
                  button = box->button(QMessageBox::Ok);
              button->click();
          })
    {
    }

    // Declared before the answerer, whose callback writes into it: it is made first and destroyed
    // last.
    QList<SeenBox> seen;
    ModalAnswerer answerer;
};

// A file that cannot be opened gives a marker text and not an empty array, so that it cannot be
// taken for an existing empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// True only when every byte was accepted. The file is closed on return, so the window can read it
// right after.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestImportExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void exportThenImportGivesBackTheEntries();
    void exportWritesIndentedArrayOwnerOnly_data();
    void exportWritesIndentedArrayOwnerOnly();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void importOfNoArrayChangesNothing_data();
    void importOfNoArrayChangesNothing();
    void importTakesElementsAsEntries();
    void importCountsEntriesInStatusBar_data();
    void importCountsEntriesInStatusBar();
    void importKeepsVaultAsBackup();
    void importRefusedWhenNoBackupCanBeKept();
    void importRefusesRefusedFiles_data();
    void importRefusesRefusedFiles();
    void exportNameGetsJsonSuffix_data();
    void exportNameGetsJsonSuffix();
    void lockingAfterImportWritesImportedEntries();
};

void TestImportExport::initTestCase()
{
    prepareTestApplication();
}

void TestImportExport::init()
{
    // Settings stored by one window would otherwise carry over to the window of the next test or
    // data row.
    QSettings().clear();
}

void TestImportExport::exportThenImportGivesBackTheEntries()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const QStringList rowsBefore = fixture.rows();
    fixture.chosenFile = fixture.fileIn(QStringLiteral("all.json"));
    {
        // The block ends the answerer along with the action, so each count of boxes belongs to one
        // action alone.
        BoxAnswerer boxes;
        fixture.window->form()->actionExport->trigger();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("All entries are exported as plain text."));
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Question);
    }
    QCOMPARE(fixture.window->statusBar()->currentMessage(), QStringLiteral("Entries exported."));

    // Something else in between, so the second import must really restore.
    const QString other = fixture.fileIn(QStringLiteral("other.json"));
    QVERIFY(writeFile(other, QJsonDocument(QJsonArray{entry(QStringLiteral("Other"), QStringLiteral("x"),
                                                            false, QStringLiteral("{id-9}"))})
                                 .toJson()));
    fixture.chosenFile = other;
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("This will overwrite existing entries."));
    }
    // Only the imported entry is left: the three from before were replaced, not added to.
    QCOMPARE(fixture.rows(), QStringList{QStringLiteral("Other|{id-9}")});

    fixture.chosenFile = fixture.fileIn(QStringLiteral("all.json"));
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
    }
    // Compared as whole JSON arrays, so order, IDs and members must all have survived the way out
    // and back.
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
    QCOMPARE(fixture.rows(), rowsBefore);
    // One save for the export and two opens for the imports.
    QCOMPARE(fixture.chooserCalls, (QList<bool>{true, false, false}));
    QVERIFY(fixture.window->form()->listWidget->selectedItems().isEmpty());
}

void TestImportExport::exportWritesIndentedArrayOwnerOnly_data()
{
    QTest::addColumn<QJsonArray>("entries");
    QTest::addColumn<QByteArray>("previousContent"); // empty: no file before

    QTest::newRow("new file") << sampleEntries() << QByteArray();
    // 64 KiB is far longer than the export of three entries, so any remainder of the old content
    // would show in the comparison.
    QTest::newRow("over a longer, world-readable file") << sampleEntries() << QByteArray(64 * 1024, 'x');
    QTest::newRow("empty store") << QJsonArray() << QByteArray();
}

void TestImportExport::exportWritesIndentedArrayOwnerOnly()
{
    QFETCH(QJsonArray, entries);
    QFETCH(QByteArray, previousContent);

    Fixture fixture(entries);
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(QStringLiteral("export.json"));
    if (!previousContent.isEmpty()) {
        QVERIFY(writeFile(fixture.chosenFile, previousContent));
        // Set explicitly, since the mode of a new file depends on the umask. The file starts as
        // 0644 and has to end as 0600, so writing into it without changing its rights would not
        // pass.
        QVERIFY(QFile::setPermissions(fixture.chosenFile, QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ReadGroup | QFile::ReadOther));
    }
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionExport->trigger();
    }

    const QByteArray written = readFile(fixture.chosenFile);
    // Qt's own indented output is the reference, compared byte for byte.
    QCOMPARE(written, QJsonDocument(entries).toJson(QJsonDocument::Indented));
    QVERIFY(written.endsWith('\n'));
    // Entries are objects inside an array, two levels deep at 4 spaces each, which gives the 8
    // spaces before "ID". An empty store has no such line to look for.
    if (!entries.isEmpty())
        QVERIFY(written.contains("\n        \"ID\": \"{id-1}\",\n        \"notes\""));
    QT_STATBUF status;
    QCOMPARE(QT_STAT(QFile::encodeName(fixture.chosenFile).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 is reading and writing
    // for the owner alone.
    QCOMPARE(status.st_mode & 0777, 0600u);
    // Nothing but the export itself is left in the folder.
    QCOMPARE(QDir(fixture.files.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("export.json")});
}

void TestImportExport::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<bool>("cancelConfirmation"); // else the file chooser gives no name

    QTest::newRow("export, Cancel in the box") << true << true;
    QTest::newRow("export, no file chosen") << true << false;
    QTest::newRow("import, Cancel in the box") << false << true;
    QTest::newRow("import, no file chosen") << false << false;
}

void TestImportExport::cancelChangesNothing()
{
    QFETCH(bool, exporting);
    QFETCH(bool, cancelConfirmation);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const QString file = fixture.fileIn(QStringLiteral("file.json"));
    const QByteArray otherEntries =
        QJsonDocument(
            QJsonArray{entry(QStringLiteral("Other"), QStringLiteral("x"), false, QStringLiteral("{x}"))})
            .toJson();
    // The file exists and holds another entry, so either mistake would show: an export would
    // overwrite it, and an import would bring "Other" into the list.
    QVERIFY(writeFile(file, otherEntries));
    // When the box is cancelled a usable name is still ready, so the cancelling alone must stop
    // the action. Otherwise the box is accepted and the empty name must stop it.
    fixture.chosenFile = cancelConfirmation ? file : QString();
    const QStringList rowsBefore = fixture.rows();
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    {
        BoxAnswerer boxes(cancelConfirmation ? QMessageBox::Cancel : QMessageBox::Yes);
        (exporting ? fixture.window->form()->actionExport : fixture.window->form()->actionImport)->trigger();
        // One box in all four rows: the confirmation comes before the chooser, and giving no file
        // raises no further message.
        QCOMPARE(boxes.seen.size(), 1);
    }
    // After Cancel in the box the chooser must not be asked at all.
    QCOMPARE(fixture.chooserCalls.size(), cancelConfirmation ? 0 : 1);
    QCOMPARE(readFile(file), otherEntries);
    QCOMPARE(fixture.rows(), rowsBefore);
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
    QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
}

void TestImportExport::importOfNoArrayChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("not JSON") << QByteArray("title,password\nBank,b4nk\n");
    // A single entry that is not inside an array is refused as well, although the object itself is
    // valid JSON.
    QTest::newRow("JSON object") << QByteArray(R"({"ID": "{id-7}", "title": "Lone"})");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("JSON number") << QByteArray("42");
    // The first element is complete but the closing bracket is missing; nothing of such a file may
    // be taken over.
    QTest::newRow("truncated array") << QByteArray(R"([{"ID": "{id-7}", "title": "Lone"})");
}

void TestImportExport::importOfNoArrayChangesNothing()
{
    QFETCH(QByteArray, content);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    QVERIFY(writeFile(fixture.chosenFile, content));
    const QStringList rowsBefore = fixture.rows();
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
        // The confirmation first, then the warning about the file, which is only read once the
        // user has agreed.
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen.last().title, QStringLiteral("Quillmarte"));
        QCOMPARE(boxes.seen.last().text, QStringLiteral("The file holds no entries to import."));
        QCOMPARE(boxes.seen.last().icon, QMessageBox::Warning);
    }
    QCOMPARE(fixture.rows(), rowsBefore);
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());

    // Not even the next save may lose the entries.
    fixture.window->saveVault();
    // Saving writes the store to disk, so entries lost in memory by the failed import would now be
    // missing from the vault too.
    QCOMPARE(fixture.vaultOnDisk(), sampleEntries());
    QVERIFY(!vaultBefore.isEmpty());
}

void TestImportExport::importTakesElementsAsEntries()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    // A number element, an entry without "ID" and without "pinned", an entry
    // with a numeric "ID" and an odd member, a pinned entry.
    const QByteArray content = R"([
        7,
        {"title": "NoId", "password": "p"},
        {"ID": 12, "title": "Numeric", "extra": [1, 2]},
        {"ID": "{kept}", "title": "Pinned", "pinned": true}
    ])";
    QVERIFY(writeFile(fixture.chosenFile, content));
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
        QCOMPARE(boxes.seen.size(), 1);
    }

    const QJsonArray stored = fixture.window->entryStore().entries().toJsonArray();
    QCOMPARE(stored.size(), 4);
    const QJsonObject fromNumber = stored.at(0).toObject();
    // The number 7 is not dropped: it becomes an entry with no members except the ID given to it.
    QCOMPARE(fromNumber.keys(), QStringList{QStringLiteral("ID")});
    QVERIFY2(isFreshId(fromNumber.value(QStringLiteral("ID")).toString()),
             qPrintable(fromNumber.value(QStringLiteral("ID")).toString()));
    const QJsonObject noId = stored.at(1).toObject();
    QVERIFY(isFreshId(noId.value(QStringLiteral("ID")).toString()));
    // Both came without an ID, and each must get one of its own.
    QVERIFY(noId.value(QStringLiteral("ID")) != fromNumber.value(QStringLiteral("ID")));
    QCOMPARE(noId.value(QStringLiteral("password")).toString(), QStringLiteral("p"));
    // The number 12 stays a number and is not replaced by a fresh ID, and the unknown member
    // "extra" is kept, so members of other types outlive the import.
    QCOMPARE(stored.at(2).toObject(), (QJsonObject{{QStringLiteral("ID"), 12},
                                                   {QStringLiteral("title"), QStringLiteral("Numeric")},
                                                   {QStringLiteral("extra"), QJsonArray{1, 2}}}));
    QCOMPARE(stored.at(3).toObject().value(QStringLiteral("ID")).toString(), QStringLiteral("{kept}"));

    // The pinned entry on top, then the others in file order; the number
    // element is a row without title.
    QCOMPARE(fixture.list()->count(), 4);
    QCOMPARE(fixture.list()->item(0)->text(), QStringLiteral("Pinned"));
    QCOMPARE(fixture.list()->item(1)->text(), QString());
    QCOMPARE(fixture.list()->item(2)->text(), QStringLiteral("NoId"));
    QCOMPARE(fixture.list()->item(3)->text(), QStringLiteral("Numeric"));
}

void TestImportExport::importCountsEntriesInStatusBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");

    // An empty array is a valid import that leaves no entries, unlike a file without an array,
    // which is refused. Only a count of 1 takes the singular; the 3 is the size of the default
    // vault.
    QTest::newRow("none") << 0 << "Imported 0 entries in place of 3 entries";
    QTest::newRow("one") << 1 << "Imported 1 entry in place of 3 entries";
    QTest::newRow("three") << 3 << "Imported 3 entries in place of 3 entries";
}

void TestImportExport::importCountsEntriesInStatusBar()
{
    QFETCH(int, count);
    QFETCH(QString, status);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    QJsonArray imported;
    // The IDs are "0", "1" and so on. Being present, they are kept, so the store can be compared
    // with the array as it is.
    for (int i = 0; i < count; ++i)
        imported.append(entry(QStringLiteral("E%1").arg(i), QStringLiteral("p"), false, QString::number(i)));
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    QVERIFY(writeFile(fixture.chosenFile, QJsonDocument(imported).toJson()));
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
    }
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), imported);
    const QStringList kept = VaultBackup::existing(fixture.folder.vaultPath());
    // Exactly one backup, checked before first() is used; its path is part of the expected
    // message.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(fixture.window->statusBar()->currentMessage(),
             status + QStringLiteral("; the vault before the import was kept at %1.")
                          .arg(QDir::toNativeSeparators(kept.first())));
    // Gone after its time, which is longer than an acknowledgement's, as it
    // names a file to find.
    if (count == 1)
        QTRY_COMPARE_WITH_TIMEOUT(fixture.window->statusBar()->currentMessage(), QString(), 12000);
}

// Every entry is replaced, so the vault file as it was is kept beside it
// first: owner-only, opening with the passphrase, holding the old entries.
void TestImportExport::importKeepsVaultAsBackup()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // The vault file as it is before the import, which the backup has to match byte for byte.
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    QVERIFY(writeFile(fixture.chosenFile,
                      QJsonDocument(QJsonArray{entry(QStringLiteral("New"), QStringLiteral("n3w"), false,
                                                     QStringLiteral("{new}"))})
                          .toJson()));
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
        QCOMPARE(boxes.seen.size(), 1);
    }
    QCOMPARE(fixture.rows(), QStringList{QStringLiteral("New|{new}")});

    const QStringList kept = VaultBackup::existing(fixture.folder.vaultPath());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QFileInfo(kept.first()).absolutePath(), QFileInfo(fixture.folder.vaultPath()).absolutePath());
    QCOMPARE(readFile(kept.first()), vaultBefore);
    QT_STATBUF status;
    QCOMPARE(QT_STAT(QFile::encodeName(kept.first()).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, 0600u);
    Database backup;
    // Opens the backup in a separate Database, so the check does not lean on anything the window
    // holds. The cast only changes the pointer type of the UTF-16 text, which the passphrase
    // constant keeps alive.
    QVERIFY(backup.loadFromFileBytes(readFile(kept.first()),
                                     reinterpret_cast<const char16_t*>(passphrase.utf16())));
    QCOMPARE(backup.entries().toJsonArray(), sampleEntries());
}

// Without a backup the entries are not replaced: the user is told, and the
// store, the list and the vault file stay as they were.
void TestImportExport::importRefusedWhenNoBackupCanBeKept()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const QStringList rowsBefore = fixture.rows();
    const QByteArray vaultBefore = fixture.folder.vaultBytes();
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    QVERIFY(writeFile(fixture.chosenFile,
                      QJsonDocument(QJsonArray{entry(QStringLiteral("New"), QStringLiteral("n3w"), false,
                                                     QStringLiteral("{new}"))})
                          .toJson()));
    // The file and its folder are opened to other users before writing is denied, so that the
    // import can still be read. Keeping the backup is then the step that fails, as the message
    // below expects.
    QVERIFY(
        QFile::setPermissions(fixture.chosenFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(fixture.files.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::ExeOther));
    {
        // Only the vault's folder is affected, and only until the end of this block, so the
        // comparisons after it run with normal access. Without the check below, a denial that did
        // not take hold would let the import go through.
        WriteDenied denied(fixture.folder.location());
        QVERIFY2(denied.isEffective(), qPrintable(denied.errorString()));
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen.last().title, QStringLiteral("Quillmarte"));
        QCOMPARE(
            boxes.seen.last().text,
            QStringLiteral("The vault could not be kept as a backup beside it, so nothing was imported."));
        QCOMPARE(boxes.seen.last().icon, QMessageBox::Warning);
    }
    QCOMPARE(fixture.rows(), rowsBefore);
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
    QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
    // The vault file alone: the failed attempt must not leave part of a backup behind.
    QCOMPARE(fixture.folder.fileNames(), QStringList{Database::vaultFileName()});
}

void TestImportExport::importRefusesRefusedFiles_data()
{
    QTest::addColumn<RefusedFile>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("FIFO") << RefusedFile::Fifo << "import.json is not a regular file.";
    // A directory and a link to a device get the same answer as the FIFO; the message names the
    // chosen file, not where a link leads.
    QTest::newRow("directory") << RefusedFile::Directory << "import.json is not a regular file.";
    QTest::newRow("symlink to /dev/zero") << RefusedFile::DevZeroLink << "import.json is not a regular file.";
    // A sparse file has the size without taking up the space on disk, so the limit can be tested
    // cheaply.
    QTest::newRow("sparse, over the limit")
        << RefusedFile::SparseOverLimit << "import.json is larger than 512 MiB.";
    QTest::newRow("unreadable") << RefusedFile::Unreadable
                                << "import.json cannot be opened: Permission denied.";
}

// Reading any of these would block the window, exhaust memory or take
// seconds; the import refuses it at once with a warning and changes nothing.
void TestImportExport::importRefusesRefusedFiles()
{
    QFETCH(RefusedFile, kind);
    QFETCH(QString, message);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    QString error;
    QVERIFY2(makeRefusedFile(kind, fixture.chosenFile, &error), qPrintable(error));
    const QStringList rowsBefore = fixture.rows();
    const QByteArray vaultBefore = fixture.folder.vaultBytes();

    std::optional<WriteDenied> denied; // root reads a file of mode 000 regardless
    if (kind == RefusedFile::Unreadable) {
        // Made only for the unreadable file; the other rows run with normal access.
        denied.emplace(fixture.files.path());
        QVERIFY2(denied->isEffective(), qPrintable(denied->errorString()));
    }
    QElapsedTimer timer;
    {
        BoxAnswerer boxes;
        // Started after the fixture is ready, so the limit of one second covers the import and not
        // the unlocking.
        timer.start();
        fixture.window->form()->actionImport->trigger();
        // Access comes back right after the action, before any of the comparisons.
        denied.reset();
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen.last().title, QStringLiteral("Quillmarte"));
        QCOMPARE(boxes.seen.last().text, message);
        QCOMPARE(boxes.seen.last().icon, QMessageBox::Warning);
    }
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(fixture.rows(), rowsBefore);
    QCOMPARE(fixture.window->entryStore().entries().toJsonArray(), sampleEntries());
    QCOMPARE(fixture.folder.vaultBytes(), vaultBefore);
    // An empty status bar shows that the refusal was not followed by a message of success.
    QCOMPARE(fixture.window->statusBar()->currentMessage(), QString());
}

void TestImportExport::exportNameGetsJsonSuffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    // The suffix is added only to a name that has none, so backup.txt stays as chosen. The last
    // row has its only dot in the folder name v1.2, which must not count as a suffix.
    QTest::newRow("no suffix") << "backup"
                               << "backup.json";
    QTest::newRow("json suffix") << "backup.json"
                                 << "backup.json";
    QTest::newRow("other suffix") << "backup.txt"
                                  << "backup.txt";
    QTest::newRow("dot in a folder name only") << "v1.2/backup"
                                               << "v1.2/backup.json";
}

void TestImportExport::exportNameGetsJsonSuffix()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    Fixture fixture;
    QVERIFY(fixture.unlocked);
    // Made in every row, though only the last one writes into it, because the folder has to exist
    // before the export.
    QVERIFY(QDir(fixture.files.path()).mkdir(QStringLiteral("v1.2")));
    fixture.chosenFile = fixture.fileIn(chosen);
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionExport->trigger();
    }
    QCOMPARE(readFile(fixture.fileIn(written)),
             QJsonDocument(sampleEntries()).toJson(QJsonDocument::Indented));
    // Where a suffix was added, the name as typed must not exist as a second, forgotten plain text
    // copy.
    if (chosen != written)
        QVERIFY(!QFileInfo::exists(fixture.chosenFile));
}

void TestImportExport::lockingAfterImportWritesImportedEntries()
{
    Fixture fixture;
    QVERIFY(fixture.unlocked);
    const QJsonArray imported{
        entry(QStringLiteral("New"), QStringLiteral("n3w"), false, QStringLiteral("{new}"))};
    fixture.chosenFile = fixture.fileIn(QStringLiteral("import.json"));
    QVERIFY(writeFile(fixture.chosenFile, QJsonDocument(imported).toJson()));
    {
        BoxAnswerer boxes;
        fixture.window->form()->actionImport->trigger();
    }
    // The import has changed only the entries in memory so far; the vault file still holds the old
    // ones.
    QCOMPARE(fixture.vaultOnDisk(), sampleEntries());

    fixture.window->lockVault();
    QVERIFY(fixture.window->lockStatePointer()->isLocked());
    // Locking has to write before the entries are given up: the vault on disk now holds the
    // imported entry and none of the earlier three.
    QCOMPARE(fixture.vaultOnDisk(), imported);
}

QTEST_MAIN(TestImportExport)
#include "tst_importexport.moc"

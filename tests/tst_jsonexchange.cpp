// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON exchange file without a window: what reading an import file
// accepts and refuses, how an import fills the store, and what export writes.

#include "support/fullfilesystem.h"
#include "support/refusedfiles.h"
#include "vault/database.h"
#include "vault/entry.h"
#include "vault/jsonexchange.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// QTest keeps the cells of a data table by metatype, so the optional is declared as one before it
// can be a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<RefusedFile>)

namespace {

// Expected for content that is no JSON array: an object, plain text, a cut-off array and an empty
// file. An empty array is not among them; it reads without a message.
const QString noEntries = QStringLiteral("The file holds no entries to import.");

// Two entries chosen for what must survive a round trip: the first has a key of its own kind
// ("colour") and a ready "ID", the second has neither. Returned by value, so a test can append to
// its copy.
QJsonArray sampleEntries()
{
    return {QJsonObject{{QStringLiteral("title"), QStringLiteral("Bank")},
                        {QStringLiteral("password"), QStringLiteral("b4nk")},
                        {QStringLiteral("colour"), QStringLiteral("blue")},
                        {QStringLiteral("ID"), QStringLiteral("{id-1}")}},
            QJsonObject{{QStringLiteral("title"), QStringLiteral("Mail")}}};
}

} // namespace

// QTest pairs a slot with the slot of the same name plus "_data" and runs it once for each row
// made there. The slots share no state: those that need files make their own temporary folder or
// small file system.
class TestJsonExchange : public QObject
{
    Q_OBJECT

private slots:
    void readFile_data();
    void readFile();
    void importBytesFillsStore();
    void writeFileIsOwnerOnlyAndReadsBack_data();
    void writeFileIsOwnerOnlyAndReadsBack();
    void writeFileOnFullDiskLeavesWhatWasThere_data();
    void writeFileOnFullDiskLeavesWhatWasThere();
};

void TestJsonExchange::readFile_data()
{
    QTest::addColumn<std::optional<RefusedFile>>("special"); // none: a regular file of `bytes`
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: read

    // The 7 is no object, yet the file is read: readFile looks at the outer array and leaves odd
    // elements to the import.
    QTest::newRow("array") << std::optional<RefusedFile>() << QByteArray(R"([{"title": "A"}, 7])")
                           << QString();
    QTest::newRow("empty array") << std::optional<RefusedFile>() << QByteArray("[]") << QString();
    QTest::newRow("object") << std::optional<RefusedFile>() << QByteArray(R"({"title": "A"})") << noEntries;
    QTest::newRow("not JSON") << std::optional<RefusedFile>() << QByteArray("title,password\n") << noEntries;
    QTest::newRow("truncated array") << std::optional<RefusedFile>() << QByteArray(R"([{"title": "A"})")
                                     << noEntries;
    QTest::newRow("empty file") << std::optional<RefusedFile>() << QByteArray() << noEntries;
    // The message names the file without its folder, so it depends on the name "import.json"
    // chosen in readFile(). The bytes column is unused for the special files.
    QTest::newRow("FIFO") << std::optional<RefusedFile>(RefusedFile::Fifo) << QByteArray()
                          << QStringLiteral("import.json is not a regular file.");
    QTest::newRow("directory") << std::optional<RefusedFile>(RefusedFile::Directory) << QByteArray()
                               << QStringLiteral("import.json is not a regular file.");
    QTest::newRow("sparse, over the limit")
        << std::optional<RefusedFile>(RefusedFile::SparseOverLimit) << QByteArray()
        << QStringLiteral("import.json is larger than 512 MiB.");
}

void TestJsonExchange::readFile()
{
    QFETCH(std::optional<RefusedFile>, special);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("import.json"));
    if (special) {
        QString error;
        QVERIFY2(makeRefusedFile(*special, path, &error), qPrintable(error));
    } else {
        // The file lives in this inner scope so that its destructor closes and flushes it before
        // readFile opens the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    const JsonExchange::ReadResult read = JsonExchange::readFile(path);

    QCOMPARE(read.message, message);
    QCOMPARE(static_cast<bool>(read), message.isEmpty());
    // A refusal must hand back a null document. The expected value is switched on the message
    // because the "object" row would parse well: fromJson would give a document holding an object,
    // which readFile must not pass on.
    QCOMPARE(read.document, message.isEmpty() ? QJsonDocument::fromJson(bytes) : QJsonDocument());
}

// Elements become objects, a missing "ID" is added, everything else is kept;
// bytes that are no array leave the store as it was.
void TestJsonExchange::importBytesFillsStore()
{
    Database store;
    // An entry put in beforehand tells a store left alone from one that was emptied: an empty
    // store would look the same after both.
    store.addEntry(QStringLiteral("kept"), {}, {}, {}, {}, false, QStringLiteral("{kept}"));
    const EntryStore before = store.entries();
    QVERIFY(!JsonExchange::importBytes(store, R"({"title": "object"})"));
    QCOMPARE(store.entries(), before);

    QJsonArray file = sampleEntries();
    // A bare number in the array, to show that an element that is no object still takes its place
    // as an entry.
    file.append(42);
    QVERIFY(JsonExchange::importBytes(store, QJsonDocument(file).toJson()));
    const QJsonArray entries = store.entries().toJsonArray();
    // Three are Bank, Mail and the 42. The entry "{kept}" from above is gone, so an import that
    // succeeds replaces the store's content and does not add to it.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).toObject(), file.at(0).toObject());
    QJsonObject mail = entries.at(1).toObject();
    // 38 characters are a UUID in braces: 32 hex digits, 4 hyphens and 2 braces. The value differs
    // from run to run, so its length is checked and the key removed before the rest is compared.
    QCOMPARE(mail.value(QStringLiteral("ID")).toString().size(), 38);
    mail.remove(QStringLiteral("ID"));
    QCOMPARE(mail, file.at(1).toObject());
    QCOMPARE(entries.at(2).toObject().keys(), QStringList{QStringLiteral("ID")});
}

void TestJsonExchange::writeFileIsOwnerOnlyAndReadsBack_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file yet

    QTest::newRow("new file") << QByteArray();
    // 64 KiB is far longer than the export of two short entries, so old bytes left behind the new
    // end would show up as a tail of x.
    QTest::newRow("over a longer, world-readable file") << QByteArray(64 * 1024, 'x');
}

void TestJsonExchange::writeFileIsOwnerOnlyAndReadsBack()
{
    QFETCH(QByteArray, before);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("export.json"));
    // Null and empty differ here: the "new file" row passes a null array, and no file is made.
    if (!before.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ReadOther));
    }

    QVERIFY(JsonExchange::writeFile(path, EntryStore::fromJsonArray(sampleEntries())));

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Compared byte for byte, which fixes the indented layout too. Mail comes out without an "ID":
    // unlike importBytes, the way through fromJsonArray and writeFile adds none.
    QCOMPARE(written.readAll(), QJsonDocument(sampleEntries()).toJson(QJsonDocument::Indented));
    // Qt reports the current user's rights in the User bits besides the Owner bits, so the User
    // bits are masked out. What is left must be exactly owner read and write; the ReadOther set
    // above, or a group bit, fails the comparison.
    QCOMPARE(written.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const JsonExchange::ReadResult read = JsonExchange::readFile(path);
    QVERIFY2(read, qPrintable(read.message));
    QCOMPARE(read.document.array(), sampleEntries());
}

void TestJsonExchange::writeFileOnFullDiskLeavesWhatWasThere_data()
{
    QTest::addColumn<int>("freePages");
    QTest::addColumn<bool>("exportBefore");

    QTest::newRow("no room, new file") << 0 << false;
    QTest::newRow("no room, over an export") << 0 << true;
    QTest::newRow("room for a part, new file") << 1 << false;
    QTest::newRow("room for a part, over an export") << 1 << true;
}

// A full disk fails the export with the system's reason, and leaves the
// export that was there (or none) and no partial file.
void TestJsonExchange::writeFileOnFullDiskLeavesWhatWasThere()
{
    QFETCH(int, freePages);
    QFETCH(bool, exportBefore);
    FullFilesystem disk;
    if (!disk.isValid())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.errorString()));
    QVERIFY(QDir().mkpath(disk.location()));
    const QString path = disk.location() + QStringLiteral("export.json");
    const QByteArray before = QByteArrayLiteral("[{\"title\": \"kept\"}]\n");
    if (exportBefore) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }
    // 300 entries with 1000 characters of notes each come to more than 300,000 bytes, far beyond
    // the single free page of the "room for a part" rows.
    QJsonArray many;
    for (int i = 0; i < 300; ++i)
        many.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("Entry %1").arg(i)},
                                {QStringLiteral("notes"), QString(1000, QLatin1Char('n'))}});

    // Filled after the earlier export is written, which needs room itself.
    QVERIFY(disk.fill(freePages));
    const JsonExchange::WriteResult written = JsonExchange::writeFile(path, EntryStore::fromJsonArray(many));
    // Comes before the checks, because a failing QVERIFY returns from the slot at once and would
    // skip it.
    disk.drain();

    QVERIFY(!written);
    // The system's text for a full disk is "No space left on device"; one word of it is looked
    // for, in either case.
    QVERIFY2(written.reason.contains(QStringLiteral("space"), Qt::CaseInsensitive),
             qPrintable(written.reason));
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot is
    // found as well.
    const QStringList left = QDir(disk.location()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, exportBefore ? QStringList{QStringLiteral("export.json")} : QStringList{});
    if (exportBefore) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestJsonExchange)
#include "tst_jsonexchange.moc"

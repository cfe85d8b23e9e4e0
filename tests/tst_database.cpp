// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folderlock.h"
#include "support/refusedfiles.h"
#include "support/sealedvault.h"
#include "support/tempvaultfolder.h"
#include "support/writedenied.h"
#include "vault/crypto.h"
#include "vault/database.h"
#include "vault/filereader.h"
#include "vault/secretwipe.h"
#include "vault/vaultbackup.h"

#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// UTF-16, as load and save take it. The helpers sealVault and unsealVault are given the same words
// as a narrow string, so both spellings have to change together.
const char16_t* const passphrase = u"vault passphrase";

// A failed check returns from this helper only: the test is marked as failed, but its body runs
// on. The file is closed on return, so what was written is there for the load or save that
// follows.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Titles come in store order, so a comparison with this list checks the order of the entries as
// well as which ones are there.
QStringList titles(const Database& database)
{
    QStringList result;
    for (qsizetype i = 0; i < database.entries().size(); ++i)
        result << database.entries().text(i, EntryStore::Field::Title);
    return result;
}

// The number is padded to twelve decimal digits: id(7) ends in 000000000007. The whole is 38
// characters with its braces, the form of a generated ID, and its lowercase letters let a test ask
// for the same ID in uppercase.
QString id(int n)
{
    return QStringLiteral("{abcdef00-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// The entries depend on the count alone, so two databases filled with the same count compare
// equal, IDs included. Entries with an even index are pinned.
void fill(Database& database, int count)
{
    for (int i = 0; i < count; ++i)
        database.addEntry(QStringLiteral("title %1").arg(i), QStringLiteral("user"),
                          QStringLiteral("pw %1").arg(i), QStringLiteral("example.org"),
                          QStringLiteral("notes\nmore"), i % 2 == 0, id(i));
}

// "a b a" is three entries; equal tokens are equal entries (ID, title and
// password from the token).
EntryStore entriesOf(const QString& list)
{
    EntryStore store;
    // Because the title is the token, titles() joined with spaces gives a store back in the
    // notation it was made from, which the merge test uses to compare results.
    for (const QString& token : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        store.append(
            QJsonValue(QJsonObject{{QStringLiteral("ID"), token},
                                   {QStringLiteral("title"), token},
                                   {QStringLiteral("password"), QStringLiteral("secret of ") + token}}));
    return store;
}

} // namespace

// Lets the nested enum serve as a column type in addColumn and QFETCH. It has to stand at global
// scope and ahead of the first test that uses it.
Q_DECLARE_METATYPE(Database::LoadResult::Failure)

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Tests that need files make a folder of their own, so none depends on what another left
    // behind. Two things are process-wide: the count of key derivations, which tests read as a
    // difference, and the reader's size limit, which a guard object puts back.
    void loadsVaultWrittenByAnotherImplementation();
    void saveThenLoadRoundTrip();
    void emptyStoreSavesEmptyArray();
    void everySaveUsesFreshIvSaltAndKey();
    void preparedSaveKeyServesOnlyItsPassphrase_data();
    void preparedSaveKeyServesOnlyItsPassphrase();
    void discardEmptiesOnlyWhenAsked();
    void wrongPassphraseKeepsEntries();
    void changedByteFailsLoad_data();
    void changedByteFailsLoad();
    void shortOrMissingFileFailsLoad_data();
    void shortOrMissingFileFailsLoad();
    void refusedFileIsRefusedAtOnce_data();
    void refusedFileIsRefusedAtOnce();
    void leftoverSaveFilesAreRemoved();
    void contentThatIsNoArrayIsDamaged_data();
    void contentThatIsNoArrayIsDamaged();
    void lookupsActOnFirstMatch();
    void replaceFromDocumentAddsMissingIds();
    void typedEntry_data();
    void typedEntry();
    void unknownMembersSurviveSaveAndLoad();
    void everyMemberFromAnIndependentWriter();
    void vaultWithoutNewMembersWritesAsBefore();
    void wipeReachesSharedCopies();
    void wipeReleasesStaticData();
    void saveMergesWhatAnotherWriterSaved_data();
    void saveMergesWhatAnotherWriterSaved();
    void fileThatDoesNotOpenIsKeptAside_data();
    void fileThatDoesNotOpenIsKeptAside();
    void unchangedFileCostsNoExtraDerivation_data();
    void unchangedFileCostsNoExtraDerivation();
    void saveWaitsForOtherWritersOfTheFolder();
    void mergeOfIdenticalEntriesCountsThem_data();
    void mergeOfIdenticalEntriesCountsThem();
    void loadedStoreMergesFromWhatItRead_data();
    void loadedStoreMergesFromWhatItRead();
    void writeRefusedPastReadersLimit_data();
    void writeRefusedPastReadersLimit();
    void writeLimitIsTheReadersToTheByte();
};

void TestDatabase::loadsVaultWrittenByAnotherImplementation()
{
    // tests/data/make_fixture_vault.py wrote this file with Python's
    // 'cryptography' package; the passphrase holds a character outside the BMP.
    TempVaultFolder folder;
    // QFile::copy does not overwrite, so this also fails if the folder already holds a vault.
    QVERIFY(QFile::copy(QStringLiteral(QUILLMARTE_TEST_DATA "/fixture/entries.qmt"), folder.vaultPath()));

    Database database;
    // One letter short, and the missing letter comes after the character outside the BMP: a
    // conversion that stopped at the surrogate pair would accept this passphrase. The failed load
    // must leave the database fit for the next attempt.
    QVERIFY(!database.load(u"Fixture-Päss 🔑 wor", folder.location()));
    QVERIFY(database.load(u"Fixture-Päss 🔑 word", folder.location()));
    QCOMPARE(database.entries().size(), 3);

    const QJsonObject bank = database.findEntry(QStringLiteral("{0a1b2c3d-0000-4000-8000-000000000002}"));
    QCOMPARE(bank.value(QStringLiteral("title")).toString(), QStringLiteral("Bank — Ünïcode"));
    QCOMPARE(bank.value(QStringLiteral("user")).toString(), QStringLiteral("älice"));
    QCOMPARE(bank.value(QStringLiteral("password")).toString(), QStringLiteral("pä$$wörd€"));
    QCOMPARE(bank.value(QStringLiteral("pinned")).toBool(), true);
    // The third entry has an empty title; a null QString compares equal to an empty one.
    QCOMPARE(titles(database),
             QStringList({QStringLiteral("Mail"), QStringLiteral("Bank — Ünïcode"), QString()}));
    QCOMPARE(database.entries().object(0).value(QStringLiteral("notes")).toString(),
             QStringLiteral("first line\nsecond line"));
}

void TestDatabase::saveThenLoadRoundTrip()
{
    TempVaultFolder folder;
    Database written;
    fill(written, 5);
    // The last argument says whether the store is emptied after the write. With false the entries
    // stay, so they can be compared with what another database reads.
    QVERIFY(written.save(passphrase, folder.location(), false));

    Database read;
    QVERIFY(read.load(passphrase, folder.location()));
    QCOMPARE(read.entries(), written.entries());
    // The vault is the only file left, so the temporary file that a save writes first is gone.
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
}

void TestDatabase::emptyStoreSavesEmptyArray()
{
    TempVaultFolder folder;
    Database database;
    QVERIFY(database.save(passphrase, folder.location(), false));
    const QByteArray emptyArrayJson = QJsonDocument(QJsonArray()).toJson(QJsonDocument::Indented);
    // The file is a 92-byte header, made of a 12-byte IV, a 64-byte salt and a 16-byte tag,
    // followed by ciphertext of the plaintext's length. An empty store is still a JSON array, not
    // an empty text.
    QCOMPARE(folder.vaultBytes().size(), 92 + emptyArrayJson.size());

    Database loaded;
    // Filled beforehand to show that a load replaces the entries and does not add to them: an
    // empty vault leaves none.
    fill(loaded, 2);
    QVERIFY(loaded.load(passphrase, folder.location()));
    QVERIFY(loaded.entries().isEmpty());
}

void TestDatabase::everySaveUsesFreshIvSaltAndKey()
{
    TempVaultFolder folder;
    Database database;
    fill(database, 3);
    QVERIFY(database.save(passphrase, folder.location(), false));
    const QByteArray first = folder.vaultBytes();
    QVERIFY(database.save(passphrase, folder.location(), false));
    const QByteArray second = folder.vaultBytes();

    // Equal sizes show that both saves wrote the same amount of text, so the differences below
    // come from fresh random values and not from other content.
    QCOMPARE(first.size(), second.size());
    QVERIFY(first.left(12) != second.left(12));
    // The salt lies at bytes 12 to 75. With the passphrase unchanged, a new salt is what makes the
    // key new. Under GCM, two texts encrypted with the same key and IV give away their difference,
    // so neither may be carried over to the next save.
    QVERIFY(first.mid(12, 64) != second.mid(12, 64));
    QVERIFY(first.mid(92) != second.mid(92));
    // A title found in the file would mean that the text was written unencrypted.
    QVERIFY(!first.contains("title 1"));

    Database loaded;
    QVERIFY(loaded.load(passphrase, folder.location()));
    QCOMPARE(loaded.entries(), database.entries());
}

void TestDatabase::preparedSaveKeyServesOnlyItsPassphrase_data()
{
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<QString>("savedUnder");
    QTest::newRow("same passphrase") << QStringLiteral("vault passphrase")
                                     << QStringLiteral("vault passphrase");
    QTest::newRow("another passphrase")
        << QStringLiteral("vault passphrase") << QStringLiteral("a new passphrase");
    // Catches a comparison that stops at the end of the shorter passphrase and so takes the
    // prepared key for this one.
    QTest::newRow("a prefix of it") << QStringLiteral("vault passphrase") << QStringLiteral("vault");
}

// A key derived ahead for the next save is used only by a save under the
// passphrase it was derived from; a save under another derives its own, so
// that the vault always opens with the passphrase it was saved under. Each
// prepared key serves one save: the next draws a fresh salt again.
void TestDatabase::preparedSaveKeyServesOnlyItsPassphrase()
{
    QFETCH(QString, prepared);
    QFETCH(QString, savedUnder);
    // The pointer leads into the QString's own buffer. It stays valid here because both fetched
    // strings live, unmodified, to the end of the test.
    const auto utf16 = [](const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); };
    TempVaultFolder folder;
    Database database;
    fill(database, 3);
    database.prepareSaveKey(utf16(prepared));
    QVERIFY(database.save(utf16(savedUnder), folder.location(), false));
    const QByteArray first = folder.vaultBytes();
    QVERIFY(database.save(utf16(savedUnder), folder.location(), false));
    // The second save must not take up the prepared key again; a repeated salt would show that it
    // did.
    QVERIFY(first.mid(12, 64) != folder.vaultBytes().mid(12, 64));

    Database loaded;
    // The second save has replaced the file by now, so the first vault is opened from the bytes
    // read in between.
    QVERIFY(loaded.loadFromFileBytes(first, utf16(savedUnder)));
    QCOMPARE(loaded.entries(), database.entries());
    // The other half of the rule: a vault saved under another passphrase must not open with the
    // one the key was prepared for. In the row where both are the same there is nothing to refuse.
    if (prepared != savedUnder)
        QVERIFY(!Database().loadFromFileBytes(first, utf16(prepared)));
}

void TestDatabase::discardEmptiesOnlyWhenAsked()
{
    TempVaultFolder folder;
    Database database;
    fill(database, 4);
    // A copy of the store that later changes to the database do not touch. It serves as the
    // reference both after the save that keeps the entries and after the one that drops them.
    const EntryStore before = database.entries();
    QVERIFY(database.save(passphrase, folder.location(), false));
    QCOMPARE(database.entries(), before);
    QVERIFY(database.save(passphrase, folder.location(), true));
    QVERIFY(database.entries().isEmpty());

    // The emptied store can be filled again from the file, so the entries were written before they
    // were dropped.
    QVERIFY(database.load(passphrase, folder.location()));
    QCOMPARE(database.entries(), before);
}

void TestDatabase::wrongPassphraseKeepsEntries()
{
    TempVaultFolder folder;
    Database database;
    fill(database, 2);
    QVERIFY(database.save(passphrase, folder.location(), false));

    Database other;
    other.addEntry(QStringLiteral("mine"), {}, {}, {}, {}, false, id(9));
    const EntryStore before = other.entries();
    // Only the case of the last letter differs. A refused load must not clear or replace what the
    // store holds, since that may be unsaved.
    QVERIFY(!other.load(u"vault passphrasE", folder.location()));
    QVERIFY(!other.load(u"", folder.location()));
    QCOMPARE(other.entries(), before);
}

void TestDatabase::changedByteFailsLoad_data()
{
    QTest::addColumn<int>("offset");
    // The rows touch both ends of the four parts of the file: IV at 0 to 11, salt at 12 to 75, tag
    // at 76 to 91, ciphertext from 92 on.
    QTest::newRow("iv first") << 0;
    QTest::newRow("iv last") << 11;
    QTest::newRow("salt first") << 12;
    QTest::newRow("salt last") << 75;
    QTest::newRow("tag first") << 76;
    QTest::newRow("tag last") << 91;
    QTest::newRow("ciphertext first") << 92;
    // The length of the ciphertext depends on the entries, so -1 stands for the last byte and is
    // worked out from the file.
    QTest::newRow("ciphertext last") << -1;
}

void TestDatabase::changedByteFailsLoad()
{
    QFETCH(int, offset);
    TempVaultFolder folder;
    Database database;
    fill(database, 2);
    QVERIFY(database.save(passphrase, folder.location(), false));
    QByteArray bytes = folder.vaultBytes();
    const int position = offset < 0 ? static_cast<int>(bytes.size()) - 1 : offset;
    // Flipping one bit changes the byte whatever its value; writing a fixed value could happen to
    // leave it as it was.
    bytes[position] = static_cast<char>(bytes[position] ^ 0x01);
    writeFile(folder.vaultPath(), bytes);

    Database loaded;
    const Database::LoadResult result = loaded.load(passphrase, folder.location());
    // A changed salt leads to another key, and a changed IV, tag or ciphertext no longer fits the
    // tag, so all rows end in the same failure.
    QCOMPARE(result.failure, Database::LoadResult::Failure::NotAuthentic);
    QVERIFY(loaded.entries().isEmpty());
}

void TestDatabase::shortOrMissingFileFailsLoad_data()
{
    using Failure = Database::LoadResult::Failure;
    QTest::addColumn<int>("length");
    QTest::addColumn<Failure>("failure");
    QTest::newRow("missing") << -1 << Failure::Unreadable;
    QTest::newRow("empty") << 0 << Failure::TooShort;
    QTest::newRow("iv only") << 12 << Failure::TooShort;
    // The two sides of the boundary: 91 bytes cannot hold the header and are refused for their
    // length, while 92 bytes pass that check with no ciphertext and fail on the tag, which was
    // made over the full text.
    QTest::newRow("one short of header") << 91 << Failure::TooShort;
    QTest::newRow("header, no ciphertext") << 92 << Failure::NotAuthentic;
}

void TestDatabase::shortOrMissingFileFailsLoad()
{
    QFETCH(int, length);
    QFETCH(Database::LoadResult::Failure, failure);
    TempVaultFolder folder;
    // A negative length leaves the folder without a vault. The others cut a real vault, so the
    // header bytes that remain are genuine.
    if (length >= 0) {
        Database database;
        fill(database, 1);
        QVERIFY(database.save(passphrase, folder.location(), false));
        writeFile(folder.vaultPath(), folder.vaultBytes().left(length));
    }
    Database loaded;
    const Database::LoadResult result = loaded.load(passphrase, folder.location());
    QCOMPARE(result.failure, failure);
    // A caller can show the message for any of these failures without looking at the kind.
    QVERIFY(!result.message.isEmpty());
}

void TestDatabase::refusedFileIsRefusedAtOnce_data()
{
    QTest::addColumn<RefusedFile>("kind");
    QTest::addColumn<QString>("message");

    // The string literals fill a QString column; Qt Test converts them when a row is added.
    QTest::newRow("FIFO") << RefusedFile::Fifo << "entries.qmt is not a regular file.";
    QTest::newRow("directory") << RefusedFile::Directory << "entries.qmt is not a regular file.";
    QTest::newRow("symlink to /dev/zero") << RefusedFile::DevZeroLink << "entries.qmt is not a regular file.";
    QTest::newRow("sparse, over the limit")
        << RefusedFile::SparseOverLimit << "entries.qmt is larger than 512 MiB.";
    QTest::newRow("unreadable") << RefusedFile::Unreadable
                                << "entries.qmt cannot be opened: Permission denied.";
}

// Each would block, exhaust memory or take seconds if it were read; the
// refusal comes before any of that, and the store keeps its entries.
void TestDatabase::refusedFileIsRefusedAtOnce()
{
    QFETCH(RefusedFile, kind);
    QFETCH(QString, message);
    TempVaultFolder folder;
    QString error;
    QVERIFY2(makeRefusedFile(kind, folder.vaultPath(), &error), qPrintable(error));

    Database database;
    fill(database, 2);
    const EntryStore before = database.entries();
    // Held in an optional because only the unreadable row needs it.
    std::optional<WriteDenied> denied; // root reads a file of mode 000 regardless
    if (kind == RefusedFile::Unreadable) {
        denied.emplace(folder.location());
        // Without this check a process that can still read the file would fail further down, with
        // a less telling result.
        QVERIFY2(denied->isEffective(), qPrintable(denied->errorString()));
    }
    QElapsedTimer timer;
    timer.start();
    const Database::LoadResult result = database.load(passphrase, folder.location());
    // Taken before the denial is lifted, so that the time covers the load alone.
    const qint64 elapsed = timer.elapsed();
    denied.reset();

    QCOMPARE(result.message, message);
    QVERIFY(!result);
    // A load that blocked on the FIFO would not get this far, so the limit of one second is for
    // those that end, but only after reading a great deal.
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    QCOMPARE(database.entries(), before);
}

// QSaveFile writes the new vault to "entries.qmt." and six letters or
// digits; a save killed midway leaves that file behind.
void TestDatabase::leftoverSaveFilesAreRemoved()
{
    TempVaultFolder folder;
    const QStringList leftovers{QStringLiteral("entries.qmt.Ab3dE9"), QStringLiteral("entries.qmt.000000")};
    // Names that miss the pattern by one detail: a suffix that is too short or too long, a
    // character that is neither letter nor digit, another base name, and a letter in place of the
    // dot. The vault itself has to stay too.
    const QStringList kept{QStringLiteral("entries.qmt"),        QStringLiteral("entries.qmt.bak"),
                           QStringLiteral("entries.qmt.Ab3dE"),  QStringLiteral("entries.qmt.Ab3dE9x"),
                           QStringLiteral("entries.qmt.Ab-dE9"), QStringLiteral("other.qmt.Ab3dE9"),
                           QStringLiteral("entries.qmtXAb3dE9")};
    for (const QString& name : leftovers + kept)
        writeFile(folder.location() + name, "x");
    // The name fits the pattern, six characters included, but it is a directory, and only files
    // are removed.
    QVERIFY(QDir().mkdir(folder.location() + QStringLiteral("entries.qmt.Dir123")));

    Database::removeLeftoverSaveFiles(folder.location());

    QStringList expected = kept;
    // The expected names are sorted to match the order in which fileNames gives them. The
    // directory is not among those names, so it has a check of its own.
    expected.sort();
    QCOMPARE(folder.fileNames(), expected);
    QVERIFY(QFileInfo(folder.location() + QStringLiteral("entries.qmt.Dir123")).isDir());
}

void TestDatabase::contentThatIsNoArrayIsDamaged_data()
{
    using Failure = Database::LoadResult::Failure;
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("entries"); // after a load that succeeds

    QTest::newRow("object") << QByteArray(R"({"title": "not a list"})") << Failure::Damaged << 0;
    QTest::newRow("not json") << QByteArray("this is not json") << Failure::Damaged << 0;
    QTest::newRow("scalar") << QByteArray("42") << Failure::Damaged << 0;
    QTest::newRow("whitespace only") << QByteArray(" \n ") << Failure::Damaged << 0;
    QTest::newRow("truncated array") << QByteArray(R"([{"title": "a"}, {"title": "b)") << Failure::Damaged
                                     << 0;
    QTest::newRow("text after the array") << QByteArray(R"([{"title": "a"}] x)") << Failure::Damaged << 0;
    // An array is a vault, whatever its elements are.
    QTest::newRow("empty array") << QByteArray("[]") << Failure::None << 0;
    // The five elements count as five entries although only the last is an object: a load does not
    // drop what it cannot read as an entry.
    QTest::newRow("elements that are no objects")
        << QByteArray(R"([1, "x", null, [2], {}])") << Failure::None << 5;
    // The three bytes of the mark are skipped before the text is parsed, and the single empty
    // object makes one entry.
    QTest::newRow("array with a byte order mark") << QByteArray("\xef\xbb\xbf[{}]") << Failure::None << 1;
}

// Authentic content that is not an array is refused, through the file and
// through its bytes alike, and the store keeps what it held.
void TestDatabase::contentThatIsNoArrayIsDamaged()
{
    QFETCH(QByteArray, plaintext);
    QFETCH(Database::LoadResult::Failure, failure);
    QFETCH(int, entries);
    TempVaultFolder folder;
    // sealVault encrypts any text into a valid vault, which allows content that a save would not
    // write. The tag fits, so a refusal can come only from the text.
    const QByteArray sealed = sealVault(plaintext, "vault passphrase");
    writeFile(folder.vaultPath(), sealed);

    Database fromFile;
    fill(fromFile, 2);
    Database fromBytes;
    fill(fromBytes, 2);
    // One snapshot serves both databases, because fill gave them the same entries.
    const EntryStore before = fromFile.entries();
    const Database::LoadResult loaded = fromFile.load(passphrase, folder.location());
    const Database::LoadResult decoded = fromBytes.loadFromFileBytes(sealed, passphrase);

    // The pairs hold pointers, so the loop looks at the databases themselves and not at copies.
    for (const auto& [result, database] : {std::pair{&loaded, &fromFile}, std::pair{&decoded, &fromBytes}}) {
        QCOMPARE(result->failure, failure);
        if (failure == Database::LoadResult::Failure::None) {
            QCOMPARE(database->entries().size(), entries);
        } else {
            QCOMPARE(result->message, QStringLiteral("The vault file is damaged."));
            QCOMPARE(database->entries(), before);
        }
    }
    // A refused load records no digest, so a later save does not take the file for one this store
    // has read.
    if (failure != Database::LoadResult::Failure::None)
        QVERIFY(fromFile.fileState().digest.isEmpty());
    // Loading leaves the file as it was, damaged or not.
    QCOMPARE(folder.vaultBytes(), sealed);
}

void TestDatabase::lookupsActOnFirstMatch()
{
    Database database;
    database.addEntry(QStringLiteral("first"), {}, {}, {}, {}, false, id(1));
    database.addEntry(QStringLiteral("second"), {}, {}, {}, {}, false, id(2));
    // Shares its ID with the first entry: addEntry accepts duplicates, and the lookups below show
    // which one counts.
    database.addEntry(QStringLiteral("twin"), {}, {}, {}, {}, true, id(1));

    QCOMPARE(database.findEntry(id(1)).value(QStringLiteral("title")).toString(), QStringLiteral("first"));
    QVERIFY(database.findEntry(id(7)).isEmpty());
    // IDs are compared exactly, case included.
    QVERIFY(database.findEntry(id(1).toUpper()).isEmpty());

    database.removeEntry(id(7));
    QCOMPARE(database.entries().size(), 3);
    database.removeEntry(id(1));
    // Only the first entry with the ID was removed, so the twin is still there and is what the
    // next lookup finds.
    QCOMPARE(titles(database), QStringList({QStringLiteral("second"), QStringLiteral("twin")}));

    const QJsonObject twin = database.findEntry(id(1));
    // The twin was added with empty texts, yet its object has all seven members: title, user,
    // password, url, notes, pinned and ID.
    QCOMPARE(twin.keys().size(), 7);
    QCOMPARE(twin.value(QStringLiteral("pinned")).toBool(), true);
}

void TestDatabase::replaceFromDocumentAddsMissingIds()
{
    const QByteArray imported = R"([
        {"title": "kept", "ID": "{11111111-2222-4333-8444-555555555555}"},
        {"title": "fresh"},
        {"title": "odd id", "ID": 17},
        "not an object"
    ])";
    Database database;
    fill(database, 3);
    database.replaceFromDocument(QJsonDocument::fromJson(imported));

    const QJsonArray entries = database.entries().toJsonArray();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("ID")).toString(),
             QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
    const QString madeId = entries.at(1).toObject().value(QStringLiteral("ID")).toString();
    // A UUID of 36 characters and two braces.
    QCOMPARE(madeId.size(), 38);
    QVERIFY(QRegularExpression(
                QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                .match(madeId)
                .hasMatch());
    // An ID that is present stays as it is even when it is a number. Only a missing one is made
    // up.
    QCOMPARE(entries.at(2).toObject().value(QStringLiteral("ID")), QJsonValue(17));
    // An element that is no object becomes an object holding just a new ID, so the number and
    // order of the elements are kept.
    QCOMPARE(entries.at(3).toObject().keys(), QStringList{QStringLiteral("ID")});

    // Unlike a load, which refuses content that is no array, replacing from such a document
    // empties the store. A caller has to check the document first if the entries are to survive.
    database.replaceFromDocument(QJsonDocument::fromJson(R"({"title": "object"})"));
    QVERIFY(database.entries().isEmpty());
}

void TestDatabase::typedEntry_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("strings"); // title, user, password, url, notes, ID
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QByteArray>("other"); // the members the program does not know

    QTest::newRow("all members") << QByteArray(R"({"title": "Bank", "user": "anna", "password": "pw",
                                     "url": "bank.example", "notes": "n", "pinned": true, "ID": "{1}"})")
                                 << QStringList{"Bank", "anna", "pw", "bank.example", "n", "{1}"} << true
                                 << QByteArray("{}");
    QTest::newRow("unknown members") << QByteArray(R"({"title": "Mail", "colour": "blue",
                                         "tags": ["a", 1], "ID": "{2}"})")
                                     << QStringList{"Mail", "", "", "", "", "{2}"} << false
                                     << QByteArray(R"({"colour": "blue", "tags": ["a", 1]})");
    // Known names with values of the wrong type read as empty or false. They do not turn up among
    // the other members either, so writing the typed entry puts the empty values in their place.
    QTest::newRow("mistyped members read as empty")
        << QByteArray(R"({"title": 5, "password": null, "pinned": "yes", "ID": 17})")
        << QStringList{"", "", "", "", "", ""} << false << QByteArray("{}");
    QTest::newRow("empty object") << QByteArray("{}") << QStringList{"", "", "", "", "", ""} << false
                                  << QByteArray("{}");
}

// Known members read typed, others travel along; what is written reads back
// the same, and the list's summary agrees with the typed entry.
void TestDatabase::typedEntry()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, strings);
    QFETCH(bool, pinned);
    QFETCH(QByteArray, other);
    const QJsonObject object = QJsonDocument::fromJson(stored).object();

    const Entry entry = Entry::fromJson(object);
    QCOMPARE((QStringList{entry.title, entry.user, entry.password, entry.url, entry.notes, entry.id}),
             strings);
    QCOMPARE(entry.pinned, pinned);
    QCOMPARE(entry.otherMembers, QJsonDocument::fromJson(other).object());

    const QJsonObject written = entry.toJson();
    // The seven known members are written even when empty. The row with unknown members stores 4
    // in all and is written with 9: the seven, colour and tags.
    QCOMPARE(written.size(), 7 + entry.otherMembers.size());
    QCOMPARE(Entry::fromJson(written), entry);
    // The store reads the element as Entry does, and gives it back unchanged.
    const EntryStore store = EntryStore::fromJsonArray(QJsonArray{object});
    QCOMPARE(store.entry(0), entry);
    // The store holds the element as it was read, so mistyped and missing members are still
    // visible here although the typed entry shows them as empty.
    QCOMPARE(store.object(0), object);
    const Entry::Summary summary = store.summary(0);
    QCOMPARE(summary.title, entry.title);
    QCOMPARE(summary.id, entry.id);
    QCOMPARE(summary.pinned, entry.pinned);
}

void TestDatabase::unknownMembersSurviveSaveAndLoad()
{
    TempVaultFolder folder;
    const QJsonObject stored{{QStringLiteral("title"), QStringLiteral("Bank")},
                             {QStringLiteral("colour"), QStringLiteral("blue")},
                             {QStringLiteral("ID"), id(1)}};
    Database written;
    // Goes in through a document because the argument list of addEntry has no place for a member
    // the program does not know.
    written.replaceFromDocument(QJsonDocument(QJsonArray{stored}));
    QVERIFY(written.save(passphrase, folder.location(), false));

    Database read;
    QVERIFY(read.load(passphrase, folder.location()));
    // The entry still has just its three members. Neither load nor save fills in the missing known
    // ones, and since the ID was given, none was made up.
    QCOMPARE(read.entries().toJsonArray(), QJsonArray{stored});
    const std::optional<Entry> entry = read.entry(id(1));
    QVERIFY(entry);
    QCOMPARE(entry->otherMembers.value(QStringLiteral("colour")).toString(), QStringLiteral("blue"));
    QVERIFY(!read.entry(id(2)));
}

// A vault another program wrote, by hand here rather than through any JSON
// writer: spacing and member order of its own, every member an entry can
// have, and a later writer's members of shapes this version does not read.
const char independentVault[] = R"([
 {"ID":"{0a1b2c3d-0000-4000-8000-000000000001}","title":"Bank","user":"anna","password":"pw-now",
  "url":"https://bank.example","notes":"line one\nline two","pinned":true,
  "tags":["Work/Servers","Home"],
  "fields":[{"protected":true,"name":"PIN","value":"1234"},{"name":"Branch","value":"Main St","protected":false}],
  "created":"2026-12-16T03:12:24Z","modified":"2026-12-20T18:00:05Z",
  "history":[{"title":"Bank","password":"pw-then","pinned":false,"created":"2026-12-16T03:12:24Z",
              "modified":"2026-12-16T03:12:24Z","attachments":[{"name":"old.key","data":"b2xkIGtleQ=="}]}],
  "attachments":[{"data":"LS0tLS1CRUdJTi0tLS0t","name":"key.pem"}],
  "otp":"otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"},
 {"title" : "Later" , "ID" : "{0a1b2c3d-0000-4000-8000-000000000002}",
  "tags" : "x",
  "fields" : [ {"name":"a", "value":1, "protected":"yes"} ],
  "history" : { },
  "attachments" : [ {"name":"f", "data":"*not base64*"} ],
  "created" : 1781579544, "modified" : "tomorrow",
  "icon" : {"set":"material", "n":[3, 4.5, null, false]}
 },
 {"title":"Plain","user":"bob","password":"pw-plain","url":"","notes":"","pinned":false,
  "ID":"{0a1b2c3d-0000-4000-8000-000000000003}"}
]
)";

// The ID of the second entry above, the one whose members have shapes that read as empty.
const char* const later = "{0a1b2c3d-0000-4000-8000-000000000002}";

// Every member reads as the entry model says; a save keeps each of them, the
// later writer's shapes included, with the same value, and so does an edit
// of the entry that holds them.
void TestDatabase::everyMemberFromAnIndependentWriter()
{
    TempVaultFolder folder;
    writeFile(folder.vaultPath(), sealVault(independentVault, "vault passphrase"));
    const QJsonArray written = QJsonDocument::fromJson(independentVault).array();
    // Guards the reference itself: a slip in the literal would parse to an empty array and the
    // comparisons below would prove little.
    QCOMPARE(written.size(), 3);

    Database database;
    QVERIFY(database.load(passphrase, folder.location()));
    QCOMPARE(database.entries().size(), 3);

    const Entry bank = database.entries().entry(0);
    QCOMPARE(bank.title, QStringLiteral("Bank"));
    QCOMPARE(bank.password, QStringLiteral("pw-now"));
    QCOMPARE(bank.pinned, true);
    QCOMPARE(bank.tags(), (QStringList{"Work/Servers", "Home"}));
    // The record in the store and the Entry built from it read the same member by separate calls,
    // so both are checked here and for the fields.
    QCOMPARE(database.entries().record(0).entryTags(), bank.tags());
    // Listed in the order of the file. The order of members within a field does not matter: the
    // first field has its protected member in front.
    const QList<CustomField> fields{{QStringLiteral("PIN"), QStringLiteral("1234"), true},
                                    {QStringLiteral("Branch"), QStringLiteral("Main St"), false}};
    QCOMPARE(bank.fields(), fields);
    QCOMPARE(database.entries().record(0).entryFields(), fields);
    QCOMPARE(bank.created(), QDateTime(QDate(2026, 12, 16), QTime(3, 12, 24), Qt::UTC));
    QCOMPARE(bank.modified(), QDateTime(QDate(2026, 12, 20), QTime(18, 0, 5), Qt::UTC));
    const QList<Entry> history = bank.history();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0).password, QStringLiteral("pw-then"));
    QCOMPARE(history.at(0).pinned, false);
    QCOMPARE(history.at(0).attachments(), (QList<Attachment>{{QStringLiteral("old.key"), "old key"}}));
    QCOMPARE(bank.attachments(), (QList<Attachment>{{QStringLiteral("key.pem"), "-----BEGIN-----"}}));
    // The 15 bytes of the decoded key.pem. The 7 bytes of the attachment in the history entry are
    // not counted.
    QCOMPARE(bank.attachmentsSize(), 15);
    QCOMPARE(bank.otp(), QStringLiteral("otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"));

    const Entry shaped = database.entries().entry(1);
    QCOMPARE(shaped.title, QStringLiteral("Later"));
    // A wrong shape counts as absent: text in place of a list, a field whose value is a number, an
    // object as history, data that is not base64, and times that are a number or a word.
    QVERIFY(shaped.tags().isEmpty());
    QVERIFY(shaped.fields().isEmpty());
    QVERIFY(database.entries().record(1).entryTags().isEmpty());
    QVERIFY(database.entries().record(1).entryFields().isEmpty());
    QVERIFY(shaped.history().isEmpty());
    QVERIFY(shaped.attachments().isEmpty());
    QCOMPARE(shaped.attachmentsSize(), 0);
    QVERIFY(!shaped.created().isValid());
    QVERIFY(!shaped.modified().isValid());

    const Entry plain = database.entries().entry(2);
    // This entry has the seven known members and no more, so nothing is left over for
    // otherMembers.
    QCOMPARE(plain.otherMembers, QJsonObject());
    QVERIFY(plain.tags().isEmpty() && plain.fields().isEmpty() && plain.history().isEmpty());
    QVERIFY(!plain.created().isValid());

    QVERIFY(database.save(passphrase, folder.location(), false));
    // Gives the text as the save wrote it, so the check does not pass through a second load.
    const QByteArray saved = unsealVault(folder.vaultBytes(), "vault passphrase");
    QCOMPARE(QJsonDocument::fromJson(saved).array(), written);
    // Each member of the later writer's, as text, is what it wrote.
    const QJsonObject savedShaped = QJsonDocument::fromJson(saved).array().at(1).toObject();
    const QJsonObject writtenShaped = written.at(1).toObject();
    QCOMPARE(savedShaped.keys(), writtenShaped.keys());
    // QJsonDocument takes an array or object at the top, not a single value, so each value is
    // wrapped in an array of one to get its text.
    for (const QString& key : writtenShaped.keys())
        QCOMPARE(QJsonDocument(QJsonArray{savedShaped.value(key)}).toJson(QJsonDocument::Compact),
                 QJsonDocument(QJsonArray{writtenShaped.value(key)}).toJson(QJsonDocument::Compact));

    // An edit of each entry (as the window and the CLI make one: a new ID)
    // keeps what it did not change.
    const QDateTime now(QDate(2027, 1, 2), QTime(10, 0), Qt::UTC);
    for (const QString& id : {bank.id, QString::fromLatin1(later)}) {
        // Copied out before the entry is removed, since Entry::edited needs the old state for the
        // history.
        const Entry before = *database.entry(id);
        Entry after = before;
        after.id = Entry::newId();
        after.notes = QStringLiteral("edited");
        database.removeEntry(id);
        // The entry goes to the end of the list. Bank, Later, Plain becomes Later, Plain, Bank
        // after the first round and Plain, Bank, Later after the second, which is why the checks
        // below use index 1 for Bank and 2 for Later.
        database.addEntry(Entry::edited(before, after, now));
    }
    QVERIFY(database.save(passphrase, folder.location(), false));
    Database read;
    QVERIFY(read.load(passphrase, folder.location()));
    QCOMPARE(read.entries().size(), 3);
    const QJsonObject editedShaped = read.entries().object(2);
    for (const QString& key : writtenShaped.keys()) {
        // The edit gave these two new values. The edited notes are not compared, because the
        // original had no such member. The history, an object here, has to stay as it was instead
        // of being replaced by a list.
        if (key != QLatin1String("ID") && key != QLatin1String("modified"))
            QCOMPARE(editedShaped.value(key), writtenShaped.value(key));
    }
    QCOMPARE(editedShaped.value(QStringLiteral("modified")).toString(),
             QStringLiteral("2027-01-02T10:00:00Z"));
    const QJsonArray editedHistory = read.entries().object(1).value(QStringLiteral("history")).toArray();
    // The version before the edit is added behind the existing one, so history runs from old to
    // new: pw-then, then pw-now.
    QCOMPARE(editedHistory.size(), 2);
    QCOMPARE(editedHistory.at(0), written.at(0).toObject().value(QStringLiteral("history")).toArray().at(0));
    QCOMPARE(read.entries().entry(1).history().at(1).password, QStringLiteral("pw-now"));
    QCOMPARE(read.entries().entry(1).fields(), fields);
    QCOMPARE(read.entries().entry(1).created(), bank.created());
}

// A vault of entries without the richer members (one with a member of its
// own) is written exactly as before: the indented text, keys in order.
void TestDatabase::vaultWithoutNewMembersWritesAsBefore()
{
    // The input differs from the expected text in spacing, key order and the escapes for ü and €,
    // so a save that only copied its input through would fail.
    const QByteArray compact =
        R"([{"title":"Mail \u00fc \u20ac","user":"anna","password":"p\"w","url":"mail.example",)"
        R"("notes":"a\tb\nc/d","pinned":true,"ID":"{1}"},)"
        R"({"ID":"{2}","colour":"blue","pinned":false,"title":"","user":"","password":"","url":"","notes":""}])";
    // Keys are sorted by character code, which puts ID ahead of the lowercase names, and
    // characters beyond ASCII are written as UTF-8 instead of escapes.
    const QByteArray before = "[\n"
                              "    {\n"
                              "        \"ID\": \"{1}\",\n"
                              "        \"notes\": \"a\\tb\\nc/d\",\n"
                              "        \"password\": \"p\\\"w\",\n"
                              "        \"pinned\": true,\n"
                              "        \"title\": \"Mail \xc3\xbc \xe2\x82\xac\",\n"
                              "        \"url\": \"mail.example\",\n"
                              "        \"user\": \"anna\"\n"
                              "    },\n"
                              "    {\n"
                              "        \"ID\": \"{2}\",\n"
                              "        \"colour\": \"blue\",\n"
                              "        \"notes\": \"\",\n"
                              "        \"password\": \"\",\n"
                              "        \"pinned\": false,\n"
                              "        \"title\": \"\",\n"
                              "        \"url\": \"\",\n"
                              "        \"user\": \"\"\n"
                              "    }\n"
                              "]\n";
    TempVaultFolder folder;
    writeFile(folder.vaultPath(), sealVault(compact, "vault passphrase"));
    Database database;
    QVERIFY(database.load(passphrase, folder.location()));
    QVERIFY(database.save(passphrase, folder.location(), false));
    QCOMPARE(unsealVault(folder.vaultBytes(), "vault passphrase"), before);

    // The same through entries the program makes, as the editor's add does
    // when the user leaves the new members empty.
    Database made;
    Entry mail = database.entries().entry(0);
    // Setting an empty list must leave no trace: a member such as an empty tags array would change
    // the text of every vault without tags.
    mail.setTags({});
    mail.setFields({});
    mail.setAttachments({});
    mail.setHistory({});
    made.addEntry(mail);
    made.addEntry(database.entries().entry(1));
    // This store has not read the file in the folder, so the save takes that file's entries in.
    // They equal its own, and equal entries added on both sides are not doubled, so the text comes
    // out the same.
    QVERIFY(made.save(passphrase, folder.location(), false));
    QCOMPARE(unsealVault(folder.vaultBytes(), "vault passphrase"), before);
}

// A secret handed out by its holder (a field's text) shares the holder's
// buffer: the wipe overwrites that buffer, with the room around the text
// (here what was cut from its front), and every sharer is left with zeros.
void TestDatabase::wipeReachesSharedCopies()
{
    QByteArray bytes = QByteArray("correct horse battery");
    // Qt copies a byte array on write, so this holder shares the buffer until one of the two is
    // modified. The wipe has to write to the buffer without causing that copy.
    const QByteArray bytesHolder = bytes;
    wipeSecret(bytes);
    QVERIFY(bytes.isEmpty());
    // The holder keeps its 21 characters, now zeros, although the wiped array itself is empty.
    QCOMPARE(bytesHolder, QByteArray(21, '\0'));

    QString text = QString::fromLatin1("cut-correct horse");
    const qsizetype whole = text.size();
    // Taken through constData, which does not detach, and before the cut, so it marks the start of
    // the whole buffer.
    const QChar* block = text.constData();
    text.remove(0, 4);
    // Shared only after the cut. With a holder in place earlier, remove would have moved the text
    // to a buffer of its own, and the wipe would have missed the old one.
    const QString textHolder = text;
    wipeSecret(text);
    QVERIFY(text.isEmpty());
    QCOMPARE(textHolder, QString(whole - 4, QChar(0)));
    // Covers all 17 characters: the 4 cut from the front and the 13 of the secret. The buffer is
    // still allocated because textHolder refers to it.
    for (qsizetype i = 0; i < whole; ++i)
        QCOMPARE(block[i], QChar(0));
}

// Literals and raw data live in memory the program does not own: they are
// let go, not written.
void TestDatabase::wipeReleasesStaticData()
{
    const QString literal = QStringLiteral("correct horse");
    QString text = literal;
    wipeSecret(text);
    QVERIFY(text.isEmpty());
    QCOMPARE(literal, QStringLiteral("correct horse"));

    static const char raw[] = "correct horse";
    // fromRawData refers to the array without copying it; the length leaves out the terminator. A
    // wipe that wrote to this buffer would try to change a constant.
    QByteArray bytes = QByteArray::fromRawData(raw, sizeof raw - 1);
    wipeSecret(bytes);
    QVERIFY(bytes.isEmpty());
    // Built from the array itself up to its first zero byte, so an overwritten array would show up
    // as an empty text.
    QCOMPARE(QByteArray(raw), QByteArray("correct horse"));
}

void TestDatabase::saveMergesWhatAnotherWriterSaved_data()
{
    QTest::addColumn<bool>("secondReadTheVault");

    QTest::newRow("both read the vault") << true;
    // A store that never read the file takes it in whole.
    QTest::newRow("second never read it") << false;
}

// Two stores over one folder each add an entry and save: neither entry is
// lost, the second save says it merged, and each store's next save takes in
// what the other wrote, at one derivation for the open and one for the write.
void TestDatabase::saveMergesWhatAnotherWriterSaved()
{
    QFETCH(bool, secondReadTheVault);
    TempVaultFolder folder;
    {
        Database seed;
        seed.addEntry(QStringLiteral("shared"), {}, {}, {}, {}, false, id(0));
        // The seed is saved and goes out of scope, so the two stores below know its entry only
        // through the file.
        QVERIFY(seed.save(passphrase, folder.location(), true));
    }
    Database first;
    Database second;
    QVERIFY(first.load(passphrase, folder.location()));
    if (secondReadTheVault)
        QVERIFY(second.load(passphrase, folder.location()));
    first.addEntry(QStringLiteral("first"), {}, {}, {}, {}, false, id(1));
    second.addEntry(QStringLiteral("second"), {}, {}, {}, {}, false, id(2));

    const Database::SaveResult firstSaved = first.save(passphrase, folder.location(), false);
    QVERIFY(firstSaved);
    // The file is still the one this store read, so there is nothing to merge.
    QVERIFY(!firstSaved.merged);
    // The counter runs for the whole process, so only the difference across the save means
    // something. The two derivations are one with the salt of the first store's file, to open it,
    // and one with a new salt for the write.
    const std::uint64_t before = Crypto::derivationsRun();
    const Database::SaveResult secondSaved = second.save(passphrase, folder.location(), false);
    QCOMPARE(Crypto::derivationsRun() - before, std::uint64_t(2));
    QVERIFY(secondSaved);
    QVERIFY(secondSaved.merged);
    QVERIFY(secondSaved.otherCopyKeptAt.isEmpty());

    // The saving store's own order comes first, and what it did not have is added behind. A store
    // that read the vault holds shared and second, and gains first. One that did not holds only
    // second, and gains both others.
    const QStringList expected =
        secondReadTheVault
            ? QStringList{QStringLiteral("shared"), QStringLiteral("second"), QStringLiteral("first")}
            : QStringList{QStringLiteral("second"), QStringLiteral("shared"), QStringLiteral("first")};
    QCOMPARE(titles(second), expected);
    Database onDisk;
    QVERIFY(onDisk.load(passphrase, folder.location()));
    QCOMPARE(titles(onDisk), expected);

    // The first store takes in the second's entry, and its removal of one.
    second.removeEntry(id(0));
    // The file is the one this store wrote last, so its removal of the shared entry goes straight
    // into the new file.
    QVERIFY(second.save(passphrase, folder.location(), false));
    const Database::SaveResult again = first.save(passphrase, folder.location(), false);
    QVERIFY(again.merged);
    // The shared entry was unchanged in the first store since its last save and is missing from
    // the file, so the merge counts it as deleted and does not write it back.
    QCOMPARE(titles(first), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
}

void TestDatabase::fileThatDoesNotOpenIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("otherFile");

    QTest::newRow("another passphrase")
        << sealVault(R"([{"ID":"x","title":"theirs"}])", "another passphrase");
    // Long enough for the 92-byte header, so it passes the length check and fails on the tag.
    QTest::newRow("damaged") << QByteArray(500, 'q');
    QTest::newRow("too short to be a vault") << QByteArray("short");
    // Authentic under this passphrase, but no array: never merged as an
    // empty vault, which would delete every entry.
    QTest::newRow("decrypts to an object") << sealVault(R"({"title": "theirs"})", "vault passphrase");
    QTest::newRow("decrypts to truncated JSON") << sealVault(R"([{"title": "theirs"},)", "vault passphrase");
}

// Whatever is in the vault's place and does not open with this passphrase
// is copied aside under the backup naming before the vault replaces it.
void TestDatabase::fileThatDoesNotOpenIsKeptAside()
{
    QFETCH(QByteArray, otherFile);
    TempVaultFolder folder;
    Database database;
    fill(database, 2);
    QVERIFY(database.save(passphrase, folder.location(), false));
    // Replaces the file after the database has saved its own, so the next save meets content it
    // neither read nor wrote.
    writeFile(folder.vaultPath(), otherFile);
    // A change of the store's own, to show that the new vault holds its entries and nothing from
    // the other file.
    database.removeEntry(id(1));

    const Database::SaveResult saved = database.save(passphrase, folder.location(), false);

    QVERIFY(saved);
    QVERIFY(!saved.merged);
    // Exactly one backup exists, and it is the one the result names, so a caller can tell the user
    // where the other file went.
    QCOMPARE(VaultBackup::existing(folder.vaultPath()), QStringList{saved.otherCopyKeptAt});
    QFile kept(saved.otherCopyKeptAt);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), otherFile);
    Database onDisk;
    QVERIFY(onDisk.load(passphrase, folder.location()));
    QCOMPARE(titles(onDisk), QStringList{QStringLiteral("title 0")});
    // By now the vault is the store's own file again, so a further save keeps nothing aside.
    // Otherwise backups would pile up with each save.
    QVERIFY(database.save(passphrase, folder.location(), false).otherCopyKeptAt.isEmpty());
}

void TestDatabase::unchangedFileCostsNoExtraDerivation_data()
{
    QTest::addColumn<bool>("newPassphrase");
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("the store read the file") << false << false;
    // The file under the old passphrase is the store's own: it is neither
    // opened nor kept aside.
    QTest::newRow("passphrase changed since") << true << false;
    QTest::newRow("state handed to another store") << false << true;
}

void TestDatabase::unchangedFileCostsNoExtraDerivation()
{
    QFETCH(bool, newPassphrase);
    QFETCH(bool, handedOver);
    TempVaultFolder folder;
    {
        Database seed;
        fill(seed, 2);
        QVERIFY(seed.save(passphrase, folder.location(), false));
    }
    Database reader;
    QVERIFY(reader.load(passphrase, folder.location()));
    Database handed;
    // A store can hand over its work as plaintext plus the file state. With the state, the
    // receiving store recognises the vault as read although it did not load it.
    handed.setEntriesFromPlaintext(reader.entries().toIndentedJson());
    handed.setFileState(reader.fileState());
    Database& saver = handedOver ? handed : reader;
    saver.removeEntry(id(0));
    const char16_t* saveWith = newPassphrase ? u"new passphrase" : passphrase;

    const std::uint64_t before = Crypto::derivationsRun();
    const Database::SaveResult saved = saver.save(saveWith, folder.location(), false);

    // One derivation, for the key of the new file. The unchanged file is recognised without being
    // decrypted; opening it would have cost a second one, as it does in a merge.
    QCOMPARE(Crypto::derivationsRun() - before, std::uint64_t(1));
    QVERIFY(saved);
    QVERIFY(!saved.merged);
    QVERIFY(saved.otherCopyKeptAt.isEmpty());
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
    Database onDisk;
    // After a change of passphrase the file opens with the new one. The file under the old one was
    // replaced without being reported as a foreign copy.
    QVERIFY(onDisk.load(saveWith, folder.location()));
    QCOMPARE(titles(onDisk), QStringList{QStringLiteral("title 1")});
}

// While another writer holds the folder, a save neither reads nor writes the
// vault; it goes on once the folder is free.
void TestDatabase::saveWaitsForOtherWritersOfTheFolder()
{
    TempVaultFolder folder;
    Database database;
    fill(database, 1);
    // Written by the saving thread and read by this one while both run, hence atomic.
    std::atomic<bool> saved{false};
    // An optional, so that the lock can be released in the middle of the test.
    std::optional<platform::FolderLock> otherWriter;
    otherWriter.emplace(QFile::encodeName(folder.location()).toStdString());
    QVERIFY(otherWriter->isHeld());

    // No check that can return stands between here and the join: destroying a thread that has not
    // been joined ends the program. The results are stored first and verified afterwards.
    std::thread saver(
        [&] { saved = static_cast<bool>(database.save(passphrase, folder.location(), false)); });
    // Long enough for a save that does not wait to finish.
    QTest::qWait(1500);
    // Both values are taken while the lock is still held. Read after the release, they would say
    // nothing about waiting.
    const bool savedWhileHeld = saved;
    const bool writtenWhileHeld = QFileInfo::exists(folder.vaultPath());
    // Has to come before the join, since the save goes on only once the folder is free and the
    // join waits for the save.
    otherWriter.reset();
    saver.join();

    QVERIFY(!savedWhileHeld);
    QVERIFY(!writtenWhileHeld);
    QVERIFY(saved);
    QVERIFY(QFileInfo::exists(folder.vaultPath()));
}

void TestDatabase::mergeOfIdenticalEntriesCountsThem_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged");

    // Base has one a, mine one and theirs two: the copy that theirs added is kept, behind the
    // entries of mine.
    QTest::newRow("copy added on theirs") << "a"
                                          << "a b"
                                          << "a a"
                                          << "a b a";
    // Mine added one copy and theirs two. The result is the larger count, 4, and not the 5 that
    // adding up both changes would give.
    QTest::newRow("copies added on both, the larger count") << "a a"
                                                            << "a a a"
                                                            << "a a a a"
                                                            << "a a a a";
    // The changes go in opposite directions and are both applied: 3 in the base, plus 2 on mine,
    // minus 2 on theirs, leaves 3.
    QTest::newRow("copies added on mine, removed on theirs") << "a a a"
                                                             << "a a a a a"
                                                             << "a"
                                                             << "a a a";
    // The other order on theirs is no change. The result keeps the order of mine and puts the new
    // c at the end.
    QTest::newRow("copies kept, entry added on theirs") << "a a b"
                                                        << "a a b"
                                                        << "b a c a"
                                                        << "a a b c";
}

// Through a save that finds another writer's file: identical entries count
// by how many each side holds, every entry of the result is a record of its
// own (theirs' copy of an entry mine holds too is no alias of mine's), and
// the versions remembered are the result's.
void TestDatabase::mergeOfIdenticalEntriesCountsThem()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    TempVaultFolder folder;
    {
        Database seed;
        seed.setEntries(entriesOf(base));
        QVERIFY(seed.save(passphrase, folder.location(), true));
    }
    Database mineStore;
    QVERIFY(mineStore.load(passphrase, folder.location()));
    {
        Database other;
        // Loads first, so that the save below replaces the base with theirs as a known file
        // instead of merging with it.
        QVERIFY(other.load(passphrase, folder.location()));
        other.setEntries(entriesOf(theirs));
        QVERIFY(other.save(passphrase, folder.location(), true));
    }
    // Set after the load, so what the store remembers of the file is still the base, and mine
    // counts as the edit made since.
    mineStore.setEntries(entriesOf(mine));

    QVERIFY(mineStore.save(passphrase, folder.location(), false));

    const EntryStore& result = mineStore.entries();
    QCOMPARE(titles(mineStore).join(QLatin1Char(' ')), merged);
    // indexOfRecord finds a record by identity, not by content. If two places shared one record,
    // the later of them would get the earlier index.
    for (qsizetype i = 0; i < result.size(); ++i)
        QCOMPARE(result.indexOfRecord(result.record(i)), i);
    // What the store remembers of the file has to describe the merged result. Left at the state
    // before the merge, it would make the next merge misread the entries just taken in.
    QVERIFY(mineStore.fileState().versions == EntryVersions(result));
    Database onDisk;
    QVERIFY(onDisk.load(passphrase, folder.location()));
    QCOMPARE(titles(onDisk).join(QLatin1Char(' ')), merged);
}

void TestDatabase::loadedStoreMergesFromWhatItRead_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("versionsOnDemand");
    QTest::addColumn<bool>("savedFirst"); // a plain save between the load and the other writer
    QTest::newRow("edits the other entry") << true << false << false;
    QTest::newRow("changes nothing") << false << false << false;
    QTest::newRow("edits the other entry, versions on demand") << true << true << false;
    QTest::newRow("changes nothing, versions on demand") << false << true << false;
    QTest::newRow("saved, then edits the other entry") << true << false << true;
    QTest::newRow("saved, then edits the other entry, versions on demand") << true << true << true;
    QTest::newRow("saved, then changes nothing, versions on demand") << false << true << true;
}

// A store that only loaded the vault merges another writer's change from
// what it read: an entry the other writer deleted stays deleted, instead of
// coming back as one this store added. Versions left for on demand are
// those of what the load read (or the last save wrote), not of the store as
// the next save finds it.
void TestDatabase::loadedStoreMergesFromWhatItRead()
{
    QFETCH(bool, edit);
    QFETCH(bool, versionsOnDemand);
    QFETCH(bool, savedFirst);
    TempVaultFolder folder;
    {
        Database seed;
        seed.addEntry(QStringLiteral("X"), {}, QStringLiteral("x"), {}, {}, false, id(1));
        seed.addEntry(QStringLiteral("Y"), {}, QStringLiteral("y"), {}, {}, false, id(2));
        QVERIFY(seed.save(passphrase, folder.location(), true));
    }
    Database mine;
    // Set before the load, since the load is where versions are either made or left for later.
    mine.setVersionsOnDemand(versionsOnDemand);
    QVERIFY(mine.load(passphrase, folder.location()));
    // Moves the state that counts as the common base from what was loaded to what this save wrote.
    // The entries are the same, so the outcome must not change.
    if (savedFirst)
        QVERIFY(mine.save(passphrase, folder.location(), false));
    Database other;
    QVERIFY(other.load(passphrase, folder.location()));
    // X is deleted here but still held, unchanged, by the other store: the case where a merge
    // without the right base would bring it back.
    other.removeEntry(id(1));
    QVERIFY(other.save(passphrase, folder.location(), false));
    if (edit) {
        // Removing the entry and adding it again under the same ID is how this test makes an edit;
        // the new password is what has to survive the merge.
        mine.removeEntry(id(2));
        mine.addEntry(QStringLiteral("Y"), {}, QStringLiteral("edited"), {}, {}, false, id(2));
    }

    const Database::SaveResult saved = mine.save(passphrase, folder.location(), false);

    QVERIFY(saved);
    // The other file differs from what this store read, so the save merges even in the rows where
    // the store itself changed nothing.
    QVERIFY(saved.merged);
    Database onDisk;
    QVERIFY(onDisk.load(passphrase, folder.location()));
    for (const Database* store : {&mine, &onDisk}) {
        // X is gone both from the store that saved and from the file, so memory and disk agree
        // after a merge.
        QCOMPARE(titles(*store), QStringList{QStringLiteral("Y")});
        QCOMPARE(store->entry(id(2))->password, edit ? QStringLiteral("edited") : QStringLiteral("y"));
    }
}

// The reader's limit, lowered for one test and restored at its end.
class LoweredSizeLimit
{
public:
    // The limit belongs to the whole process and would carry over into the tests that run later.
    explicit LoweredSizeLimit(qint64 bytes) { FileReader::setMaximumSizeForTesting(bytes); }
    // Done in the destructor because a failed check returns from the test at once, and the limit
    // has to be put back on that path too.
    ~LoweredSizeLimit() { FileReader::setMaximumSizeForTesting(FileReader::maximumSize); }
    // A copy would have a destructor of its own and put the limit back while the first guard is
    // still meant to hold.
    LoweredSizeLimit(const LoweredSizeLimit&) = delete;
    LoweredSizeLimit& operator=(const LoweredSizeLimit&) = delete;
};

void TestDatabase::writeRefusedPastReadersLimit_data()
{
    QTest::addColumn<bool>("asCopy"); // writeCopy instead of save
    QTest::newRow("save") << false;
    QTest::newRow("copy") << true;
}

// An import of many tiny entries grows twentyfold in the vault: each gets an
// ID and the text is indented. A vault past the limit would be refused by
// every later load, so it is not written, and the previous one stays.
void TestDatabase::writeRefusedPastReadersLimit()
{
    QFETCH(bool, asCopy);
    TempVaultFolder folder;
    const QString target = asCopy ? folder.location() + QStringLiteral("copy.qmt") : folder.vaultPath();
    Database database;
    fill(database, 2);
    const EntryStore previous = database.entries();
    // Written under the normal limit, so there is a good file at the target that the refused write
    // could spoil.
    QVERIFY(asCopy ? Database::writeCopy(previous, passphrase, target)
                   : database.save(passphrase, folder.location(), false));
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    // The same QFile is opened again after the refused write, and an open file cannot be opened a
    // second time.
    written.close();

    // Lives to the end of the test, so the final read happens under the lowered limit as well.
    const LoweredSizeLimit limit(1024 * 1024);
    QByteArray imported = "[";
    for (int i = 0; i < 20000; ++i)
        imported += i ? ",{}" : "{}";
    imported += "]";
    // The import is 60,001 bytes, far below the limit of 1,048,576. In the vault each empty object
    // becomes 68 characters of indented text with its ID, about 1,360,000 in all, so only the
    // written form is too large.
    QVERIFY(imported.size() < FileReader::sizeLimit());
    database.replaceFromDocument(QJsonDocument::fromJson(imported));

    const Database::SaveResult saved = asCopy ? Database::writeCopy(database.entries(), passphrase, target)
                                              : database.save(passphrase, folder.location(), false);

    QVERIFY(!saved);
    const QRegularExpression reason(QStringLiteral(
        "^The vault would be larger than 1 MiB \\(the write stopped at ([\\d,]+) bytes\\); it was not "
        "written\\.$"));
    const QRegularExpressionMatch match = reason.match(saved.reason);
    QVERIFY2(match.hasMatch(), qPrintable(saved.reason));
    // The count in the message has to lie above the limit: the write stopped because it had gone
    // past it, not before.
    QVERIFY2(match.captured(1).remove(QLatin1Char(',')).toLongLong() > FileReader::sizeLimit(),
             qPrintable(saved.reason));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY2(written.readAll() == before, "the previous file was changed");
    // The refused write leaves no temporary file next to the target.
    QCOMPARE(folder.fileNames(), QStringList{QFileInfo(target).fileName()});
    Database reread;
    // A load from a folder reads the vault under its fixed name, so the copy is read from its
    // bytes instead, which were just found equal to the file.
    QVERIFY(asCopy ? reread.loadFromFileBytes(before, passphrase)
                   : reread.load(passphrase, folder.location()));
    QCOMPARE(reread.entries(), previous);
}

// A vault of exactly the limit is written and reads back; one byte more is
// refused.
void TestDatabase::writeLimitIsTheReadersToTheByte()
{
    TempVaultFolder folder;
    Database database;
    fill(database, 40);
    QVERIFY(database.save(passphrase, folder.location(), false));
    // The size of the whole file, header included, which is what the limit applies to. A further
    // save of the same entries has the same size, as header and ciphertext lengths do not vary.
    const qint64 size = folder.vaultBytes().size();
    {
        // The inner scope ends this guard before the next one starts. If it ended later, its
        // destructor would undo the exact limit set below.
        const LoweredSizeLimit limit(size - 1);
        const Database::SaveResult refused = database.save(passphrase, folder.location(), false);
        QVERIFY(!refused);
        // With the limit one byte below the size, the write passes it only at the last byte, so
        // the count in the message is the full size, with the locale's digit grouping.
        QVERIFY2(refused.reason.contains(
                     QStringLiteral("(the write stopped at %1 bytes)").arg(QLocale().toString(size))),
                 qPrintable(refused.reason));
    }
    const LoweredSizeLimit limit(size);
    // Size and limit are equal here, so the limit itself is still allowed, for the write and for
    // the load that follows. The refused save before it has not kept the store from saving again.
    QVERIFY(database.save(passphrase, folder.location(), false));
    Database reread;
    QVERIFY(reread.load(passphrase, folder.location()));
    QCOMPARE(reread.entries(), database.entries());
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"

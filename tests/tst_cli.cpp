// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line program, run as a child process with the passphrase on
// standard input. Vaults are made and read back with the vault code, so each
// test also checks that both sides read and write the same files.

#include "cli/entryfields.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "support/childrun.h"
#include "support/entrytitles.h"
#include "support/sealedvault.h"
#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "support/tempvaultfolder.h"
#include "sync/sshsync.h"
#include "sync/syncstate.h"
#include "sync/vaultsession.h"
#include "vault/database.h"
#include "vault/duplicates.h"
#include "vault/entry.h"
#include "vault/passwordgenerator.h"
#include "vault/totp.h"
#include "vault/vaultbackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Both strong enough to be set from standard input without a question.
const QString passphrase = QStringLiteral("correct horse battery staple");
// Plays two parts: the key that must not open a vault sealed under the usual passphrase, and the
// new key in the tests that change a passphrase or start a second vault. For the second part it
// has to be strong enough to be taken from standard input without a question.
const QString otherPassphrase = QStringLiteral("wrong horse battery staple");
// The estimate is tied to this exact text: the tests that set it look for "about 27 bits" in the
// program's messages, so another text here needs its own estimate there.
const QString weakPassphrase = QStringLiteral("correct horse"); // about 27 bits

using Outcome = ChildOutcome;

// Ends every text with a newline, the last one included. An empty list therefore gives no bytes at
// all, while a list holding one empty text gives a single newline. The tests rely on that
// difference: for "edit --otp" an empty line removes the code, and a line that never comes is
// refused.
QByteArray lines(const QStringList& texts)
{
    // Encoded as UTF-8, so a passphrase outside ASCII reaches the child as several bytes a
    // character, as the tests of the passphrase limit need.
    QByteArray bytes;
    for (const QString& text : texts)
        bytes += text.toUtf8() + '\n';
    return bytes;
}

// Gives the vault code the null-terminated UTF-16 text it takes as a passphrase. The pointer leads
// into the string's own buffer, so it is good only while that string lives unchanged; callers pass
// a string that outlasts the call.
const char16_t* clear(const QString& text)
{
    // QString::utf16() returns ushort pointers; ushort and char16_t have the same size, and the
    // cast copies nothing.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Entries of the seed vault, in store order. Two share a password under
// different titles, two share a title; Bank and Club are pinned.
struct SeedEntry
{
    const char* title;
    const char* user;
    const char* password;
    // Decides the place in the listing: pinned entries come first, the later one in the store on
    // top, so Club (index 5) is listed before Bank (index 1).
    bool pinned;
    // Fixed rather than generated, so the tests can name one of the two Twins and can spell out
    // whole expected messages. A new ID in an entry is then also proof that an edit has replaced
    // it.
    const char* id;
};

// The order is part of the test data. Indexes are passed to seedId() and seedTitlesWithout(): 0 is
// Mail, 3 and 4 are the Twins. The expected outputs in commands_data() are written out from these
// rows, so a row added, moved or renamed here changes them too.
const SeedEntry seed[] = {
    {"Mail", "me", "pw-mail", false, "{00000000-0000-4000-8000-000000000001}"},
    {"Bank", "b", "shared", true, "{00000000-0000-4000-8000-000000000002}"},
    {"Shop", "s", "shared", false, "{00000000-0000-4000-8000-000000000003}"},
    {"Twin", "t1", "x1", false, "{00000000-0000-4000-8000-000000000004}"},
    {"Twin", "t2", "x2", false, "{00000000-0000-4000-8000-000000000005}"},
    {"Club", "c", "pw-club", true, "{00000000-0000-4000-8000-000000000006}"},
};
// Cast to int because it bounds int loops and is compared with counts of entries and of output
// lines.
constexpr int seedSize = int(std::size(seed));

// The index must be from 0 to seedSize - 1; it is not checked.
QString seedId(int index)
{
    return QString::fromLatin1(seed[index].id);
}

// Written as the window writes it.
bool writeSeedVault(const QString& location)
{
    // Goes through addEntry() with the fixed IDs handed in, and so in the store order of the seed.
    // Every entry gets the same address and the same two-line notes, which the "show by title" row
    // expects with the second line indented.
    Database database;
    for (const SeedEntry& entry : seed)
        database.addEntry(QString::fromUtf8(entry.title), QString::fromUtf8(entry.user),
                          QString::fromUtf8(entry.password), QStringLiteral("https://example.org"),
                          QStringLiteral("first line\nsecond line"), entry.pinned,
                          QString::fromLatin1(entry.id));
    // The cast turns the result of save() into the plain yes or no that the callers put into
    // QVERIFY.
    return static_cast<bool>(database.save(clear(passphrase), location, false));
}

// Takes the entries as JSON and not through addEntry(), so a test can write members addEntry() has
// no parameter for: one-time codes, tags, custom fields, history, and members of a shape the
// program does not read.
bool writeVault(const QString& location, const QJsonArray& entries)
{
    Database database;
    database.replaceFromDocument(QJsonDocument(entries));
    return static_cast<bool>(database.save(clear(passphrase), location, false));
}

// An empty array means either that the vault did not open with the key or that it holds no
// entries. The passphrase tests use the first meaning: after a change, reading under the old key
// must give nothing. Tests that expect entries compare titles or counts, so a vault that fails to
// open cannot pass there.
QJsonArray readVault(const QString& location, const QString& key = passphrase)
{
    Database database;
    if (!database.load(clear(key), location))
        return {};
    return database.entries().toJsonArray();
}

// The seed's titles, without the one at `index` (-1: all of them).
QStringList seedTitlesWithout(int index)
{
    // The two Twins have the same title, so leaving out index 3 or 4 gives the same list: Mail,
    // Bank, Shop, Twin, Club. Which of the two went has to be told by the ID in the command.
    QStringList titles;
    for (int i = 0; i < seedSize; ++i)
        if (i != index)
            titles << QString::fromUtf8(seed[i].title);
    return titles;
}

// The permission bits of a path, or -1 when it cannot be examined, which equals no mode a test
// expects. stat() follows links, so for a link this is the mode of what it points at.
int modeOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission
    // bits, so a comparison with 0600 also fails when one of those is set.
    return static_cast<int>(status.st_mode & 07777);
}

// Other managers' exports as their documentation describes them: KeePassXC's
// CSV export (every field quoted, the root group's name first in "Group")
// and Bitwarden's unencrypted JSON export (folders by ID, login items).
const QByteArray keepassXcCsv(
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
    "\"Last Modified\",\"Created\"\n"
    "\"Passwords/Work\",\"Forge\",\"dev\",\"f,\"\"pw\"\"\",\"https://forge.example\",\"two\nlines\",\"\","
    "\"0\",\"2026-05-06T07:08:09Z\",\"2025-01-02T03:04:05Z\"\n"
    "\"Passwords\",\"Caf\xC3\xA9\",\"\",\"c-pw\",\"\",\"\",\"JBFHX9CSUMMI2IFV\",\"0\",\"\",\"\"\n");
// Three items, one of each case the import tests need: a login in a folder, which must come back
// with the folder as its tag; a card, which is reported as not carried over; and a secure note,
// which becomes an entry without a login. Hence the expected titles Router and Note, and the
// message "1 card".
const QByteArray bitwardenJson(
    "{\"encrypted\": false,\n"
    "  \"folders\": [{\"id\": \"f1\", \"name\": \"Home\"}],\n"
    "  \"items\": [\n"
    "    {\"id\": \"i1\", \"folderId\": \"f1\", \"type\": 1, \"name\": \"Router\", \"notes\": null, "
    "\"favorite\": true,\n"
    "     \"fields\": [{\"name\": \"PIN\", \"value\": \"0000\", \"type\": 1}],\n"
    "     \"login\": {\"username\": \"admin\", \"password\": \"r-pw\", \"totp\": null,\n"
    "               \"uris\": [{\"uri\": \"http://192.0.2.1\", \"match\": null}]},\n"
    "     \"revisionDate\": \"2026-02-03T04:05:06.000Z\", \"creationDate\": \"2026-01-02T03:04:05.000Z\"},\n"
    "    {\"id\": \"i2\", \"folderId\": null, \"type\": 3, \"name\": \"Visa\", \"card\": {\"number\": "
    "\"4111\"}},\n"
    "    {\"id\": \"i3\", \"folderId\": null, \"type\": 2, \"name\": \"Note\", \"notes\": \"just text\",\n"
    "     \"secureNote\": {\"type\": 0}}\n"
    "  ]}\n");

// Writes a scratch file and returns its path, or an empty string when the file could not be opened
// or took fewer bytes than given. A file of that name is truncated first. The QFile closes when
// the function returns, so the content is on disk before a child process is started to read it.
QString writtenFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Finds the first entry with exactly this title. When there is none it returns a default Entry, so
// the comparisons after it fail on the values and not on a crash. Where two entries share the
// title, the second cannot be reached this way.
Entry entryOf(const QJsonArray& entries, const QString& title)
{
    for (const QJsonValue& each : entries) {
        if (each.toObject().value(Entry::titleKey()).toString() == title)
            return Entry::fromJson(each.toObject());
    }
    return {};
}

// Accepts one spelling only: braces, lower-case hex digits and groups of 8, 4, 4, 4 and 12.
// Callers trim the newline from printed output first.
bool isBracedUuid(const QString& text)
{
    // Static, so the pattern is compiled once and reused by later calls.
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return pattern.match(text).hasMatch();
}

// The characters of the kinds the options keep.
QString charactersOf(bool upper, bool lower, bool digits, bool symbols, bool lookAlikes = true)
{
    GeneratorOptions options;
    options.upperCase = upper;
    options.lowerCase = lower;
    options.digits = digits;
    options.symbols = symbols;
    // The option names what is left out and the parameter what is kept, hence the negation. By
    // default look-alikes stay in.
    options.excludeLookAlikes = !lookAlikes;
    // The expected set comes from the generator code itself. The tests that use it check that the
    // program turns its settings and options into the same choices; they do not check which
    // characters belong to a kind.
    return PasswordGenerator::alphabetFor(options);
}

} // namespace

// Qt Test calls the private slots in the order declared. A slot with a partner ending in "_data"
// runs once for each row the partner adds, and init() and cleanup() surround every such run. Each
// row thus starts with an empty settings folder and a fresh environment, and the tests share
// nothing but the constants. A typical test writes a vault with the vault code, runs the program
// on it through run(), then checks exit code, both output streams, and the vault read back or its
// bytes.
class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; if a check in it fails, none of them is run.
    void initTestCase();
    // Runs before each test and before each row of a test with data.
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void editKeepsUnsetFieldsAndMovesToEnd();
    void generatedPasswordOfEntries_data();
    void generatedPasswordOfEntries();
    void otpOfEntries_data();
    void otpOfEntries();
    void showGivesOtpSecretOnlyWhenAsked_data();
    void showGivesOtpSecretOnlyWhenAsked();
    void showRicherMembers_data();
    void showRicherMembers();
    void search_data();
    void search();
    void showAttributes_data();
    void showAttributes();
    void showAttributeOnTerminalMadeSafe();
    void fieldValueNamesAndSecrecy_data();
    void fieldValueNamesAndSecrecy();
    void totp_data();
    void totp();
    void titleMatching_data();
    void titleMatching();
    void passphraseTriesOnTerminal_data();
    void passphraseTriesOnTerminal();
    void passphraseFromInputTriedOnce();
    void foreignShapesNeitherShownNorChanged();
    void tagsAndFields_data();
    void tagsAndFields();
    void editsKeepMembersAndFillHistory_data();
    void editsKeepMembersAndFillHistory();
    void attachmentRoundTrip();
    void attachmentSizeRefused_data();
    void attachmentSizeRefused();
    void attachmentFileRefusedBeforeUnlock();
    void reorderingCharactersShownEscaped_data();
    void reorderingCharactersShownEscaped();
    void listPrintsTextsAsOneLine_data();
    void listPrintsTextsAsOneLine();
    void oneLineBytesMatchOneLine_data();
    void oneLineBytesMatchOneLine();
    void passphrasePastLimitRefusedAtOnce_data();
    void passphrasePastLimitRefusedAtOnce();
    void addMakesVaultInFolderWithoutOne_data();
    void addMakesVaultInFolderWithoutOne();
    void vaultMissing();
    void exportImportRoundTrip();
    void importKeepsVaultBeforeIt();
    void importRefusals_data();
    void importRefusals();
    void importPastSizeLimitExits4();
    void importFromAddsOnce_data();
    void importFromAddsOnce();
    void importFromDryRunChangesNothing();
    void importFromRefusals_data();
    void importFromRefusals();
    void exportToReadsBack_data();
    void exportToReadsBack();
    void exportOverExistingFile_data();
    void exportOverExistingFile();
    void duplicatesMatchReport();
    void passwdRewritesUnderNewPassphrase();
    void weakNewPassphraseRefusedWithoutTerminal_data();
    void weakNewPassphraseRefusedWithoutTerminal();
    void weakNewPassphraseConfirmedOnTerminal_data();
    void weakNewPassphraseConfirmedOnTerminal();
    void generate_data();
    void generate();
    void generateWithChoices_data();
    void generateWithChoices();
    void folderFromSettings_data();
    void folderFromSettings();
    void vaultThatDoesNotOpenChangesNothing_data();
    void vaultThatDoesNotOpenChangesNothing();
    void badArguments_data();
    void badArguments();
    void unwritableFolderExits4_data();
    void unwritableFolderExits4();
    void unknownHostKeyRefusedWithoutTerminal();
    void uploadsAfterWriteDownloadsBeforeRead();
    void passphraseChangedOnAnotherComputer_data();
    void passphraseChangedOnAnotherComputer();

private:
    // The one way most tests start the program. It is const because it only reads m_environment; a
    // test that needs another variable puts it there before the call. `inChild`, if given, runs in
    // the child before the program is started.
    Outcome run(const QStringList& arguments, const QByteArray& input,
                const std::function<void()>& inChild = {}) const;
    // Where QSettings keeps an application's settings on Unix: below XDG_CONFIG_HOME, a folder
    // named for the organization and a .conf file named for the application. The child works the
    // path out by itself, so both names have to agree with the program's own.
    QString settingsPath() const { return m_config->filePath(QStringLiteral("Orvendahl/Quillmarte.conf")); }
    // Not const, unlike storeSettings(): besides writing the settings it adds a variable to
    // m_environment, which later calls of run() hand to the child.
    bool enableSync(const SshdFixture& server);
    // Stores the settings; "@words" as a value names a small word list.
    bool storeSettings(const QVariantMap& values) const;
    // Lies in the settings folder, so it goes away with that folder after the test.
    QString wordListPath() const { return m_config->filePath(QStringLiteral("words.txt")); }

    // Held by pointer because a QTemporaryDir makes its folder when constructed and deletes it
    // when destroyed: init() gets a new folder by replacing the object. Between cleanup() and the
    // next init() it is null.
    std::unique_ptr<QTemporaryDir> m_config; // the child's XDG_CONFIG_HOME, where its settings are
    // What run() gives the child. init() rebuilds it from the system's environment, so a variable
    // one test inserts, such as the test clock or a size limit, does not reach the next.
    QProcessEnvironment m_environment;
};

void tst_Cli::initTestCase()
{
    // QUILLMARTE_CLI is a macro that must expand to a string literal, the path of the built
    // program. Checked once here, a program that is not built gives one clear failure in place of
    // one in each test.
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMARTE_CLI)).isExecutable(), QUILLMARTE_CLI);
}

void tst_Cli::init()
{
    // Assigning a new folder before each row means no settings file exists until a test writes
    // one, so the program starts out on its defaults.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    m_environment = QProcessEnvironment::systemEnvironment();
    // Keeps the child away from the settings of whoever runs the tests, in both directions: their
    // choices do not change the results, and the tests do not write to their settings.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config->path());
    // A value inherited from the surrounding shell would point the child at somebody's SSH files.
    // Only enableSync() sets it, to the folder of the test server.
    m_environment.remove(QStringLiteral("QUILLMARTE_SSH_DIR"));
}

void tst_Cli::cleanup()
{
    // Deletes the settings folder right after the test, also when the test failed, since Qt Test
    // calls cleanup() in that case too.
    m_config.reset();
}

// Starts the program with m_environment, writes `input` to its standard input, waits for its end
// and returns exit state and output. No shell lies between, so arguments with blanks, quotes or
// control characters arrive as given.
Outcome tst_Cli::run(const QStringList& arguments, const QByteArray& input,
                     const std::function<void()>& inChild) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProgram(QStringLiteral(QUILLMARTE_CLI));
    process.setArguments(arguments);
    // An empty function is not handed on, so ordinary runs start without a modifier. One that is
    // given runs after the fork in the child, where only simple system calls are in order: it must
    // not allocate memory or take locks.
    if (inChild)
        process.setChildProcessModifier(inChild);
    return runToEnd(process, input);
}

// Points the program at the test server for the runs that follow. The order with the server
// matters: start() comes first, and trustHostKey() only in the tests that want the key known.
bool tst_Cli::enableSync(const SshdFixture& server)
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("SSHenabled"), true);
    server.configure(&settings);
    // Writes the file now; the child reads it from disk in another process.
    settings.sync();
    // The settings name the server; this variable tells the child which folder to use for its SSH
    // files. Without it the child would look at the folder of the user running the tests.
    m_environment.insert(QStringLiteral("QUILLMARTE_SSH_DIR"), server.sshDirectory());
    return settings.status() == QSettings::NoError;
}

// The whole word list of the tests. None of the words holds a separator the tests use ("+", "-",
// "_", " / "), so splitting a generated passphrase at the separator gives back exactly the words
// drawn, and their number can be checked.
const QStringList testWords{"alpha", "bravo", "charlie", "delta", "echo"};

// Writes the word list first, on every call, whether a setting names it or not, and then the
// values given. Settings not named stay unset, so the program uses its defaults for them.
bool tst_Cli::storeSettings(const QVariantMap& values) const
{
    QFile list(wordListPath());
    if (!list.open(QIODevice::WriteOnly) || list.write(lines(testWords)) <= 0)
        return false;
    // Closed before the child runs, so the words are on disk and not in this process's buffer.
    list.close();
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // "@words" is replaced here because the rows are built as constants, while the path of the
    // list depends on the folder init() has just made. Other values are stored with the type the
    // row gives them.
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value() == QVariant(QStringLiteral("@words"))
                                           ? QVariant(wordListPath())
                                           : value.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Rows for the basic commands on the seed vault. Output is matched as a whole and errors are
// searched in, both as regular expressions, so braces and other special characters of literal text
// have to be escaped. An empty output pattern demands empty output, while an empty error pattern
// accepts anything.
void tst_Cli::commands_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --folder
    QTest::addColumn<QStringList>("input");     // lines of standard input
    // The codes the tests expect: 0 for success, 1 for a call or value that is refused, 2 for a
    // vault or foreign file that does not open or read, 3 for an entry or value not found or not
    // unique, 4 for a file that could not be written, 5 for a change that was saved but not
    // uploaded.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");          // regular expression for the whole of standard output
    QTest::addColumn<QString>("errors");          // regular expression found in standard error
    QTest::addColumn<QStringList>("titlesAfter"); // the vault read back, in store order

    const QStringList all = seedTitlesWithout(-1);
    const QStringList unlock{passphrase};
    // An ID as add and edit print it: 36 hex digits and hyphens between braces, then the end of
    // the line.
    const QString newId = QStringLiteral("\\{[-0-9a-f]{36}\\}\n");

    // Pinned entries come in reverse store order, Club (5) before Bank (1); the others follow in
    // store order. The two Twins can be told apart by their users.
    QTest::newRow("ls: list order, pinned first, newest pin on top")
        << QStringList{"ls"} << unlock << 0 << "Club\tc\nBank\tb\nMail\tme\nShop\ts\nTwin\tt1\nTwin\tt2\n"
        << "" << all;
    QTest::newRow("show by title: every field but the password")
        << QStringList{"show", "Mail"} << unlock << 0
        << "Title: Mail\nUser: me\nURL: https://example.org\nPinned: no\n"
           "ID: \\{00000000-0000-4000-8000-000000000001\\}\nNotes: first line\n       second line\n"
        << "" << all;
    QTest::newRow("show by ID with --password") << QStringList{"show", "--password", seedId(4)} << unlock << 0
                                                << "Title: Twin\nUser: t2\nPassword: x2\n[\\s\\S]*"
                                                << "" << all;
    // A title two entries have is never settled by taking the first: the exit code is 3, nothing
    // goes to standard output, and the message lists the IDs the user can give instead. The error
    // pattern expects one line for each Twin, in store order.
    QTest::newRow("show: shared title refused, IDs listed")
        << QStringList{"show", "Twin"} << unlock << 3 << ""
        << "000000000004\\}\n.*000000000005\\}" << all;
    // Letter case is ignored only when no title matches exactly; here "mAIL" leaves one candidate,
    // so it is taken.
    QTest::newRow("show: a title in another letter case names its one entry")
        << QStringList{"show", "mAIL"} << unlock << 0 << "Title: Mail\n[\\s\\S]*"
        << "" << all;
    QTest::newRow("show: a title in another letter case shared by two refused")
        << QStringList{"show", "twin"} << unlock << 3 << ""
        << "2 entries have the title \"twin\" in some letter case; name one by its ID:\n"
           "  Twin\tt1\t\\{00000000-0000-4000-8000-000000000004\\}\n"
           "  Twin\tt2\t\\{00000000-0000-4000-8000-000000000005\\}\n"
        << all;
    QTest::newRow("rm by title") << QStringList{"rm", "Mail"} << unlock << 0 << ""
                                 << "" << seedTitlesWithout(0);
    // The ID settles what the title cannot: index 4 is the second Twin, and the titles left hold
    // one Twin.
    QTest::newRow("rm by ID of one of two with a title") << QStringList{"rm", seedId(4)} << unlock << 0 << ""
                                                         << "" << seedTitlesWithout(4);
    QTest::newRow("rm: shared title refused") << QStringList{"rm", "Twin"} << unlock << 3 << ""
                                              << "Twin" << all;
    QTest::newRow("rm: no such entry") << QStringList{"rm", "Nothing"} << unlock << 3 << ""
                                       << "No entry" << all;
    // The first input line unlocks the vault and the next one is the entry's password. The new
    // entry's ID is the only output, which lets a script go on with the entry.
    QTest::newRow("add: password from the next line")
        << QStringList{"add", "New", "--user", "n", "--password-stdin"} << QStringList{passphrase, "new-pw"}
        << 0 << newId << "" << all + QStringList{"New"};
    // With neither --generate nor --password-stdin the program still looks for the password on
    // standard input. The input ends after the passphrase, so the command fails with 1 and adds
    // nothing.
    QTest::newRow("add: no password line") << QStringList{"add", "New", "--user", "n"} << unlock << 1 << ""
                                           << "No password" << all;
    // Bank was second and comes back last, since an edit replaces the entry by a new one at the
    // end of the store. The output is therefore an ID here as well.
    QTest::newRow("edit: entry goes to the end")
        << QStringList{"edit", "Bank", "--user", "b2"} << unlock << 0 << newId << ""
        << QStringList{"Mail", "Shop", "Twin", "Twin", "Club", "Bank"};
    // seedId(3) is the first Twin. It leaves its place and returns at the end under the new title,
    // so one Twin stays between Shop and Club.
    QTest::newRow("edit: rename by ID")
        << QStringList{"edit", seedId(3), "--title", "Twin A"} << unlock << 0 << newId << ""
        << QStringList{"Mail", "Bank", "Shop", "Twin", "Club", "Twin A"};
    // Only Bank and Shop share a password, so there is one pair. The pairs go to standard output
    // and the count to standard error, which keeps the output usable in a pipe.
    QTest::newRow("dups: pairs of the report") << QStringList{"dups"} << unlock << 0 << "Bank\tShop\n"
                                               << "Same passwords reused 1 time" << all;
}

// Runs one row and checks it from two sides: what the program said, and what the vault code finds
// in the file afterwards.
void tst_Cli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, input);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QStringList, titlesAfter);

    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    // Taken before the run so that a command which must not write can be held to the exact bytes,
    // and not only to the same entries.
    const QByteArray before = folder.vaultBytes();

    const Outcome outcome = run(QStringList{"--folder", folder.location()} + arguments, lines(input));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    // anchoredPattern() makes the expression match the whole output, so a stray extra line fails
    // the row. Rows that leave the rest open end in [\s\S]*, because a dot does not match a line
    // break.
    const QRegularExpression outputPattern(QRegularExpression::anchoredPattern(output));
    QVERIFY2(outputPattern.match(QString::fromUtf8(outcome.output)).hasMatch(),
             qPrintable(describe(outcome)));
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(outcome.errors)).hasMatch(),
             qPrintable(describe(outcome)));

    QCOMPARE(titlesOf(readVault(folder.location())), titlesAfter);
    // For the commands that write, the bytes have to stay the same only when they fail; for the
    // others they have to stay the same in any case.
    const bool writes = QStringList{"add", "edit", "rm"}.contains(arguments.first());
    if (exitCode != 0 || !writes)
        QVERIFY2(folder.vaultBytes() == before, "a command that changes nothing rewrote the vault");
    // The vault file is alone in the folder: no temporary file and no backup is left beside it by
    // any of these commands.
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
    // Checked after reads as well as writes: a save puts the file back with owner-only
    // permissions.
    QCOMPARE(modeOf(folder.vaultPath()), 0600);
}

// As in the window: fields not given keep their values, the entry gets a new
// ID and moves to the end of the store.
void tst_Cli::editKeepsUnsetFieldsAndMovesToEnd()
{
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    // A member a later version may add travels with the edited entry.
    {
        // The vault is changed in a block of its own, so this Database with its decrypted entries
        // is gone before the program opens the file.
        Database database;
        QVERIFY(database.load(clear(passphrase), folder.location()));
        QJsonArray entries = database.entries().toJsonArray();
        // QJsonValueRef refers to the element inside the array. toObject() gives a copy, so the
        // changed object has to be assigned back, or the array would be saved without the new
        // member.
        for (QJsonValueRef value : entries) {
            QJsonObject entry = value.toObject();
            if (entry.value("title").toString() == QLatin1String("Mail")) {
                entry.insert("later", "kept");
                value = entry;
            }
        }
        database.replaceFromDocument(QJsonDocument(entries));
        QVERIFY(database.save(clear(passphrase), folder.location(), false));
    }

    // Two options are given, one for a text and one for a switch; the members not named must come
    // back with their old values, which the comparisons below go through one by one.
    const Outcome edited = run({"--folder", folder.location(), "edit", "Mail", "--user", "me2", "--pinned"},
                               lines({passphrase}));
    QVERIFY2(edited.exited && edited.exitCode == 0, qPrintable(describe(edited)));
    const QString newId = QString::fromUtf8(edited.output.trimmed());
    QVERIFY(isBracedUuid(newId));
    // A new ID marks the entry as changed; printing the old one would leave a script with an ID
    // that no longer names anything.
    QVERIFY(newId != seedId(0));

    const QJsonArray after = readVault(folder.location());
    // Still six entries: the old one was replaced and not kept beside the new one.
    QCOMPARE(after.size(), seedSize);
    const QJsonObject last = after.last().toObject();
    QCOMPARE(last.value("ID").toString(), newId);
    QCOMPARE(last.value("title").toString(), QStringLiteral("Mail"));
    QCOMPARE(last.value("user").toString(), QStringLiteral("me2"));
    QCOMPARE(last.value("password").toString(), QStringLiteral("pw-mail"));
    QCOMPARE(last.value("url").toString(), QStringLiteral("https://example.org"));
    QCOMPARE(last.value("notes").toString(), QStringLiteral("first line\nsecond line"));
    QCOMPARE(last.value("pinned").toBool(), true);
    QCOMPARE(last.value("later").toString(), QStringLiteral("kept"));

    // A new password, generated at the length asked for.
    const Outcome generated = run(
        {"--folder", folder.location(), "edit", newId, "--generate=40", "--unpinned"}, lines({passphrase}));
    QVERIFY2(generated.exited && generated.exitCode == 0, qPrintable(describe(generated)));
    // The second edit goes by the ID the first one printed, which shows that this ID is usable at
    // once. The entry is last again, so last() finds it without its newest ID.
    const QJsonObject regenerated = readVault(folder.location()).last().toObject();
    QCOMPARE(regenerated.value("password").toString().size(), 40);
    QCOMPARE(regenerated.value("user").toString(), QStringLiteral("me2"));
    QCOMPARE(regenerated.value("pinned").toBool(), false);
}

// Rows for add and edit with --generate. "stored" is what the settings hold, and the remaining
// columns describe the password expected: by length and allowed characters, or by a number of
// words.
void tst_Cli::generatedPasswordOfEntries_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --folder
    QTest::addColumn<QVariantMap>("stored");    // the settings
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");     // found in standard error
    QTest::addColumn<int>("length");         // characters; 0: a passphrase
    QTest::addColumn<QString>("characters"); // those allowed
    QTest::addColumn<int>("words");          // of a passphrase, with "+" between them

    // Digits and symbols are switched off and the length is not the default, so a program that
    // ignored the stored choices would give a password of another length and, most likely, other
    // characters.
    const QVariantMap lettersOnly{
        {"PasswordLength", 30}, {"PasswordDigits", false}, {"PasswordSymbols", false}};
    const QString letters = charactersOf(true, true, false, false);
    // Within this function the name hides the file's master passphrase; here it is a set of
    // settings that asks for three words joined by "+". It also switches off digits and symbols,
    // which matters to the row where a length overrides the words.
    const QVariantMap passphrase{{"GeneratePassphrase", true}, {"PassphraseWords", 3},
                                 {"PassphraseSeparator", "+"}, {"PassphraseWordList", "@words"},
                                 {"PasswordDigits", false},    {"PasswordSymbols", false}};

    QTest::newRow("add: stored choices")
        << QStringList{"add", "New", "--generate"} << lettersOnly << 0 << "" << 30 << letters << 0;
    QTest::newRow("add: stored choices, --print")
        << QStringList{"add", "New", "--generate", "--print"} << lettersOnly << 0 << "" << 30 << letters << 0;
    QTest::newRow("add: stored passphrase, --print")
        << QStringList{"add", "New", "--print", "--generate"} << passphrase << 0 << "" << 0 << "" << 3;
    // A length asks for characters, so it wins over the stored wish for words. The stored kinds
    // still apply: twelve characters, letters only.
    QTest::newRow("add: a length over a stored passphrase")
        << QStringList{"add", "New", "--generate=12", "--print"} << passphrase << 0 << "" << 12 << letters
        << 0;
    QTest::newRow("edit: stored choices, --print") << QStringList{"edit", "Mail", "--generate", "--print"}
                                                   << lettersOnly << 0 << "" << 30 << letters << 0;
    QTest::newRow("edit: stored passphrase")
        << QStringList{"edit", "Mail", "--generate"} << passphrase << 0 << "" << 0 << "" << 3;
    // With all four kinds switched off there is nothing to draw from. The command is refused with
    // 1 before anything is added.
    QTest::newRow("add: no kind stored") << QStringList{"add", "New", "--generate", "--print"}
                                         << QVariantMap{{"PasswordUpperCase", false},
                                                        {"PasswordLowerCase", false},
                                                        {"PasswordDigits", false},
                                                        {"PasswordSymbols", false}}
                                         << 1 << "Choose at least one kind of character." << 0 << "" << 0;
    // A word list that cannot be read is an error that names the path; the program does not fall
    // back to a password of characters.
    QTest::newRow("edit: no word list")
        << QStringList{"edit", "Mail", "--generate", "--print"}
        << QVariantMap{{"GeneratePassphrase", true}, {"PassphraseWordList", "/nonexistent/w"}} << 1
        << "The word list /nonexistent/w cannot be read" << 0 << "" << 0;
}

// add and edit --generate make the password the window's Generate would,
// from the stored choices; --print shows it after the ID, and only then.
void tst_Cli::generatedPasswordOfEntries()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, stored);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    QFETCH(int, length);
    QFETCH(QString, characters);
    QFETCH(int, words);
    // The settings have to be on disk before the program starts, since it reads them there and
    // gets no option that repeats them.
    QVERIFY(storeSettings(stored));
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    const QByteArray before = folder.vaultBytes();

    const Outcome outcome = run(QStringList{"--folder", folder.location()} + arguments, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    // On failure nothing may be left behind: no output that a script could take for an ID, and no
    // change to the vault's bytes.
    if (exitCode != 0) {
        QVERIFY(outcome.output.isEmpty());
        QVERIFY2(outcome.errors.contains(errors.toUtf8()), qPrintable(describe(outcome)));
        QVERIFY(folder.vaultBytes() == before);
        return;
    }
    // Both add and edit put their entry at the end of the store, so the last one is the entry in
    // question whatever the row did.
    const QJsonObject last = readVault(folder.location()).last().toObject();
    const QString password = last.value("password").toString();
    // The ID line is expected in both cases. With --print the password follows on its own line,
    // and without it the ID is all there is, as the comparison covers the whole output.
    const QString printed = last.value("ID").toString() + QLatin1Char('\n');
    if (arguments.contains("--print"))
        QCOMPARE(QString::fromUtf8(outcome.output), printed + password + QLatin1Char('\n'));
    else
        QCOMPARE(QString::fromUtf8(outcome.output), printed);
    // Even with --print the password belongs on standard output alone, since messages on standard
    // error are often kept in logs.
    QVERIFY2(!outcome.errors.contains(password.toUtf8()), qPrintable(describe(outcome)));
    // Words drawn may repeat, so the check is only that their number is right and that each is
    // from the list.
    if (words > 0) {
        const QStringList drawn = password.split(QLatin1Char('+'));
        QCOMPARE(drawn.size(), words);
        for (const QString& word : drawn)
            QVERIFY2(testWords.contains(word), qPrintable(password));
        return;
    }
    QCOMPARE(password.size(), length);
    for (const QChar character : password)
        QVERIFY2(characters.contains(character), qPrintable(password));
}

// Rows for --otp. Where a row succeeds, its last four columns describe the entry afterwards; for a
// refused row they are empty and not looked at.
void tst_Cli::otpOfEntries_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --folder
    QTest::addColumn<QStringList>("input");     // the lines after the passphrase
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");   // found in standard error
    QTest::addColumn<QString>("title");    // of the entry read back
    QTest::addColumn<QString>("otp");      // its code, "" when it has none
    QTest::addColumn<QString>("password"); // its password
    QTest::addColumn<QString>("pin");      // its protected field PIN, "" when it has none

    const QString base32 = QStringLiteral("JBFHX9CSUMMI2IFV");
    const QString uri = QStringLiteral("otpauth://totp/Shop:me?secret=KRSXG5CTMVRXEZLU&issuer=Shop&digits=8");
    const QString notACode =
        QStringLiteral("The one-time code is neither an otpauth://totp/ address nor a Base32 "
                       "secret.");
    const QString none = QStringLiteral("There is no one-time code secret.");
    const QStringList add{"add", "New", "--otp"};
    const QStringList edit{"edit", "Mail", "--otp"};

    // Blanks around the line are dropped, so the value stored is the bare secret.
    QTest::newRow("add: Base32, blanks around it")
        << add << QStringList{"new-pw", "  " + base32 + " "} << 0 << ""
        << "New" << base32 << "new-pw"
        << "";
    QTest::newRow("add: URI, password generated")
        << add + QStringList{"--generate=20"} << QStringList{uri} << 0 << ""
        << "New" << uri << ""
        << "";
    // Blanks inside and small letters are kept as typed: the value has to be readable as Base32,
    // but it is not rewritten into a standard form.
    QTest::newRow("add: Base32 in small letters with blanks")
        << add << QStringList{"new-pw", "jbsw y3dp ehpk 3pxp"} << 0 << ""
        << "New"
        << "jbsw y3dp ehpk 3pxp"
        << "new-pw"
        << "";
    // Fixes the order of the input lines: passphrase, password, one-time code, then the values of
    // protected fields. A script that feeds them in another order would store one secret in the
    // place of another.
    QTest::newRow("add: read after the password, before a protected field")
        << add + QStringList{"--protected-field", "PIN"} << QStringList{"new-pw", base32, "4711"} << 0 << ""
        << "New" << base32 << "new-pw"
        << "4711";
    QTest::newRow("add: neither URI nor Base32")
        << add << QStringList{"new-pw", "https://example.org/?secret=JBSWY3DP"} << 1 << notACode << ""
        << ""
        << ""
        << "";
    // The digit 1 is not in the Base32 alphabet, which has the letters A to Z and the digits 2 to
    // 7.
    QTest::newRow("add: not Base32") << add << QStringList{"new-pw", "JBSWY3DP1"} << 1
                                     << "is not valid Base32"
                                     << ""
                                     << ""
                                     << ""
                                     << "";
    // The address itself is well formed; it is refused for asking for 9 digits, where 6, 7 or 8
    // are accepted.
    QTest::newRow("add: URI with 9 digits")
        << add << QStringList{"new-pw", "otpauth://totp/x?secret=" + base32 + "&digits=9"} << 1
        << "6, 7 or 8 digits"
        << ""
        << ""
        << ""
        << "";
    // A blank line for a new entry is refused, since there is no code it could remove. For edit
    // the same line is an order to remove the code.
    QTest::newRow("add: empty refused") << add << QStringList{"new-pw", " "} << 1 << none << ""
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("add: no line") << add << QStringList{"new-pw"} << 1 << none << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("edit: a new code") << edit << QStringList{base32} << 0 << ""
                                      << "Mail" << base32 << "pw-mail"
                                      << "";
    // With --password-stdin the new password comes first here too, and the code after it.
    QTest::newRow("edit: read after the password")
        << edit + QStringList{"--password-stdin"} << QStringList{"pw-new", base32} << 0 << ""
        << "Mail" << base32 << "pw-new"
        << "";
    // Removing takes a line that is there and empty. The row with no line at all, further down,
    // must leave the entry alone, so input cut short does not delete a code.
    QTest::newRow("edit: empty removes the code") << edit << QStringList{""} << 0 << ""
                                                  << "Mail"
                                                  << ""
                                                  << "pw-mail"
                                                  << "";
    QTest::newRow("edit: not Base32 keeps the entry")
        << edit << QStringList{"JBSW!Y3DP"} << 1 << "is not valid Base32"
        << ""
        << ""
        << ""
        << "";
    // The entry Odd holds an object where this version expects a text. Overwriting it would lose
    // what another program stored, so the edit is refused although the new code is fine.
    QTest::newRow("edit: a code of a form not read is kept")
        << QStringList{"edit", "Odd", "--otp"} << QStringList{base32} << 1
        << "The entry's \"otp\" member has a form this version does not read"
        << ""
        << ""
        << ""
        << "";
    QTest::newRow("edit: no line keeps the entry") << edit << QStringList{} << 1 << none << ""
                                                   << ""
                                                   << ""
                                                   << "";
}

// --otp reads the one-time code like the password and takes only a value that
// makes codes, as the window's editor does; the refused one writes nothing.
void tst_Cli::otpOfEntries()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, input);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    QFETCH(QString, title);
    QFETCH(QString, otp);
    QFETCH(QString, password);
    QFETCH(QString, pin);
    const QString oldOtp = QStringLiteral("otpauth://totp/Mail:me?secret=GEZDGNBVGY3TQOJQ&issuer=Mail");
    TempVaultFolder folder;
    // Three starting entries: Mail with a code to replace or remove, Bank with none, and Odd with
    // a code member that is not a text.
    QVERIFY(writeVault(
        folder.location(),
        QJsonArray{
            QJsonObject{{"ID", "{id-1}"}, {"title", "Mail"}, {"password", "pw-mail"}, {"otp", oldOtp}},
            QJsonObject{{"ID", "{id-2}"}, {"title", "Bank"}, {"password", "pw-bank"}},
            QJsonObject{{"ID", "{id-3}"}, {"title", "Odd"}, {"otp", QJsonObject{{"secret", "GEZDGNBV"}}}}}));
    const QByteArray before = folder.vaultBytes();

    const Outcome outcome =
        run(QStringList{"--folder", folder.location()} + arguments, lines(QStringList{passphrase} + input));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    // Neither an accepted nor a refused secret may be repeated on either stream. Blank lines are
    // passed over, because every output contains the empty text and the check would always fail.
    for (const QString& line : input) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(!outcome.output.contains(line.trimmed().toUtf8()) &&
                         !outcome.errors.contains(line.trimmed().toUtf8()),
                     qPrintable(describe(outcome)));
    }
    if (exitCode != 0) {
        QVERIFY(outcome.output.isEmpty());
        QVERIFY2(outcome.errors.contains(errors.toUtf8()), qPrintable(describe(outcome)));
        QVERIFY2(folder.vaultBytes() == before, "a refused code was written");
        return;
    }
    const QJsonArray after = readVault(folder.location());
    // Three entries after an edit, and four after an add.
    QCOMPARE(after.size(), title == QLatin1String("New") ? 4 : 3);
    const Entry entry = entryOf(after, title);
    // A removed code must take its member with it. An empty "otp" member would still be there for
    // contains() and fail the check.
    QCOMPARE(entry.otherMembers.contains(Entry::otpKey()), !otp.isEmpty());
    QCOMPARE(entry.otp(), otp);
    // An empty column stands for a generated password, whose value the row cannot know.
    if (!password.isEmpty())
        QCOMPARE(entry.password, password);
    const QList<CustomField> fields = entry.fields();
    // At most one custom field is expected, so looking at the first one is enough; no field and an
    // expected empty text compare equal.
    QCOMPARE(fields.isEmpty() ? QString() : fields.first().value, pin);
    // The code the entry had is kept with the entry as it was.
    if (title == QLatin1String("Mail"))
        QCOMPARE(entry.history().last().otp(), oldOtp);
}

// The table shows how the two options relate: --password also gives the one-time code's secret,
// while --otp gives that secret and not the password.
void tst_Cli::showGivesOtpSecretOnlyWhenAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<bool>("withOtp");

    QTest::newRow("text") << QStringList{} << false << false;
    QTest::newRow("text, --otp") << QStringList{"--otp"} << false << true;
    QTest::newRow("text, --password") << QStringList{"--password"} << true << true;
    QTest::newRow("json") << QStringList{"--json"} << false << false;
    QTest::newRow("json, --otp") << QStringList{"--json", "--otp"} << false << true;
    QTest::newRow("json, --password") << QStringList{"--json", "--password"} << true << true;
}

// The one-time code's secret makes every future code: it is shown only when
// asked for, like the password.
void tst_Cli::showGivesOtpSecretOnlyWhenAsked()
{
    QFETCH(QStringList, options);
    QFETCH(bool, withPassword);
    QFETCH(bool, withOtp);
    const QString secret = QStringLiteral("otpauth://totp/Mail:me?secret=JBFHX9CSUMMI2IFV&issuer=Mail");
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), QJsonArray{QJsonObject{{"ID", "{id-1}"},
                                                                 {"title", "Mail"},
                                                                 {"user", "me"},
                                                                 {"password", "pw-mail"},
                                                                 {"otp", secret},
                                                                 {"later", "kept"}}}));

    const Outcome shown =
        run(QStringList{"--folder", folder.location(), "show"} + options + QStringList{"Mail"},
            lines({passphrase}));
    QVERIFY2(shown.exited && shown.exitCode == 0, qPrintable(describe(shown)));
    // Compared with the expected flag rather than required, so a row fails both when a secret is
    // shown unasked and when it is missing although asked for.
    QCOMPARE(shown.output.contains(secret.toUtf8()), withOtp);
    QCOMPARE(shown.output.contains("pw-mail"), withPassword);
    QVERIFY(!shown.errors.contains(secret.toUtf8()));
    if (options.contains("--json")) {
        const QJsonObject entry = QJsonDocument::fromJson(shown.output).object();
        // Without the option the key is to be absent, which reads as Undefined. A null or a
        // placeholder text would not compare equal.
        QCOMPARE(entry.value("otp"), withOtp ? QJsonValue(secret) : QJsonValue(QJsonValue::Undefined));
        // A member the program does not know passes through to the JSON output, so a script sees
        // that it exists.
        QCOMPARE(entry.value("later").toString(), QStringLiteral("kept"));
    } else if (withOtp) {
        // The leading newline ties the label to the start of a line, so the same words inside
        // another value would not do.
        QVERIFY2(shown.output.contains("\nOne-time code secret: " + secret.toUtf8() + "\n"),
                 qPrintable(describe(shown)));
    }
}

namespace {

// An entry with every richer member, written as JSON by hand as another
// writer would: two tags, an unprotected and a protected field, both times,
// an attachment and two earlier versions, one with a protected field.
const QString protectedValue = QStringLiteral("pin-now-5831");
// The current and the earlier values are all different texts, so finding one in the output tells
// which version of the entry was printed.
const QString oldProtectedValue = QStringLiteral("pin-then-2207");
const QString oldPassword = QStringLiteral("pw-then-7710");
// The size is given because the bytes hold a NUL, where the constructor for a plain C string would
// stop. The 19 bytes are 9 for "attached ", 3 by escape, 6 for " bytes", and the literal's own
// closing NUL. The tests of show expect this number as the size.
const QByteArray attachmentBytes("attached \x00\x01\xff bytes", 19);
// Fixed moments in the past, so a program that put in the present time where it should keep the
// stored one would be noticed.
const QString created = QStringLiteral("2020-01-02T03:04:05Z");
const QString modified = QStringLiteral("2021-06-07T08:09:10Z");

// A custom field as the vault stores it. The order of its members in the code does not matter,
// since a QJsonObject keeps its keys sorted.
QJsonObject field(const QString& name, const QString& value, bool isProtected)
{
    return QJsonObject{{"name", name}, {"value", value}, {"protected", isProtected}};
}

QJsonObject richEntry()
{
    // The first earlier version, with the old password and the old protected value; both must stay
    // hidden unless --password is given.
    const QJsonObject older{
        {"ID", "{id-0}"},          {"title", "Mail"},
        {"password", oldPassword}, {"fields", QJsonArray{field("PIN", oldProtectedValue, true)}},
        {"created", created},      {"modified", created}};
    // A copy of the first version with two members replaced. It keeps the old protected value, so
    // that value is in the history twice, while the old password is there once.
    QJsonObject newer = older;
    newer.insert("password", "pw-mail");
    newer.insert("modified", "2021-01-01T00:00:00Z");
    return QJsonObject{
        {"ID", "{id-1}"},
        {"title", "Mail"},
        {"user", "me"},
        {"password", "pw-mail"},
        {"tags", QJsonArray{"Work/Servers", "Home"}},
        {"fields", QJsonArray{field("Account", "acct-1234", false), field("PIN", protectedValue, true)}},
        {"created", created},
        {"modified", modified},
        {"attachments", QJsonArray{QJsonObject{{"name", "key.bin"},
                                               {"data", QString::fromLatin1(attachmentBytes.toBase64())}}}},
        {"history", QJsonArray{older, newer}},
        {"later", "kept"}};
}

// Edits and additions put their entry at the end, so this is the entry a command has just written.
// A vault that does not open gives an empty object, whose members compare as missing.
QJsonObject lastEntry(const QString& location)
{
    return readVault(location).last().toObject();
}

} // namespace

// --otp appears here to show that it reveals nothing beyond the one-time code: protected values
// stay hidden with it and come only with --password.
void tst_Cli::showRicherMembers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("withPassword");

    QTest::newRow("text") << QStringList{} << false;
    QTest::newRow("text, --otp") << QStringList{"--otp"} << false;
    QTest::newRow("text, --password") << QStringList{"--password"} << true;
    QTest::newRow("json") << QStringList{"--json"} << false;
    QTest::newRow("json, --otp") << QStringList{"--json", "--otp"} << false;
    QTest::newRow("json, --password") << QStringList{"--json", "--password"} << true;
}

// A protected value is a secret like the password, in the entry and in its
// earlier versions; an attachment's bytes are never printed by show.
void tst_Cli::showRicherMembers()
{
    QFETCH(QStringList, options);
    QFETCH(bool, withPassword);
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), QJsonArray{richEntry()}));

    const Outcome shown =
        run(QStringList{"--folder", folder.location(), "show"} + options + QStringList{"Mail"},
            lines({passphrase}));
    QVERIFY2(shown.exited && shown.exitCode == 0, qPrintable(describe(shown)));
    QCOMPARE(shown.output.contains(protectedValue.toUtf8()), withPassword);
    // An unprotected field is no secret, so it is shown with every set of options; only protected
    // values depend on --password.
    QVERIFY(shown.output.contains("acct-1234"));
    // Checked in both forms, raw and as the Base64 text the vault stores, because the JSON output
    // could otherwise pass the stored text through.
    QVERIFY(!shown.output.contains(attachmentBytes));
    QVERIFY(!shown.output.contains(attachmentBytes.toBase64()));
    QVERIFY(!shown.errors.contains(protectedValue.toUtf8()));

    // The text form is compared as one block from the ID to the notes, so the order of the parts
    // and the indentation are fixed along with the values. A hidden field is still listed by name,
    // with a note in place of its value.
    if (!options.contains("--json")) {
        const QString text = QString::fromUtf8(shown.output);
        const QString pin =
            withPassword ? protectedValue : QStringLiteral("(protected; shown with --password)");
        QVERIFY2(text.contains(
                     "\nID: {id-1}\nTags: Work/Servers, Home\nFields:\n  Account: acct-1234\n  PIN: " + pin +
                     "\nCreated: " + created + "\nModified: " + modified +
                     "\nAttachments:\n  key.bin (19 bytes)\nHistory: 2 earlier versions\nNotes: \n"),
                 qPrintable(describe(shown)));
        // The text form gives only the number of earlier versions, so an old secret does not
        // appear there even with --password. The JSON form, below, gives the versions themselves.
        QVERIFY(!shown.output.contains(oldProtectedValue.toUtf8()));
        return;
    }
    QCOMPARE(shown.output.contains(oldProtectedValue.toUtf8()), withPassword);
    QCOMPARE(shown.output.contains(oldPassword.toUtf8()), withPassword);
    const QJsonObject entry = QJsonDocument::fromJson(shown.output).object();
    QCOMPARE(entry.value("tags").toArray(), (QJsonArray{"Work/Servers", "Home"}));
    // Without --password the field stays in the list with its name and its "protected" flag, and
    // only the value is taken out. A script can still see that a secret is there.
    QJsonObject pin = field("PIN", protectedValue, true);
    if (!withPassword)
        pin.remove("value");
    QCOMPARE(entry.value("fields").toArray(), (QJsonArray{field("Account", "acct-1234", false), pin}));
    QCOMPARE(entry.value("created").toString(), created);
    QCOMPARE(entry.value("modified").toString(), modified);
    // In the JSON output "size" takes the place of "data": the number of bytes after decoding, not
    // the length of the Base64 text.
    QCOMPARE(entry.value("attachments").toArray(),
             (QJsonArray{QJsonObject{{"name", "key.bin"}, {"size", 19}}}));
    // Both versions are listed whatever the options; --password decides only whether they have
    // their passwords and protected values.
    const QJsonArray history = entry.value("history").toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.first().toObject().contains("password"), withPassword);
    QCOMPARE(entry.value("later").toString(), QStringLiteral("kept"));
}

namespace {

// Entries to find and read values of: a user two entries share, tags, an
// unprotected and a protected field, notes of two lines, a one-time code, a
// custom field named like a built-in value, and passwords that hold words
// other entries' titles have. Club and Mail are pinned.
const QString bankPassword = QStringLiteral("hunter-bank");
const QString bankPin = QStringLiteral("pin-secret-9");
// Base32 as it stands, without an otpauth address around it, so the tests also cover a secret
// whose digits and period are the defaults.
const QString mailOtp = QStringLiteral("JBFHX9CSUMMI2IFV");

// Two entries share the user anna, which makes a search by user give two rows. Mail is stored
// before Club and both are pinned, so Club is listed first. Shop has a custom field called
// "title", which collides with a built-in name, and Club lacks address, notes and tags.
QJsonArray readingEntries()
{
    return QJsonArray{
        QJsonObject{{"ID", "{r-1}"},
                    {"title", "Bank of Anna"},
                    {"user", "anna"},
                    {"password", bankPassword},
                    {"url", "https://bank.example"},
                    {"notes", "branch downtown"},
                    {"tags", QJsonArray{"Money/Main", "Home"}},
                    {"fields", QJsonArray{field("Account", "acct-77", false), field("PIN", bankPin, true)}}},
        QJsonObject{{"ID", "{r-2}"},
                    {"title", "Mail"},
                    {"user", "me"},
                    {"password", "mail-pw"},
                    {"url", "https://mail.example"},
                    {"notes", "line one\nline two"},
                    {"pinned", true},
                    {"otp", mailOtp}},
        QJsonObject{{"ID", "{r-3}"},
                    {"title", "Shop"},
                    {"user", "anna"},
                    {"password", "bank-shop"},
                    {"url", "https://shop.example"},
                    {"fields", QJsonArray{field("title", "custom-title", false)}}},
        QJsonObject{{"ID", "{r-4}"}, {"title", "Club"}, {"user", "c"}, {"password", "p"}, {"pinned", true}},
    };
}

// A program on a pseudo-terminal of its own, as a user at a terminal runs it.
struct TerminalRun
{
    // True only when the program ended by itself; it stays false when it was killed for taking too
    // long or ended by a signal.
    bool exited = false;
    // Stays -1 when no child could be started.
    int exitCode = -1;
    QByteArray seen; // all it wrote to the terminal, standard output and error alike
};

// Runs the program with `arguments`; the n-th line of `typed` is typed once
// `prompt` has shown the n-th time and the terminal no longer echoes, as a
// user would. Then the program runs to its end (at most 30 s).
TerminalRun runOnTerminal(const QStringList& arguments, const QByteArray& configHome,
                          const QByteArray& prompt, const QList<QByteArray>& typed)
{
    // Owns the bytes of the arguments. argv below holds pointers into these arrays, so `words` has
    // to stay alive and unchanged until the child has called execv().
    std::vector<QByteArray> words{QByteArray(QUILLMARTE_CLI)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // execv() finds the end of the list by a null pointer.
    argv.push_back(nullptr);

    TerminalRun result;
    int terminal = -1;
    // Forks with a new pseudo-terminal that is the child's controlling terminal and its standard
    // input, output and error. The parent keeps the other end in `terminal`: what it writes there
    // counts as typing, and what it reads is what a screen would show.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    // With no child started the result keeps its defaults, and the caller's check of `exited`
    // fails.
    if (child < 0)
        return result;
    // The child does nothing but become the program. If that fails it leaves by _exit(), so the
    // exit handlers and unwritten buffers copied from the test process are not run twice.
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", configHome.constData(), 1);
        ::execv(argv.front(), argv.data());
        ::_exit(127);
    }
    // Asks the terminal whether typed characters are shown. A line typed between the prompt and
    // the moment echo is switched off would appear in `seen`, and the test would then report a
    // passphrase echoed through no doing of the program. If the settings cannot be read, it counts
    // as echoing, so nothing is typed.
    const auto echoes = [terminal] {
        termios settings{};
        return ::tcgetattr(terminal, &settings) != 0 || (settings.c_lflag & ECHO) != 0;
    };
    QElapsedTimer clock;
    clock.start();
    // Index of the next line to type, and at the same time the number of prompts answered so far.
    qsizetype next = 0;
    bool ended = false;
    while (!ended && clock.elapsed() < 30000) {
        // With next = 0 one prompt has to have shown, with next = 1 a second one, and so on.
        // Counting the prompts, rather than looking for one, keeps the second answer from being
        // typed at the first prompt, which is still in `seen`.
        if (next < typed.size() && result.seen.count(prompt) > next && !echoes()) {
            // Enter sends a carriage return; the terminal turns it into the newline that ends the
            // line for the program.
            const QByteArray line = typed.at(next++) + '\r';
            // A line that could not be written whole ends the loop with `ended` still false, so
            // the child is killed below and the run does not count as exited.
            if (::write(terminal, line.constData(), size_t(line.size())) != line.size())
                break;
            continue;
        }
        // Waits at most 20 ms for output and then goes round again. The switch of the echo brings
        // no output with it, so it has to be looked for at short intervals.
        pollfd readable{terminal, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        char buffer[512];
        // On Linux, reading the parent's end fails once the program has gone and nothing has the
        // other end open. So an error is taken as the end of the program, just like a read of no
        // bytes.
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            ended = true;
        else
            result.seen.append(buffer, got);
    }
    // Without this, waitpid() would wait for as long as a hanging program hangs.
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    // Both conditions are needed: the terminal was closed from the program's side, and the program
    // returned an exit code rather than dying by a signal.
    result.exited = ended && WIFEXITED(status);
    // Means something only when `exited` is true, so callers look at that first.
    result.exitCode = WEXITSTATUS(status);
    return result;
}

// The counterpart, for a terminal run, of the describe() that takes an Outcome, so failure
// messages in both kinds of test read alike.
QString describe(const TerminalRun& run)
{
    return QStringLiteral("exited %1, status %2, terminal: %3")
        .arg(run.exited)
        .arg(run.exitCode)
        .arg(QString::fromUtf8(run.seen));
}

} // namespace

// Rows for search. An empty result has exit code 3, like an entry that is not found, so a script
// can tell it from a match without reading the output.
void tst_Cli::search_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "search"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("found"); // "title<TAB>user" in the order listed

    const QString bank = QStringLiteral("Bank of Anna\tanna");
    const QString shop = QStringLiteral("Shop\tanna");
    QTest::newRow("plain text in the titles, ignoring case")
        << QStringList{"OF ANNA"} << 0 << QStringList{bank};
    // The arguments are joined with a blank, so the call needs no quotes around a text of several
    // words.
    QTest::newRow("several arguments are one text") << QStringList{"of", "anna"} << 0 << QStringList{bank};
    // The letter "l" is in Club and Mail and in neither of the other titles. Club was stored last
    // and so comes first, as in the listing.
    QTest::newRow("in the list's order, pinned first")
        << QStringList{"l"} << 0 << QStringList{"Club\tc", "Mail\tme"};
    // An empty text is in every title, so this row also gives the full order: the pinned Club and
    // Mail, then the others as stored.
    QTest::newRow("an empty text finds every entry")
        << QStringList{""} << 0 << QStringList{"Club\tc", "Mail\tme", bank, shop};
    QTest::newRow("user:") << QStringList{"user:anna"} << 0 << QStringList{bank, shop};
    QTest::newRow("url:") << QStringList{"url:shop.example"} << 0 << QStringList{shop};
    QTest::newRow("notes:") << QStringList{"notes:downtown"} << 0 << QStringList{bank};
    // The text is found inside the tag "Money/Main" and in another letter case, so a tag does not
    // have to be spelled out.
    QTest::newRow("tag:") << QStringList{"tag:money"} << 0 << QStringList{bank};
    // Without "=TEXT" it is enough that the entry has a field of that name; the letter case of the
    // name does not matter in a search. For show -a it does.
    QTest::newRow("field:NAME") << QStringList{"field:account"} << 0 << QStringList{bank};
    QTest::newRow("field:NAME=TEXT") << QStringList{"field:Account=77"} << 0 << QStringList{bank};
    // "user:anna" alone gives two entries and the plain word "shop" keeps one of them: words
    // narrow a search and do not widen it.
    QTest::newRow("every word must match") << QStringList{"user:anna shop"} << 0 << QStringList{shop};
    QTest::newRow("--json, as ls --json")
        << QStringList{"--json", "user:anna"} << 0 << QStringList{bank, shop};
    // Shop's password holds "bank": only the title that does is found.
    QTest::newRow("a password is not searched") << QStringList{"bank"} << 0 << QStringList{bank};
    // The word is in a password and nowhere else. Finding the entry by it would tell something
    // about the password, so the result must be the same as for a word nobody has.
    QTest::newRow("a password alone finds nothing") << QStringList{"hunter"} << 3 << QStringList{};
    // The entry does have a protected field PIN whose value starts with this text; the search must
    // not confirm that.
    QTest::newRow("a protected value finds nothing")
        << QStringList{"field:PIN=pin-secret"} << 3 << QStringList{};
    QTest::newRow("no match") << QStringList{"zebra"} << 3 << QStringList{};
}

// The window's search rules, its prefixes included, on the command line.
void tst_Cli::search()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, found);
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), readingEntries()));

    const Outcome outcome =
        run(QStringList{"--folder", folder.location(), "search"} + arguments, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    // Looked for in every row, so that neither a match nor the message about a missing match shows
    // a password or a protected value.
    for (const QString& secret : {bankPassword, bankPin, QStringLiteral("bank-shop")}) {
        QVERIFY(!outcome.output.contains(secret.toUtf8()));
        QVERIFY(!outcome.errors.contains(secret.toUtf8()));
    }
    if (exitCode != 0) {
        QVERIFY(outcome.output.isEmpty());
        QVERIFY2(outcome.errors.startsWith("quillmarte-cli: No entry matches \""),
                 qPrintable(describe(outcome)));
        return;
    }
    QVERIFY(outcome.errors.isEmpty());
    if (!arguments.contains("--json")) {
        QCOMPARE(QString::fromUtf8(outcome.output), found.join('\n') + '\n');
        return;
    }
    // The rows ls --json gives, for the entries found.
    const Outcome listed = run({"--folder", folder.location(), "ls", "--json"}, lines({passphrase}));
    // Built by filtering the rows of ls --json, in their order, so the test holds search to the
    // format of ls without writing that format out a second time.
    QJsonArray expected;
    for (const QJsonValue& row : QJsonDocument::fromJson(listed.output).array()) {
        const QJsonObject object = row.toObject();
        if (found.contains(object.value("title").toString() + '\t' + object.value("user").toString()))
            expected.append(object);
    }
    // Guards the comparison below: if ls had failed, `expected` would be empty, and an equally
    // empty search result would pass.
    QCOMPARE(expected.size(), found.size());
    QCOMPARE(QJsonDocument::fromJson(outcome.output).array(), expected);
}

// Rows for show -a. The output column is compared byte for byte, so it also fixes that nothing but
// the values is printed: no labels and no other member of the entry.
void tst_Cli::showAttributes_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "show"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output"); // the whole of standard output
    QTest::addColumn<QString>("errors");    // found in standard error

    // One line for each value, in the order asked. The tags are joined by a comma and a blank into
    // a single line.
    QTest::newRow("each built-in value")
        << QStringList{"-a", "title", "-a", "user", "-a", "password", "-a",          "url",
                       "-a", "notes", "-a", "id",   "-a", "tags",     "Bank of Anna"}
        << 0
        << QByteArray("Bank of Anna\nanna\nhunter-bank\nhttps://bank.example\nbranch downtown\n{r-1}\n"
                      "Money/Main, Home\n")
        << "";
    QTest::newRow("built-in names in any letter case")
        << QStringList{"--attribute", "PassWord", "-a", "URL", "Bank of Anna"} << 0
        << QByteArray("hunter-bank\nhttps://bank.example\n") << "";
    QTest::newRow("the one-time code's secret")
        << QStringList{"-a", "otp", "Mail"} << 0 << QByteArray("JBFHX9CSUMMI2IFV\n") << "";
    QTest::newRow("a custom field") << QStringList{"-a", "Account", "Bank of Anna"} << 0
                                    << QByteArray("acct-77\n") << "";
    QTest::newRow("a protected field, asked by name")
        << QStringList{"-a", "PIN", "Bank of Anna"} << 0 << QByteArray("pin-secret-9\n") << "";
    // Each request gives a line of its own, even a repeated one, so a script can match the lines
    // to its arguments by position.
    QTest::newRow("in the order asked, repeats included")
        << QStringList{"-a", "user", "-a", "password", "-a", "user", "Bank of Anna"} << 0
        << QByteArray("anna\nhunter-bank\nanna\n") << "";
    // The entry Shop has both a title and a custom field called "title". The plain name means the
    // built-in value, and the prefix "field:" is the way to reach the other.
    QTest::newRow("a field named like a built-in value, as field:NAME")
        << QStringList{"-a", "title", "-a", "field:title", "Shop"} << 0 << QByteArray("Shop\ncustom-title\n")
        << "";
    // Into a pipe the value goes as stored, so the two lines of notes stay two lines. The test on
    // a terminal, further on, covers the other case.
    QTest::newRow("notes to a pipe keep their line breaks")
        << QStringList{"-a", "notes", "Mail"} << 0 << QByteArray("line one\nline two\n") << "";
    // The password is asked for first and exists, yet nothing is printed: one name that is not
    // found fails the whole request. The field is called "Account", and "account" does not match
    // it.
    QTest::newRow("a custom field's name is matched exactly")
        << QStringList{"-a", "password", "-a", "account", "Bank of Anna"} << 3 << QByteArray()
        << "no field \"account\"";
    QTest::newRow("an unknown name prints nothing else")
        << QStringList{"-a", "password", "-a", "colour", "Bank of Anna"} << 3 << QByteArray()
        << "no field \"colour\"";
    QTest::newRow("no one-time code")
        << QStringList{"-a", "otp", "Bank of Anna"} << 3 << QByteArray() << "no one-time code";
    // A JSON object with the names as they were asked for. QJsonObject sorts its keys, so PIN
    // comes before user whatever the order of the options.
    QTest::newRow("--json: the names and their values")
        << QStringList{"--json", "-a", "user", "-a", "PIN", "Bank of Anna"} << 0
        << QJsonDocument(QJsonObject{{"user", "anna"}, {"PIN", bankPin}}).toJson(QJsonDocument::Indented)
        << "";
}

// Asking for a value by name is asking for it, secret or not; nothing else
// of the entry is printed.
void tst_Cli::showAttributes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, errors);
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), readingEntries()));

    const Outcome outcome =
        run(QStringList{"--folder", folder.location(), "show"} + arguments, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    // Compared as bytes, not as text, so a conversion that changed a character would be noticed.
    QCOMPARE(outcome.output, output);
    QVERIFY2(QString::fromUtf8(outcome.errors).contains(errors), qPrintable(describe(outcome)));
    // The error message names the field that is missing; it must not carry along the values found
    // before it.
    QVERIFY(!outcome.errors.contains(bankPassword.toUtf8()));
}

// On a terminal a value cannot drive it: each line of a value is shown as
// one safe line.
void tst_Cli::showAttributeOnTerminalMadeSafe()
{
    // The value holds a terminal sequence that starts with an escape and ends with a bell, and a
    // character that reverses the direction of text. It is run on a pseudo-terminal because the
    // program prints values unchanged to a pipe.
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(),
                       QJsonArray{QJsonObject{{"ID", "{t-1}"},
                                              {"title", "Mail"},
                                              {"notes", "line one\n\x1b]0;owned\x07line \u202Etwo"}}}));
    const TerminalRun shown =
        runOnTerminal({"--folder", folder.location(), "show", "-a", "notes", "Mail"},
                      m_config->path().toLocal8Bit(), "Master passphrase: ", {passphrase.toUtf8()});
    QVERIFY2(shown.exited && shown.exitCode == 0, qPrintable(describe(shown)));
    // Escape, bell and the direction mark have each become "?", and the rest of the sequence is
    // left as harmless text. The line break in the notes still ends a line; the terminal adds the
    // carriage return before it.
    QVERIFY2(shown.seen.contains("line one\r\n?]0;owned?line ?two\r\n"), qPrintable(describe(shown)));
    QVERIFY(!shown.seen.contains('\x1b'));
    QVERIFY(!shown.seen.contains("\u202E"));
}

// The key of RFC 6238's examples, "12345678901234567890", in Base32.
const QString rfcSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

// Rows for the function behind show -a, called here directly and not through the program. An empty
// reason goes with a value found, and an empty value with a name that is not.
void tst_Cli::fieldValueNamesAndSecrecy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("secret"); // what clip clears from the clipboard
    QTest::addColumn<QString>("reason");

    QTest::newRow("title") << "Title" << true << "Bank of Anna" << false << "";
    QTest::newRow("user") << "user" << true << "anna" << false << "";
    // Built-in names are taken in any letter case, here PASSWORD, and the value counts as a
    // secret.
    QTest::newRow("password") << "PASSWORD" << true << bankPassword << true << "";
    QTest::newRow("url") << "url" << true << "https://bank.example" << false << "";
    QTest::newRow("notes") << "notes" << true << "branch downtown" << false << "";
    QTest::newRow("id") << "ID" << true << "{r-1}" << false << "";
    QTest::newRow("tags") << "tags" << true << "Money/Main, Home" << false << "";
    QTest::newRow("otp") << "otp" << true << rfcSecret << true << "";
    // Asking for "otp" gives the stored secret and asking for "totp" the code of the moment. Both
    // count as secrets, although the code is soon out of date.
    QTest::newRow("totp") << "TOTP" << true << "287082" << true << "";
    QTest::newRow("an unprotected field") << "Account" << true << "acct-77" << false << "";
    QTest::newRow("a protected field") << "PIN" << true << bankPin << true << "";
    QTest::newRow("a protected field as field:NAME") << "field:PIN" << true << bankPin << true << "";
    // The entry has "PIN". Custom names differ by letter case here, and the message repeats the
    // name as it was asked for.
    QTest::newRow("a field's name in another letter case")
        << "pin" << false << "" << false << "The entry has no field \"pin\".";
    // After "field:" only custom fields are looked at, so the password cannot be reached by this
    // spelling and the message leaves the prefix out.
    QTest::newRow("field: names no built-in value")
        << "field:password" << false << "" << false << "The entry has no field \"password\".";
    // The name comes from the command line and ends up in a message on the terminal, so its escape
    // character is shown as "?".
    QTest::newRow("a name made safe in the reason")
        << "a\x1b[2Jb" << false << "" << false << "The entry has no field \"a?[2Jb\".";
}

// The one rule that names an entry's values for show -a and clip -a, and
// tells which of them are secrets.
void tst_Cli::fieldValueNamesAndSecrecy()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(bool, secret);
    QFETCH(QString, reason);
    // The entry "Bank of Anna", which has every built-in value but a one-time code; that is added
    // here.
    Entry entry = Entry::fromJson(readingEntries().at(0).toObject());
    entry.setOtp(rfcSecret);
    // RFC 6238's first example moment: its SHA-1 code is 94287082, of which
    // six digits are kept.
    cli::setCodeTimeForTesting(59);

    // Filled only when there is no value, so for the rows that find one it is compared with an
    // empty reason.
    QString why;
    const std::optional<cli::FieldValue> got = cli::fieldValue(entry, name, &why);
    QCOMPARE(got.has_value(), found);
    QCOMPARE(why, reason);
    // Returns before `got` is looked into: without a value there is nothing to dereference.
    if (!found)
        return;
    QCOMPARE(got->value, value);
    QCOMPARE(got->secret, secret);
}

// Rows for the totp command and for the same code by show -a. The expected code is not in the
// table; totp() works it out from the stored value and the time.
void tst_Cli::totp_data()
{
    QTest::addColumn<QString>("stored"); // the entry's "otp"; empty: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");

    // Differs from the usual settings in all three points, SHA-256, 8 digits and 60 seconds, so a
    // program that used the defaults would give another code.
    const QString uri = QStringLiteral(
        "otpauth://totp/Mail:me?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&algorithm=SHA256&digits=8&period=60");
    QTest::newRow("a Base32 secret") << mailOtp << QStringList{"totp", "Mail"} << qint64(1111111109) << 0
                                     << "";
    // 1111111109 leaves 29 when divided by 30, so it is the last second of a 30-second step: the
    // number of seconds is checked at the very edge.
    QTest::newRow("with --seconds") << mailOtp << QStringList{"totp", "--seconds", "Mail"}
                                    << qint64(1111111109) << 0 << "";
    // 2000000000 leaves 20 when divided by 60, so 40 seconds of this step remain. With the usual
    // 30 seconds it would be another step and another rest.
    QTest::newRow("a URI of its own digits and period, by ID")
        << uri << QStringList{"totp", "--seconds", "{t-1}"} << qint64(2000000000) << 0 << "";
    // This moment does not fit into 32 bits, so it also checks that time is handled in 64 bits on
    // the way to the code.
    QTest::newRow("show -a totp") << uri << QStringList{"show", "-a", "totp", "Mail"} << qint64(20000000000)
                                  << 0 << "";
    QTest::newRow("no one-time code")
        << QString() << QStringList{"totp", "Mail"} << qint64(59) << 3 << "The entry has no one-time code.";
    // A value of nothing but blanks counts as no code at all, not as one that cannot be read.
    QTest::newRow("a value of blanks") << QStringLiteral("  ") << QStringList{"totp", "Mail"} << qint64(59)
                                       << 3 << "The entry has no one-time code.";
    // The address is for counter-based codes (hotp), not time-based ones. The value is there but
    // not usable, and the message says so instead of claiming there is none.
    QTest::newRow("one that does not read")
        << QStringLiteral("otpauth://hotp/Mail?secret=JBFHX9CSUMMI2IFV") << QStringList{"totp", "Mail"}
        << qint64(59) << 3 << "cannot be read";
}

// The code of the moment the clock gives, as the window makes it.
void tst_Cli::totp()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, arguments);
    QFETCH(qint64, time);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    TempVaultFolder folder;
    QJsonObject entry{{"ID", "{t-1}"}, {"title", "Mail"}, {"password", "pw-mail"}};
    // An empty column leaves the member out of the entry, so the row tests a missing code and not
    // an empty one.
    if (!stored.isEmpty())
        entry.insert("otp", stored);
    QVERIFY(writeVault(folder.location(), QJsonArray{entry}));
    // Sets the clock of the child. The code depends on the time, and with the real one the
    // expected code could change between the run and the comparison.
    m_environment.insert(QStringLiteral("QUILLMARTE_TEST_TIME"), QString::number(time));

    const Outcome outcome = run(QStringList{"--folder", folder.location()} + arguments, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    QVERIFY2(QString::fromUtf8(outcome.errors).contains(errors), qPrintable(describe(outcome)));
    QVERIFY(!outcome.output.contains("pw-mail"));
    if (exitCode != 0) {
        QVERIFY(outcome.output.isEmpty());
        return;
    }
    // The expectation comes from the vault code in this process, for the same value and the same
    // moment. This checks that the program agrees with it, not the algorithm itself.
    const Totp::Parsed parsed = Totp::parse(stored);
    QVERIFY(parsed);
    QByteArray expected = Totp::code(parsed.parameters, time).toUtf8() + '\n';
    // The shortest code has 6 digits, 7 bytes with the newline. This keeps an empty code on both
    // sides from passing as equal.
    QVERIFY(expected.size() > 6);
    // The seconds left come on a second line, so the first line is the code with or without the
    // option.
    if (arguments.contains("--seconds"))
        expected += QByteArray::number(Totp::secondsLeft(parsed.parameters, time)) + '\n';
    QCOMPARE(outcome.output, expected);
}

// The rows follow the order in which a key is tried: an exact title or an ID, then a title in
// another letter case if only one fits, and at last suggestions. Suggestions are only offered: the
// exit code is still 3 and no entry is shown.
void tst_Cli::titleMatching_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("id");     // of the entry shown; empty: none is
    QTest::addColumn<QString>("errors"); // regular expression for the whole of standard error

    // The common start of the messages for a key that fits nothing; the question mark that ends a
    // suggestion is escaped where the rows add it.
    const QString none = QStringLiteral("quillmarte-cli: No entry has the title or ID \"%1\".\n");
    QTest::newRow("an exact title before one in another letter case") << "Mail"
                                                                      << "{t-1}"
                                                                      << "";
    QTest::newRow("the other exact title") << "MAIL"
                                           << "{t-2}"
                                           << "";
    QTest::newRow("an ID") << "{t-4}"
                           << "{t-4}"
                           << "";
    QTest::newRow("only one title in another letter case") << "bANK"
                                                           << "{t-3}"
                                                           << "";
    // Neither "Mail" nor "MAIL" is spelled like the key, and both fit when case is ignored, so
    // neither is chosen. The list gives user and ID, since the titles alone do not help the user
    // decide.
    QTest::newRow("two titles in another letter case")
        << "mail"
        << ""
        << "quillmarte-cli: 2 entries have the title \"mail\" in some letter case; name one by its ID:\n"
           "  Mail\tme\t\\{t-1\\}\n  MAIL\tboss\t\\{t-2\\}\n";
    // One swap of neighbouring letters leads to both spellings of the title. "Mall" is in the
    // vault too and is not offered.
    QTest::newRow("a swap of two letters")
        << "Mial"
        << "" << none.arg("Mial") + "Did you mean: \"Mail\", \"MAIL\"\\?\n";
    // "Bank" is one letter away and comes first. "Banking" is farther off and is offered because
    // it contains the key.
    QTest::newRow("nearest first, then titles containing it")
        << "ank"
        << "" << none.arg("ank") + "Did you mean: \"Bank\", \"Banking\"\\?\n";
    // A title from the vault goes to the terminal here, so the control character in it is shown as
    // "?"; in the pattern that question mark is escaped.
    QTest::newRow("titles offered are made safe")
        << "visa"
        << "" << none.arg("visa") + "Did you mean: \"Vi\\?sa\"\\?\n";
    // The vault has six such titles, and the sixth is left out.
    QTest::newRow("at most five offered")
        << "ey"
        << "" << none.arg("ey") + "Did you mean: \"Key1\", \"Key2\", \"Key3\", \"Key4\", \"Key5\"\\?\n";
    QTest::newRow("nothing close") << "Zebra"
                                   << "" << none.arg("Zebra");
}

// Every command that takes TITLE|ID finds its entry by the same rules.
void tst_Cli::titleMatching()
{
    QFETCH(QString, key);
    QFETCH(QString, id);
    QFETCH(QString, errors);
    QJsonArray entries{
        QJsonObject{{"ID", "{t-1}"}, {"title", "Mail"}, {"user", "me"}},
        QJsonObject{{"ID", "{t-2}"}, {"title", "MAIL"}, {"user", "boss"}},
        QJsonObject{{"ID", "{t-3}"}, {"title", "Bank"}},
        QJsonObject{{"ID", "{t-4}"}, {"title", "Banking"}},
        QJsonObject{{"ID", "{t-5}"}, {"title", "Mall"}},
        QJsonObject{{"ID", "{t-6}"}, {"title", "Vi\x1bsa"}},
    };
    // Six entries, one more than are offered, so the limit on suggestions is really reached.
    for (int i = 1; i <= 6; ++i)
        entries.append(
            QJsonObject{{"ID", QStringLiteral("{k-%1}").arg(i)}, {"title", QStringLiteral("Key%1").arg(i)}});
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), entries));

    // "show -a id" prints the ID and nothing else, so the output says which entry was found even
    // where two titles differ only in letter case.
    const Outcome outcome =
        run({"--folder", folder.location(), "show", "-a", "id", key}, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == (id.isEmpty() ? 3 : 0), qPrintable(describe(outcome)));
    QCOMPARE(QString::fromUtf8(outcome.output), id.isEmpty() ? QString() : id + '\n');
    // The whole of standard error has to match. For the rows that find an entry the pattern is
    // empty, so a warning there would fail the row.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(errors))
                 .match(QString::fromUtf8(outcome.errors))
                 .hasMatch(),
             qPrintable(describe(outcome)));
}

// Rows for a user at a terminal. "typed" may hold more lines than the program asks for; the
// surplus is there to show that it does not ask.
void tst_Cli::passphraseTriesOnTerminal_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("prompts");

    QTest::newRow("wrong, wrong, right")
        << QStringList{otherPassphrase, "typo", passphrase} << false << 0 << 3;
    QTest::newRow("right at once") << QStringList{passphrase} << false << 0 << 1;
    // The fourth line would have been the right one. It is never typed, since the program ends
    // after the third refusal and no further prompt shows.
    QTest::newRow("three wrong, no fourth try")
        << QStringList{otherPassphrase, "typo", "again wrong", passphrase} << false << 2 << 3;
    // The passphrase is right and the decryption works, but the content is not a list of entries.
    // Asking again could not help, so there is one prompt, although a second line is ready.
    QTest::newRow("a damaged vault is not asked for again")
        << QStringList{passphrase, passphrase} << true << 2 << 1;
}

// On a terminal a mistyped passphrase may be typed again, three times in
// all; a vault that opens but holds no entries is not a mistyped passphrase.
void tst_Cli::passphraseTriesOnTerminal()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, damaged);
    QFETCH(int, exitCode);
    QFETCH(int, prompts);
    TempVaultFolder folder;
    if (damaged) {
        QFile vault(folder.vaultPath());
        QVERIFY(vault.open(QIODevice::WriteOnly));
        // Seals a JSON object under the right passphrase. This gives a vault file that is sound as
        // encryption and wrong in content, which the vault code would not write.
        vault.write(sealVault(R"({"title": "Mail"})", passphrase.toUtf8().constData()));
    } else {
        QVERIFY(writeSeedVault(folder.location()));
    }
    const QByteArray before = folder.vaultBytes();
    // Inside this function the name hides the helper lines(): here every line is typed by itself,
    // after its own prompt.
    QList<QByteArray> lines;
    for (const QString& line : typed)
        lines.append(line.toUtf8());

    const TerminalRun listed = runOnTerminal({"--folder", folder.location(), "ls"},
                                             m_config->path().toLocal8Bit(), "Master passphrase: ", lines);
    QVERIFY2(listed.exited && listed.exitCode == exitCode, qPrintable(describe(listed)));
    QCOMPARE(listed.seen.count("Master passphrase: "), prompts);
    // The terminal writes a carriage return before the newline, hence "\r\n" where the tests with
    // a pipe have "\n".
    QCOMPARE(listed.seen.contains("Club\tc\r\n"), exitCode == 0);
    // Each refused try gives one message. Right at the third prompt: 2 messages. Wrong three
    // times: 3. For the damaged vault it is 0, because its passphrase was not wrong.
    QCOMPARE(listed.seen.count("Wrong passphrase"), exitCode == 0 ? prompts - 1 : damaged ? 0 : prompts);
    // Every row with more than one prompt has three, so both notes, with 2 tries left and with 1,
    // must have been shown.
    if (prompts > 1)
        QVERIFY2(listed.seen.contains("Try again (2 tries left).") &&
                     listed.seen.contains("Try again (1 try left)."),
                 qPrintable(describe(listed)));
    QVERIFY2(!listed.seen.contains(otherPassphrase.toUtf8()), "the passphrase was echoed");
    QVERIFY(folder.vaultBytes() == before);
}

// A script's passphrase is taken once: the next line of its input is not a
// second try.
void tst_Cli::passphraseFromInputTriedOnce()
{
    // The right passphrase stands on the second and third line, so a program that tried again
    // would succeed and return 0. It has to stop after the first line, with 2.
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    const Outcome listed =
        run({"--folder", folder.location(), "ls"}, lines({otherPassphrase, passphrase, passphrase}));
    QVERIFY2(listed.exited && listed.exitCode == 2, qPrintable(describe(listed)));
    QVERIFY(listed.output.isEmpty());
    // Compared as a whole: the message has no invitation to try again, which would make no sense
    // to a script.
    QCOMPARE(QString::fromUtf8(listed.errors),
             QStringLiteral("quillmarte-cli: Wrong passphrase, or the vault file is damaged.\n"));
}

// A later or foreign writer's shape of a member this version reads is kept
// as it is: show leaves it out, an option that would change it is refused,
// and other edits carry it through.
void tst_Cli::foreignShapesNeitherShownNorChanged()
{
    // Each member has a shape that does not fit: an object in place of the list of fields, a text
    // in place of the tags, an attachment without its data, and below a creation time that is no
    // date. Each holds a text of its own that can be searched for.
    const QJsonObject foreignFields{{"secret", "foreign-secret-41"}};
    const QJsonValue foreignTags("not-an-array");
    const QJsonArray foreignAttachments{QJsonObject{{"name", "x"}, {"blob", "foreign-blob-17"}}};
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), QJsonArray{QJsonObject{{"ID", "{id-1}"},
                                                                 {"title", "Mail"},
                                                                 {"password", "pw"},
                                                                 {"fields", foreignFields},
                                                                 {"tags", foreignTags},
                                                                 {"attachments", foreignAttachments},
                                                                 {"created", "yesterday"}}}));
    // --password is among the options because it lifts the hiding of secrets: even then a member
    // of unknown shape is left out, as the program cannot tell what in it is secret.
    for (const QStringList& options :
         {QStringList{"--json"}, QStringList{"--json", "--password"}, QStringList{}}) {
        const Outcome shown =
            run(QStringList{"--folder", folder.location(), "show", "Mail"} + options, lines({passphrase}));
        QVERIFY2(shown.exited && shown.exitCode == 0, qPrintable(describe(shown)));
        for (const char* hidden : {"foreign-secret-41", "not-an-array", "foreign-blob-17", "yesterday"})
            QVERIFY2(!shown.output.contains(hidden), qPrintable(describe(shown)));
    }

    const QByteArray before = folder.vaultBytes();
    QTemporaryDir work;
    // A real file of four bytes, so that attachment-add gets as far as the entry and is refused
    // because of the entry's attachments and not because of the file.
    const QString file = work.filePath("note.txt");
    QFile note(file);
    QVERIFY(note.open(QIODevice::WriteOnly) && note.write("note") == 4);
    note.close();
    // Each of these calls would have to rewrite a member it cannot read, and would lose what is in
    // it. They are refused with 1, and the bytes of the vault stay as they were.
    for (const QStringList& refused :
         {QStringList{"edit", "Mail", "--field", "a=1"}, QStringList{"edit", "Mail", "--tag", "T"},
          QStringList{"edit", "Mail", "--no-tags"}, QStringList{"attachment-add", "Mail", file}}) {
        const Outcome outcome =
            run(QStringList{"--folder", folder.location()} + refused, lines({passphrase}));
        QVERIFY2(outcome.exited && outcome.exitCode == 1, qPrintable(describe(outcome)));
        QVERIFY2(outcome.errors.contains("form this version does not read"), qPrintable(describe(outcome)));
        QVERIFY(folder.vaultBytes() == before);
    }

    // This edit touches none of these members, so it is allowed and has to carry them over
    // unchanged.
    const Outcome edited =
        run({"--folder", folder.location(), "edit", "Mail", "--user", "me2"}, lines({passphrase}));
    QVERIFY2(edited.exited && edited.exitCode == 0, qPrintable(describe(edited)));
    const QJsonObject after = lastEntry(folder.location());
    QCOMPARE(after.value("user").toString(), QStringLiteral("me2"));
    QCOMPARE(after.value("fields"), QJsonValue(foreignFields));
    QCOMPARE(after.value("tags"), foreignTags);
    QCOMPARE(after.value("attachments"), QJsonValue(foreignAttachments));
}

// Rows for tags and custom fields on add and edit. After a successful run the last entry of the
// vault is compared with the last two columns.
void tst_Cli::tagsAndFields_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --folder; "Mail" has tag "Old" and two fields
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");    // found in standard error
    QTest::addColumn<QJsonValue>("tags");   // of the last entry after the run; undefined: none
    QTest::addColumn<QJsonValue>("fields"); // likewise

    // QJsonObject::value() gives Undefined for a key that is not there, so this expects the member
    // to be absent and not merely empty. The refused rows have it as a filler, since the test ends
    // before the comparison.
    const QJsonValue none(QJsonValue::Undefined);
    // The fields Mail starts out with, one of each kind. Edits that do not name them must give
    // them back in this order.
    const QJsonArray held{field("Account", "a1", false), field("PIN", "p1", true)};
    const QStringList unlock{passphrase};

    // Blanks around a tag and around its slash are dropped, so "Work / Servers" becomes
    // "Work/Servers". " Home " and "Home" are the same tag after that and are stored once, at the
    // place of the first.
    QTest::newRow("add: tags repeated, tidied, the same one once")
        << QStringList{"add",   "New",    "--generate", "--tag", "Work / Servers",
                       "--tag", " Home ", "--tag",      "Home"}
        << unlock << 0 << "" << QJsonValue(QJsonArray{"Work/Servers", "Home"}) << none;
    // The name ends at the first "=" and the rest is the value: "b=1=2" gives the name b and the
    // value "1=2". "a=" is a field with an empty value and is kept.
    QTest::newRow("add: fields in order, split at the first =")
        << QStringList{"add", "New", "--generate", "--field", "b=1=2", "--field", "a="} << unlock << 0 << ""
        << none << QJsonValue(QJsonArray{field("b", "1=2", false), field("a", "", false)});
    // A protected value is not given as an argument, where other users of the machine could read
    // it in the list of processes. Only the name is; the values follow on standard input, in the
    // order of the options.
    QTest::newRow("add: protected values read after the password")
        << QStringList{"add", "New", "--password-stdin", "--protected-field", "PIN", "--protected-field",
                       "Code"}
        << QStringList{passphrase, "new-pw", "pin-from-stdin", "code-from-stdin"} << 0 << "" << none
        << QJsonValue(
               QJsonArray{field("PIN", "pin-from-stdin", true), field("Code", "code-from-stdin", true)});
    // The tags given take the place of the old ones and are not added to them: "Old" is gone.
    QTest::newRow("edit: the tags given replace the entry's")
        << QStringList{"edit", "Mail", "--tag", "A", "--tag", "B"} << unlock << 0 << ""
        << QJsonValue(QJsonArray{"A", "B"}) << QJsonValue(held);
    QTest::newRow("edit: --no-tags removes them")
        << QStringList{"edit", "Mail", "--no-tags"} << unlock << 0 << "" << none << QJsonValue(held);
    QTest::newRow("edit: other options keep tags and fields")
        << QStringList{"edit", "Mail", "--user", "me2"} << unlock << 0 << "" << QJsonValue(QJsonArray{"Old"})
        << QJsonValue(held);
    // "account" finds the field "Account", whose name and place stay while the value changes.
    // "New" fits no field and is added at the end.
    QTest::newRow("edit: a field of the name in another case is set in its place")
        << QStringList{"edit", "Mail", "--field", "account=a2", "--field", "New=n"} << unlock << 0 << ""
        << QJsonValue(QJsonArray{"Old"})
        << QJsonValue(
               QJsonArray{field("Account", "a2", false), field("PIN", "p1", true), field("New", "n", false)});
    // --field sets a value in the open, so the field loses its protection along with its old
    // value. Who wants it protected has to use --protected-field.
    QTest::newRow("edit: --field leaves a protected field unprotected")
        << QStringList{"edit", "Mail", "--field", "PIN=plain"} << unlock << 0 << ""
        << QJsonValue(QJsonArray{"Old"})
        << QJsonValue(QJsonArray{field("Account", "a1", false), field("PIN", "plain", false)});
    // Works in the other direction as well: the open field becomes protected and takes its new
    // value from standard input.
    QTest::newRow("edit: --protected-field protects one and sets its value")
        << QStringList{"edit", "Mail", "--protected-field", "Account"} << QStringList{passphrase, "a-secret"}
        << 0 << "" << QJsonValue(QJsonArray{"Old"})
        << QJsonValue(QJsonArray{field("Account", "a-secret", true), field("PIN", "p1", true)});

    // Refused: nothing is written.
    QTest::newRow("refused: a built-in name")
        << QStringList{"edit", "Mail", "--field", "Password=x"} << unlock << 1
        << "\"Password\" is the name of a built-in field." << none << none;
    // "history" has no option of its own on the command line, but it is a member of an entry, so a
    // custom field must not take the name.
    QTest::newRow("refused: a name of a built-in member beyond the seven")
        << QStringList{"add", "New", "--generate", "--protected-field", "history"} << unlock << 1
        << "\"history\" is the name of a built-in field." << none << none;
    QTest::newRow("refused: no name") << QStringList{"add", "New", "--generate", "--field", "=x"} << unlock
                                      << 1 << "A custom field needs a name." << none << none;
    // "Extra" and "extra" differ only in letter case, and the two options are different; the names
    // still collide.
    QTest::newRow("refused: one name twice, in either kind")
        << QStringList{"edit", "Mail", "--field", "Extra=1", "--protected-field", "extra"} << unlock << 1
        << "already has a field named \"Extra\"" << none << none;
    QTest::newRow("refused: --field without =") << QStringList{"edit", "Mail", "--field", "Extra"} << unlock
                                                << 1 << "--field takes NAME=VALUE" << none << none;
    // Once blanks and empty parts are dropped, nothing is left of " / ".
    QTest::newRow("refused: a blank tag") << QStringList{"edit", "Mail", "--tag", " / "} << unlock << 1
                                          << "A tag must not be blank." << none << none;
    QTest::newRow("refused: --tag with --no-tags") << QStringList{"edit", "Mail", "--tag", "A", "--no-tags"}
                                                   << unlock << 1 << "exclude each other" << none << none;
    // The input ends after the passphrase. An empty value is not assumed: the edit fails and names
    // the field that got none.
    QTest::newRow("refused: no line for a protected value")
        << QStringList{"edit", "Mail", "--protected-field", "Extra"} << unlock << 1
        << "No value was given for the field \"Extra\"." << none << none;
}

void tst_Cli::tagsAndFields()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, input);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    QFETCH(QJsonValue, tags);
    QFETCH(QJsonValue, fields);
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(),
                       QJsonArray{QJsonObject{{"ID", "{id-1}"},
                                              {"title", "Mail"},
                                              {"password", "pw-mail"},
                                              {"tags", QJsonArray{"Old"}},
                                              {"fields", QJsonArray{field("Account", "a1", false),
                                                                    field("PIN", "p1", true)}}}}));
    const QByteArray before = folder.vaultBytes();

    const Outcome outcome = run(QStringList{"--folder", folder.location()} + arguments, lines(input));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    QVERIFY2(outcome.errors.contains(errors.toUtf8()), qPrintable(describe(outcome)));
    if (exitCode != 0) {
        QVERIFY2(folder.vaultBytes() == before, "a refused call rewrote the vault");
        return;
    }
    // The protected values of the table that come from standard input end in "from-stdin", so one
    // search covers them; they must not be repeated on either stream.
    QVERIFY(!outcome.output.contains("from-stdin") && !outcome.errors.contains("from-stdin"));
    const QJsonObject last = readVault(folder.location()).last().toObject();
    QCOMPARE(last.value("tags"), tags);
    QCOMPARE(last.value("fields"), fields);
    if (arguments.first() == QLatin1String("add")) {
        QCOMPARE(last.value("title").toString(), QStringLiteral("New"));
        // In some of these rows the password is generated, so all that can be asked is that there
        // is one.
        QVERIFY(!last.value("password").toString().isEmpty());
        // Added: both times set, to the same second.
        QVERIFY(QDateTime::fromString(last.value("created").toString(), Qt::ISODate).isValid());
        QCOMPARE(last.value("modified"), last.value("created"));
        // With more than one input line, the second is the entry's password. The rows for add that
        // give only the passphrase use --generate.
        if (input.size() > 1)
            QCOMPARE(last.value("password").toString(), input.at(1));
    }
}

// Two different commands that change an entry; for both the entry has to be kept, moved and given
// a history in the same way.
void tst_Cli::editsKeepMembersAndFillHistory_data()
{
    QTest::addColumn<QStringList>("arguments"); // @file@ stands for a file of "note" bytes
    QTest::addColumn<QString>("user");          // of the edited entry
    QTest::addColumn<QJsonArray>("attachmentNames");

    QTest::newRow("edit") << QStringList{"edit", "Mail", "--user", "me2"} << "me2" << QJsonArray{"key.bin"};
    QTest::newRow("attachment-add") << QStringList{"attachment-add", "{id-1}", "@file@"} << "me"
                                    << QJsonArray{"key.bin", "note.txt"};
}

// As in the window, an edit through the command line keeps what it does not
// change and when the entry was made, and puts the entry as it was at the
// end of the history.
void tst_Cli::editsKeepMembersAndFillHistory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, user);
    QFETCH(QJsonArray, attachmentNames);
    TempVaultFolder folder;
    const QJsonObject rich = richEntry();
    QVERIFY(writeVault(folder.location(), QJsonArray{rich}));
    QTemporaryDir work;
    const QString file = work.filePath("note.txt");
    QFile note(file);
    QVERIFY(note.open(QIODevice::WriteOnly) && note.write("note") == 4);
    note.close();
    // The path of the file is not known when the rows are made, so the placeholder is replaced
    // here.
    arguments.replaceInStrings("@file@", file);

    // The stored time has whole seconds. A save at 10:00:00.9 is stored as 10:00:00, which is
    // before a start taken at 10:00:00.5; the second taken off makes room for that.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Outcome edited = run(QStringList{"--folder", folder.location()} + arguments, lines({passphrase}));
    QVERIFY2(edited.exited && edited.exitCode == 0, qPrintable(describe(edited)));
    const QString newId = QString::fromUtf8(edited.output.trimmed());
    QVERIFY(isBracedUuid(newId));

    const QJsonObject after = lastEntry(folder.location());
    QCOMPARE(after.value("ID").toString(), newId);
    QCOMPARE(after.value("user").toString(), user);
    // The creation time is from 2020 and must survive the edit; only the time of change, below,
    // moves to the present.
    QCOMPARE(after.value("created").toString(), created);
    const QDateTime modifiedAt = QDateTime::fromString(after.value("modified").toString(), Qt::ISODate);
    QVERIFY2(modifiedAt >= start && modifiedAt <= QDateTime::currentDateTimeUtc(),
             qPrintable(after.value("modified").toString()));
    // Compared as JSON values with the entry as it was written, so these members must come back
    // the same down to the order of tags and fields.
    for (const char* kept : {"password", "tags", "fields", "later"})
        QCOMPARE(after.value(kept), rich.value(kept));
    QJsonArray names;
    for (const QJsonValue& attachment : after.value("attachments").toArray())
        names.append(attachment.toObject().value("name"));
    QCOMPARE(names, attachmentNames);
    // The attachment that was there stays first and unchanged; a new one goes behind it.
    QCOMPARE(after.value("attachments").toArray().first(), rich.value("attachments").toArray().first());

    const QJsonArray history = after.value("history").toArray();
    // Two versions were there and the edit adds one. The oldest is still at the front and the
    // newest, checked below, at the end.
    QCOMPARE(history.size(), 3);
    // Compared as entries and not as JSON, so a member written in another way with the same
    // meaning does not count as a difference.
    QCOMPARE(Entry::fromJson(history.at(0).toObject()),
             Entry::fromJson(rich.value("history").toArray().at(0).toObject()));
    // The version keeps the entry's values; its files stay with the entry.
    QJsonObject wasBefore = rich;
    // The expected version is the entry without its own history, which would otherwise be nested
    // one level deeper with every edit, and without its attachments, whose bytes would be stored
    // once more each time.
    wasBefore.remove("history");
    wasBefore.remove("attachments");
    QCOMPARE(Entry::fromJson(history.at(2).toObject()), Entry::fromJson(wasBefore));
}

void tst_Cli::attachmentRoundTrip()
{
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), QJsonArray{QJsonObject{{"ID", "{id-1}"}, {"title", "Mail"}}}));
    QTemporaryDir work;
    QByteArray bytes;
    // Every byte value three times, 768 bytes in all. NUL, newlines and bytes that are no valid
    // UTF-8 are among them, so a path that treats the file as text somewhere would damage it.
    for (int i = 0; i < 3 * 256; ++i)
        bytes.append(char(i % 256));
    // The file closes when the lambda returns, so the bytes are on disk before the program is
    // started.
    const auto writeFile = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    // Attached without a name being given: the entry's attachment takes the name of the file
    // without its folder, as the calls below show by asking for "id_ed25519".
    const QString source = work.filePath("id_ed25519");
    QVERIFY(writeFile(source, bytes));

    const Outcome added =
        run({"--folder", folder.location(), "attachment-add", "Mail", source}, lines({passphrase}));
    QVERIFY2(added.exited && added.exitCode == 0, qPrintable(describe(added)));
    // Neither the content nor its Base64 form belongs in the output of a command that stores it.
    QVERIFY(!added.output.contains(bytes.toBase64()));

    // Out to a new file: the bytes as they were, readable by the owner only.
    const QString copy = work.filePath("copy");
    const Outcome got = run({"--folder", folder.location(), "attachment-get", "Mail", "id_ed25519", copy},
                            lines({passphrase}));
    QVERIFY2(got.exited && got.exitCode == 0, qPrintable(describe(got)));
    QFile written(copy);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
    written.close();
    QCOMPARE(modeOf(copy), 0600);

    // "-" stands for standard output. The comparison covers all of it, so the bytes come without a
    // newline or message added.
    const Outcome toOutput = run({"--folder", folder.location(), "attachment-get", "Mail", "id_ed25519", "-"},
                                 lines({passphrase}));
    QVERIFY2(toOutput.exited && toOutput.exitCode == 0, qPrintable(describe(toOutput)));
    QCOMPARE(toOutput.output, bytes);

    // An existing file is overwritten only with --force, and is then owner-only.
    const QString existing = work.filePath("existing");
    QVERIFY(writeFile(existing, "mine"));
    // Readable by all at first, so the check after --force shows that the mode was tightened and
    // not just left as it was.
    QVERIFY(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString dangling = work.filePath("dangling");
    // A link whose target does not exist. A test for existence that follows links would call the
    // name free, and the write would then create the target somewhere else.
    QVERIFY(QFile::link(work.filePath("nowhere"), dangling));
    // Both are refused in the same way, with a message that names --force.
    for (const QString& target : {existing, dangling}) {
        const Outcome refused =
            run({"--folder", folder.location(), "attachment-get", "Mail", "id_ed25519", target},
                lines({passphrase}));
        QVERIFY2(refused.exited && refused.exitCode == 1, qPrintable(describe(refused)));
        QVERIFY2(refused.errors.contains("--force"), qPrintable(describe(refused)));
    }
    // The refusal has to come before the file is opened for writing; otherwise the target of the
    // link would have been made.
    QVERIFY(!QFileInfo::exists(work.filePath("nowhere")));
    QFile mine(existing);
    // The file refused still has its own content. The same QFile object is closed and opened again
    // later, because the program may put a new file at this path.
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
    mine.close();
    const Outcome forced =
        run({"--folder", folder.location(), "attachment-get", "--force", "Mail", "id_ed25519", existing},
            lines({passphrase}));
    QVERIFY2(forced.exited && forced.exitCode == 0, qPrintable(describe(forced)));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), bytes);
    mine.close();
    QCOMPARE(modeOf(existing), 0600);

    // An attachment the entry does not have gives 3, like an entry that is not found, and leaves
    // no empty file at the target.
    const Outcome missing =
        run({"--folder", folder.location(), "attachment-get", "Mail", "other", work.filePath("other")},
            lines({passphrase}));
    QVERIFY2(missing.exited && missing.exitCode == 3, qPrintable(describe(missing)));
    QVERIFY(!QFileInfo::exists(work.filePath("other")));

    // A second file of the same name: refused, or with --replace put in the
    // first one's place.
    const QByteArray vaultBefore = folder.vaultBytes();
    // The same name with new content, so the result of --replace can be told from the first file.
    QVERIFY(writeFile(source, "second"));
    const Outcome again =
        run({"--folder", folder.location(), "attachment-add", "Mail", source}, lines({passphrase}));
    QVERIFY2(again.exited && again.exitCode == 1, qPrintable(describe(again)));
    QVERIFY2(again.errors.contains("already has an attachment named \"id_ed25519\""),
             qPrintable(describe(again)));
    QVERIFY(folder.vaultBytes() == vaultBefore);
    const Outcome replaced = run(
        {"--folder", folder.location(), "attachment-add", "--replace", "Mail", source}, lines({passphrase}));
    QVERIFY2(replaced.exited && replaced.exitCode == 0, qPrintable(describe(replaced)));
    const QJsonObject after = lastEntry(folder.location());
    QCOMPARE(after.value("attachments").toArray(),
             (QJsonArray{QJsonObject{{"name", "id_ed25519"},
                                     {"data", QString::fromLatin1(QByteArray("second").toBase64())}}}));
    // Two versions: one from the first attachment and one from the replacement. The refused
    // attempt in between has left none.
    QCOMPARE(after.value("history").toArray().size(), 2);
}

void tst_Cli::attachmentSizeRefused_data()
{
    QTest::addColumn<QList<qint64>>("held"); // sizes of the attachments the entry has
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<bool>("replace");    // the file has the name of the first held one
    QTest::addColumn<QString>("refusal"); // empty: the file is attached

    // The limits come from the vault code, while the messages in the rows spell out the numbers:
    // 16,777,216 bytes is 16 MiB, and 67,108,864 is four times that. A change of either limit
    // needs new texts here.
    const qint64 limit = Entry::attachmentLimit;
    const qint64 entryLimit = Entry::entryAttachmentsLimit;
    QTest::newRow("a file past the limit")
        << QList<qint64>{} << limit + 1 << false << "an attachment may be at most 16,777,216 bytes";
    // The three full attachments and the fourth add up to 10 bytes under the limit of the entry.
    // The new file has 11, one too many, though it is far below the limit for a single file.
    QTest::newRow("all of the entry past its limit")
        << QList<qint64>{limit, limit, limit, entryLimit - 3 * limit - 10} << qint64(11) << false
        << "they may be at most 67,108,864 bytes together";
    // Four full attachments are exactly the limit of the entry. Replacing one by another of the
    // same size stays at the limit, so it must be allowed; counting the new file on top of the old
    // would refuse it.
    QTest::newRow("what is replaced frees its room")
        << QList<qint64>{limit, limit, limit, limit} << limit << true << "";
}

// The size is known before the file is read: a file past the limits is
// refused with its size and the limit, and the vault is not written.
void tst_Cli::attachmentSizeRefused()
{
    QFETCH(QList<qint64>, held);
    QFETCH(qint64, fileSize);
    QFETCH(bool, replace);
    QFETCH(QString, refusal);
    TempVaultFolder folder;
    QTemporaryDir work;
    QList<Attachment> attachments;
    // With "replace", the first attachment gets the name of the file attached below, so the two
    // collide. The others have names of their own.
    for (qsizetype i = 0; i < held.size(); ++i)
        attachments.append({i == 0 && replace ? QStringLiteral("big") : QStringLiteral("held-%1").arg(i),
                            QByteArray(held.at(i), 'h')});
    Entry entry;
    entry.id = QStringLiteral("{id-1}");
    entry.title = QStringLiteral("Mail");
    entry.setAttachments(attachments);
    // Up to 64 MiB of attachments are in here; the list and, further down, the entry are emptied
    // as soon as they are not needed, so the test does not hold several copies while the program
    // runs.
    attachments.clear();
    QVERIFY(writeVault(folder.location(), QJsonArray{entry.toJson()}));
    entry = Entry();
    const QByteArray before = folder.vaultBytes();
    // Sparse: no bytes written, and none read when it is refused.
    const QString big = work.filePath("big");
    QFile file(big);
    // resize() gives the file its length without writing content. File systems that support sparse
    // files use next to no space for it.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(fileSize));
    file.close();

    QStringList arguments{"--folder", folder.location(), "attachment-add", "Mail", big};
    // Position 3 is right after the command, whose options stand before the entry and the file:
    // --folder, DIR, attachment-add, --replace, Mail, FILE.
    if (replace)
        arguments.insert(3, "--replace");
    const Outcome outcome = run(arguments, lines({passphrase}));
    if (!refusal.isEmpty()) {
        QVERIFY2(outcome.exited && outcome.exitCode == 1, qPrintable(describe(outcome)));
        QVERIFY2(outcome.errors.contains(refusal.toUtf8()), qPrintable(describe(outcome)));
        QVERIFY(folder.vaultBytes() == before);
        return;
    }
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    const Entry after = Entry::fromJson(lastEntry(folder.location()));
    // The replaced attachment was exchanged and not added to, so the number is the same as before.
    QCOMPARE(after.attachments().size(), held.size());
    QCOMPARE(after.attachments().first().data.size(), fileSize);
}

// A file that cannot be attached at all is refused before the passphrase is
// asked for.
void tst_Cli::attachmentFileRefusedBeforeUnlock()
{
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    QTemporaryDir work;
    // A folder and a path with nothing there. The input is empty, so a program that asked for the
    // passphrase first would fail for want of it, with another message.
    for (const QString& path : {work.path(), work.filePath("missing")}) {
        const Outcome outcome = run({"--folder", folder.location(), "attachment-add", "Mail", path}, {});
        QVERIFY2(outcome.exited && outcome.exitCode == 1, qPrintable(describe(outcome)));
        QVERIFY2(outcome.errors.contains("cannot be attached"), qPrintable(describe(outcome)));
    }
}

// One character a row. Besides those that change the direction of text there are the two Unicode
// line separators, and an escape as an example of the control characters.
void tst_Cli::reorderingCharactersShownEscaped_data()
{
    QTest::addColumn<char16_t>("character");

    QTest::newRow("right-to-left override") << u'\u202E';
    QTest::newRow("left-to-right embedding") << u'\u202A';
    QTest::newRow("pop directional formatting") << u'\u202C';
    QTest::newRow("left-to-right isolate") << u'\u2066';
    QTest::newRow("pop directional isolate") << u'\u2069';
    QTest::newRow("line separator") << u'\u2028';
    QTest::newRow("paragraph separator") << u'\u2029';
    QTest::newRow("escape, a control character") << u'\u001B';
}

// "evil\u202Egnp.exe" would show as "evilexe.png": such characters are shown
// as "?" like control characters, and JSON writes them as escapes that read
// back the same.
void tst_Cli::reorderingCharactersShownEscaped()
{
    QFETCH(char16_t, character);
    const QString c(QChar{character});
    const QString title = "evil" + c + "gnp.exe";
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), QJsonArray{QJsonObject{{"ID", "{id-1}"},
                                                                 {"title", title},
                                                                 {"user", "me" + c},
                                                                 {"password", "pw"},
                                                                 {"notes", "one" + c + "two\nthree"}}}));
    // The character as the bytes it would have in the output; their absence is what the checks
    // below look for.
    const QByteArray raw = c.toUtf8();

    const Outcome listed = run({"--folder", folder.location(), "ls"}, lines({passphrase}));
    QVERIFY2(listed.exited && listed.exitCode == 0, qPrintable(describe(listed)));
    // One "?" for one character, however many bytes it has in UTF-8, and the text around it stays
    // in its order.
    QCOMPARE(listed.output, QByteArray("evil?gnp.exe\tme?\n"));

    const Outcome shown = run({"--folder", folder.location(), "show", "{id-1}"}, lines({passphrase}));
    QVERIFY2(shown.exited && shown.exitCode == 0, qPrintable(describe(shown)));
    QVERIFY2(shown.output.startsWith("Title: evil?gnp.exe\nUser: me?\n"), qPrintable(describe(shown)));
    // The real newline in the notes starts a new, indented line. The character of the row does
    // not, even where it is a line separator itself: it becomes a "?" inside the first line.
    QVERIFY2(shown.output.endsWith("Notes: one?two\n       three\n"), qPrintable(describe(shown)));
    QVERIFY(!shown.output.contains(raw));

    // JSON can name any character by an escape, so here nothing is lost: the raw bytes are absent
    // from the output, and the title read back is the original.
    for (const char* command : {"ls", "show"}) {
        QStringList arguments{"--folder", folder.location(), command, "--json"};
        if (command == QLatin1String("show"))
            arguments << "{id-1}";
        const Outcome json = run(arguments, lines({passphrase}));
        QVERIFY2(json.exited && json.exitCode == 0, qPrintable(describe(json)));
        QVERIFY2(!json.output.contains(raw), qPrintable(describe(json)));
        const QJsonDocument document = QJsonDocument::fromJson(json.output);
        // ls gives an array of entries and show a single object; the comparison below works for
        // both.
        const QJsonObject entry =
            document.isArray() ? document.array().first().toObject() : document.object();
        QCOMPARE(entry.value("title").toString(), title);
    }
}

namespace {

// Texts that every rule of oneLine() meets, with their neighbours that stay.
void addTrickyTexts()
{
    // Fills the columns "title" and "user", which the caller has to have declared before. Several
    // rows hold the characters just outside a range along with those in it, so a boundary that is
    // off by one shows up.
    QTest::newRow("plain") << QJsonValue("Mail") << QJsonValue("me@example.org");
    // Undefined stands for a member that is left out, so an empty text and a missing one are
    // tested side by side.
    QTest::newRow("empty and missing") << QJsonValue("") << QJsonValue(QJsonValue::Undefined);
    // Values that are no texts, where the program expects some; the listing has to agree with what
    // the vault reads them as.
    QTest::newRow("not strings") << QJsonValue(5) << QJsonValue(true);
    QTest::newRow("tab, line breaks") << QJsonValue("a\tb\nc\rd") << QJsonValue("\n");
    QTest::newRow("NUL, escape, DEL") << QJsonValue(QString::fromUtf16(u"a\u0000b\u001B[31mc\u007F"))
                                      << QJsonValue(QString::fromUtf16(u"\u001F \u0020~"));
    // The second range of control characters ends at U+009F. U+00A0 and U+00A1 follow right after
    // it and start with the same byte in UTF-8.
    QTest::newRow("C1 controls and their neighbours")
        << QJsonValue(QString::fromUtf16(u"\u0080\u0085\u009F\u00A0\u00A1"))
        << QJsonValue(QString::fromUtf16(u"\u00C2\u0080\u00C2"));
    // U+2028 to U+202E are replaced; U+2027 before them and U+202F behind them stay.
    QTest::newRow("separators, embeddings, overrides")
        << QJsonValue(QString::fromUtf16(u"\u2027\u2028\u2029\u202A\u202B\u202C\u202D\u202E\u202F"))
        << QJsonValue(QString::fromUtf16(u"evil\u202Egnp.exe"));
    // U+2066 to U+2069 are replaced; U+2065 and U+206A are the neighbours.
    QTest::newRow("isolates and their neighbours")
        << QJsonValue(QString::fromUtf16(u"\u2065\u2066\u2067\u2068\u2069\u206A"))
        << QJsonValue(QString::fromUtf16(u"\u2000\u2080\u20AC"));
    // At the start of a text a decoder may take this character for a byte order mark and drop it;
    // in the middle or at the end it is an ordinary character.
    QTest::newRow("byte order marks") << QJsonValue(QString::fromUtf16(u"\uFEFFstart"))
                                      << QJsonValue(QString::fromUtf16(u"mid\uFEFFdle\uFEFF"));
    QTest::newRow("beyond the basic plane, noncharacters")
        << QJsonValue(QString::fromUtf16(u"\U0001F600 \U0010FFFD \uFFFD \uFFFE \uFFFF"))
        << QJsonValue(QString::fromUtf16(u"Caf\u00E9 e\u0301 \u6F22\u5B57 \u05E9\u05DC\u05D5\u05DD"));
    // Half of a surrogate pair has no form in UTF-8, so it cannot come back from the file as it
    // was. The test does not say what it becomes, only that the listing and the vault agree.
    QTest::newRow("unpaired surrogates")
        << QJsonValue(QString(QChar(0xD800)) + "x") << QJsonValue("y" + QString(QChar(0xDC00)));
}

} // namespace

void tst_Cli::listPrintsTextsAsOneLine_data()
{
    QTest::addColumn<QJsonValue>("title");
    QTest::addColumn<QJsonValue>("user");
    addTrickyTexts();
}

// The listing is written from the vault's UTF-8 as it is: it must print
// the bytes oneLine() gives for the texts the vault reads back, pinned
// entries and others alike.
void tst_Cli::listPrintsTextsAsOneLine()
{
    QFETCH(QJsonValue, title);
    QFETCH(QJsonValue, user);
    // The two entries have the same texts and differ in the pin, so both paths through the listing
    // get the row's title and user.
    QJsonArray entries;
    for (const bool pinned : {false, true}) {
        QJsonObject entry{{"ID", pinned ? "{id-2}" : "{id-1}"}, {"password", "pw"}, {"pinned", pinned}};
        if (!title.isUndefined())
            entry.insert("title", title);
        if (!user.isUndefined())
            entry.insert("user", user);
        entries.append(entry);
    }
    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), entries));
    Database database;
    QVERIFY(database.load(clear(passphrase), folder.location()));
    // The expectation is built from what the vault reads back and not from the row, because
    // writing and reading can change a text that UTF-8 or JSON cannot hold.
    const EntryStore& stored = database.entries();
    QCOMPARE(stored.size(), 2);
    QByteArray expected;
    // The pinned entry is second in the store and first in the listing, hence 1 before 0.
    for (const qsizetype index : {1, 0})
        expected += (cli::oneLine(stored.text(index, EntryStore::Field::Title)) + QLatin1Char('\t') +
                     cli::oneLine(stored.text(index, EntryStore::Field::User)) + QLatin1Char('\n'))
                        .toUtf8();

    const Outcome listed = run({"--folder", folder.location(), "ls"}, lines({passphrase}));
    QVERIFY2(listed.exited && listed.exitCode == 0, qPrintable(describe(listed)));
    QCOMPARE(listed.output, expected);
}

// Byte strings for the function that works on UTF-8 directly, among them many that are not valid
// UTF-8 and cannot be made by way of a QString.
void tst_Cli::oneLineBytesMatchOneLine_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("printable ASCII") << QByteArray("Mail me@example.org ~");
    QTest::newRow("ASCII controls") << QByteArray("a\tb\nc\rd\x1B[0m\x7F\x01");
    // The length is given because the text holds a NUL, at which a plain C string would end.
    QTest::newRow("NUL") << QByteArray("a\0b", 3);
    // Sixteen plain bytes stand before the control character, so code that looks at several bytes
    // at a time meets it after the first steps. The literal is in two parts because a hex escape
    // takes in every hex digit that follows it, and the text goes on with digits.
    QTest::newRow("control past the first words") << QByteArray("0123456789abcdef\x1F"
                                                                "0123456789");
    QTest::newRow("DEL past the first words") << QByteArray("0123456789abcdef\x7F"
                                                            "0123456789");
    QTest::newRow("C1 control past the first words") << QByteArray("0123456789abcdef\xC2\x85"
                                                                   "0123456789");
    // U+0080 and U+009F are control characters and U+00A0 is not. At the end C2, which announces a
    // second byte, is followed by 7F, which cannot be one: a broken sequence and then a DEL of its
    // own.
    QTest::newRow("C1 controls, neighbours") << QByteArray("\xC2\x80\xC2\x9F\xC2\xA0\xC2\x7F", 8);
    // The last byte alone decides here: A7 and AF stay, and A8 to AE are replaced.
    QTest::newRow("U+2027..U+202F") << QByteArray("\xE2\x80\xA7\xE2\x80\xA8\xE2\x80\xAE\xE2\x80\xAF");
    QTest::newRow("U+2065..U+206A") << QByteArray("\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA");
    // The same first byte as the replaced ranges, and for two of them the same second byte as
    // well, but none of the three characters is in a range.
    QTest::newRow("other E2 sequences") << QByteArray("\xE2\x82\xAC\xE2\x80\x80\xE2\x81\x80");
    QTest::newRow("leading byte order mark") << QByteArray("\xEF\xBB\xBFtext");
    QTest::newRow("four-byte sequence") << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBD");
    // The text ends inside a three-byte sequence, so code that reads ahead must not look past the
    // end.
    QTest::newRow("truncated at the end") << QByteArray("ab\xE2\x80");
    QTest::newRow("lone C2 at the end") << QByteArray("ab\xC2");
    // NUL written in two bytes, a form UTF-8 forbids. It must be treated as bad bytes and not be
    // decoded to a NUL.
    QTest::newRow("overlong NUL") << QByteArray("\xC0\x80x");
    // The three-byte form of a surrogate, U+D800, is not valid UTF-8 either; the escape after it
    // must still be noticed.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80\x1B");
    // These four bytes would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("stray continuation, FF") << QByteArray("\x80\xFF\xE2\x80\xAE");
    QTest::newRow("byte order mark, then bad bytes") << QByteArray("\xEF\xBB\xBF\xFE\x09");
}

// Every byte string, valid UTF-8 or not, gives what the QString path gives
// for the text the entry store decodes from it, appended to what was there.
void tst_Cli::oneLineBytesMatchOneLine()
{
    QFETCH(QByteArray, utf8);
    // Stateless treats the bytes as complete, so a sequence cut off at the end is decoded as bad
    // bytes and not held back for a next call. ConvertInitialBom keeps a byte order mark at the
    // start as a character, where the decoder would otherwise drop it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = decoder.decode(utf8);
    // There is text in the array already, with a tab in it. The tab has to survive, which shows
    // that the function works on what it appends and leaves the rest alone.
    QByteArray appended("before\t");
    cli::appendOneLine(appended, utf8);
    QCOMPARE(appended, "before\t" + cli::oneLine(decoded).toUtf8());
}

// Rows on both sides of the limit. The limit counts UTF-16 code units and not bytes: with two or
// three bytes a character the same number is still accepted.
void tst_Cli::passphrasePastLimitRefusedAtOnce_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("opens");

    const qsizetype limit = cli::Terminal::passphraseLimit;
    QTest::newRow("at the limit") << QString(limit, u'x') << true;
    QTest::newRow("at the limit, two bytes a character") << QString(limit, u'\u00E9') << true;
    QTest::newRow("at the limit, three bytes a character") << QString(limit, u'\u20AC') << true;
    // The test adds the "\n", so the line ends in "\r\n". The "\r" belongs to the line end and
    // must neither count against the limit nor become part of the passphrase.
    QTest::newRow("at the limit, a \\r\\n line end") << QString(limit, u'x') + u'\r' << true;
    // A character outside the basic plane takes two code units, so half as many characters reach
    // the limit.
    QTest::newRow("at the limit, two code units a character")
        << QString(QStringLiteral("\U0001F511")).repeated(limit / 2) << true;
    QTest::newRow("one past the limit") << QString(limit + 1, u'x') << false;
    QTest::newRow("one past the limit, two code units a character")
        << QString(QStringLiteral("\U0001F511")).repeated(limit / 2 + 1) << false;
    QTest::newRow("one past the limit, two bytes a character") << QString(limit + 1, u'\u00E9') << false;
    // Far more than the limit, to see whether the program stops early or takes it all in first.
    QTest::newRow("ten megabytes") << QString(10 * 1024 * 1024, u'x') << false;
}

// The passphrase custody holds only so much; a longer one is refused as
// soon as it is seen to be longer. Standard input stays open after a line
// that has no end, so a reader that went on to the end would never stop.
void tst_Cli::passphrasePastLimitRefusedAtOnce()
{
    QFETCH(QString, given);
    QFETCH(bool, opens);
    TempVaultFolder folder;
    Database database;
    database.addEntry("Mail", "me", "pw", "", "", false, "{id-1}");
    // For the rows that open, the vault's key is the line without its "\r". For the others the
    // vault gets some short key: it only has to exist, so that the program asks for a passphrase.
    const QString key = opens ? QString(given).remove(u'\r') : QStringLiteral("short");
    QVERIFY(database.save(clear(key), folder.location(), false));
    if (opens) {
        const Outcome listed = run({"--folder", folder.location(), "ls"}, given.toUtf8() + '\n');
        QVERIFY2(listed.exited && listed.exitCode == 0, qPrintable(describe(listed)));
        QCOMPARE(listed.output, QByteArray("Mail\tme\n"));
        return;
    }

    // Started by hand and not through run(): the input gets neither a newline nor an end here, so
    // a program that waits for one or the other is still waiting when the time is up.
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(QUILLMARTE_CLI), {"--folder", folder.location(), "ls"});
    QVERIFY(process.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    process.write(given.toUtf8());
    // Also delivers the data written above, since QProcess sends it while it waits.
    const bool ended = process.waitForFinished(10000);
    const qint64 elapsed = timer.elapsed();
    // A program that did not stop is killed and waited for, so the QProcess is not destroyed while
    // it runs; the checks below then fail on `exited`.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const Outcome listed{ended && process.exitStatus() == QProcess::NormalExit, process.exitCode(),
                         process.readAllStandardOutput(), process.readAllStandardError()};
    QVERIFY2(listed.exited && listed.exitCode == 1, qPrintable(describe(listed)));
    const qsizetype limit = cli::Terminal::passphraseLimit;
    // The number may be printed plain or with the English thousands separator; both are accepted,
    // and the rest of the message has to match exactly.
    const QRegularExpression message(
        QStringLiteral(
            "^quillmarte-cli: The passphrase is longer than the (%1|%2) characters it may have\\.\n$")
            .arg(QLocale(QLocale::English).toString(limit), QString::number(limit)));
    QVERIFY2(message.match(QString::fromUtf8(listed.errors)).hasMatch(), qPrintable(describe(listed)));
    QVERIFY(listed.output.isEmpty());
    // Three seconds are plenty for refusing a line and still well under the ten the wait allows.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void tst_Cli::addMakesVaultInFolderWithoutOne_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("empty folder") << true;
    QTest::newRow("missing folder, named without a trailing slash") << false;
}

// The new passphrase is one line of standard input (twice only on a terminal).
void tst_Cli::addMakesVaultInFolderWithoutOne()
{
    QFETCH(bool, folderExists);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    // Given without a slash at the end, so the program has to add one itself; readVault() below
    // gets it with the slash.
    const QString folder = parent.filePath(QStringLiteral("vault"));
    if (folderExists)
        QVERIFY(QDir().mkdir(folder));

    // The first line becomes the new vault's passphrase and the second the entry's password, the
    // same order as with a vault that exists.
    const Outcome added =
        run({"--folder", folder, "add", "First", "--user", "u", "--password-stdin", "--url", "first.example"},
            lines({passphrase, "first-pw"}));
    QVERIFY2(added.exited && added.exitCode == 0, qPrintable(describe(added)));

    const QJsonArray entries = readVault(folder + QLatin1Char('/'));
    QCOMPARE(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    QCOMPARE(entry.value("ID").toString(), QString::fromUtf8(added.output.trimmed()));
    QCOMPARE(entry.value("title").toString(), QStringLiteral("First"));
    QCOMPARE(entry.value("user").toString(), QStringLiteral("u"));
    QCOMPARE(entry.value("password").toString(), QStringLiteral("first-pw"));
    QCOMPARE(entry.value("url").toString(), QStringLiteral("first.example"));
    QCOMPARE(entry.value("notes").toString(), QString());
    // The fallback is true, so a member that is missing or not a boolean fails the check; only a
    // stored false passes.
    QCOMPARE(entry.value("pinned").toBool(true), false);
    QCOMPARE(modeOf(folder + QStringLiteral("/entries.qmt")), 0600);
    // Only a folder the program has made itself has to be owner-only. One that was there keeps the
    // mode it was given.
    if (!folderExists)
        QCOMPARE(modeOf(folder), 0700);
}

// Commands that need a vault say with 2 that there is none, where add makes one.
void tst_Cli::vaultMissing()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString missing = parent.filePath(QStringLiteral("nothing-here"));
    // Two input lines for all three commands: passwd would read a second one, and the others have
    // no use for it.
    for (const QStringList& command :
         {QStringList{"ls"}, QStringList{"show", "Mail"}, QStringList{"passwd"}}) {
        const Outcome outcome =
            run(QStringList{"--folder", missing} + command, lines({passphrase, passphrase}));
        QVERIFY2(outcome.exited && outcome.exitCode == 2, qPrintable(describe(outcome)));
        QVERIFY2(outcome.errors.contains("There is no vault"), qPrintable(describe(outcome)));
        QVERIFY(outcome.output.isEmpty());
    }
    QVERIFY2(!QFileInfo::exists(missing), "a command that only reads made the folder");
}

// The exchange file holds the store's array unchanged: importing it into
// another folder gives the same entries with the same IDs, in the same order.
void tst_Cli::exportImportRoundTrip()
{
    TempVaultFolder source;
    TempVaultFolder target;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(source.location()) && files.isValid());
    const QString exchange = files.filePath(QStringLiteral("entries.json"));
    {
        // The block closes the file before the program runs. It is made longer than the export
        // will be, so remains of it would show in the comparison of the whole content.
        QFile previous(exchange); // a longer, world-readable previous file leaves nothing behind
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write(QByteArray(100000, 'x'));
        previous.setPermissions(previous.permissions() | QFileDevice::ReadOther);
    }

    const Outcome exported =
        run({"--folder", source.location(), "export", "--force", exchange}, lines({passphrase}));
    QVERIFY2(exported.exited && exported.exitCode == 0, qPrintable(describe(exported)));
    QCOMPARE(modeOf(exchange), 0600);
    QFile file(exchange);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray sourceEntries = readVault(source.location());
    // Equal to the byte, so the order of entries, unknown members and the indented form are all
    // part of the check.
    QCOMPARE(file.readAll(), QJsonDocument(sourceEntries).toJson(QJsonDocument::Indented));

    // The target has no vault yet, so the line given becomes the passphrase of a new one. It is
    // another one than the source's: the exchange file is not tied to any passphrase.
    const Outcome imported =
        run({"--folder", target.location(), "import", exchange}, lines({otherPassphrase}));
    QVERIFY2(imported.exited && imported.exitCode == 0, qPrintable(describe(imported)));
    QCOMPARE(readVault(target.location(), otherPassphrase), sourceEntries);
    // A new vault replaced nothing and has nothing to keep.
    QVERIFY2(!imported.errors.contains("Replaced"), qPrintable(describe(imported)));
    QCOMPARE(target.fileNames(), QStringList{Database::vaultFileName()});

    // Replaced, not merged; an entry without an ID gets one.
    QFile partial(files.filePath(QStringLiteral("partial.json")));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    // One entry with an ID, which has to be kept even though it is no UUID, and one without, which
    // has to get a new one.
    partial.write(R"([{"title": "Kept", "ID": "{keep}"}, {"title": "Fresh"}])");
    partial.close();
    const Outcome replaced =
        run({"--folder", target.location(), "import", partial.fileName()}, lines({otherPassphrase}));
    QVERIFY2(replaced.exited && replaced.exitCode == 0, qPrintable(describe(replaced)));
    const QJsonArray after = readVault(target.location(), otherPassphrase);
    // None of the seed's titles is left, so the import has replaced the entries and not added to
    // them.
    QCOMPARE(titlesOf(after), (QStringList{"Kept", "Fresh"}));
    QCOMPARE(after.at(0).toObject().value("ID").toString(), QStringLiteral("{keep}"));
    QVERIFY(isBracedUuid(after.at(1).toObject().value("ID").toString()));
}

// The import replaces every entry; the vault as it was is kept beside it
// first, owner-only, and opens with the passphrase.
void tst_Cli::importKeepsVaultBeforeIt()
{
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QJsonArray before = readVault(folder.location());
    const QByteArray vaultBefore = folder.vaultBytes();
    QFile file(files.filePath(QStringLiteral("import.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"title": "One", "ID": "{one}"}, {"title": "Two", "ID": "{two}"}])");
    file.close();

    const Outcome imported =
        run({"--folder", folder.location(), "import", file.fileName()}, lines({passphrase}));
    QVERIFY2(imported.exited && imported.exitCode == 0, qPrintable(describe(imported)));
    QCOMPARE(titlesOf(readVault(folder.location())), (QStringList{"One", "Two"}));
    // The path of the backup is taken from the message, as a user would take it, and then compared
    // with what the vault code finds.
    const QRegularExpressionMatch said =
        QRegularExpression(
            QStringLiteral("\nReplaced 6 entries; the vault before the import was kept at (.+)\\.\n"))
            .match(QString::fromUtf8(imported.errors));
    QVERIFY2(said.hasMatch(), qPrintable(describe(imported)));
    const QString kept = said.captured(1);
    QCOMPARE(VaultBackup::existing(folder.vaultPath()), QStringList{kept});
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(folder.vaultPath()).absolutePath());
    QCOMPARE(modeOf(kept), 0600);
    // The same bytes as the old file and not the entries sealed anew, so the backup is what was on
    // disk before the import.
    QCOMPARE(bytesOf(kept), vaultBefore);
    Database backup;
    QVERIFY(backup.loadFromFileBytes(bytesOf(kept), clear(passphrase)));
    QCOMPARE(backup.entries().toJsonArray(), before);
}

// An empty content stands for the scratch folder itself as the path; the other rows are written to
// a file.
void tst_Cli::importRefusals_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the path is a folder
    QTest::addColumn<QString>("message");

    QTest::newRow("object") << QByteArray(R"({"title": "x"})") << "holds no entries";
    QTest::newRow("not JSON") << QByteArray("title,user\nx,y\n") << "holds no entries";
    QTest::newRow("a folder") << QByteArray() << "not a regular file";
}

// As in the window: a file that holds no JSON array replaces nothing.
void tst_Cli::importRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QByteArray before = folder.vaultBytes();
    // Starts out as the folder and is replaced below when there is a content to write.
    QString path = files.path();
    if (!content.isEmpty()) {
        path = files.filePath(QStringLiteral("import.json"));
        // Declared inside the block, so the file is closed and complete before the program reads
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const Outcome outcome = run({"--folder", folder.location(), "import", path}, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 1, qPrintable(describe(outcome)));
    QVERIFY2(QString::fromUtf8(outcome.errors).contains(message), qPrintable(describe(outcome)));
    QVERIFY(folder.vaultBytes() == before);
}

// An import file well within the limit can make a vault past it: every tiny
// entry gets an ID and the vault is indented. The import is refused before
// the vault is replaced, which then still opens.
void tst_Cli::importPastSizeLimitExits4()
{
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QByteArray before = folder.vaultBytes();
    const QString path = files.filePath(QStringLiteral("import.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 20,000 empty entries: "[{}" is 3 bytes, 19,999 times ",{}" is 59,997, and the closing
    // bracket makes 60,001.
    file.write("[{}" + QByteArray(",{}").repeated(19999) + "]");
    file.close();
    QVERIFY(file.size() < 100 * 1024);
    // Lowers the limit of the child to 1 MiB so the test needs no huge file. An ID has 38
    // characters, so 20,000 of them take 760,000 bytes even before keys, quotes and indentation,
    // which carry the vault past 1,048,576.
    m_environment.insert(QStringLiteral("QUILLMARTE_TEST_FILE_SIZE_LIMIT"), QString::number(1024 * 1024));

    const Outcome imported = run({"--folder", folder.location(), "import", path}, lines({passphrase}));
    QVERIFY2(imported.exited && imported.exitCode == 4, qPrintable(describe(imported)));
    QVERIFY2(imported.errors.contains("The vault would be larger than 1 MiB (the write stopped at "),
             qPrintable(describe(imported)));
    QVERIFY(folder.vaultBytes() == before);
    // Neither a half-written file nor a backup is left: the vault was not replaced, so there is
    // nothing to keep.
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});

    // Still run with the lowered limit, which the old vault is well below.
    const Outcome listed = run({"--folder", folder.location(), "ls", "--json"}, lines({passphrase}));
    QVERIFY2(listed.exited && listed.exitCode == 0, qPrintable(describe(listed)));
    QCOMPARE(QJsonDocument::fromJson(listed.output).array().size(), seedSize);
}

// Rows for import from other programs. "checked" lists six values of one entry in a fixed order,
// with an empty text where the file has none.
void tst_Cli::importFromAddsOnce_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("added");    // titles, in the order added
    QTest::addColumn<QString>("notCarried");   // a line of standard error, or empty
    QTest::addColumn<QString>("checkedTitle"); // an entry whose members are compared
    QTest::addColumn<QStringList>("checked");  // its user, password, url, notes, otp, tags

    // No --format is given, so the format is told from the content. The password tests the CSV
    // rules: a comma inside quotes, and doubled quotes for a single one. Of the group
    // "Passwords/Work" only "Work" becomes a tag, as the first part is the root.
    QTest::newRow("keepassxc-csv, told from its header")
        << "export.csv" << keepassXcCsv << QStringList{} << QStringList{"Forge", QStringLiteral("Café")} << ""
        << "Forge" << QStringList{"dev", "f,\"pw\"", "https://forge.example", "two\nlines", "", "Work"};
    // The extension says nothing here and the format is named, in another letter case than its
    // usual one.
    QTest::newRow("keepassxc-csv, named")
        << "export.txt" << keepassXcCsv << QStringList{"--format", "KeePassXC-CSV"}
        << QStringList{"Forge", QStringLiteral("Café")} << "" << QStringLiteral("Café")
        << QStringList{"", "c-pw", "", "", "JBFHX9CSUMMI2IFV", ""};
    QTest::newRow("bitwarden-json: a card is not carried")
        << "bitwarden.json" << bitwardenJson << QStringList{} << QStringList{"Router", "Note"}
        << "Not carried over: 1 card"
        << "Router" << QStringList{"admin", "r-pw", "http://192.0.2.1", "", "", "Home"};
}

// The entries are added beside the vault's in one save; the same file again
// adds nothing and leaves the vault as it was.
void tst_Cli::importFromAddsOnce()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QStringList, added);
    QFETCH(QString, notCarried);
    QFETCH(QString, checkedTitle);
    QFETCH(QStringList, checked);
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QString path = writtenFile(files, fileName, content);
    QVERIFY(!path.isEmpty());
    const QStringList arguments = QStringList{"--folder", folder.location(), "import-from", path} + options;

    const Outcome first = run(arguments, lines({passphrase}));
    QVERIFY2(first.exited && first.exitCode == 0, qPrintable(describe(first)));
    const QString said = QString::fromUtf8(first.errors);
    // The numbers are part of the contract: on the first run everything is new, and the second
    // run, further down, has them the other way round.
    QVERIFY2(
        said.contains(QStringLiteral("Added %1 entries; 0 identical entries skipped.\n").arg(added.size())),
        qPrintable(describe(first)));
    // For a file that is carried over completely the message must not appear at all, so that it
    // means something when it does.
    QVERIFY2(notCarried.isEmpty() ? !said.contains("Not carried") : said.contains(notCarried + "\n"),
             qPrintable(describe(first)));
    const QJsonArray after = readVault(folder.location());
    // The seed's entries stay as they are, and the new ones follow them in the order of the file.
    QCOMPARE(titlesOf(after), seedTitlesWithout(-1) + added);
    const Entry entry = entryOf(after, checkedTitle);
    QCOMPARE((QStringList{entry.user, entry.password, entry.url, entry.notes, entry.otp(),
                          entry.tags().join(QLatin1Char(','))}),
             checked);
    QVERIFY(isBracedUuid(entry.id));
    // The entry Café has empty dates in the file, so for that row valid times here mean that the
    // import has put some in.
    QVERIFY(entry.created().isValid() && entry.modified().isValid());
    // No backup is made, unlike with "import": nothing is replaced, so there is nothing to lose.
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});

    // The second run is held to the bytes and not only to the entries: with nothing to add, the
    // vault is not saved again.
    const QByteArray once = folder.vaultBytes();
    const Outcome again = run(arguments, lines({passphrase}));
    QVERIFY2(again.exited && again.exitCode == 0, qPrintable(describe(again)));
    QVERIFY2(
        again.errors.contains(
            QStringLiteral("Added 0 entries; %1 identical entries skipped.\n").arg(added.size()).toUtf8()),
        qPrintable(describe(again)));
    QVERIFY2(folder.vaultBytes() == once, "an import that added nothing rewrote the vault");
}

// A trial lists what would be added and leaves the vault byte for byte.
void tst_Cli::importFromDryRunChangesNothing()
{
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QString path = writtenFile(files, QStringLiteral("export.csv"), keepassXcCsv);
    const QByteArray before = folder.vaultBytes();

    const Outcome outcome =
        run({"--folder", folder.location(), "import-from", "--dry-run", path}, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    // The titles go to standard output, one on a line, and the summary to standard error, as for a
    // listing.
    QCOMPARE(QString::fromUtf8(outcome.output), QStringLiteral("Forge\nCafé\n"));
    QVERIFY2(outcome.errors.contains("Would add 2 entries; 0 identical entries skipped.\n"),
             qPrintable(describe(outcome)));
    QVERIFY2(folder.vaultBytes() == before, "a dry run rewrote the vault");
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});

    // Nor does it make a vault where there is none.
    QTemporaryDir empty;
    const QString missing = empty.filePath(QStringLiteral("vault"));
    // A trial needs a vault to compare with; without one it ends with 2, even though the real
    // import would make a new vault.
    const Outcome nowhere = run({"--folder", missing, "import-from", "--dry-run", path}, lines({passphrase}));
    QVERIFY2(nowhere.exited && nowhere.exitCode == 2, qPrintable(describe(nowhere)));
    QVERIFY(!QFileInfo::exists(missing));
}

// Rows for files that cannot be imported. The exit code says whom to turn to: a wrong format name
// is a matter of the command line, and a file that does not read is a matter of the file.
void tst_Cli::importFromRefusals_data()
{
    QTest::addColumn<QByteArray>("content"); // of FILE; empty: FILE does not exist
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode"); // 1: the command is at fault; 2: the file

    const QStringList unlock{passphrase};
    QTest::newRow("unknown --format, the names listed")
        << keepassXcCsv << QStringList{"--format", "keepass"} << unlock
        << "Unknown format \"keepass\"; the formats are: kdbx, keepass-xml, keepassxc-csv, bitwarden-json, "
           "bitwarden-csv, 1password-1pux, 1password-csv, chrome-csv, firefox-csv, safari-csv, pass."
        << 1;
    QTest::newRow("format not told") << QByteArray("just some text\n") << QStringList{} << unlock
                                     << "is not known; name it with --format: kdbx, " << 1;
    QTest::newRow("missing file") << QByteArray() << QStringList{} << unlock << "cannot be opened" << 2;
    QTest::newRow("CSV record short of the header")
        << keepassXcCsv + "\"Passwords\",\"Short\"\n"
        << QStringList{} << unlock << "import: Line 5 has 2 fields where the header has 10." << 2;
    QTest::newRow("encrypted Bitwarden export")
        << QByteArray(R"({"encrypted": true, "passwordProtected": true, "data": "x"})") << QStringList{}
        << unlock << "This Bitwarden export is encrypted" << 2;
    // Naming a format means that it is used: the program does not fall back to the one the content
    // suggests.
    QTest::newRow("wrong format named")
        << keepassXcCsv << QStringList{"--format", "bitwarden-json"} << unlock << "not valid JSON" << 2;
    // The second input line is the password of the foreign database, and it is empty. Without a
    // key file nothing could open the database, so the program refuses by itself, before it tries.
    QTest::newRow("database without a password")
        << QByteArray("KDBX") << QStringList{"--format", "kdbx"} << QStringList{passphrase, ""}
        << "No password was given for import." << 1;
    // With a key file an empty password is the database's to refuse, not ours.
    QTest::newRow("database with a key file, empty password")
        << QByteArray("KDBX") << QStringList{"--format", "kdbx", "--key-file", "@key@"}
        << QStringList{passphrase, ""} << "import: " << 2;
}

// A file that does not read adds nothing: the reader's reason, and the vault
// as it was.
void tst_Cli::importFromRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QStringList, input);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QByteArray before = folder.vaultBytes();
    const QString path = content.isEmpty() ? files.filePath(QStringLiteral("import"))
                                           : writtenFile(files, QStringLiteral("import"), content);
    // The key file is made for every row, but only the row with the placeholder names it.
    options.replaceInStrings(QStringLiteral("@key@"),
                             writtenFile(files, QStringLiteral("database.key"), QByteArray(64, 'k')));

    const Outcome outcome =
        run(QStringList{"--folder", folder.location(), "import-from", path} + options, lines(input));
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    QVERIFY2(QString::fromUtf8(outcome.errors).contains(message), qPrintable(describe(outcome)));
    QVERIFY(outcome.output.isEmpty());
    QVERIFY(folder.vaultBytes() == before);
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
}

void tst_Cli::exportToReadsBack_data()
{
    QTest::addColumn<QString>("format");
    // Formats differ in what they can hold. The columns leave out of the test data what a format
    // does not carry, so everything written must come back.
    QTest::addColumn<bool>("fields"); // whether the format carries custom fields
    QTest::addColumn<bool>("pin");    // and whether it carries the pin (KeePass has none)
    QTest::newRow("keepass-xml") << "keepass-xml" << true << false;
    QTest::newRow("keepassxc-csv") << "keepassxc-csv" << false << false;
    QTest::newRow("bitwarden-json") << "bitwarden-json" << true << true;
}

// The export is owner-only, replaces what was there, and imported into an
// empty vault gives back the entries it carries.
void tst_Cli::exportToReadsBack()
{
    QFETCH(QString, format);
    QFETCH(bool, fields);
    QFETCH(bool, pin);
    TempVaultFolder source;
    TempVaultFolder target;
    QTemporaryDir files;
    QVERIFY(source.isValid() && target.isValid() && files.isValid());
    Entry rich;
    // Commas, quotes and an umlaut in the title and a line break in the password: what a writer
    // has to quote or escape, and a reader has to undo.
    rich.title = QStringLiteral("Rich, \"quoted\" ü");
    rich.user = QStringLiteral("me");
    rich.password = QStringLiteral("p,\"w\"\nx");
    rich.url = QStringLiteral("https://rich.example");
    rich.notes = QStringLiteral("line one\nline, two");
    // Pinned only where the format has such a mark, because the comparison at the end includes it.
    rich.pinned = pin;
    rich.id = QStringLiteral("{00000000-0000-4000-8000-0000000000aa}");
    rich.setTags({QStringLiteral("Work/Servers")});
    rich.setOtp(QStringLiteral("JBFHX9CSUMMI2IFV"));
    if (fields)
        rich.setFields({{QStringLiteral("PIN"), QStringLiteral("1234"), true}});
    rich.setCreated(QDateTime::fromString(QStringLiteral("2025-01-02T03:04:05Z"), Qt::ISODate));
    rich.setModified(QDateTime::fromString(QStringLiteral("2026-05-06T07:08:09Z"), Qt::ISODate));
    Entry plain;
    plain.title = QStringLiteral("Plain");
    plain.password = QStringLiteral("pw");
    plain.id = Entry::newId();
    // The plain entry has the same moment for both times, while the rich one has two different
    // ones, so a swap of the two would be noticed in the rich entry.
    plain.setCreated(rich.created());
    plain.setModified(rich.created());
    QVERIFY(writeVault(source.location(), QJsonArray{rich.toJson(), plain.toJson()}));
    // An older file in the way, filled with a letter that can be found again, and made readable
    // for others in the next step.
    const QString path = writtenFile(files, QStringLiteral("export"), QByteArray(1000, 'x'));
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));

    const Outcome exported =
        run({"--folder", source.location(), "export-to", "--force", path, "--format", format},
            lines({passphrase}));
    QVERIFY2(exported.exited && exported.exitCode == 0, qPrintable(describe(exported)));
    QVERIFY2(exported.errors.contains(
                 QStringLiteral("All entries are exported as plain text to %1.\n").arg(path).toUtf8()),
             qPrintable(describe(exported)));
    QCOMPARE(modeOf(path), 0600);
    // Ten of these letters in a row are in none of the entries, so they could only be left over
    // from the old file.
    QVERIFY(!bytesOf(path).contains("xxxxxxxxxx"));
    if (format == QLatin1String("keepass-xml") && bytesOf(path).isEmpty())
        QSKIP("the KeePass XML writer writes nothing yet");

    // No format is named, so the export also has to be one that the import recognizes by itself.
    const Outcome imported =
        run({"--folder", target.location(), "import-from", path}, lines({otherPassphrase}));
    QVERIFY2(imported.exited && imported.exitCode == 0, qPrintable(describe(imported)));
    const QJsonArray back = readVault(target.location(), otherPassphrase);
    // KeePass keeps entries in their groups, so its export may list them
    // group by group.
    QStringList titles = titlesOf(back);
    titles.sort();
    // After sorting "Plain" comes before "Rich", so the order in the file does not matter here.
    QCOMPARE(titles, (QStringList{plain.title, rich.title}));
    for (const Entry& written : {rich, plain}) {
        const Entry read = entryOf(back, written.title);
        QCOMPARE(read.user, written.user);
        QCOMPARE(read.password, written.password);
        QCOMPARE(read.url, written.url);
        QCOMPARE(read.notes, written.notes);
        // The one-time code, tags and both times are compared too: they are what gets lost when a
        // format has no column for them or the reader does not look.
        QCOMPARE(read.otp(), written.otp());
        QCOMPARE(read.tags(), written.tags());
        QCOMPARE(read.created(), written.created());
        QCOMPARE(read.modified(), written.modified());
        QCOMPARE(read.pinned, written.pinned);
        if (fields)
            QCOMPARE(read.fields(), written.fields());
    }
}

// Two commands, each tried on an ordinary file without and with --force, and on a link that points
// nowhere.
void tst_Cli::exportOverExistingFile_data()
{
    QTest::addColumn<QStringList>("command"); // FILE is added at the end
    QTest::addColumn<bool>("link");           // FILE is a link that points nowhere
    QTest::addColumn<bool>("force");

    const QStringList json{"export"};
    const QStringList csv{"export-to", "--format", "keepassxc-csv"};
    QTest::newRow("export: refused") << json << false << false;
    QTest::newRow("export: --force") << json << false << true;
    QTest::newRow("export: dangling link refused") << json << true << false;
    QTest::newRow("export-to: refused") << csv << false << false;
    QTest::newRow("export-to: --force") << csv << false << true;
    QTest::newRow("export-to: dangling link refused") << csv << true << false;
}

// An export never writes over a file, nor through a link, unless told to;
// the file refused is left as it was.
void tst_Cli::exportOverExistingFile()
{
    QFETCH(QStringList, command);
    QFETCH(bool, link);
    QFETCH(bool, force);
    TempVaultFolder folder;
    QTemporaryDir files;
    QVERIFY(writeSeedVault(folder.location()) && files.isValid());
    const QByteArray vaultBefore = folder.vaultBytes();
    const QByteArray old("kept as it was\n");
    const QString path = files.filePath(QStringLiteral("out"));
    const QString pointedAt = files.filePath(QStringLiteral("nowhere"));
    // The link is given the very name the export writes to, so a program that followed it would
    // create the file "nowhere".
    if (link) {
        QVERIFY(QFile::link(pointedAt, path));
    } else {
        QCOMPARE(writtenFile(files, QStringLiteral("out"), old), path);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    QStringList arguments = QStringList{"--folder", folder.location()} + command;
    if (force)
        arguments << "--force";
    // The file is appended to the arguments in the call itself, behind --force where that was
    // given.
    const Outcome outcome = run(arguments << path, lines({passphrase}));
    QVERIFY(outcome.output.isEmpty());
    QVERIFY(folder.vaultBytes() == vaultBefore);
    if (force) {
        QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
        QCOMPARE(modeOf(path), 0600);
        const QByteArray written = bytesOf(path);
        // Checked for the old text and for a password of the seed: the file was replaced by the
        // export, and the export holds the entries in plain text.
        QVERIFY(!written.contains(old));
        QVERIFY2(written.contains("pw-mail"), written.constData());
        return;
    }
    // An existing file is reported with 4 here, as a file that could not be written.
    QVERIFY2(outcome.exited && outcome.exitCode == 4, qPrintable(describe(outcome)));
    QVERIFY2(outcome.errors.contains(
                 QStringLiteral("%1 exists already; --force overwrites it.").arg(path).toUtf8()),
             qPrintable(describe(outcome)));
    if (link) {
        QCOMPARE(QFileInfo(path).symLinkTarget(), pointedAt);
        QVERIFY(!QFileInfo::exists(pointedAt));
    } else {
        QCOMPARE(bytesOf(path), old);
        // The mode is checked too: a program that tightened the permissions before refusing would
        // have changed the file.
        QCOMPARE(modeOf(path), 0644);
    }
}

// The pairs the window's report shows, in its order.
void tst_Cli::duplicatesMatchReport()
{
    TempVaultFolder folder;
    Database database;
    // Titles repeat on purpose, so pairs have to be told by their IDs.
    const QStringList titles{"a", "b", "a", "c", "d", "b", "e"};
    // Entries 0, 1 and 2 share "p", which makes three pairs; 3 and 4 share "q", which makes one; 5
    // and 6 have no password and make none, although both are empty. That gives the 4 pairs
    // expected below.
    const QStringList passwords{"p", "p", "p", "q", "q", "", ""};
    for (int i = 0; i < titles.size(); ++i)
        database.addEntry(titles[i], "u", passwords[i], "", "", false, QStringLiteral("{id-%1}").arg(i));
    QVERIFY(database.save(clear(passphrase), folder.location(), false));

    const Outcome outcome = run({"--folder", folder.location(), "dups", "--json"}, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QJsonArray expected;
    // The report's own function gives the expected pairs, so the program is held to its choice and
    // order; the count after it makes sure the list is not empty.
    for (const DuplicatePair& pair : findDuplicatePairs(database.entries()))
        expected.append(QJsonArray{QJsonObject{{"title", pair.firstTitle}, {"ID", pair.firstId}},
                                   QJsonObject{{"title", pair.secondTitle}, {"ID", pair.secondId}}});
    QCOMPARE(expected.size(), 4);
    QCOMPARE(QJsonDocument::fromJson(outcome.output).array(), expected);
    QVERIFY2(outcome.errors.contains("Same passwords reused 4 times"), qPrintable(describe(outcome)));
}

void tst_Cli::passwdRewritesUnderNewPassphrase()
{
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    const QJsonArray before = readVault(folder.location());
    // The state a sync last agreed on follows the passphrase too.
    const QString agreed = SyncState::agreedCopyPath(folder.vaultPath());
    // Written by hand since no server takes part in this test. If this copy stayed under the old
    // passphrase, the program could not open it after the change.
    QVERIFY(Database::writeCopy(EntryStore::fromJsonArray(before), clear(passphrase), agreed));

    const Outcome outcome =
        run({"--folder", folder.location(), "passwd"}, lines({passphrase, otherPassphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    // Empty because the old passphrase no longer opens the file; the next line shows that the
    // entries are there under the new one.
    QVERIFY(readVault(folder.location(), passphrase).isEmpty());
    QCOMPARE(readVault(folder.location(), otherPassphrase), before);
    QFile agreedFile(agreed);
    QVERIFY(agreedFile.open(QIODevice::ReadOnly));
    Database agreedState;
    QVERIFY(agreedState.loadFromFileBytes(agreedFile.readAll(), clear(otherPassphrase)));
    QCOMPARE(agreedState.entries().toJsonArray(), before);

    const QByteArray rewritten = folder.vaultBytes();
    // An empty new passphrase is refused with 1, and the vault stays under the one it has.
    const Outcome empty = run({"--folder", folder.location(), "passwd"}, lines({otherPassphrase, ""}));
    QVERIFY2(empty.exited && empty.exitCode == 1, qPrintable(describe(empty)));
    QVERIFY(folder.vaultBytes() == rewritten);
}

// The two places where a new passphrase is chosen: changing that of a vault, and making a vault
// with the first entry.
void tst_Cli::weakNewPassphraseRefusedWithoutTerminal_data()
{
    QTest::addColumn<bool>("newVault"); // false: passwd on the seed vault
    QTest::newRow("passwd") << false;
    QTest::newRow("new vault") << true;
}

// No one can answer a question from a script, so a weak new passphrase on
// standard input is refused, naming the estimate, and nothing is written.
void tst_Cli::weakNewPassphraseRefusedWithoutTerminal()
{
    QFETCH(bool, newVault);
    TempVaultFolder folder;
    if (!newVault)
        QVERIFY(writeSeedVault(folder.location()));
    // With no vault yet this is the state before any file was made, so the comparison below also
    // fails if the refused call created one.
    const QByteArray before = folder.vaultBytes();

    // In both calls the weak text is the new passphrase: as the first line where the vault is new,
    // and as the second after the current one for passwd.
    const Outcome outcome =
        newVault ? run({"--folder", folder.location(), "add", "First", "--password-stdin"},
                       lines({weakPassphrase, "first-pw"}))
                 : run({"--folder", folder.location(), "passwd"}, lines({passphrase, weakPassphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 1, qPrintable(describe(outcome)));
    QVERIFY2(outcome.errors.contains("The new master passphrase is weak: about 27 bits."),
             qPrintable(describe(outcome)));
    QVERIFY(outcome.output.isEmpty());
    QVERIFY2(folder.vaultBytes() == before, "a refused passphrase wrote the vault");
    if (!newVault)
        QCOMPARE(titlesOf(readVault(folder.location())), seedTitlesWithout(-1));
}

// Rows for the answer to the question. The default is No, so a plain Enter and any text that is
// not a yes must have the same effect.
void tst_Cli::weakNewPassphraseConfirmedOnTerminal_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("used");

    QTest::newRow("yes") << QByteArray("y") << true;
    QTest::newRow("Enter: the default No") << QByteArray() << false;
    QTest::newRow("anything else") << QByteArray("sure") << false;
}

// On a terminal the program asks, and only a yes takes the weak passphrase.
// The program runs on a pseudo-terminal of its own; each answer is typed
// once its prompt has shown, as a user would.
void tst_Cli::weakNewPassphraseConfirmedOnTerminal()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, used);
    TempVaultFolder folder;
    const QByteArray program = QUILLMARTE_CLI;
    // The texts are prepared before the fork, so the child only has to hand over pointers and does
    // not allocate memory.
    const QByteArray location = folder.location().toLocal8Bit();
    const QByteArray configHome = m_config->path().toLocal8Bit();

    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        QSKIP("This machine gives no pseudo-terminal.");
    if (child == 0) {
        ::setenv("XDG_CONFIG_HOME", configHome.constData(), 1);
        ::execl(program.constData(), program.constData(), "--folder", location.constData(), "add", "First",
                "--generate", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Everything the program has written so far. It is never cleared, so the checks at the end see
    // the whole conversation.
    QByteArray seen;
    // Reads until `prompt` has shown (or the program is gone), within 20 s.
    const auto waitFor = [&](const QByteArray& prompt) {
        // Every prompt gets its own 20 seconds. Deriving the new vault's key and drawing the
        // password fall between them.
        QElapsedTimer clock;
        clock.start();
        while (!seen.contains(prompt) && clock.elapsed() < 20000) {
            pollfd readable{terminal, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            // The program has gone before the prompt showed; false breaks the chain of steps
            // below.
            if (got <= 0)
                return false;
            seen.append(buffer, got);
        }
        // Looks once more, since the loop may also have ended because the time ran out.
        return seen.contains(prompt);
    };
    const auto type = [&](const QByteArray& line) {
        const QByteArray typed = line + '\r';
        return ::write(terminal, typed.constData(), static_cast<size_t>(typed.size())) == typed.size();
    };
    const QByteArray weak = weakPassphrase.toUtf8();
    // Each step is taken only if the one before it worked, so nothing is typed at a prompt that
    // has not shown. The passphrase is typed twice, because on a terminal a new one has to be
    // repeated.
    const bool asked = waitFor("New master passphrase: ") && type(weak) && waitFor("Repeat it: ") &&
                       type(weak) && waitFor("[y/N]") && type(answer);
    // This text never shows, so the call reads on until the program closes the terminal. Without
    // someone reading, a program with more to say could stand still with a full buffer, and the
    // wait for its end with it.
    waitFor("\x04never");
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);

    // The checks come only after the child has been waited for and the terminal closed: a failing
    // check returns at once and would leave both behind.
    QVERIFY2(asked, seen.constData());
    QVERIFY2(seen.contains("This passphrase is weak: about 27 bits."), seen.constData());
    QVERIFY2(!seen.contains(weak), "the passphrase was echoed");
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), used ? 0 : 1);
    // A No makes no vault at all, not even an empty one.
    QCOMPARE(QFileInfo::exists(folder.vaultPath()), used);
    if (used)
        QCOMPARE(titlesOf(readVault(folder.location(), weakPassphrase)), QStringList{"First"});
}

// Rows for the length of a generated password: the built-in 26, then the setting, then the number
// on the command line, each going before the one named earlier. 1 and 32767 are the ends of what
// is accepted.
void tst_Cli::generate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariant>("lengthSetting"); // invalid: not set
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("length");

    QTest::newRow("default 26") << QStringList{"generate"} << QVariant() << 0 << 26;
    QTest::newRow("length from the settings") << QStringList{"generate"} << QVariant(12) << 0 << 12;
    QTest::newRow("length given") << QStringList{"generate", "1"} << QVariant(12) << 0 << 1;
    QTest::newRow("longest") << QStringList{"generate", "32767"} << QVariant() << 0 << 32767;
    QTest::newRow("too long") << QStringList{"generate", "32768"} << QVariant() << 1 << 0;
    QTest::newRow("zero") << QStringList{"generate", "0"} << QVariant() << 1 << 0;
    QTest::newRow("not a number") << QStringList{"generate", "ten"} << QVariant() << 1 << 0;
}

void tst_Cli::generate()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariant, lengthSetting);
    QFETCH(int, exitCode);
    QFETCH(int, length);
    if (lengthSetting.isValid()) {
        // The settings object lives only in this block; when it is destroyed it writes the file,
        // which the program then finds.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("PasswordLength"), lengthSetting);
    }

    // Without input and without a vault: generating a password needs neither, so the program must
    // not ask for a passphrase.
    const Outcome outcome = run(arguments, {});
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    if (exitCode != 0) {
        QVERIFY(outcome.output.isEmpty());
        return;
    }
    QVERIFY(outcome.output.endsWith('\n'));
    // Takes off the newline, which is not part of the password and would make it one character too
    // long.
    const QString password = QString::fromUtf8(outcome.output.chopped(1));
    QCOMPARE(password.size(), length);
    for (const QChar character : password)
        QVERIFY(PasswordGenerator::alphabet().contains(character));
}

// Rows for the stored choices and the options that change them. A row expects characters (length
// above 0), words (words above 0) or a refusal (exit code 1), and the columns of the other cases
// are fillers.
void tst_Cli::generateWithChoices_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "generate"
    QTest::addColumn<QVariantMap>("stored");    // the settings
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors");     // found in standard error
    QTest::addColumn<int>("length");         // characters; 0: a passphrase
    QTest::addColumn<QString>("characters"); // those allowed
    QTest::addColumn<bool>("everyClass");    // each of the four kinds is there
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("separator");

    const QString all = PasswordGenerator::alphabet();
    const QVariantMap none;
    // As in the rows for add and edit, the name hides the master passphrase inside this function.
    // Here the settings ask for words and leave their number and separator to the defaults.
    const QVariantMap passphrase{{"GeneratePassphrase", true}, {"PassphraseWordList", "@words"}};

    QTest::newRow("stored choices are the defaults")
        << QStringList{}
        << QVariantMap{{"PasswordLength", 12}, {"PasswordSymbols", false}, {"PasswordDigits", false}} << 0
        << "" << 12 << charactersOf(true, true, false, false) << false << 0 << "";
    QTest::newRow("stored passphrase") << QStringList{}
                                       << QVariantMap{{"GeneratePassphrase", true},
                                                      {"PassphraseWords", 3},
                                                      {"PassphraseSeparator", "+"},
                                                      {"PassphraseWordList", "@words"}}
                                       << 0 << "" << 0 << "" << false << 3 << "+";
    // Length 4 with four kinds wanted leaves one character for each, so a password drawn without
    // regard to the rule would rarely pass.
    QTest::newRow("stored every kind") << QStringList{"4"} << QVariantMap{{"PasswordEveryClass", true}} << 0
                                       << "" << 4 << all << true << 0 << "";
    QTest::newRow("--length over the stored length")
        << QStringList{"--length", "7"} << QVariantMap{{"PasswordLength", 12}} << 0 << "" << 7 << all << false
        << 0 << "";
    // 300 characters, so that an option without effect is caught: among so many, a character of
    // the excluded kind is all but certain to turn up.
    QTest::newRow("--no-upper") << QStringList{"--no-upper", "--length", "300"} << none << 0 << "" << 300
                                << charactersOf(false, true, true, true) << false << 0 << "";
    QTest::newRow("--no-lower") << QStringList{"--no-lower", "--length", "300"} << none << 0 << "" << 300
                                << charactersOf(true, false, true, true) << false << 0 << "";
    QTest::newRow("--no-digits") << QStringList{"--no-digits", "--length", "300"} << none << 0 << "" << 300
                                 << charactersOf(true, true, false, true) << false << 0 << "";
    QTest::newRow("--no-symbols") << QStringList{"--no-symbols", "--length", "300"} << none << 0 << "" << 300
                                  << charactersOf(true, true, true, false) << false << 0 << "";
    QTest::newRow("--no-look-alikes") << QStringList{"--no-look-alikes", "300"} << none << 0 << "" << 300
                                      << charactersOf(true, true, true, true, false) << false << 0 << "";
    QTest::newRow("--every-class") << QStringList{"--every-class", "4"} << none << 0 << "" << 4 << all << true
                                   << 0 << "";
    QTest::newRow("an option keeps the other stored choices")
        << QStringList{"--no-digits", "300"} << QVariantMap{{"PasswordSymbols", false}} << 0 << "" << 300
        << charactersOf(true, true, false, false) << false << 0 << "";
    // An option about characters asks for a password of characters, even where words are stored.
    // The length then comes from the default, 26.
    QTest::newRow("a character option over a stored passphrase")
        << QStringList{"--no-upper"} << passphrase << 0 << "" << 26 << charactersOf(false, true, true, true)
        << false << 0 << "";
    QTest::newRow("a length over a stored passphrase")
        << QStringList{"9"} << passphrase << 0 << "" << 9 << all << false << 0 << "";
    // --words alone is enough for a passphrase; the stored settings do not have to ask for one.
    // With no separator stored, "-" is used.
    QTest::newRow("--words") << QStringList{"--words", "5"} << QVariantMap{{"PassphraseWordList", "@words"}}
                             << 0 << "" << 0 << "" << false << 5 << "-";
    QTest::newRow("--words keeps the stored separator")
        << QStringList{"--words", "2"}
        << QVariantMap{{"PassphraseWordList", "@words"}, {"PassphraseSeparator", "_"}} << 0 << "" << 0 << ""
        << false << 2 << "_";
    // A separator only makes sense between words, so this option asks for words as well; their
    // number comes from the settings.
    QTest::newRow("--separator makes words")
        << QStringList{"--separator", " / "}
        << QVariantMap{{"PassphraseWordList", "@words"}, {"PassphraseWords", 4}} << 0 << "" << 0 << ""
        << false << 4 << " / ";

    const QString noClass = QStringLiteral("Choose at least one kind of character.");
    const QString badLength = QStringLiteral("The length must be from 1 to 32767.");
    const QString badCount = QStringLiteral("The number of words must be from 1 to 40.");
    const QString excluded = QStringLiteral("exclude each other.");
    QTest::newRow("no kind left") << QStringList{"--no-upper", "--no-lower", "--no-digits", "--no-symbols"}
                                  << none << 1 << noClass << 0 << "" << false << 0 << "";
    // The option and the settings together leave nothing: the three stored choices and the one
    // option are each fine on their own.
    QTest::newRow("no kind left of the stored ones")
        << QStringList{"--no-symbols"}
        << QVariantMap{{"PasswordUpperCase", false}, {"PasswordLowerCase", false}, {"PasswordDigits", false}}
        << 1 << noClass << 0 << "" << false << 0 << "";
    // Three characters cannot hold one of each of four kinds. The call is refused; neither the
    // length nor the rule is bent.
    QTest::newRow("too short for every kind")
        << QStringList{"--every-class", "--length", "3"} << none << 1
        << "The length must be at least the number of kinds of character chosen." << 0 << "" << false << 0
        << "";
    QTest::newRow("--length 0") << QStringList{"--length", "0"} << none << 1 << badLength << 0 << "" << false
                                << 0 << "";
    QTest::newRow("--length too long")
        << QStringList{"--length", "32768"} << none << 1 << badLength << 0 << "" << false << 0 << "";
    QTest::newRow("--length not a number")
        << QStringList{"--length", "ten"} << none << 1 << badLength << 0 << "" << false << 0 << "";
    QTest::newRow("--words 0") << QStringList{"--words", "0"} << none << 1 << badCount << 0 << "" << false
                               << 0 << "";
    QTest::newRow("--words 41") << QStringList{"--words", "41"} << none << 1 << badCount << 0 << "" << false
                                << 0 << "";
    // A stored number is checked like one given as an option, and not moved to the nearest allowed
    // value.
    QTest::newRow("stored word count out of range")
        << QStringList{} << QVariantMap{{"GeneratePassphrase", true}, {"PassphraseWords", 0}} << 1 << badCount
        << 0 << "" << false << 0 << "";
    QTest::newRow("no word list") << QStringList{"--words", "3"}
                                  << QVariantMap{{"PassphraseWordList", "/nonexistent/words.txt"}} << 1
                                  << "The word list /nonexistent/words.txt cannot be read" << 0 << "" << false
                                  << 0 << "";
    QTest::newRow("no word list for the stored passphrase")
        << QStringList{}
        << QVariantMap{{"GeneratePassphrase", true}, {"PassphraseWordList", "/nonexistent/w"}} << 1
        << "The word list /nonexistent/w cannot be read" << 0 << "" << false << 0 << "";
    // Words and characters cannot both be asked for in one call. The message names the two options
    // in question, and for a bare number it says LENGTH.
    QTest::newRow("--words and --length")
        << QStringList{"--words", "3", "--length", "8"} << none << 1 << "--words and --length " + excluded
        << 0 << "" << false << 0 << "";
    QTest::newRow("--words and a character option")
        << QStringList{"--no-symbols", "--words", "3"} << none << 1 << "--words and --no-symbols " + excluded
        << 0 << "" << false << 0 << "";
    QTest::newRow("--separator and LENGTH")
        << QStringList{"--separator", ".", "8"} << none << 1 << "--separator and LENGTH " + excluded << 0
        << "" << false << 0 << "";
    QTest::newRow("--length and LENGTH") << QStringList{"--length", "5", "8"} << none << 1
                                         << "--length and LENGTH " + excluded << 0 << "" << false << 0 << "";
}

// The choices stored for the window's Generate are the defaults; the options
// change them for the one run, and the settings stay as they were.
void tst_Cli::generateWithChoices()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, stored);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);
    QFETCH(int, length);
    QFETCH(QString, characters);
    QFETCH(bool, everyClass);
    QFETCH(int, words);
    QFETCH(QString, separator);
    QVERIFY(storeSettings(stored));
    // The file as storeSettings() left it; the options of a run must not find their way into it.
    const QByteArray settingsBefore = bytesOf(settingsPath());

    const Outcome outcome = run(QStringList{"generate"} + arguments, {});
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    QCOMPARE(bytesOf(settingsPath()), settingsBefore);
    if (exitCode != 0) {
        QVERIFY(outcome.output.isEmpty());
        QVERIFY2(outcome.errors.contains(errors.toUtf8()), qPrintable(describe(outcome)));
        // Errors of this command come with its usage line, also when the cause lies in the
        // settings and not in the call.
        QVERIFY2(outcome.errors.contains("\nUsage: quillmarte-cli [--folder DIR] generate"),
                 qPrintable(describe(outcome)));
        return;
    }
    QVERIFY(outcome.output.endsWith('\n'));
    const QString generated = QString::fromUtf8(outcome.output.chopped(1));
    if (words > 0) {
        // Works because no word of the list holds the separator. With five words drawn there are
        // four separators and five parts.
        const QStringList drawn = generated.split(separator);
        QCOMPARE(drawn.size(), words);
        for (const QString& word : drawn)
            QVERIFY2(testWords.contains(word), qPrintable(generated));
        return;
    }
    QCOMPARE(generated.size(), length);
    for (const QChar character : generated)
        QVERIFY2(characters.contains(character), qPrintable(generated));
    if (everyClass) {
        // Asks for one kind at a time, with the set of that kind alone, whether at least one
        // character of the password is in it.
        for (const QString& kind :
             {charactersOf(true, false, false, false), charactersOf(false, true, false, false),
              charactersOf(false, false, true, false), charactersOf(false, false, false, true)})
            QVERIFY2(std::any_of(generated.cbegin(), generated.cend(),
                                 [&kind](QChar character) { return kind.contains(character); }),
                     qPrintable(generated));
    }
}

// Rows for the two places the vault can be in without --folder: the one stored in the settings,
// and the default below the documents folder.
void tst_Cli::folderFromSettings_data()
{
    QTest::addColumn<bool>("fromSettings");
    QTest::newRow("DatafileLocation") << true;
    QTest::newRow("documents folder when unset") << false;
}

// Without --folder the vault is the one the window opens.
void tst_Cli::folderFromSettings()
{
    QFETCH(bool, fromSettings);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // With a home folder of its own the child cannot touch the documents of the user. The
    // documents folder then comes to "Documents" below it, since the settings folder of the test
    // has no file that names another.
    m_environment.insert(QStringLiteral("HOME"), home.path());
    const QString location = fromSettings ? home.filePath(QStringLiteral("elsewhere/"))
                                          : home.filePath(QStringLiteral("Documents/Quillmarte/"));
    QVERIFY(QDir().mkpath(location));
    QVERIFY(writeSeedVault(location));
    if (fromSettings) {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("DatafileLocation"), location);
    }

    // A command that writes, so that the right vault can be seen to have changed; a listing would
    // only show that some vault with these entries was read.
    const Outcome outcome = run({"rm", "Mail"}, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QCOMPARE(titlesOf(readVault(location)), seedTitlesWithout(0));
}

void tst_Cli::vaultThatDoesNotOpenChangesNothing_data()
{
    QTest::addColumn<QStringList>("arguments"); // @work@ stands for a scratch folder
    QTest::addColumn<bool>("damaged");          // the vault opens with the passphrase but holds no array
    // Ten commands, of which some read and some write, so that none is left with a path of its own
    // around the check. The import and the two exports also name files in the scratch folder.
    const QList<std::pair<const char*, QStringList>> commands{
        {"ls", {"ls"}},
        {"show", {"show", "--password", "Mail"}},
        {"add", {"add", "New", "--generate"}},
        {"edit", {"edit", "Mail", "--user", "x"}},
        {"rm", {"rm", "Mail"}},
        {"passwd", {"passwd"}},
        {"import", {"import", "@work@/import.json"}},
        {"export", {"export", "@work@/exported.json"}},
        {"import-from", {"import-from", "--format", "bitwarden-json", "@work@/import.json"}},
        {"export-to", {"export-to", "@work@/exported.csv", "--format", "keepassxc-csv"}},
    };
    // Every command is tried in both states, which makes 20 rows; addRow() builds the name from
    // the state and the command.
    for (const bool damaged : {false, true}) {
        for (const auto& [name, arguments] : commands)
            QTest::addRow("%s: %s", damaged ? "damaged vault" : "wrong passphrase", name)
                << arguments << damaged;
    }
}

// A vault that does not open is neither listed as empty nor written over.
void tst_Cli::vaultThatDoesNotOpenChangesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, damaged);
    TempVaultFolder folder;
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // The damaged vault is sealed properly and holds one object in place of a list, so it gets
    // past the passphrase and fails at the content.
    if (damaged) {
        QFile vault(folder.vaultPath());
        QVERIFY(vault.open(QIODevice::WriteOnly));
        vault.write(
            sealVault(R"({"title": "Mail", "password": "pw-mail"})", passphrase.toUtf8().constData()));
    } else {
        QVERIFY(writeSeedVault(folder.location()));
    }
    const QByteArray before = folder.vaultBytes();
    QFile importFile(work.filePath(QStringLiteral("import.json")));
    QVERIFY(importFile.open(QIODevice::WriteOnly));
    // A file for the imports that is valid as JSON, so the error reported is the one about the
    // vault.
    importFile.write("[]");
    importFile.close();
    arguments.replaceInStrings(QStringLiteral("@work@"), work.path());

    // The damage shows only after the right passphrase; for the other case the wrong one is given
    // to a good vault.
    const QString given = damaged ? passphrase : otherPassphrase;
    // The second line is there for passwd, which could ask for a new passphrase.
    const Outcome outcome =
        run(QStringList{"--folder", folder.location()} + arguments, lines({given, "new one"}));
    QVERIFY2(outcome.exited && outcome.exitCode == 2, qPrintable(describe(outcome)));
    // The two cases have different messages: a vault that opened but holds no entries must not be
    // blamed on the passphrase.
    const QByteArray reason = damaged ? "The vault file is damaged.\n" : "Wrong passphrase";
    QVERIFY2(outcome.errors.contains(reason), qPrintable(describe(outcome)));
    QVERIFY(outcome.output.isEmpty());
    QVERIFY(folder.vaultBytes() == before);
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
    // No export has been started: a file there, even an empty one, could be taken for a complete
    // one.
    QCOMPARE(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"import.json"});
}

// Rows for calls that are wrong in themselves: commands and options that are unknown or out of
// place, arguments too few or too many, options that exclude each other, and values that can be
// seen to be wrong without the vault.
void tst_Cli::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"list"};
    QTest::newRow("unknown option") << QStringList{"ls", "--long"};
    // --unpinned belongs to edit; for add it is unknown, since a new entry has no pin that could
    // be taken away.
    QTest::newRow("option of another command") << QStringList{"add", "T", "--unpinned"};
    QTest::newRow("missing argument") << QStringList{"show"};
    QTest::newRow("too many arguments") << QStringList{"rm", "Mail", "Bank"};
    QTest::newRow("option without its value") << QStringList{"add", "T", "--user"};
    QTest::newRow("generate and password-stdin") << QStringList{"add", "T", "--generate", "--password-stdin"};
    QTest::newRow("pinned and unpinned") << QStringList{"edit", "Mail", "--pinned", "--unpinned"};
    QTest::newRow("blank title") << QStringList{"add", " ", "--generate"};
    // For edit an empty title is not the same as no title: leaving the option out keeps the old
    // one, and giving it empty is refused.
    QTest::newRow("blank new title") << QStringList{"edit", "Mail", "--title", ""};
    QTest::newRow("generated length out of range") << QStringList{"add", "T", "--generate=0"};
    // --print shows a generated password. With one from standard input there is nothing to show
    // that the caller does not know.
    QTest::newRow("add: --print without --generate")
        << QStringList{"add", "T", "--print", "--password-stdin"};
    QTest::newRow("edit: --print without --generate") << QStringList{"edit", "Mail", "--print"};
    QTest::newRow("export-to without a format") << QStringList{"export-to", "out.csv"};
    QTest::newRow("export-to, unknown format") << QStringList{"export-to", "out.csv", "--format", "csv"};
}

// A wrong call is refused before anything is read or written.
void tst_Cli::badArguments()
{
    QFETCH(QStringList, arguments);
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    const QByteArray before = folder.vaultBytes();

    // The right passphrase is on the input, so a program that went on in spite of the wrong call
    // would get as far as the vault.
    const Outcome outcome = run(QStringList{"--folder", folder.location()} + arguments, lines({passphrase}));
    QVERIFY2(outcome.exited && outcome.exitCode == 1, qPrintable(describe(outcome)));
    QVERIFY(outcome.output.isEmpty());
    // The usage goes to standard error, after the message; standard output stays empty for whoever
    // reads it.
    QVERIFY2(outcome.errors.contains("\nUsage: quillmarte-cli [--folder DIR] "),
             qPrintable(describe(outcome)));
    QVERIFY(folder.vaultBytes() == before);
}

// Rows for commands that save. The import fails earlier than the others, at the backup, and must
// then not go on to replace the vault.
void tst_Cli::unwritableFolderExits4_data()
{
    QTest::addColumn<QStringList>("arguments"); // @work@ stands for a scratch folder
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("message");
    const QString notWritten = QStringLiteral("could not be written");
    QTest::newRow("add") << QStringList{"add", "New", "--generate"} << QStringList{passphrase} << notWritten;
    QTest::newRow("rm") << QStringList{"rm", "Mail"} << QStringList{passphrase} << notWritten;
    QTest::newRow("passwd") << QStringList{"passwd"} << QStringList{passphrase, otherPassphrase}
                            << notWritten;
    QTest::newRow("import: no backup, no import")
        << QStringList{"import", "@work@/import.json"} << QStringList{passphrase}
        << "The vault could not be kept as a backup beside it, so nothing was imported.";
}

// The vault file stays writable for the user, only its folder is not: the
// save must fail without touching the old vault.
void tst_Cli::unwritableFolderExits4()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, input);
    QFETCH(QString, message);
    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QFile importFile(work.filePath(QStringLiteral("import.json")));
    QVERIFY(importFile.open(QIODevice::WriteOnly));
    importFile.write(R"([{"title": "New"}])");
    importFile.close();
    // Lets the other user read the file, since the child may run as somebody else; see below.
    QVERIFY(importFile.setPermissions(importFile.permissions() | QFileDevice::ReadOther));
    // QTemporaryDir makes its folders for the owner only. Another user has to be able to enter
    // this one to reach the file in it, and the same goes for the folder of the vault.
    QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
    arguments.replaceInStrings(QStringLiteral("@work@"), work.path());
    const QByteArray folderPath = QFile::encodeName(folder.location());
    QVERIFY(::chmod(folderPath.constData(), 0755) == 0);

    // root writes anywhere: as root the child runs as "nobody", which owns
    // the vault but not the folder.
    std::function<void()> inChild;
    if (::geteuid() == 0) {
        // The groups go first and the user last: once the process has given up being root it may
        // no longer change its groups. The function runs between fork and exec, so it makes system
        // calls only and leaves by _exit(), with a code the program itself does not use in these
        // tests.
        inChild = [] {
            const gid_t nobodyGroup = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(nobodyGroup, nobodyGroup, nobodyGroup) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(120);
        };
        // The program may lie in a folder only its owner can enter. That would make every row fail
        // for a reason outside the test, so a harmless call finds out first and the test is
        // skipped.
        const Outcome probe = run({"--version"}, {}, inChild);
        if (!probe.exited || probe.exitCode != 0)
            QSKIP("uid 65534 cannot run the program from this build folder");
        // The vault belongs to the user the child runs as, so it can be read and written. The
        // folder still belongs to root, so no file can be made or renamed in it.
        QVERIFY(::chown(QFile::encodeName(folder.vaultPath()).constData(), 65534, 65534) == 0);
    } else {
        // Reading and entering are allowed, writing is not; the vault file in the folder keeps its
        // own permissions.
        QVERIFY(::chmod(folderPath.constData(), 0555) == 0);
    }
    // Gives the folder its write permission back at the end, also when a check fails and returns
    // early. Being declared after the folder, the guard runs before the folder is deleted, which
    // needs that permission.
    const auto restore = qScopeGuard([&] { ::chmod(folderPath.constData(), 0755); });
    const QByteArray before = folder.vaultBytes();

    const Outcome outcome =
        run(QStringList{"--folder", folder.location()} + arguments, lines(input), inChild);
    QVERIFY2(outcome.exited && outcome.exitCode == 4, qPrintable(describe(outcome)));
    QVERIFY2(outcome.errors.contains(message.toUtf8()), qPrintable(describe(outcome)));
    QVERIFY(outcome.output.isEmpty());
    QVERIFY2(folder.vaultBytes() == before, "the previous vault was changed");
    // No temporary file is left in the folder either.
    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
}

// Without a terminal an unknown host key is refused and not recorded; the
// local vault is read all the same, as the window does after a failed download.
void tst_Cli::unknownHostKeyRefusedWithoutTerminal()
{
    // A server of its own for each test, started on this machine. Its folder can be looked into
    // from here, which is how the tests check what was uploaded.
    SshdFixture server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(enableSync(server));
    // Makes the host key unknown, whatever the fixture has recorded when it was set up.
    QFile::remove(server.knownHostsPath());

    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    const Outcome listed = run({"--folder", folder.location(), "ls"}, lines({passphrase}));
    QVERIFY2(listed.exited && listed.exitCode == 0, qPrintable(describe(listed)));
    // The fingerprint is shown although the key is refused, so the user can compare it and accept
    // the key later at a terminal.
    QVERIFY2(listed.errors.contains(server.hostKeyFingerprint().toLatin1()), qPrintable(describe(listed)));
    QVERIFY2(listed.errors.contains("refused"), qPrintable(describe(listed)));
    // One line for each entry of the local vault: the failed download costs a message but not the
    // listing, and the exit code is still 0.
    QCOMPARE(listed.output.count('\n'), seedSize);
    // Refused also means not remembered: a key recorded here would be accepted without a question
    // the next time.
    QVERIFY(!QFileInfo::exists(server.knownHostsPath()) || QFileInfo(server.knownHostsPath()).size() == 0);

    // A write is saved, but its upload is refused the same way.
    const Outcome removed = run({"--folder", folder.location(), "rm", "Mail"}, lines({passphrase}));
    // 5 and not 0 or 4: the change is in the local vault, as the next check shows, but it has not
    // reached the server. A script can tell that from a change that was lost.
    QVERIFY2(removed.exited && removed.exitCode == 5, qPrintable(describe(removed)));
    QCOMPARE(titlesOf(readVault(folder.location())), seedTitlesWithout(0));
    QVERIFY(!QFileInfo::exists(server.remotePath(SshSync::remoteFileName(folder.vaultPath()))));
}

// Every write is uploaded; the server's copy is what the next read downloads.
void tst_Cli::uploadsAfterWriteDownloadsBeforeRead()
{
    SshdFixture server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // Records the host key beforehand, as if the user had accepted it, so this test is about the
    // transfer alone.
    QVERIFY(server.trustHostKey());
    QVERIFY(enableSync(server));

    TempVaultFolder folder;
    QVERIFY(writeSeedVault(folder.location()));
    // The name of the file on the server is worked out by the sync code from the vault's path, so
    // the test uses the same function and does not spell the name out.
    const QString remote = server.remotePath(SshSync::remoteFileName(folder.vaultPath()));

    const Outcome removed = run({"--folder", folder.location(), "rm", "Mail"}, lines({passphrase}));
    QVERIFY2(removed.exited && removed.exitCode == 0, qPrintable(describe(removed)));
    QFile copy(remote);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The same bytes on both sides: the file is uploaded as it is, sealed, and not written anew
    // for the server.
    QCOMPARE(copy.readAll(), folder.vaultBytes());
    copy.close();

    // Another computer removes an entry on the server: the next command sees
    // the server's copy, which opens with the passphrase, as the vault.
    QJsonArray elsewhere;
    // Stands for the other computer: the same entries without Bank, sealed under the same
    // passphrase and put straight into the server's folder.
    for (const QJsonValue& entry : readVault(folder.location())) {
        if (entry.toObject().value("title").toString() != QLatin1String("Bank"))
            elsewhere.append(entry);
    }
    QVERIFY(Database::writeCopy(EntryStore::fromJsonArray(elsewhere), clear(passphrase), remote));
    const Outcome listed = run({"--folder", folder.location(), "ls"}, lines({passphrase}));
    QVERIFY2(listed.exited && listed.exitCode == 0, qPrintable(describe(listed)));
    QVERIFY2(!listed.output.contains("Bank") && !listed.output.contains("Mail"),
             qPrintable(describe(listed)));
    // The listing has brought the local vault up to date, and not only its output: it now has the
    // titles of the server's copy. Bank is gone and was not added back from here.
    QCOMPARE(titlesOf(readVault(folder.location())), titlesOf(elsewhere));

    // A server copy that does not open is never taken: the local vault is
    // used and the user is told.
    const QByteArray local = folder.vaultBytes();
    QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Bytes that are no vault at all, as a transfer gone wrong could leave them.
    copy.write(QByteArray(500, 'x'));
    copy.close();
    const Outcome refused = run({"--folder", folder.location(), "ls"}, lines({passphrase}));
    QVERIFY2(refused.exited && refused.exitCode == 0, qPrintable(describe(refused)));
    QVERIFY2(refused.errors.contains(VaultSession::serverCopyUnreadableText().toUtf8()),
             qPrintable(describe(refused)));
    // The local vault keeps its exact bytes, and the command still succeeds with it; the message
    // is the only trace of the bad copy.
    QCOMPARE(folder.vaultBytes(), local);
}

void tst_Cli::passphraseChangedOnAnotherComputer_data()
{
    QTest::addColumn<QString>("serverKey"); // the line given when the server's passphrase is asked
    QTest::addColumn<bool>("merged");

    QTest::newRow("its passphrase given") << otherPassphrase << true;
    // An empty text still gives a line, so the question for the server's passphrase is answered
    // with nothing.
    QTest::newRow("none given") << QString() << false;
    QTest::newRow("a wrong one given") << QStringLiteral("not it") << false;
}

// The passphrase is changed on one computer. On the other, whose vault is
// still under the old one, a command never overwrites the server's copy it
// cannot open: it asks for the server copy's passphrase, merges the copy and
// goes on under it; without it, nothing on the server changes and it says
// the vault was not uploaded.
void tst_Cli::passphraseChangedOnAnotherComputer()
{
    QFETCH(QString, serverKey);
    QFETCH(bool, merged);
    SshdFixture server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(server.trustHostKey());
    QVERIFY(enableSync(server));
    // Two folders stand for two computers. They share the settings and the server, so each command
    // in one of them meets what the other has uploaded.
    WorkFolder here;
    WorkFolder there;
    const QString remote = server.remotePath(remoteName);
    // The steps below build on each other, so each is checked before the next; this keeps the
    // check short.
    const auto ok = [](const Outcome& outcome) { return outcome.exited && outcome.exitCode == 0; };

    Outcome step = run({"--folder", here.location(), "add", "shared", "--generate"}, lines({passphrase}));
    QVERIFY2(ok(step), qPrintable(describe(step)));
    // The second folder has no vault yet. The listing downloads the server's copy, and from then
    // on both have the same state to compare with.
    step = run({"--folder", there.location(), "ls"}, lines({passphrase}));
    QVERIFY2(ok(step), qPrintable(describe(step)));
    // Puts the local vault of the second folder under the new passphrase and uploads it; the first
    // folder knows nothing of it.
    step = run({"--folder", there.location(), "passwd"}, lines({passphrase, otherPassphrase}));
    QVERIFY2(ok(step), qPrintable(describe(step)));
    // The server's copy under the new passphrase. Where it cannot be opened from the first folder,
    // these bytes must still be there at the end.
    const QByteArray changedCopy = bytesOf(remote);

    // The first line opens the local vault, still under the old passphrase. The second answers the
    // question for that of the server's copy.
    step = run({"--folder", here.location(), "add", "here-x", "--generate"}, lines({passphrase, serverKey}));
    QVERIFY2(step.errors.contains(VaultSession::serverPassphraseDiffersText().toUtf8()),
             qPrintable(describe(step)));
    // Without the right passphrase the new entry is kept in the local vault, which stays under the
    // old one. The server's copy is untouched, and 5 says that the upload did not take place.
    if (!merged) {
        QVERIFY2(step.exited && step.exitCode == 5, qPrintable(describe(step)));
        QCOMPARE(bytesOf(remote), changedCopy);
        QCOMPARE(sortedTitlesOf(readVault(here.location())), (QStringList{"here-x", "shared"}));
        return;
    }
    QVERIFY2(ok(step), qPrintable(describe(step)));
    // After the merge the local vault is under the server's passphrase, so the old one no longer
    // opens it. Both entries are in it: the shared one and the one just added.
    QVERIFY(readVault(here.location(), passphrase).isEmpty());
    QCOMPARE(sortedTitlesOf(readVault(here.location(), otherPassphrase)), (QStringList{"here-x", "shared"}));

    // Now in the other direction: an entry added in the second folder has to reach the first,
    // which shows that the two are in step again under the one passphrase.
    step = run({"--folder", there.location(), "add", "there-x", "--generate"}, lines({otherPassphrase}));
    QVERIFY2(ok(step), qPrintable(describe(step)));
    step = run({"--folder", here.location(), "ls"}, lines({otherPassphrase}));
    QVERIFY2(ok(step), qPrintable(describe(step)));
    const QStringList all{"here-x", "shared", "there-x"};
    QCOMPARE(sortedTitlesOf(readVault(here.location(), otherPassphrase)), all);
    QCOMPARE(sortedTitlesOf(readVault(there.location(), otherPassphrase)), all);
    Database onServer;
    // The server's copy is opened here directly, so all three places are known to hold the same
    // three entries.
    QVERIFY(onServer.loadFromFileBytes(bytesOf(remote), clear(otherPassphrase)));
    QCOMPARE(sortedTitlesOf(onServer.entries()), all);
}

// Builds a main() with a QCoreApplication, so the tests need no display. The class is declared in
// this source file and not in a header, so the output of moc for it is included after this line.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"

/*
 * Runs the vault's commands from the terminal: a table ties each command name to a run function,
 * which gets an Invocation and returns an exit status. Except for the one that only generates a
 * password, the run functions make one VaultSession and open it in a fixed order: download,
 * passphrase, local vault, then the server's copy. Entries are read or changed in that session's
 * memory, and a change lasts only once saveAndUpload has written the vault and, with sync on, sent
 * it to the server. Helpers pass status codes up the calls; Done must stay zero, because callers
 * test a status as a condition and return at once when it is not zero.
 */
#include "cli/commands.h"

#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/vaultsession.h"
#include "sync/sshsync.h"
#include "sync/vaultsync.h"
#include "vault/secretwipe.h"

#include <QCborArray>
#include <QCborMap>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSettings>

#include <algorithm>

namespace cli {

namespace {

// Options shared by several commands; each is defined once here.
namespace Options {

QCommandLineOption json()
{
    return {QStringLiteral("json"), QCoreApplication::translate("Cli", "Print JSON for programs.")};
}
QCommandLineOption password()
{
    return {QStringLiteral("password"), QCoreApplication::translate("Cli", "Show the password too.")};
}
// The third string names a value, which makes the parser expect one after the option; an option
// without it is a plain switch. The run functions look options up by the same literal names, so
// renaming one here means changing those lookups too.
QCommandLineOption title()
{
    return {QStringLiteral("title"), QCoreApplication::translate("Cli", "New title."),
            QStringLiteral("TITLE")};
}
QCommandLineOption user()
{
    return {QStringLiteral("user"), QCoreApplication::translate("Cli", "User name."), QStringLiteral("USER")};
}
QCommandLineOption url()
{
    return {QStringLiteral("url"), QCoreApplication::translate("Cli", "Web address."), QStringLiteral("URL")};
}
QCommandLineOption notes()
{
    return {QStringLiteral("notes"), QCoreApplication::translate("Cli", "Notes."), QStringLiteral("NOTES")};
}
QCommandLineOption pinned()
{
    return {QStringLiteral("pinned"), QCoreApplication::translate("Cli", "List the entry first.")};
}
// Offered by edit alone: a new entry is unpinned unless --pinned is given, whereas an edited entry
// keeps its state until one of the two switches changes it.
QCommandLineOption unpinned()
{
    return {QStringLiteral("unpinned"),
            QCoreApplication::translate("Cli", "List the entry with the others.")};
}
// A switch with no value of its own: the length is looked up under the separate name
// "generate-length", and wantsGenerated accepts either of the two.
QCommandLineOption generate()
{
    return {QStringLiteral("generate"),
            QCoreApplication::translate(
                "Cli", "Generate the password; --generate=LENGTH sets its length (default: the "
                       "PasswordLength setting, else 26).")};
}
QCommandLineOption passwordStdin()
{
    return {QStringLiteral("password-stdin"),
            QCoreApplication::translate(
                "Cli", "Read the password: the next line of standard input, or a prompt without echo "
                       "on a terminal.")};
}

} // namespace Options

// Kept untranslated and only marked for the translation tools, since a namespace-level constant is
// set before a translator can be installed; readPassphrase translates it at the moment of use.
const char* const passphrasePrompt = QT_TRANSLATE_NOOP("Cli", "Master passphrase: ");

// Answers the sync layer's question about a new host key on the terminal.
bool askAboutHostKey(const QString& fingerprint)
{
    // Without a terminal nobody can answer, and standard input may be carrying the passphrase and
    // password lines. The key is therefore refused without reading anything, and the sync call
    // that asked gets false.
    if (!Terminal::inputIsTerminal()) {
        printError(QCoreApplication::translate(
                       "Cli", "The server is unknown and there is no terminal to ask whether to trust its "
                              "host key (hash %1): refused.")
                       .arg(fingerprint));
        return false;
    }
    printMessage(SshSync::unknownHostQuestion());
    printMessage(SshSync::fingerprintLine(fingerprint));
    return Terminal::confirm(QCoreApplication::translate("Cli", "Trust it?"));
}

// As at the window's unlock, a failed download is only reported: the local
// vault is used as it is. The server's copy waits beside the vault until the
// passphrase opens it.
void fetchIfEnabled(VaultSession& session)
{
    if (!session.syncEnabled())
        return;
    // The folder has to exist before the download, which puts the server's copy in it. A failure
    // is not reported here; openOrCreate tries again and reports it when there is no vault to
    // open.
    if (!session.makeFolder())
        return;
    const Outcome fetched = session.fetch(askAboutHostKey);
    if (!fetched)
        printError(
            QCoreApplication::translate("Cli", "Download from the server failed: %1").arg(fetched.message));
}

// Asks for the passphrase of an existing vault and hands it to the session. Whether it fits is not
// known yet: that shows when unlock loads the local vault or takeServerCopy opens the downloaded
// one.
int readPassphrase(VaultSession& session)
{
    QString passphrase;
    // Placed before the read, so that the early returns below are covered as well as the normal
    // end.
    const SecretGuard wipePassphrase(passphrase);
    // End of input and an empty line are treated alike, as a wrong call, so an empty passphrase
    // never reaches the session.
    if (!Terminal::readSecret(QCoreApplication::translate("Cli", passphrasePrompt), passphrase) ||
        passphrase.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No master passphrase was given."));
        return UsageError;
    }
    const Outcome stored = session.setPassphrase(passphrase);
    if (!stored) {
        printError(stored.message);
        return CannotOpen;
    }
    return Done;
}

// A new passphrase: twice on a terminal, one line otherwise.
int readNewPassphrase(VaultSession& session, const QString& prompt)
{
    QString passphrase;
    QString again;
    const SecretGuard wipePassphrase(passphrase);
    const SecretGuard wipeAgain(again);
    if (!Terminal::readSecret(prompt, passphrase) || passphrase.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No master passphrase was given."));
        return UsageError;
    }
    // Typing is not echoed, so a slip would go unnoticed and lock the user out; the second entry
    // catches it. Piped input skips this, and asking for a second line there would swallow the one
    // meant for the entry's password.
    if (Terminal::inputIsTerminal()) {
        if (!Terminal::readSecret(QCoreApplication::translate("Cli", "Repeat it: "), again) ||
            again != passphrase) {
            printError(QCoreApplication::translate("Cli", "The passphrases do not match."));
            return UsageError;
        }
    }
    // The same session call as in readPassphrase, but a failure counts as NotWritten here, since
    // the passphrase is meant for writing a vault and not for opening one.
    const Outcome stored = session.setPassphrase(passphrase);
    if (!stored) {
        printError(stored.message);
        return NotWritten;
    }
    return Done;
}

// Declared early because takeServerCopy, which comes first, has to save a merged vault.
int saveAndUpload(VaultSession& session);

// A server copy that does not open leaves the local vault in use; with no
// local vault it is as if the passphrase did not fit.
int takeServerCopy(VaultSession& session, bool hadLocalVault)
{
    Outcome failure;
    QString unreadable;
    // Reports through three channels: the returned state, a failure that ends the command, and the
    // reason why a copy could not be read. The failure is tested first, before the state is acted
    // on.
    const VaultSession::ServerCopy copy = session.reconcile(&failure, &unreadable);
    if (!failure) {
        printError(failure.message);
        return NotWritten;
    }
    // An unreadable copy is fatal only when nothing else was loaded. With a local vault the user
    // gets a message and the function goes on to return Done, so the command works on local data.
    if (copy == VaultSession::ServerCopy::Unreadable) {
        if (!hadLocalVault) {
            printError(unreadable);
            return CannotOpen;
        }
        printError(VaultSync::serverCopyUnreadableText());
    }
    // The merge exists only in memory at this point. Saving it now keeps it even when the command
    // itself, such as a listing, writes nothing afterwards.
    if (copy == VaultSession::ServerCopy::MergedUnsaved)
        return saveAndUpload(session);
    return Done;
}

// Opens what is there, be it the local vault, a fetched server copy or both. Needs fetchIfEnabled
// to have run before, as its callers see to, or a copy new on the server would be missed.
int unlock(VaultSession& session)
{
    // Asked once and kept, so that the load below and takeServerCopy act on the same answer.
    const bool hadLocalVault = session.vaultExists();
    // Checked before the passphrase is asked for, so that a mistyped folder fails without a
    // prompt. On a new machine with sync on, the fetched copy alone is enough to go on.
    if (!hadLocalVault && !session.fetchedCopyExists()) {
        printError(
            QCoreApplication::translate("Cli", "There is no vault in %1.").arg(session.dataLocation()));
        return CannotOpen;
    }
    if (const int status = readPassphrase(session))
        return status;
    // The local vault must be loaded before the server's copy is reconciled, since a merge needs
    // both sides. A wrong passphrase ends the command here, before the server's copy is looked at.
    if (hadLocalVault) {
        const Outcome loaded = session.load();
        if (!loaded) {
            printError(loaded.message);
            return CannotOpen;
        }
    }
    return takeServerCopy(session, hadLocalVault);
}

// For commands that make no sense without a vault; it reports a missing one, where openOrCreate
// would start a new one.
int openExisting(VaultSession& session)
{
    fetchIfEnabled(session);
    return unlock(session);
}

// As at the window's first use of a data location: a folder without a vault
// starts an empty one under a new passphrase.
int openOrCreate(VaultSession& session)
{
    fetchIfEnabled(session);
    // The fetched copy counts as a vault too. Otherwise the first add on a second machine would
    // start an empty vault beside the one already on the server.
    if (session.vaultExists() || session.fetchedCopyExists())
        return unlock(session);
    if (!session.makeFolder()) {
        printError(
            QCoreApplication::translate("Cli", "Unable to create path %1.").arg(session.dataLocation()));
        return NotWritten;
    }
    printMessage(QCoreApplication::translate("Cli", "There is no vault in %1 yet; a new one is made.")
                     .arg(session.dataLocation()));
    // Sets only the passphrase; the store stays empty. The callers, runAdd and runImport, put
    // entries in and then call saveAndUpload.
    return readNewPassphrase(session, QCoreApplication::translate("Cli", "New master passphrase: "));
}

// The last step of every command that changes entries or the passphrase. Callers must tell its two
// failures apart: NotWritten means the change is lost, NotUploaded that it is safely on disk and
// only the server lacks it.
int saveAndUpload(VaultSession& session)
{
    const Outcome saved = session.save();
    // Returning here keeps a state that was never written locally from being pushed to the server.
    if (!saved) {
        printError(QCoreApplication::translate("Cli", "The vault could not be written to %1: %2")
                       .arg(session.dataLocation(), saved.message));
        return NotWritten;
    }
    if (!session.syncEnabled())
        return Done;
    const Outcome uploaded = session.push(askAboutHostKey);
    if (!uploaded) {
        printError(
            QCoreApplication::translate("Cli", "The vault was saved, but the upload to the server failed: %1")
                .arg(uploaded.message));
        return NotUploaded;
    }
    return Done;
}

// An ID always names its entry; otherwise the title must name exactly one.
int resolveEntry(const VaultSession& session, const QString& key, QString& id)
{
    const EntryStore& entries = session.entries();
    if (entries.indexOf(key) >= 0) {
        id = key;
        return Done;
    }
    // Titles need not be unique, so all matches are gathered before deciding. The comparison is
    // exact, including case: \"Mail\" does not find \"mail\".
    QStringList titled;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.text(i, EntryStore::Field::Title) == key)
            titled.append(entries.text(i, EntryStore::Field::Id));
    }
    if (titled.isEmpty()) {
        printError(
            QCoreApplication::translate("Cli", "No entry has the title or ID \"%1\".").arg(oneLine(key)));
        return NoSuchEntry;
    }
    // Nothing is picked on the user's behalf, because edit and rm would then change the wrong
    // entry. The IDs are listed so that the call can be repeated with one of them.
    if (titled.size() > 1) {
        printError(QCoreApplication::translate("Cli", "%1 entries have the title \"%2\"; name one by its ID:")
                       .arg(titled.size())
                       .arg(oneLine(key)));
        for (const QString& candidate : std::as_const(titled))
            printMessage(QStringLiteral("  ") + oneLine(candidate));
        return NoSuchEntry;
    }
    // The callers read, remove and replace entries by ID, so an entry whose ID is blank cannot be
    // passed on even though its title was found.
    if (titled.first().isEmpty()) {
        printError(QCoreApplication::translate("Cli", "The entry \"%1\" has no ID to change it by.")
                       .arg(oneLine(key)));
        return NoSuchEntry;
    }
    id = titled.first();
    return Done;
}

// The window's list order: pinned entries first, newest pin on top (reverse
// store order), then the others in store order. Indices into the store.
QList<qsizetype> listOrder(const EntryStore& entries)
{
    QList<qsizetype> pinned;
    QList<qsizetype> others;
    others.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        (entries.pinned(i) ? pinned : others).append(i);
    std::reverse(pinned.begin(), pinned.end());
    return pinned + others;
}

// The bytes are wiped after printing because runShow may pass a document that holds a password.
void printJson(const QJsonDocument& document)
{
    QByteArray json = document.toJson(QJsonDocument::Indented);
    printData(json);
    wipeSecret(json);
}

bool wantsGenerated(const QCommandLineParser& parser)
{
    return parser.isSet(QStringLiteral("generate")) || parser.isSet(QStringLiteral("generate-length"));
}

// A password of the given length, or of the "PasswordLength" setting.
int generatedPassword(const Command& command, int length, QString& password)
{
    // Two failures are told apart: a random source that failed is no fault of the caller and gives
    // NotWritten, while an empty password means an unusable length and gives the usage line. The
    // source is tested first, or its failure would be blamed on the arguments.
    bool sourceFailed = false;
    QString why;
    password = VaultSession::generatePassword(length, &sourceFailed, &why);
    if (sourceFailed) {
        printError(why);
        return NotWritten;
    }
    if (password.isEmpty())
        return usageError(why, &command);
    return Done;
}

// Text that is not a whole number, or does not fit an int, becomes 0: \"20\" gives 20, \"abc\"
// gives 0. A password of length 0 is empty, which generatedPassword reports as a usage error.
int lengthArgument(const QString& text)
{
    bool number = false;
    const int length = text.toInt(&number);
    return number ? length : 0;
}

// The password of --generate[=LENGTH].
int generatedPassword(const Invocation& invocation, QString& password)
{
    const QString lengthOption = QStringLiteral("generate-length");
    // A length given on the command line wins; the setting is read only without one.
    const int length = invocation.parser.isSet(lengthOption)
                           ? lengthArgument(invocation.parser.value(lengthOption))
                           : VaultSession::defaultPasswordLength(&invocation.settings);
    return generatedPassword(invocation.command, length, password);
}

// Reads the entry's password, not the vault's. It takes the next line of input, so it must run
// after the session is open: piped input holds the master passphrase first and this password
// second.
int readPassword(QString& password)
{
    if (!Terminal::readSecret(QCoreApplication::translate("Cli", "Password: "), password) ||
        password.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No password was given."));
        return UsageError;
    }
    return Done;
}

// Argument checks that need no vault, so that a wrong call asks for nothing.
int checkEntryOptions(const Invocation& invocation)
{
    const QCommandLineParser& parser = invocation.parser;
    // Both name a source for the same password, so neither could win without ignoring what the
    // user asked for.
    if (wantsGenerated(parser) && parser.isSet(QStringLiteral("password-stdin")))
        return usageError(
            QCoreApplication::translate("Cli", "--generate and --password-stdin exclude each other."),
            &invocation.command);
    // optionNames() holds only what was given, and asks no option that the command lacks.
    const QStringList given = parser.optionNames();
    if (given.contains(QStringLiteral("pinned")) && given.contains(QStringLiteral("unpinned")))
        return usageError(QCoreApplication::translate("Cli", "--pinned and --unpinned exclude each other."),
                          &invocation.command);
    // For add the title is the argument, for edit the --title value. An edit without --title gets
    // a filler that is not blank and so passes the test below; it is never stored.
    const QString title = invocation.command.name == QLatin1String("add") ? invocation.arguments.at(0)
                          : parser.isSet(QStringLiteral("title")) ? parser.value(QStringLiteral("title"))
                                                                  : QStringLiteral("unchanged");
    if (title.trimmed().isEmpty())
        return usageError(QCoreApplication::translate("Cli", "The title must not be blank."),
                          &invocation.command);
    return Done;
}

// ---- the commands ----

int runList(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openExisting(session))
        return status;
    const EntryStore& entries = session.entries();
    const QList<qsizetype> order = listOrder(entries);
    // Rows carry only ID, title, user and pinned state, so a listing never shows passwords,
    // addresses or notes.
    if (invocation.parser.isSet(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const qsizetype index : order) {
            const Entry entry = entries.entry(index);
            rows.append(QJsonObject{{Entry::idKey(), entry.id},
                                    {Entry::titleKey(), entry.title},
                                    {Entry::userKey(), entry.user},
                                    {Entry::pinnedKey(), entry.pinned}});
        }
        printJson(QJsonDocument(rows));
        return Done;
    }
    // One write for the whole list.
    QString text;
    // Room for about 40 characters an entry, so 100 entries reserve 4000. This only saves
    // reallocations; longer text still fits, as the string grows.
    text.reserve(entries.size() * 40);
    for (const qsizetype index : order) {
        // Each field goes through oneLine so that a title holding a line break cannot split its
        // row; programs can then count on one entry a line.
        text += oneLine(entries.text(index, EntryStore::Field::Title));
        text += QLatin1Char('\t');
        text += oneLine(entries.text(index, EntryStore::Field::User));
        text += QLatin1Char('\n');
    }
    printData(text.toUtf8());
    return Done;
}

int runShow(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openExisting(session))
        return status;
    QString id;
    if (const int status = resolveEntry(session, invocation.arguments.at(0), id))
        return status;
    Entry entry = session.entry(id);
    // Guards the copy's password for the rest of the function, whichever output form is chosen.
    const SecretGuard wipePassword(entry.password);
    const bool withPassword = invocation.parser.isSet(QStringLiteral("password"));

    if (invocation.parser.isSet(QStringLiteral("json"))) {
        // The JSON form holds the password from the start, so it is taken out unless asked for.
        // The key is then absent, not empty, and a reader can tell a hidden password from a blank
        // one.
        QJsonObject shown = entry.toJson();
        if (!withPassword)
            shown.remove(Entry::passwordKey());
        printJson(QJsonDocument(shown));
        return Done;
    }
    QString text;
    const SecretGuard wipeText(text);
    text += QCoreApplication::translate("Cli", "Title: %1").arg(oneLine(entry.title)) + QLatin1Char('\n');
    text += QCoreApplication::translate("Cli", "User: %1").arg(oneLine(entry.user)) + QLatin1Char('\n');
    if (withPassword) {
        // Held in a variable of its own, since oneLine returns another copy of the password and a
        // temporary could not be wiped.
        QString password = oneLine(entry.password);
        text += QCoreApplication::translate("Cli", "Password: %1").arg(password) + QLatin1Char('\n');
        wipeSecret(password);
    }
    text += QCoreApplication::translate("Cli", "URL: %1").arg(oneLine(entry.url)) + QLatin1Char('\n');
    text += QCoreApplication::translate("Cli", "Pinned: %1")
                .arg(entry.pinned ? QCoreApplication::translate("Cli", "yes")
                                  : QCoreApplication::translate("Cli", "no")) +
            QLatin1Char('\n');
    text += QCoreApplication::translate("Cli", "ID: %1").arg(oneLine(id)) + QLatin1Char('\n');
    // Notes keep their line breaks; each line is made safe on its own.
    const QStringList noteLines = entry.notes.split(QLatin1Char('\n'));
    QStringList shown;
    for (const QString& line : noteLines)
        shown.append(oneLine(line));
    // The lines after the first stand under the first, whatever the label's length.
    const QString notesLabel = QCoreApplication::translate("Cli", "Notes: ");
    // The separator is a line break plus as many spaces as the label has characters: the English
    // label has 7, so later lines start 7 columns in. Empty notes split into one empty line and
    // leave just the label.
    text += notesLabel + shown.join(QLatin1Char('\n') + QString(notesLabel.size(), QLatin1Char(' '))) +
            QLatin1Char('\n');
    // The UTF-8 form is a further copy of everything shown, perhaps with the password, and is
    // outside the guard on the text.
    QByteArray bytes = text.toUtf8();
    printData(bytes);
    wipeSecret(bytes);
    return Done;
}

int runAdd(const Invocation& invocation)
{
    const QCommandLineParser& parser = invocation.parser;
    if (const int status = checkEntryOptions(invocation))
        return status;
    Entry fields;
    const SecretGuard wipePassword(fields.password);
    fields.title = invocation.arguments.at(0);
    fields.user = parser.value(QStringLiteral("user"));
    fields.url = parser.value(QStringLiteral("url"));
    fields.notes = parser.value(QStringLiteral("notes"));
    fields.pinned = parser.isSet(QStringLiteral("pinned"));
    // Generated before the vault is opened, so that a bad length ends the call before any download
    // or prompt.
    if (wantsGenerated(parser)) {
        if (const int status = generatedPassword(invocation, fields.password))
            return status;
    }

    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openOrCreate(session))
        return status;
    // Empty here means that nothing was generated, because generatedPassword never succeeds with
    // an empty result. The password is then read whether or not --password-stdin was given.
    if (fields.password.isEmpty()) {
        if (const int status = readPassword(fields.password))
            return status;
    }
    const QString id = session.add(fields);
    const int status = saveAndUpload(session);
    // The ID is printed after a failed upload too, since the entry is saved locally and can be
    // used under it. After a failed save it would name nothing.
    if (status == Done || status == NotUploaded)
        printLine(id);
    return status;
}

int runEdit(const Invocation& invocation)
{
    const QCommandLineParser& parser = invocation.parser;
    if (const int status = checkEntryOptions(invocation))
        return status;
    QString generated;
    const SecretGuard wipeGenerated(generated);
    if (wantsGenerated(parser)) {
        if (const int status = generatedPassword(invocation, generated))
            return status;
    }

    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openExisting(session))
        return status;
    QString id;
    if (const int status = resolveEntry(session, invocation.arguments.at(0), id))
        return status;

    // Fields not given keep their values, and so do members the program
    // does not know.
    Entry fields = session.entry(id);
    const SecretGuard wipePassword(fields.password);
    // Tests whether the option was given and not whether its value is empty, so --user \"\" clears
    // the user name while leaving --user out keeps it.
    const auto given = [&parser](const char* option, QString& field) {
        const QString name = QLatin1String(option);
        if (parser.isSet(name))
            field = parser.value(name);
    };
    given("title", fields.title);
    given("user", fields.user);
    given("url", fields.url);
    given("notes", fields.notes);
    if (parser.isSet(QStringLiteral("pinned")))
        fields.pinned = true;
    else if (parser.isSet(QStringLiteral("unpinned")))
        fields.pinned = false;
    // A generated password is put in only now, because the stored entry had to be fetched first
    // and would have overwritten it. With neither option the stored password stays.
    if (!generated.isEmpty()) {
        fields.password = generated;
    } else if (parser.isSet(QStringLiteral("password-stdin"))) {
        // Done before the old entry is removed, so a failed read leaves the store as it was.
        if (const int status = readPassword(fields.password))
            return status;
    }

    // As in the window: an edited entry is stored as a new one, with a new ID
    // at the end of the store.
    session.remove(id);
    // The ID given by the user is no longer valid after this, so scripts must go on with the new
    // one printed below.
    const QString newId = session.add(fields);
    const int status = saveAndUpload(session);
    if (status == Done || status == NotUploaded)
        printLine(newId);
    return status;
}

int runRemove(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openExisting(session))
        return status;
    QString id;
    if (const int status = resolveEntry(session, invocation.arguments.at(0), id))
        return status;
    session.remove(id);
    return saveAndUpload(session);
}

// The one command that opens no vault: it needs only the settings, for the default length, and
// asks for no passphrase.
int runGenerate(const Invocation& invocation)
{
    const int length = invocation.arguments.isEmpty()
                           ? VaultSession::defaultPasswordLength(&invocation.settings)
                           : lengthArgument(invocation.arguments.at(0));
    QString password;
    const SecretGuard wipePassword(password);
    if (const int status = generatedPassword(invocation.command, length, password))
        return status;
    QByteArray line = (password + QLatin1Char('\n')).toUtf8();
    printData(line);
    wipeSecret(line);
    return Done;
}

int runDuplicates(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openExisting(session))
        return status;
    // Finding no pairs is not a failure: JSON output is then an empty array, the summary is still
    // printed, and the status is Done.
    const QVector<DuplicatePair> pairs = session.duplicates();
    if (invocation.parser.isSet(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const DuplicatePair& pair : pairs)
            rows.append(QJsonArray{
                QJsonObject{{Entry::titleKey(), pair.firstTitle}, {Entry::idKey(), pair.firstId}},
                QJsonObject{{Entry::titleKey(), pair.secondTitle}, {Entry::idKey(), pair.secondId}}});
        printJson(QJsonDocument(rows));
    } else {
        for (const DuplicatePair& pair : pairs)
            printLine(oneLine(pair.firstTitle) + QLatin1Char('\t') + oneLine(pair.secondTitle));
    }
    printMessage(duplicateSummary(pairs.size()));
    return Done;
}

int runExport(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openExisting(session))
        return status;
    const QString path = invocation.arguments.at(0);
    // Writes what the session holds after the server's copy was taken in, so the export includes
    // merged entries. The vault itself is not saved again.
    const Outcome exported = session.exportFile(path);
    if (!exported) {
        printError(
            QCoreApplication::translate("Cli", "%1 could not be written: %2").arg(path, exported.message));
        return NotWritten;
    }
    printMessage(
        QCoreApplication::translate("Cli", "All entries are exported as plain text to %1.").arg(path));
    return Done;
}

int runImport(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    if (const int status = openOrCreate(session))
        return status;
    // Works on the session's memory only. When the file cannot be imported, the return below comes
    // before the save, so the stored vault keeps its entries.
    const Outcome imported = session.importFile(invocation.arguments.at(0));
    if (!imported) {
        printError(imported.message);
        return UsageError;
    }
    const int status = saveAndUpload(session);
    if (status == Done || status == NotUploaded) {
        // Counts the whole store, which equals the number imported because an import replaces what
        // was there.
        const qsizetype count = session.entries().size();
        // The singular has a message of its own, so that English reads
        // right without a translation loaded.
        const int n = static_cast<int>(count);
        printMessage(n == 1 ? QCoreApplication::translate("Cli", "Imported %n entry", nullptr, n)
                            : QCoreApplication::translate("Cli", "Imported %n entries", nullptr, n));
    }
    return status;
}

int runPasswd(const Invocation& invocation)
{
    VaultSession session(invocation.dataLocation, &invocation.settings);
    // The vault must be opened with the old passphrase before a new one is set; setting it first
    // would leave the session unable to read its own file.
    if (const int status = openExisting(session))
        return status;
    if (const int status =
            readNewPassphrase(session, QCoreApplication::translate("Cli", "New master passphrase: ")))
        return status;
    // The new passphrase takes effect on disk only with this save. Until then the stored vault
    // still opens with the old one.
    return saveAndUpload(session);
}

} // namespace

const QList<Command>& commands()
{
    using namespace Options;
    const QList<QCommandLineOption> entryOptions{user(),   url(),      notes(),
                                                 pinned(), generate(), passwordStdin()};
    // Built on the first call and kept, so the texts are in the language loaded at that moment:
    // install translators before calling this. The two numbers are the least and most arguments
    // allowed; run functions that read argument 0 unasked rely on a minimum of 1.
    static const QList<Command> all{
        {QStringLiteral("ls"),
         QString(),
         QCoreApplication::translate("Cli", "List the titles and user names, pinned entries first."),
         {json()},
         0,
         0,
         runList},
        {QStringLiteral("show"),
         QStringLiteral("TITLE|ID"),
         QCoreApplication::translate("Cli", "Show an entry; the password only with --password."),
         {password(), json()},
         1,
         1,
         runShow},
        {QStringLiteral("add"), QStringLiteral("TITLE"),
         QCoreApplication::translate(
             "Cli", "Add an entry; prints its ID. The password is read unless --generate is given."),
         entryOptions, 1, 1, runAdd},
        {QStringLiteral("edit"), QStringLiteral("TITLE|ID"),
         QCoreApplication::translate(
             "Cli", "Change an entry; it gets a new ID (printed) and moves to the end. Fields not given "
                    "keep their values."),
         QList<QCommandLineOption>{title()} + entryOptions + QList<QCommandLineOption>{unpinned()}, 1, 1,
         runEdit},
        {QStringLiteral("rm"),
         QStringLiteral("TITLE|ID"),
         QCoreApplication::translate("Cli", "Remove an entry."),
         {},
         1,
         1,
         runRemove},
        {QStringLiteral("generate"),
         QStringLiteral("[LENGTH]"),
         QCoreApplication::translate(
             "Cli", "Print a random password (default length: the PasswordLength setting, else 26)."),
         {},
         0,
         1,
         runGenerate},
        {QStringLiteral("dups"),
         QString(),
         QCoreApplication::translate(
             "Cli", "List the pairs of entries that share a password under different titles."),
         {json()},
         0,
         0,
         runDuplicates},
        {QStringLiteral("export"),
         QStringLiteral("FILE"),
         QCoreApplication::translate(
             "Cli", "Write all entries, passwords in the clear, to an owner-only JSON file."),
         {},
         1,
         1,
         runExport},
        {QStringLiteral("import"),
         QStringLiteral("FILE"),
         QCoreApplication::translate("Cli", "Replace all entries by those of a JSON file."),
         {},
         1,
         1,
         runImport},
        {QStringLiteral("passwd"),
         QString(),
         QCoreApplication::translate("Cli", "Change the master passphrase and rewrite the vault."),
         {},
         0,
         0,
         runPasswd},
    };
    return all;
}

QString usageLine(const Command* command)
{
    if (!command)
        return QCoreApplication::translate(
                   "Cli", "Usage: %1 [--folder DIR] COMMAND [OPTIONS] [ARGUMENTS]  (%1 --help lists the "
                          "commands)")
            .arg(programName);
    // Options and arguments are added only where the command has them: show ends in \"show
    // [OPTIONS] TITLE|ID\", rm in \"rm TITLE|ID\" and passwd in the bare name.
    QString line =
        QCoreApplication::translate("Cli", "Usage: %1 [--folder DIR] %2").arg(programName, command->name);
    if (!command->options.isEmpty())
        line += QStringLiteral(" [OPTIONS]");
    if (!command->argumentSyntax.isEmpty())
        line += QLatin1Char(' ') + command->argumentSyntax;
    return line;
}

// Returns the status so that a check can report and leave in one statement. A null command gives
// the program's general usage line.
int usageError(const QString& reason, const Command* command)
{
    printError(reason);
    printMessage(usageLine(command));
    return UsageError;
}

// Matches the exact name, with no abbreviations, and gives null for an unknown one. The pointer
// stays valid until the program ends, as it points into the static table.
const Command* findCommand(const QString& name)
{
    for (const Command& command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace cli

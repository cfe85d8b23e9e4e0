#include "cli/commands.h"

#include "cli/output.h"
#include "cli/terminal.h"
#include "sync/sshsync.h"
#include "sync/vaultsession.h"
#include "vault/duplicates.h"
#include "vault/entry.h"
#include "vault/jsonexchange.h"
#include "vault/passwordgenerator.h"
#include "vault/passwordstrength.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"
#include "vault/vaultbackup.h"

#include <QCborArray>
#include <QCborMap>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
    return {QStringLiteral("password"),
            QCoreApplication::translate("Cli", "Show the password and the one-time code's secret too.")};
}
QCommandLineOption otp()
{
    return {QStringLiteral("otp"),
            QCoreApplication::translate("Cli", "Show the one-time code's secret too.")};
}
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
QCommandLineOption unpinned()
{
    return {QStringLiteral("unpinned"),
            QCoreApplication::translate("Cli", "List the entry with the others.")};
}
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

const char* const passphrasePrompt = QT_TRANSLATE_NOOP("Cli", "Master passphrase: ");
const char* const serverPassphrasePrompt =
    QT_TRANSLATE_NOOP("Cli", "Passphrase of the server's copy (empty: leave it as it is): ");

using Outcome = VaultSession::Outcome;

QString folderOf(const QString& dataLocation)
{
    return dataLocation.endsWith(QLatin1Char('/')) ? dataLocation : dataLocation + QLatin1Char('/');
}

// One run's vault and the settings that tell whether and where it syncs.
struct Run
{
    explicit Run(const Invocation& invocation)
        : session(folderOf(invocation.dataLocation)), settings(invocation.settings)
    {
    }

    bool syncEnabled() const { return SshSync::enabledIn(settings); }
    const EntryStore& entries() const { return session.database().entries(); }

    VaultSession session;
    QSettings& settings;
};

int passwordLengthSetting(const QSettings& settings)
{
    return settings.value(SettingsKeys::PasswordLength, SettingsKeys::DefaultPasswordLength).toInt();
}

// Answers the sync layer's question about a new host key on the terminal.
bool askAboutHostKey(const QString& fingerprint)
{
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
void fetchIfEnabled(Run& run)
{
    if (!run.syncEnabled() || !run.session.makeFolder())
        return;
    SshSync ssh(SshServer::from(run.settings), askAboutHostKey);
    const VaultSession::Fetched fetched = run.session.fetch(ssh);
    if (fetched.status == SshSync::Fetch::Failed)
        printError(
            QCoreApplication::translate("Cli", "Download from the server failed: %1").arg(fetched.error));
}

int readPassphrase(Run& run)
{
    QString passphrase;
    const SecretGuard wipePassphrase(passphrase);
    const Terminal::SecretRead read =
        Terminal::readSecret(QCoreApplication::translate("Cli", passphrasePrompt), passphrase);
    if (read.tooLong())
        return UsageError;
    if (!read || passphrase.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No master passphrase was given."));
        return UsageError;
    }
    if (!run.session.setPassphrase(passphrase)) {
        printError(VaultSession::protectFailedText());
        return CannotOpen;
    }
    return Done;
}

// A new passphrase: twice on a terminal, one line otherwise. A weak one is
// taken only when the user says yes on the terminal; a script cannot answer,
// so from other input it is refused rather than silently accepted.
int readNewPassphrase(const QString& prompt, QString& passphrase)
{
    QString again;
    const SecretGuard wipeAgain(again);
    const Terminal::SecretRead read = Terminal::readSecret(prompt, passphrase);
    // An over-long one has been reported by the reader already.
    if (read.tooLong())
        return UsageError;
    if (!read || passphrase.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No master passphrase was given."));
        return UsageError;
    }
    if (Terminal::inputIsTerminal()) {
        if (!Terminal::readSecret(QCoreApplication::translate("Cli", "Repeat it: "), again) ||
            again != passphrase) {
            printError(QCoreApplication::translate("Cli", "The passphrases do not match."));
            return UsageError;
        }
    }
    const PasswordStrength::Estimate estimate = PasswordStrength::estimate(passphrase);
    if (!PasswordStrength::needsConfirmation(estimate))
        return Done;
    if (!Terminal::inputIsTerminal()) {
        printError(QCoreApplication::translate("Cli", "The new master passphrase is weak: about %1 bits. "
                                                      "Without a terminal to confirm it, it is refused; "
                                                      "give one of at least %2 bits.")
                       .arg(estimate.bits)
                       .arg(PasswordStrength::fairBits));
        return UsageError;
    }
    if (!Terminal::confirm(PasswordStrength::weakPassphraseQuestion(estimate))) {
        printError(QCoreApplication::translate("Cli", "The weak passphrase was not used."));
        return UsageError;
    }
    return Done;
}

int upload(Run& run);

// With no local vault a server copy that does not open is as if the
// passphrase did not fit; beside a local vault it is only reported, and the
// next upload asks for its passphrase.
int unlock(Run& run)
{
    if (!run.session.hasVault()) {
        printError(
            QCoreApplication::translate("Cli", "There is no vault in %1.").arg(run.session.dataLocation()));
        return CannotOpen;
    }
    if (const int status = readPassphrase(run))
        return status;
    const VaultSession::Opened opened = run.session.open();
    if (!opened) {
        printError(opened.loaded.message);
        return CannotOpen;
    }
    if (!opened.fileError.isEmpty())
        printError(opened.fileError);
    if (opened.serverCopyUnreadable)
        printError(VaultSession::serverCopyUnreadableText());
    if (!opened.saved && !opened.saved.reason.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "The vault could not be written to %1: %2")
                       .arg(run.session.dataLocation(), opened.saved.reason));
        return NotWritten;
    }
    return opened.pushNeeded ? upload(run) : Done;
}

// What saves killed midway left beside the vault goes first, waiting for a
// writer that is still at work.
int openExisting(Run& run)
{
    run.session.removeLeftovers();
    fetchIfEnabled(run);
    return unlock(run);
}

// As at the window's first use of a data location: a folder without a vault
// starts an empty one under a new passphrase.
int openOrCreate(Run& run)
{
    run.session.removeLeftovers();
    fetchIfEnabled(run);
    if (run.session.hasVault())
        return unlock(run);
    if (!run.session.makeFolder()) {
        printError(
            QCoreApplication::translate("Cli", "Unable to create path %1.").arg(run.session.dataLocation()));
        return NotWritten;
    }
    printMessage(QCoreApplication::translate("Cli", "There is no vault in %1 yet; a new one is made.")
                     .arg(run.session.dataLocation()));
    QString passphrase;
    const SecretGuard wipePassphrase(passphrase);
    if (const int status =
            readNewPassphrase(QCoreApplication::translate("Cli", "New master passphrase: "), passphrase))
        return status;
    if (!run.session.setPassphrase(passphrase)) {
        printError(VaultSession::protectFailedText());
        return NotWritten;
    }
    run.session.startEmpty();
    return Done;
}

// The server's copy is under another passphrase (changed on another
// computer): it is read like the vault's, the copy merged, and the vault
// goes on under it. Without one, nothing on the server is overwritten.
bool adoptServerPassphrase(Run& run)
{
    QString passphrase;
    const SecretGuard wipePassphrase(passphrase);
    if (!Terminal::readSecret(QCoreApplication::translate("Cli", serverPassphrasePrompt), passphrase) ||
        passphrase.isEmpty())
        return false;
    const Outcome adopted = run.session.adoptServerPassphrase(passphrase);
    if (!adopted) {
        printError(adopted.message);
        return false;
    }
    printMessage(QCoreApplication::translate(
        "Cli", "The server's copy was merged; the vault now opens with its passphrase."));
    return true;
}

int upload(Run& run)
{
    if (!run.syncEnabled())
        return Done;
    SshSync ssh(SshServer::from(run.settings), askAboutHostKey);
    VaultSession::Pushed pushed = run.session.push(ssh);
    if (pushed.failure == VaultSession::Pushed::Failure::ServerPassphraseDiffers) {
        printError(pushed.error);
        if (adoptServerPassphrase(run))
            pushed = run.session.push(ssh);
    }
    if (!pushed) {
        printError(
            QCoreApplication::translate("Cli", "The vault was saved, but the upload to the server failed: %1")
                .arg(pushed.error));
        return NotUploaded;
    }
    return Done;
}

int saveAndUpload(Run& run)
{
    const Database::SaveResult saved = run.session.save();
    if (!saved) {
        printError(QCoreApplication::translate("Cli", "The vault could not be written to %1: %2")
                       .arg(run.session.dataLocation(), saved.reason));
        return NotWritten;
    }
    return upload(run);
}

// Appends the entry under a fresh ID and returns the ID; members the program
// does not know go with it.
QString addEntry(Run& run, Entry entry)
{
    entry.id = Entry::newId();
    run.session.database().addEntry(entry);
    return entry.id;
}

// An ID always names its entry; otherwise the title must name exactly one.
int resolveEntry(const Run& run, const QString& key, QString& id)
{
    const EntryStore& entries = run.entries();
    if (entries.indexOf(key) >= 0) {
        id = key;
        return Done;
    }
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
    if (titled.size() > 1) {
        printError(QCoreApplication::translate("Cli", "%1 entries have the title \"%2\"; name one by its ID:")
                       .arg(titled.size())
                       .arg(oneLine(key)));
        for (const QString& candidate : std::as_const(titled))
            printMessage(QStringLiteral("  ") + oneLine(candidate));
        return NoSuchEntry;
    }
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

void printJson(const QJsonDocument& document)
{
    QByteArray json = document.toJson(QJsonDocument::Indented);
    const SecretGuard wipeJson(json);
    QByteArray escaped = escapedJson(json);
    const SecretGuard wipeEscaped(escaped);
    printData(escaped);
}

bool wantsGenerated(const QCommandLineParser& parser)
{
    return parser.isSet(QStringLiteral("generate")) || parser.isSet(QStringLiteral("generate-length"));
}

// A password of the given length, or of the "PasswordLength" setting.
int generatedPassword(const Command& command, int length, QString& password)
{
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::None;
    password = PasswordGenerator().generate(length, &failure);
    const bool sourceFailed = failure == PasswordGenerator::Failure::NoRandomBytes;
    const QString why = PasswordGenerator::failureText(failure);
    if (sourceFailed) {
        printError(why);
        return NotWritten;
    }
    if (password.isEmpty())
        return usageError(why, &command);
    return Done;
}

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
    const int length = invocation.parser.isSet(lengthOption)
                           ? lengthArgument(invocation.parser.value(lengthOption))
                           : passwordLengthSetting(invocation.settings);
    return generatedPassword(invocation.command, length, password);
}

int readPassword(QString& password)
{
    if (!Terminal::readSecret(QCoreApplication::translate("Cli", "Password: "), password,
                              Terminal::noLimit) ||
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
    if (wantsGenerated(parser) && parser.isSet(QStringLiteral("password-stdin")))
        return usageError(
            QCoreApplication::translate("Cli", "--generate and --password-stdin exclude each other."),
            &invocation.command);
    // optionNames() holds only what was given, and asks no option that the command lacks.
    const QStringList given = parser.optionNames();
    if (given.contains(QStringLiteral("pinned")) && given.contains(QStringLiteral("unpinned")))
        return usageError(QCoreApplication::translate("Cli", "--pinned and --unpinned exclude each other."),
                          &invocation.command);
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
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    const EntryStore& entries = run.entries();
    const QList<qsizetype> order = listOrder(entries);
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
    text.reserve(entries.size() * 40);
    for (const qsizetype index : order) {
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
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;
    Entry entry = *run.session.database().entry(id);
    const SecretGuard wipePassword(entry.password);
    const bool withPassword = invocation.parser.isSet(QStringLiteral("password"));
    // The one-time code's secret makes codes as long as it lives: it is as
    // secret as the password.
    const bool withOtp = withPassword || invocation.parser.isSet(QStringLiteral("otp"));
    QString otp = withOtp ? entry.otp() : QString();
    const SecretGuard wipeOtp(otp);

    if (invocation.parser.isSet(QStringLiteral("json"))) {
        QJsonObject shown = entry.toJson();
        if (!withPassword)
            shown.remove(Entry::passwordKey());
        if (!withOtp)
            shown.remove(Entry::otpKey());
        printJson(QJsonDocument(shown));
        return Done;
    }
    QString text;
    const SecretGuard wipeText(text);
    text += QCoreApplication::translate("Cli", "Title: %1").arg(oneLine(entry.title)) + QLatin1Char('\n');
    text += QCoreApplication::translate("Cli", "User: %1").arg(oneLine(entry.user)) + QLatin1Char('\n');
    if (withPassword) {
        QString password = oneLine(entry.password);
        text += QCoreApplication::translate("Cli", "Password: %1").arg(password) + QLatin1Char('\n');
        wipeSecret(password);
    }
    if (!otp.isEmpty()) {
        QString shownOtp = oneLine(otp);
        text +=
            QCoreApplication::translate("Cli", "One-time code secret: %1").arg(shownOtp) + QLatin1Char('\n');
        wipeSecret(shownOtp);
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
    text += notesLabel + shown.join(QLatin1Char('\n') + QString(notesLabel.size(), QLatin1Char(' '))) +
            QLatin1Char('\n');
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
    if (wantsGenerated(parser)) {
        if (const int status = generatedPassword(invocation, fields.password))
            return status;
    }

    Run run(invocation);
    if (const int status = openOrCreate(run))
        return status;
    if (fields.password.isEmpty()) {
        if (const int status = readPassword(fields.password))
            return status;
    }
    const QString id = addEntry(run, fields);
    const int status = saveAndUpload(run);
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

    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;

    // Fields not given keep their values, and so do members the program
    // does not know.
    Entry fields = *run.session.database().entry(id);
    const SecretGuard wipePassword(fields.password);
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
    if (!generated.isEmpty()) {
        fields.password = generated;
    } else if (parser.isSet(QStringLiteral("password-stdin"))) {
        if (const int status = readPassword(fields.password))
            return status;
    }

    // As in the window: an edited entry is stored as a new one, with a new ID
    // at the end of the store.
    run.session.database().removeEntry(id);
    const QString newId = addEntry(run, fields);
    const int status = saveAndUpload(run);
    if (status == Done || status == NotUploaded)
        printLine(newId);
    return status;
}

int runRemove(const Invocation& invocation)
{
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;
    run.session.database().removeEntry(id);
    return saveAndUpload(run);
}

int runGenerate(const Invocation& invocation)
{
    const int length = invocation.arguments.isEmpty() ? passwordLengthSetting(invocation.settings)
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
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    const QVector<DuplicatePair> pairs = findDuplicatePairs(run.entries());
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
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    const QString path = invocation.arguments.at(0);
    const JsonExchange::WriteResult exported = JsonExchange::writeFile(path, run.entries());
    if (!exported) {
        printError(
            QCoreApplication::translate("Cli", "%1 could not be written: %2").arg(path, exported.reason));
        return NotWritten;
    }
    printMessage(
        QCoreApplication::translate("Cli", "All entries are exported as plain text to %1.").arg(path));
    return Done;
}

int runImport(const Invocation& invocation)
{
    Run run(invocation);
    if (const int status = openOrCreate(run))
        return status;
    const JsonExchange::ReadResult imported = JsonExchange::readFile(invocation.arguments.at(0));
    if (!imported) {
        printError(imported.message);
        return UsageError;
    }
    // Every entry is replaced: the vault as it is now goes aside first.
    const int replaced = static_cast<int>(run.entries().size());
    QString keptAt;
    if (run.session.hasLocalVault()) {
        keptAt = VaultBackup::keep(run.session.vaultPath(), QDateTime::currentDateTime());
        if (keptAt.isEmpty()) {
            printError(VaultBackup::notKeptBeforeImportText());
            return NotWritten;
        }
    }
    run.session.database().replaceFromDocument(imported.document);
    const int status = saveAndUpload(run);
    if (status == NotWritten && !keptAt.isEmpty()) {
        // The vault is as it was: its copy would only confuse.
        QFile::remove(keptAt);
    }
    if (status == Done || status == NotUploaded) {
        // The singulars have messages of their own, so that English reads
        // right without a translation loaded.
        const int n = static_cast<int>(run.entries().size());
        printMessage(n == 1 ? QCoreApplication::translate("Cli", "Imported %n entry", nullptr, n)
                            : QCoreApplication::translate("Cli", "Imported %n entries", nullptr, n));
        if (!keptAt.isEmpty()) {
            const QString path = QDir::toNativeSeparators(keptAt);
            printMessage(replaced == 1
                             ? QCoreApplication::translate(
                                   "Cli", "Replaced %n entry; the vault before the import was kept at %1.",
                                   nullptr, replaced)
                                   .arg(path)
                             : QCoreApplication::translate(
                                   "Cli", "Replaced %n entries; the vault before the import was kept at %1.",
                                   nullptr, replaced)
                                   .arg(path));
        }
    }
    return status;
}

int runPasswd(const Invocation& invocation)
{
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    QString passphrase;
    const SecretGuard wipePassphrase(passphrase);
    if (const int status =
            readNewPassphrase(QCoreApplication::translate("Cli", "New master passphrase: "), passphrase))
        return status;
    // The vault and the agreed state are rewritten under it at once.
    const Database::SaveResult changed = run.session.changePassphrase(passphrase);
    if (!changed) {
        printError(QCoreApplication::translate("Cli", "The vault could not be written to %1: %2")
                       .arg(run.session.dataLocation(), changed.reason));
        return NotWritten;
    }
    return upload(run);
}

} // namespace

const QList<Command>& commands()
{
    using namespace Options;
    const QList<QCommandLineOption> entryOptions{user(),   url(),      notes(),
                                                 pinned(), generate(), passwordStdin()};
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
         QCoreApplication::translate(
             "Cli", "Show an entry; the password only with --password, the one-time code's secret only "
                    "with --password or --otp."),
         {password(), otp(), json()},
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
         QCoreApplication::translate(
             "Cli", "Replace all entries by those of a JSON file; the vault before is kept beside it."),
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
    QString line =
        QCoreApplication::translate("Cli", "Usage: %1 [--folder DIR] %2").arg(programName, command->name);
    if (!command->options.isEmpty())
        line += QStringLiteral(" [OPTIONS]");
    if (!command->argumentSyntax.isEmpty())
        line += QLatin1Char(' ') + command->argumentSyntax;
    return line;
}

int usageError(const QString& reason, const Command* command)
{
    printError(reason);
    printMessage(usageLine(command));
    return UsageError;
}

const Command* findCommand(const QString& name)
{
    for (const Command& command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace cli

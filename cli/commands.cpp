// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include "cli/clipcommand.h"
#include "cli/entryfields.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "sync/sshsync.h"
#include "sync/vaultsession.h"
#include "vault/duplicates.h"
#include "vault/entry.h"
#include "vault/entrysearch.h"
#include "vault/filereader.h"
#include "vault/foreign/foreignexport.h"
#include "vault/foreign/foreignimport.h"
#include "vault/foreign/importadd.h"
#include "vault/jsonexchange.h"
#include "vault/passwordgenerator.h"
#include "vault/passwordstrength.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"
#include "vault/totp.h"
#include "vault/vaultbackup.h"
#include "vault/wordlist.h"

#include <QCborArray>
#include <QCborMap>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStringTokenizer>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace cli {

namespace {

// The names --format takes, as the help and the refusal list them.
QString importFormatNames()
{
    QStringList names;
    for (const ForeignImport::Format format : ForeignImport::formats())
        names.append(ForeignImport::formatName(format));
    return names.join(QStringLiteral(", "));
}
QString exportFormatNames()
{
    QStringList names;
    for (const ForeignExport::Format format : ForeignExport::formats())
        names.append(ForeignExport::formatName(format));
    return names.join(QStringLiteral(", "));
}

// Options shared by several commands; each is defined once here.
namespace Options {

QCommandLineOption json()
{
    return {QStringLiteral("json"), QCoreApplication::translate("Cli", "Print JSON for programs.")};
}
QCommandLineOption password()
{
    return {
        QStringLiteral("password"),
        QCoreApplication::translate(
            "Cli", "Show the password, the one-time code's secret and the values of protected fields too.")};
}
QCommandLineOption otp()
{
    return {QStringLiteral("otp"),
            QCoreApplication::translate("Cli", "Show the one-time code's secret too.")};
}
QCommandLineOption attribute()
{
    return {{QStringLiteral("a"), QStringLiteral("attribute")},
            QCoreApplication::translate(
                "Cli", "Print only this value, secret or not: title, user, password, url, notes, otp, totp, "
                       "id, tags or a custom field's name (field:NAME when it is named like one of "
                       "those); may be given more than once."),
            QStringLiteral("NAME")};
}
QCommandLineOption seconds()
{
    return {QStringLiteral("seconds"),
            QCoreApplication::translate("Cli", "Print the seconds the code stays valid on a second line.")};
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
                "Cli", "Generate the password as the window's Generate does, with the stored generator "
                       "choices; --generate=LENGTH makes one of LENGTH characters.")};
}
QCommandLineOption print()
{
    return {QStringLiteral("print"),
            QCoreApplication::translate(
                "Cli", "With --generate: print the new password too, on the line after the ID.")};
}
QCommandLineOption passwordStdin()
{
    return {QStringLiteral("password-stdin"),
            QCoreApplication::translate(
                "Cli", "Read the password: the next line of standard input, or a prompt without echo "
                       "on a terminal.")};
}

QCommandLineOption setOtp()
{
    return {QStringLiteral("otp"),
            QCoreApplication::translate(
                "Cli", "Read the one-time code's Base32 secret or otpauth:// URI like the password (after "
                       "it); on edit an empty one removes the code.")};
}

QCommandLineOption tag()
{
    return {QStringLiteral("tag"),
            QCoreApplication::translate(
                "Cli", "A tag; may be given more than once. On edit the tags given replace the entry's."),
            QStringLiteral("TAG")};
}
QCommandLineOption noTags()
{
    return {QStringLiteral("no-tags"), QCoreApplication::translate("Cli", "Remove all tags of the entry.")};
}
QCommandLineOption field()
{
    return {QStringLiteral("field"),
            QCoreApplication::translate("Cli", "Set or add an unprotected custom field; may be given more "
                                               "than once."),
            QStringLiteral("NAME=VALUE")};
}
QCommandLineOption protectedField()
{
    return {QStringLiteral("protected-field"),
            QCoreApplication::translate(
                "Cli", "Set or add a protected custom field, its value read like the password (after it); "
                       "may be given more than once."),
            QStringLiteral("NAME")};
}
QCommandLineOption replace()
{
    return {QStringLiteral("replace"),
            QCoreApplication::translate("Cli", "Replace an attachment of the same name.")};
}
QCommandLineOption force()
{
    return {QStringLiteral("force"), QCoreApplication::translate("Cli", "Overwrite FILE if it exists.")};
}

QCommandLineOption importFormat()
{
    return {QStringLiteral("format"),
            QCoreApplication::translate("Cli",
                                        "The file's format, when it is not to be told from its content: "
                                        "%1.")
                .arg(importFormatNames()),
            QStringLiteral("NAME")};
}
QCommandLineOption exportFormat()
{
    return {QStringLiteral("format"),
            QCoreApplication::translate("Cli", "The format to write: %1.").arg(exportFormatNames()),
            QStringLiteral("NAME")};
}
QCommandLineOption keyFile()
{
    return {QStringLiteral("key-file"),
            QCoreApplication::translate("Cli", "The key file that opens the database, with its password "
                                               "(which may then be empty)."),
            QStringLiteral("FILE")};
}
QCommandLineOption dryRun()
{
    return {QStringLiteral("dry-run"),
            QCoreApplication::translate("Cli", "Tell what would be added, and change nothing.")};
}

// The generator's choices for one run; those not given are the stored ones.
QList<QCommandLineOption> generatorOptions()
{
    return {
        {QStringLiteral("length"),
         QCoreApplication::translate("Cli", "Make a password of N characters (as LENGTH does)."),
         QStringLiteral("N")},
        {QStringLiteral("no-upper"), QCoreApplication::translate("Cli", "Leave out capital letters.")},
        {QStringLiteral("no-lower"), QCoreApplication::translate("Cli", "Leave out small letters.")},
        {QStringLiteral("no-digits"), QCoreApplication::translate("Cli", "Leave out digits.")},
        {QStringLiteral("no-symbols"), QCoreApplication::translate("Cli", "Leave out symbols.")},
        {QStringLiteral("no-look-alikes"),
         QCoreApplication::translate("Cli", "Leave out characters easily mistaken for one another.")},
        {QStringLiteral("every-class"),
         QCoreApplication::translate("Cli", "Use at least one character of each kind chosen.")},
        {QStringLiteral("words"),
         QCoreApplication::translate("Cli", "Make a passphrase of N words from the word list."),
         QStringLiteral("N")},
        {QStringLiteral("separator"),
         QCoreApplication::translate("Cli", "Put S between the words of a passphrase (makes one)."),
         QStringLiteral("S")},
    };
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
    // A command that changes the vault saves it once opened; its save's key
    // is derived beside the open's.
    bool willSave = false;
    // A command saves at most once and ends, so the load leaves what only a
    // save needs (the versions a merge starts from) for a save to work out,
    // and the save leaves those of what it wrote. A command that replaces all
    // entries has them worked out at once instead, so that the entries as
    // loaded are not kept for them beside the new ones.
    bool replacesAllEntries = false;
    // Asks what else the command needs once the passphrase is read and before
    // the vault's key is derived, so that work on it runs beside the
    // derivation; a status other than Done ends the command.
    std::function<int()> afterPassphrase;
};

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

// How often the master passphrase may be typed on a terminal.
constexpr int passphraseTries = 3;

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
    // A passphrase typed wrong on a terminal may be typed again; a script's
    // is taken once. A vault that is damaged stays so: it is not asked again.
    const int tries = Terminal::inputIsTerminal() ? passphraseTries : 1;
    VaultSession::Opened opened;
    for (int tried = 1;; ++tried) {
        if (const int status = readPassphrase(run))
            return status;
        if (run.willSave)
            run.session.prepareSave();
        run.session.database().setVersionsOnDemand(!run.replacesAllEntries);
        // What else the command asks is asked once, after the first.
        if (run.afterPassphrase && tried == 1) {
            if (const int status = run.afterPassphrase())
                return status;
        }
        opened = run.session.open();
        if (opened)
            break;
        printError(opened.loaded.message);
        if (opened.loaded.failure != Database::LoadResult::Failure::NotAuthentic || tried >= tries)
            return CannotOpen;
        const int left = tries - tried;
        printMessage(left == 1
                         ? QCoreApplication::translate("Cli", "Try again (%n try left).", nullptr, left)
                         : QCoreApplication::translate("Cli", "Try again (%n tries left).", nullptr, left));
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

// The edit distance of two texts when it is at most `bound`, else bound + 1:
// insertions, deletions, substitutions and swaps of two neighbours each
// count one (the optimal string alignment distance).
int editDistance(const QString& a, const QString& b, int bound)
{
    if (std::abs(a.size() - b.size()) > bound)
        return bound + 1;
    const qsizetype columns = b.size() + 1;
    // Three rows: the one before the previous, the previous and this one.
    std::vector<int> rows(std::size_t(3 * columns));
    const auto at = [&](qsizetype row, qsizetype column) -> int& {
        return rows[std::size_t((row % 3) * columns + column)];
    };
    for (qsizetype j = 0; j < columns; ++j)
        at(0, j) = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        at(i, 0) = int(i);
        int rowBest = int(i);
        for (qsizetype j = 1; j < columns; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, at(i - 2, j - 2) + 1);
            at(i, j) = best;
            rowBest = std::min(rowBest, best);
        }
        if (rowBest > bound)
            return bound + 1;
    }
    return std::min(at(a.size(), b.size()), bound + 1);
}

// The titles closest to a key that names no entry: those within a few
// typing slips of it and those that contain it, ignoring case, nearest
// first; each title once.
QStringList closestTitles(const EntryStore& entries, const QString& key)
{
    constexpr qsizetype most = 5;
    const QString wanted = key.toLower();
    // One slip in a short key, up to three in a long one.
    const int bound = int(std::clamp<qsizetype>(wanted.size() / 4, 1, 3));
    struct Candidate
    {
        int distance;
        QString title;
    };
    std::vector<Candidate> candidates;
    QSet<QString> seen;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString title = entries.text(i, EntryStore::Field::Title);
        if (title.isEmpty() || seen.contains(title))
            continue;
        const QString folded = title.toLower();
        const int distance = editDistance(wanted, folded, bound);
        const bool contains = !wanted.isEmpty() && folded.contains(wanted);
        if (distance > bound && !contains)
            continue;
        seen.insert(title);
        candidates.push_back({distance, title});
    }
    // Equally near titles stay in the vault's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    QStringList titles;
    for (const Candidate& candidate : candidates) {
        if (titles.size() == most)
            break;
        titles.append(candidate.title);
    }
    return titles;
}

// An ID always names its entry; otherwise the title must name exactly one:
// the one of exactly that title, or else the one whose title differs from it
// only in letter case.
int resolveEntry(const Run& run, const QString& key, QString& id)
{
    const EntryStore& entries = run.entries();
    if (entries.indexOf(key) >= 0) {
        id = key;
        return Done;
    }
    QList<qsizetype> exact;
    QList<qsizetype> caseFolded;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString title = entries.text(i, EntryStore::Field::Title);
        if (title == key)
            exact.append(i);
        else if (title.compare(key, Qt::CaseInsensitive) == 0)
            caseFolded.append(i);
    }
    const QList<qsizetype>& titled = exact.isEmpty() ? caseFolded : exact;
    if (titled.isEmpty()) {
        printError(
            QCoreApplication::translate("Cli", "No entry has the title or ID \"%1\".").arg(oneLine(key)));
        const QStringList closest = closestTitles(entries, key);
        if (!closest.isEmpty()) {
            QStringList quoted;
            for (const QString& title : closest)
                quoted.append(QLatin1Char('"') + oneLine(title) + QLatin1Char('"'));
            printMessage(QCoreApplication::translate("Cli", "Did you mean: %1?")
                             .arg(quoted.join(QStringLiteral(", "))));
        }
        return NoSuchEntry;
    }
    if (titled.size() > 1) {
        printError(
            (exact.isEmpty()
                 ? QCoreApplication::translate(
                       "Cli", "%1 entries have the title \"%2\" in some letter case; name one by its ID:")
                 : QCoreApplication::translate("Cli",
                                               "%1 entries have the title \"%2\"; name one by its ID:"))
                .arg(titled.size())
                .arg(oneLine(key)));
        // Title, user and ID, as `ls` gives the first two.
        for (const qsizetype index : titled)
            printMessage(QStringLiteral("  %1\t%2\t%3")
                             .arg(oneLine(entries.text(index, EntryStore::Field::Title)),
                                  oneLine(entries.text(index, EntryStore::Field::User)),
                                  oneLine(entries.text(index, EntryStore::Field::Id))));
        return NoSuchEntry;
    }
    const QString found = entries.text(titled.first(), EntryStore::Field::Id);
    if (found.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "The entry \"%1\" has no ID to change it by.")
                       .arg(oneLine(key)));
        return NoSuchEntry;
    }
    id = found;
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

// A password on a line of its own on standard output, as it is; every copy
// made on the way is wiped.
void printSecretLine(const QString& secret)
{
    QString line;
    const SecretGuard wipeLine(line);
    line.reserve(secret.size() + 1);
    line.append(secret);
    line.append(QLatin1Char('\n'));
    QByteArray bytes = line.toUtf8();
    const SecretGuard wipeBytes(bytes);
    printData(bytes);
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

// A password or passphrase as the options make it; a passphrase's words come
// from the list the settings name, as in the window. Options that can make
// nothing, and a list that cannot be read, are the call's fault.
int generatedPassword(const Invocation& invocation, const GeneratorOptions& options, QString& password)
{
    const PasswordGenerator::Failure problem = PasswordGenerator::check(options);
    if (problem != PasswordGenerator::Failure::None)
        return usageError(PasswordGenerator::failureText(problem), &invocation.command);
    WordList words;
    if (options.passphrase) {
        words = WordList::read(WordList::pathFrom(&invocation.settings));
        if (!words.isUsable())
            return usageError(words.reason(), &invocation.command);
    }
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::None;
    password = PasswordGenerator().generate(options, words.words(), &failure);
    const QString why = PasswordGenerator::failureText(failure);
    if (failure == PasswordGenerator::Failure::NoRandomBytes) {
        printError(why);
        return NotWritten;
    }
    if (failure != PasswordGenerator::Failure::None)
        return usageError(why, &invocation.command);
    return Done;
}

// A number argument; anything else is 0, which every range refuses.
int numberArgument(const QString& text)
{
    bool number = false;
    const int value = text.toInt(&number);
    return number ? value : 0;
}

// The password of --generate[=LENGTH]: the stored choices, as the window's
// Generate uses them; a length asks for characters.
int generatedPassword(const Invocation& invocation, QString& password)
{
    GeneratorOptions options = GeneratorOptions::fromSettings(invocation.settings);
    const QString lengthOption = QStringLiteral("generate-length");
    if (invocation.parser.isSet(lengthOption)) {
        options.passphrase = false;
        options.length = numberArgument(invocation.parser.value(lengthOption));
    }
    return generatedPassword(invocation, options, password);
}

// The choices of `generate`: the stored ones, changed by the options given.
// Options of characters (a length among them) make a password, options of
// words a passphrase; the two kinds together are refused.
int generateCommandOptions(const Invocation& invocation, GeneratorOptions& options)
{
    const QCommandLineParser& parser = invocation.parser;
    const QStringList given = parser.optionNames();
    const auto firstGiven = [&given](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (given.contains(QLatin1String(name)))
                return QStringLiteral("--") + QLatin1String(name);
        }
        return QString();
    };
    const bool positionalLength = !invocation.arguments.isEmpty();
    if (positionalLength && given.contains(QStringLiteral("length")))
        return usageError(QCoreApplication::translate("Cli", "%1 and %2 exclude each other.")
                              .arg(QStringLiteral("--length"), QStringLiteral("LENGTH")),
                          &invocation.command);
    QString characters = firstGiven(
        {"length", "no-upper", "no-lower", "no-digits", "no-symbols", "no-look-alikes", "every-class"});
    if (characters.isEmpty() && positionalLength)
        characters = QStringLiteral("LENGTH");
    const QString words = firstGiven({"words", "separator"});
    if (!characters.isEmpty() && !words.isEmpty())
        return usageError(
            QCoreApplication::translate("Cli", "%1 and %2 exclude each other.").arg(words, characters),
            &invocation.command);

    options = GeneratorOptions::fromSettings(invocation.settings);
    if (!characters.isEmpty()) {
        options.passphrase = false;
        if (positionalLength)
            options.length = numberArgument(invocation.arguments.at(0));
        else if (parser.isSet(QStringLiteral("length")))
            options.length = numberArgument(parser.value(QStringLiteral("length")));
        options.upperCase = options.upperCase && !given.contains(QStringLiteral("no-upper"));
        options.lowerCase = options.lowerCase && !given.contains(QStringLiteral("no-lower"));
        options.digits = options.digits && !given.contains(QStringLiteral("no-digits"));
        options.symbols = options.symbols && !given.contains(QStringLiteral("no-symbols"));
        options.excludeLookAlikes =
            options.excludeLookAlikes || given.contains(QStringLiteral("no-look-alikes"));
        options.everyClass = options.everyClass || given.contains(QStringLiteral("every-class"));
    }
    if (!words.isEmpty()) {
        options.passphrase = true;
        if (parser.isSet(QStringLiteral("words")))
            options.wordCount = numberArgument(parser.value(QStringLiteral("words")));
        if (parser.isSet(QStringLiteral("separator")))
            options.separator = parser.value(QStringLiteral("separator"));
    }
    return Done;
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

// Whether the entry holds the member in a shape this version does not read
// (a later or foreign writer's): such a member is kept as it is, and neither
// shown nor changed.
bool hasForeignShape(const Entry& entry, QLatin1String key)
{
    const QJsonValue value = entry.otherMembers.value(key);
    if (value.isUndefined())
        return false;
    if (key == Entry::tagsKey())
        return !Entry::readsAsTags(value);
    if (key == Entry::fieldsKey())
        return !Entry::readsAsFields(value);
    if (key == Entry::createdKey())
        return !entry.created().isValid();
    if (key == Entry::modifiedKey())
        return !entry.modified().isValid();
    // The readers give nothing for a shape of their own: only an empty array
    // reads as empty.
    if (!value.isArray())
        return true;
    if (key == Entry::historyKey())
        return entry.history().isEmpty() && !value.toArray().isEmpty();
    QList<Attachment> attachments = entry.attachments();
    const bool foreign = attachments.isEmpty() && !value.toArray().isEmpty();
    for (Attachment& attachment : attachments)
        wipeSecret(attachment.data);
    return foreign;
}

int refuseForeignShape(QLatin1String key)
{
    printError(QCoreApplication::translate("Cli",
                                           "The entry's \"%1\" member has a form this version does not "
                                           "read; it is left as it is, and nothing was changed.")
                   .arg(key));
    return UsageError;
}

// The one-time code of --otp, read like the password and checked as the
// window's editor checks it: a value that makes no code is refused. An empty
// one removes the code when `emptyRemoves`, else it is refused too.
int readOtp(bool emptyRemoves, Entry& entry)
{
    const QJsonValue present = entry.otherMembers.value(Entry::otpKey());
    if (!present.isUndefined() && !present.isString())
        return refuseForeignShape(Entry::otpKey());
    QString value;
    const SecretGuard wipeValue(value);
    const bool read = bool(
        Terminal::readSecret(QCoreApplication::translate("Cli", "One-time code secret or otpauth:// URI: "),
                             value, Terminal::noLimit));
    Totp::Parsed parsed = Totp::parse(value);
    const SecretGuard wipeParsed(parsed.parameters.secret);
    const bool removes = read && emptyRemoves && parsed.fault == Totp::Fault::Empty;
    if (!read || (!parsed && !removes)) {
        printError(Totp::faultText(read ? parsed.fault : Totp::Fault::Empty));
        return UsageError;
    }
    QString otp = value.trimmed();
    const SecretGuard wipeOtp(otp);
    entry.setOtp(otp);
    return Done;
}

// The value of a protected field, read like the password.
int readFieldValue(const QString& name, QString& value)
{
    if (!Terminal::readSecret(
            QCoreApplication::translate("Cli", "Value of the protected field \"%1\": ").arg(oneLine(name)),
            value, Terminal::noLimit) ||
        value.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No value was given for the field \"%1\".")
                       .arg(oneLine(name)));
        return UsageError;
    }
    return Done;
}

// The tags and custom fields the options give, set on the entry; the values
// of protected fields are read here, in the order given. A field of the same
// name (in any letter case) is set where it stands; --field leaves it
// unprotected, --protected-field protects it.
int applyTagsAndFields(const QCommandLineParser& parser, Entry& entry)
{
    const QStringList given = parser.optionNames();
    if (given.contains(QStringLiteral("tag")) || given.contains(QStringLiteral("no-tags"))) {
        if (hasForeignShape(entry, Entry::tagsKey()))
            return refuseForeignShape(Entry::tagsKey());
        entry.setTags(parser.values(QStringLiteral("tag")));
    }
    const QStringList plain = parser.values(QStringLiteral("field"));
    const QStringList secret = parser.values(QStringLiteral("protected-field"));
    if (plain.isEmpty() && secret.isEmpty())
        return Done;
    if (hasForeignShape(entry, Entry::fieldsKey()))
        return refuseForeignShape(Entry::fieldsKey());
    QList<CustomField> fields = entry.fields();
    const auto wipeFields = qScopeGuard([&fields] {
        for (CustomField& field : fields)
            wipeSecret(field.value);
    });
    // The value is moved in: a protected one is read into a buffer wiped at
    // its scope's end, which a shared copy would lose with it.
    const auto set = [&fields](const QString& name, QString value, bool isProtected) {
        for (CustomField& field : fields) {
            if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
                wipeSecret(field.value);
                field.value = std::move(value);
                field.isProtected = isProtected;
                return;
            }
        }
        fields.append({name, std::move(value), isProtected});
    };
    for (const QString& nameAndValue : plain) {
        const qsizetype equals = nameAndValue.indexOf(QLatin1Char('='));
        set(nameAndValue.left(equals), nameAndValue.mid(equals + 1), false);
    }
    for (const QString& name : secret) {
        QString value;
        const SecretGuard wipeValue(value);
        if (const int status = readFieldValue(name, value))
            return status;
        set(name, std::move(value), true);
    }
    entry.setFields(fields);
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
    if (parser.isSet(QStringLiteral("print")) && !wantsGenerated(parser))
        return usageError(QCoreApplication::translate("Cli", "--print needs --generate."),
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
    const QStringList tags = parser.values(QStringLiteral("tag"));
    if (!tags.isEmpty() && given.contains(QStringLiteral("no-tags")))
        return usageError(QCoreApplication::translate("Cli", "--tag and --no-tags exclude each other."),
                          &invocation.command);
    for (const QString& tag : tags) {
        if (Entry::tidyTag(tag).isEmpty())
            return usageError(QCoreApplication::translate("Cli", "A tag must not be blank."),
                              &invocation.command);
    }
    // The names are checked among those given; one the entry has already is
    // that field, set anew.
    QStringList names;
    for (const QString& nameAndValue : parser.values(QStringLiteral("field"))) {
        if (!nameAndValue.contains(QLatin1Char('=')))
            return usageError(QCoreApplication::translate("Cli", "--field takes NAME=VALUE, not \"%1\".")
                                  .arg(oneLine(nameAndValue)),
                              &invocation.command);
        names.append(nameAndValue.left(nameAndValue.indexOf(QLatin1Char('='))));
    }
    names += parser.values(QStringLiteral("protected-field"));
    QStringList checked;
    for (const QString& name : std::as_const(names)) {
        const QString problem = Entry::fieldNameProblem(name, checked);
        if (!problem.isEmpty())
            return usageError(oneLine(problem), &invocation.command);
        checked.append(name);
    }
    return Done;
}

// The entry as `show --json` gives it: the members in their own shapes, but
// without the password, the one-time code's secret and the values of
// protected fields unless they are asked for; attachments by name and size,
// never their data; the earlier versions under the same rule. A member this
// version reads but finds in another shape is left out.
QJsonObject shownJson(const Entry& entry, bool withPassword, bool withOtp)
{
    QJsonObject shown = entry.toJson();
    if (!withPassword)
        shown.remove(Entry::passwordKey());
    if (!withOtp)
        shown.remove(Entry::otpKey());
    for (const QLatin1String key : {Entry::tagsKey(), Entry::fieldsKey(), Entry::createdKey(),
                                    Entry::modifiedKey(), Entry::historyKey(), Entry::attachmentsKey()}) {
        if (hasForeignShape(entry, key))
            shown.remove(key);
    }
    if (!withPassword && shown.contains(Entry::fieldsKey())) {
        QJsonArray fields = shown.value(Entry::fieldsKey()).toArray();
        for (QJsonValueRef field : fields) {
            QJsonObject object = field.toObject();
            if (object.value(QLatin1String("protected")).toBool()) {
                object.remove(QLatin1String("value"));
                field = object;
            }
        }
        shown.insert(Entry::fieldsKey(), fields);
    }
    if (shown.contains(Entry::attachmentsKey())) {
        QJsonArray attachments;
        QList<Attachment> held = entry.attachments();
        for (Attachment& attachment : held) {
            attachments.append(QJsonObject{{QLatin1String("name"), attachment.name},
                                           {QLatin1String("size"), attachment.data.size()}});
            wipeSecret(attachment.data);
        }
        shown.insert(Entry::attachmentsKey(), attachments);
    }
    if (shown.contains(Entry::historyKey())) {
        QJsonArray versions;
        for (const Entry& version : entry.history())
            versions.append(shownJson(version, withPassword, withOtp));
        shown.insert(Entry::historyKey(), versions);
    }
    return shown;
}

// The lines `show` gives of the richer members, each only when the entry has
// it; a protected value only `withPassword`.
void appendRicherMembers(QString& text, const Entry& entry, bool withPassword)
{
    const QStringList tags = entry.tags();
    if (!tags.isEmpty()) {
        QStringList shown;
        for (const QString& tag : tags)
            shown.append(oneLine(tag));
        text += QCoreApplication::translate("Cli", "Tags: %1").arg(shown.join(QStringLiteral(", "))) +
                QLatin1Char('\n');
    }
    QList<CustomField> fields = entry.fields();
    if (!fields.isEmpty()) {
        text += QCoreApplication::translate("Cli", "Fields:") + QLatin1Char('\n');
        for (CustomField& field : fields) {
            QString value = field.isProtected && !withPassword
                                ? QCoreApplication::translate("Cli", "(protected; shown with --password)")
                                : oneLine(field.value);
            text += QStringLiteral("  %1: %2\n").arg(oneLine(field.name), value);
            wipeSecret(value);
            wipeSecret(field.value);
        }
    }
    if (entry.created().isValid())
        text += QCoreApplication::translate("Cli", "Created: %1").arg(Entry::timeText(entry.created())) +
                QLatin1Char('\n');
    if (entry.modified().isValid())
        text += QCoreApplication::translate("Cli", "Modified: %1").arg(Entry::timeText(entry.modified())) +
                QLatin1Char('\n');
    QList<Attachment> attachments = entry.attachments();
    if (!attachments.isEmpty()) {
        text += QCoreApplication::translate("Cli", "Attachments:") + QLatin1Char('\n');
        for (Attachment& attachment : attachments) {
            const qsizetype size = attachment.data.size();
            const QString name = oneLine(attachment.name);
            text +=
                QStringLiteral("  ") +
                (size == 1
                     ? QCoreApplication::translate("Cli", "%1 (%n byte)", nullptr, int(size)).arg(name)
                     : QCoreApplication::translate("Cli", "%1 (%n bytes)", nullptr, int(size)).arg(name)) +
                QLatin1Char('\n');
            wipeSecret(attachment.data);
        }
    }
    const int versions = int(entry.history().size());
    if (versions > 0)
        text +=
            (versions == 1
                 ? QCoreApplication::translate("Cli", "History: %n earlier version", nullptr, versions)
                 : QCoreApplication::translate("Cli", "History: %n earlier versions", nullptr, versions)) +
            QLatin1Char('\n');
}

// ---- the commands ----

// The entries at `order` as `ls` lists them: a line of title and user each,
// or the JSON array of their IDs, titles, users and pins.
void printListing(const EntryStore& entries, const QList<qsizetype>& order, bool json)
{
    if (json) {
        QJsonArray rows;
        // Only the members shown are read: no password is decoded.
        for (const qsizetype index : order) {
            rows.append(QJsonObject{{Entry::idKey(), entries.text(index, EntryStore::Field::Id)},
                                    {Entry::titleKey(), entries.text(index, EntryStore::Field::Title)},
                                    {Entry::userKey(), entries.text(index, EntryStore::Field::User)},
                                    {Entry::pinnedKey(), entries.pinned(index)}});
        }
        printJson(QJsonDocument(rows));
        return;
    }
    // The lines are written from the store's UTF-8 as it is, in pieces of
    // about a megabyte.
    constexpr qsizetype pieceSize = 1024 * 1024;
    QByteArray text;
    text.reserve(pieceSize + 4096);
    const auto append = [&](qsizetype index, EntryStore::Field field) {
        const EntryRecord& record = entries.record(index);
        if (record.has(field))
            appendOneLine(text, record.text(field));
        else
            text += oneLine(entries.text(index, field)).toUtf8();
    };
    for (const qsizetype index : order) {
        append(index, EntryStore::Field::Title);
        text += '\t';
        append(index, EntryStore::Field::User);
        text += '\n';
        if (text.size() >= pieceSize) {
            printData(text);
            text.resize(0);
        }
    }
    printData(text);
}

int runList(const Invocation& invocation)
{
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    printListing(run.entries(), listOrder(run.entries()), invocation.parser.isSet(QStringLiteral("json")));
    return Done;
}

// The entries the window's search field shows for the text, in the list's
// order. The words of several arguments are one text.
int runSearch(const Invocation& invocation)
{
    const QString text = invocation.arguments.join(QLatin1Char(' '));
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    const EntryStore& entries = run.entries();
    const EntrySearch search(text);
    QList<qsizetype> found;
    for (const qsizetype index : listOrder(entries)) {
        if (search.matches(entries.record(index)))
            found.append(index);
    }
    if (found.isEmpty()) {
        printError(QCoreApplication::translate("Cli", "No entry matches \"%1\".").arg(oneLine(text)));
        return NoSuchEntry;
    }
    printListing(entries, found, invocation.parser.isSet(QStringLiteral("json")));
    return Done;
}

// A value of an entry as it goes to standard output, appended to `out`: as
// it is for a program reading it, each line made safe on a terminal.
void appendPrintedValue(QByteArray& out, const QString& value)
{
    if (!Terminal::outputIsTerminal()) {
        out += value.toUtf8();
        out += '\n';
        return;
    }
    for (const QStringView line : QStringTokenizer(value, QLatin1Char('\n'))) {
        QString shown = oneLine(line.toString());
        out += shown.toUtf8();
        out += '\n';
        wipeSecret(shown);
    }
}

// `show -a`: only the values asked for, in the order asked, or none at all
// when one of them is missing.
int printAttributes(const Invocation& invocation, const Entry& entry)
{
    const QStringList names = invocation.parser.values(QStringLiteral("attribute"));
    QList<FieldValue> values;
    const auto wipeValues = qScopeGuard([&values] {
        for (FieldValue& value : values)
            wipeSecret(value.value);
    });
    for (const QString& name : names) {
        QString reason;
        std::optional<FieldValue> value = fieldValue(entry, name, &reason);
        if (!value) {
            printError(reason);
            return NoSuchEntry;
        }
        values.append(std::move(*value));
    }
    if (invocation.parser.isSet(QStringLiteral("json"))) {
        QJsonObject shown;
        for (qsizetype i = 0; i < names.size(); ++i)
            shown.insert(names.at(i), values.at(i).value);
        printJson(QJsonDocument(shown));
        return Done;
    }
    QByteArray bytes;
    const SecretGuard wipeBytes(bytes);
    for (const FieldValue& value : std::as_const(values))
        appendPrintedValue(bytes, value.value);
    printData(bytes);
    return Done;
}

// The entry's current one-time code, and with --seconds how long it stays
// valid.
int runTotp(const Invocation& invocation)
{
    Entry entry;
    const SecretGuard wipePassword(entry.password);
    if (const int status = openNamedEntry(invocation, entry))
        return status;
    QString reason;
    std::optional<OneTimeCode> code = currentCode(entry, &reason);
    if (!code) {
        printError(reason);
        return NoSuchEntry;
    }
    const SecretGuard wipeCode(code->code);
    QByteArray text = code->code.toUtf8() + '\n';
    const SecretGuard wipeText(text);
    if (invocation.parser.isSet(QStringLiteral("seconds")))
        text += QByteArray::number(code->secondsLeft) + '\n';
    printData(text);
    return Done;
}

int runShow(const Invocation& invocation)
{
    Entry entry;
    const SecretGuard wipePassword(entry.password);
    if (const int status = openNamedEntry(invocation, entry))
        return status;
    if (invocation.parser.isSet(QStringLiteral("attribute")))
        return printAttributes(invocation, entry);
    const bool withPassword = invocation.parser.isSet(QStringLiteral("password"));
    // The one-time code's secret makes codes as long as it lives: it is as
    // secret as the password.
    const bool withOtp = withPassword || invocation.parser.isSet(QStringLiteral("otp"));
    QString otp = withOtp ? entry.otp() : QString();
    const SecretGuard wipeOtp(otp);

    if (invocation.parser.isSet(QStringLiteral("json"))) {
        printJson(QJsonDocument(shownJson(entry, withPassword, withOtp)));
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
    text += QCoreApplication::translate("Cli", "ID: %1").arg(oneLine(entry.id)) + QLatin1Char('\n');
    appendRicherMembers(text, entry, withPassword);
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

// As in the window: an edited entry keeps its creation time, puts the entry
// as it was into its history and is stored as a new one, with a new ID at the
// end of the store. Prints the new ID, and after it the password when one
// is given to be printed.
int storeEdited(Run& run, const Entry& before, const Entry& after, const QString& printedPassword = {})
{
    run.session.database().removeEntry(before.id);
    const QString newId = addEntry(run, Entry::edited(before, after, QDateTime::currentDateTimeUtc()));
    const int status = saveAndUpload(run);
    if (status == Done || status == NotUploaded) {
        printLine(newId);
        if (!printedPassword.isEmpty())
            printSecretLine(printedPassword);
    }
    return status;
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
    run.willSave = true;
    if (const int status = openOrCreate(run))
        return status;
    if (fields.password.isEmpty()) {
        if (const int status = readPassword(fields.password))
            return status;
    }
    if (parser.isSet(QStringLiteral("otp"))) {
        if (const int status = readOtp(false, fields))
            return status;
    }
    if (const int status = applyTagsAndFields(parser, fields))
        return status;
    const QString id = addEntry(run, Entry::added(fields, QDateTime::currentDateTimeUtc()));
    const int status = saveAndUpload(run);
    if (status == Done || status == NotUploaded) {
        printLine(id);
        if (parser.isSet(QStringLiteral("print")))
            printSecretLine(fields.password);
    }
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
    run.willSave = true;
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;

    // Fields not given keep their values, and so do members the program
    // does not know.
    const Entry before = *run.session.database().entry(id);
    Entry fields = before;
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
    if (parser.isSet(QStringLiteral("otp"))) {
        if (const int status = readOtp(true, fields))
            return status;
    }
    if (const int status = applyTagsAndFields(parser, fields))
        return status;
    return storeEdited(run, before, fields, parser.isSet(QStringLiteral("print")) ? generated : QString());
}

// The size of the file at `path` within what an entry with attachments of
// `othersSize` bytes may take, or a refusal printed. Nothing is read of it.
int checkAttachmentFile(const QString& path, qint64 othersSize)
{
    QByteArray head;
    qint64 size = 0;
    const FileReader::Result checked = FileReader::readHead(path, 0, head, size);
    // A file too large for any read is still refused with the attachment limit.
    QString problem = checked || checked.refusal == platform::ReadRefusal::TooLarge
                          ? Entry::attachmentSizeProblem(size, othersSize)
                          : QString();
    if (problem.isEmpty() && !checked)
        problem = checked.message;
    if (!problem.isEmpty()) {
        printError(
            QCoreApplication::translate("Cli", "%1 cannot be attached: %2").arg(oneLine(path), problem));
        return UsageError;
    }
    return Done;
}

int runAttachmentAdd(const Invocation& invocation)
{
    const QString path = invocation.arguments.at(1);
    // A file that can never be attached is refused before the vault is asked for.
    if (const int status = checkAttachmentFile(path, 0))
        return status;
    Run run(invocation);
    run.willSave = true;
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;
    const Entry before = *run.session.database().entry(id);
    if (hasForeignShape(before, Entry::attachmentsKey()))
        return refuseForeignShape(Entry::attachmentsKey());

    QList<Attachment> attachments = before.attachments();
    const auto wipeAttachments = qScopeGuard([&attachments] {
        for (Attachment& attachment : attachments)
            wipeSecret(attachment.data);
    });
    const QString name = QFileInfo(path).fileName();
    const auto same = std::find_if(attachments.begin(), attachments.end(),
                                   [&name](const Attachment& attachment) { return attachment.name == name; });
    if (same != attachments.end() && !invocation.parser.isSet(QStringLiteral("replace"))) {
        printError(QCoreApplication::translate(
                       "Cli", "The entry already has an attachment named \"%1\"; --replace replaces it.")
                       .arg(oneLine(name)));
        return UsageError;
    }
    const qint64 othersSize = before.attachmentsSize() - (same != attachments.end() ? same->data.size() : 0);
    if (const int status = checkAttachmentFile(path, othersSize))
        return status;
    QByteArray data;
    const SecretGuard wipeData(data);
    // Read under the limit again: the file may have grown since.
    const FileReader::Result read = FileReader::read(path, data, Entry::attachmentLimit);
    const QString problem = read ? Entry::attachmentSizeProblem(data.size(), othersSize) : read.message;
    if (!problem.isEmpty()) {
        printError(
            QCoreApplication::translate("Cli", "%1 cannot be attached: %2").arg(oneLine(path), problem));
        return UsageError;
    }
    if (same != attachments.end())
        same->data = data;
    else
        attachments.append({name, data});
    Entry after = before;
    after.setAttachments(attachments);
    return storeEdited(run, before, after);
}

int runAttachmentGet(const Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    const QString path = invocation.arguments.at(2);
    const bool toOutput = path == QLatin1String("-");
    // A dangling link counts as a file, so that nothing is written where it points.
    const QFileInfo target(path);
    if (!toOutput && (target.exists() || target.isSymLink()) &&
        !invocation.parser.isSet(QStringLiteral("force"))) {
        printError(QCoreApplication::translate("Cli", "%1 exists already; --force overwrites it.")
                       .arg(oneLine(path)));
        return UsageError;
    }
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;
    QList<Attachment> attachments = run.session.database().entry(id)->attachments();
    const auto wipeAttachments = qScopeGuard([&attachments] {
        for (Attachment& attachment : attachments)
            wipeSecret(attachment.data);
    });
    const auto found =
        std::find_if(attachments.cbegin(), attachments.cend(),
                     [&name](const Attachment& attachment) { return attachment.name == name; });
    if (found == attachments.cend()) {
        printError(QCoreApplication::translate("Cli", "The entry has no attachment named \"%1\".")
                       .arg(oneLine(name)));
        return NoSuchEntry;
    }
    if (toOutput) {
        printData(found->data);
        return Done;
    }
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        written = file.write(found->data) == found->data.size() && file.commit();
    }
    if (!written) {
        printError(QCoreApplication::translate("Cli", "%1 could not be written: %2")
                       .arg(oneLine(path), file.errorString()));
        return NotWritten;
    }
    return Done;
}

int runRemove(const Invocation& invocation)
{
    Run run(invocation);
    run.willSave = true;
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
    GeneratorOptions options;
    if (const int status = generateCommandOptions(invocation, options))
        return status;
    QString password;
    const SecretGuard wipePassword(password);
    if (const int status = generatedPassword(invocation, options, password))
        return status;
    printSecretLine(password);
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

// An export's FILE that exists (or is a link that points nowhere, so that
// nothing is written where it points) is written over only with --force.
// Told before the passphrase is asked for; the file is left as it is.
int refuseExistingExport(const Invocation& invocation, const QString& path)
{
    const QFileInfo target(path);
    if (!(target.exists() || target.isSymLink()) || invocation.parser.isSet(QStringLiteral("force")))
        return Done;
    printError(
        QCoreApplication::translate("Cli", "%1 exists already; --force overwrites it.").arg(oneLine(path)));
    return NotWritten;
}

int runExport(const Invocation& invocation)
{
    const QString path = invocation.arguments.at(0);
    if (const int status = refuseExistingExport(invocation, path))
        return status;
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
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
    run.willSave = true;
    run.replacesAllEntries = true;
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

// The singulars have messages of their own, so that English reads right
// without a translation loaded.
QString counted(const char* one, const char* many, qsizetype n)
{
    return QCoreApplication::translate("Cli", n == 1 ? one : many, nullptr, int(n));
}

// The password of an encrypted database, read like the master passphrase;
// with a key file it may be empty.
int readDatabasePassword(const QString& path, ForeignImport::Credentials& credentials)
{
    const QString name = oneLine(QFileInfo(path).fileName());
    const Terminal::SecretRead read =
        Terminal::readSecret(QCoreApplication::translate("Cli", "Password of %1: ").arg(name),
                             credentials.password, Terminal::noLimit);
    if (read.tooLong())
        return UsageError;
    if (credentials.keyFile.isEmpty() && (!read || credentials.password.isEmpty())) {
        printError(QCoreApplication::translate("Cli", "No password was given for %1.").arg(name));
        return UsageError;
    }
    return Done;
}

// The format --format names, or the one the file or folder is in. A file is
// read here, once, into `content`, for its detection and its reading.
int importFormat(const Invocation& invocation, ForeignImport::Format& format, QByteArray& content)
{
    const QString path = invocation.arguments.at(0);
    const QString named = invocation.parser.value(QStringLiteral("format"));
    const bool isFolder = QFileInfo(path).isDir();
    if (invocation.parser.isSet(QStringLiteral("format"))) {
        const std::optional<ForeignImport::Format> known = ForeignImport::formatFromName(named);
        if (!known)
            return usageError(
                QCoreApplication::translate("Cli", "Unknown format \"%1\"; the formats are: %2.")
                    .arg(oneLine(named), importFormatNames()),
                &invocation.command);
        format = *known;
    }
    // A file that cannot be read says why.
    if (!isFolder && format != ForeignImport::Format::PassStore) {
        const FileReader::Result read = FileReader::read(path, content);
        if (!read) {
            printError(read.message);
            return CannotOpen;
        }
    }
    if (invocation.parser.isSet(QStringLiteral("format")))
        return Done;
    format = isFolder ? ForeignImport::detectPath(path) : ForeignImport::detect(content);
    if (format != ForeignImport::Format::Unknown)
        return Done;
    printError(QCoreApplication::translate("Cli", "The format of %1 is not known; name it with --format: %2.")
                   .arg(oneLine(path), importFormatNames()));
    return UsageError;
}

// The store keeps copies of its own.
void wipeImported(QList<Entry>& entries)
{
    for (Entry& entry : entries) {
        wipeSecret(entry.password);
        wipeSecret(entry.notes);
    }
}

// Another manager's entries are added beside the vault's, in one save; an
// entry the vault has already is skipped, so importing a file again adds
// nothing.
// What an import's file held, made ready to add to any vault.
struct ImportRead
{
    ForeignImport::Result result;
    ImportAdd::Prepared prepared;
};

// A file's content was read already; a pass store is read from its folder.
ImportRead readAndPrepare(const QString& path, const QByteArray& content, ForeignImport::Format format,
                          const ForeignImport::Credentials& credentials)
{
    ImportRead read;
    read.result = format == ForeignImport::Format::PassStore || QFileInfo(path).isDir()
                      ? ForeignImport::readPath(path, format, credentials)
                      : ForeignImport::readFileContent(path, content, format, credentials);
    if (read.result)
        read.prepared = ImportAdd::prepare(read.result.entries, QDateTime::currentDateTimeUtc());
    return read;
}

int runImportFrom(const Invocation& invocation)
{
    const QCommandLineParser& parser = invocation.parser;
    const QString path = invocation.arguments.at(0);
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    ForeignImport::Format format = ForeignImport::Format::Unknown;
    QByteArray content;
    const SecretGuard wipeContent(content);
    if (const int status = importFormat(invocation, format, content))
        return status;

    // A file that needs no password is read while the vault's key is
    // derived; its errors are told after the vault's own. A database's
    // password is asked right after the master passphrase, and the database
    // opened while the vault's key is derived. A pass store's agent may ask
    // on the terminal, so it waits for the vault to open.
    const bool needsPassword = ForeignImport::needsCredentials(format);
    ForeignImport::Credentials credentials;
    const SecretGuard wipePassword(credentials.password);
    credentials.keyFile = parser.value(QStringLiteral("key-file"));
    // Declared after the credentials and the content, so that a read still
    // running ends before they are wiped. The entries read are made ready to
    // add there too, beside the derivation.
    std::future<ImportRead> reading;
    if (!needsPassword && format != ForeignImport::Format::PassStore)
        reading = std::async(std::launch::async, [path, &content, format] {
            return readAndPrepare(path, content, format, ForeignImport::Credentials());
        });

    Run run(invocation);
    run.willSave = !dryRun;
    bool passwordRead = false;
    if (needsPassword) {
        run.afterPassphrase = [&] {
            if (const int status = readDatabasePassword(path, credentials))
                return status;
            passwordRead = true;
            reading = std::async(std::launch::async, [path, &content, format, &credentials] {
                return readAndPrepare(path, content, format, credentials);
            });
            return int(Done);
        };
    }
    // A trial changes nothing, so it makes no vault either.
    if (const int status = dryRun ? openExisting(run) : openOrCreate(run))
        return status;
    if (needsPassword && !passwordRead) {
        if (const int status = readDatabasePassword(path, credentials))
            return status;
    }
    ImportRead imported =
        reading.valid() ? reading.get() : readAndPrepare(path, content, format, credentials);
    ForeignImport::Result& read = imported.result;
    const auto wipeRead = qScopeGuard([&read] { wipeImported(read.entries); });
    std::thread freeing;
    const auto joinFreeing = qScopeGuard([&freeing] {
        if (freeing.joinable())
            freeing.join();
    });
    // A wrong password and a damaged file are the file's, not the command's.
    if (!read) {
        printError(read.error);
        return CannotOpen;
    }

    int status = Done;
    ImportAdd::Summary summary;
    if (dryRun) {
        Database preview;
        preview.replaceFromDocument(QJsonDocument(run.entries().toJsonArray()));
        const qsizetype before = preview.entries().size();
        summary = ImportAdd::add(preview, imported.prepared);
        for (qsizetype i = before; i < preview.entries().size(); ++i)
            printLine(oneLine(preview.entries().text(i, EntryStore::Field::Title)));
    } else {
        const bool isNew = !run.session.hasLocalVault();
        summary = ImportAdd::add(run.session.database(), imported.prepared);
        // The entries read are the vault's now; they are wiped and freed
        // beside the save.
        freeing = std::thread(
            [entries = std::move(read.entries), prepared = std::move(imported.prepared)]() mutable {
                wipeImported(entries);
                entries = {};
                prepared = {};
            });
        // Nothing added leaves the vault as it was.
        if (summary.added > 0 || isNew)
            status = saveAndUpload(run);
    }
    if (status != Done && status != NotUploaded)
        return status;
    const QString skipped =
        counted(QT_TRANSLATE_NOOP("Cli", "%n identical entry skipped"),
                QT_TRANSLATE_NOOP("Cli", "%n identical entries skipped"), summary.identicalSkipped);
    const QString added = dryRun ? counted(QT_TRANSLATE_NOOP("Cli", "Would add %n entry"),
                                           QT_TRANSLATE_NOOP("Cli", "Would add %n entries"), summary.added)
                                 : counted(QT_TRANSLATE_NOOP("Cli", "Added %n entry"),
                                           QT_TRANSLATE_NOOP("Cli", "Added %n entries"), summary.added);
    printMessage(QCoreApplication::translate("Cli", "%1; %2.").arg(added, skipped));
    for (const QString& line : read.notCarried)
        printMessage(QCoreApplication::translate("Cli", "Not carried over: %1").arg(line));
    if (dryRun)
        printMessage(QCoreApplication::translate("Cli", "Nothing was changed (--dry-run)."));
    return status;
}

// The vault's entries in another manager's format, in the clear: written
// owner-only, as the JSON export is.
int runExportTo(const Invocation& invocation)
{
    const QString path = invocation.arguments.at(0);
    const QString named = invocation.parser.value(QStringLiteral("format"));
    if (!invocation.parser.isSet(QStringLiteral("format")))
        return usageError(QCoreApplication::translate("Cli", "--format names the format to write: %1.")
                              .arg(exportFormatNames()),
                          &invocation.command);
    const std::optional<ForeignExport::Format> format = ForeignExport::formatFromName(named);
    if (!format)
        return usageError(QCoreApplication::translate("Cli", "Unknown format \"%1\"; the formats are: %2.")
                              .arg(oneLine(named), exportFormatNames()),
                          &invocation.command);
    if (const int status = refuseExistingExport(invocation, path))
        return status;

    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    // Each entry's texts are read out of the store into buffers of their own.
    QList<Entry> entries;
    const auto wipeEntries = qScopeGuard([&entries] {
        for (Entry& entry : entries) {
            wipeSecret(entry.password);
            wipeSecret(entry.notes);
        }
    });
    entries.reserve(run.entries().size());
    for (qsizetype i = 0; i < run.entries().size(); ++i)
        entries.append(run.entries().entry(i));
    QByteArray content = ForeignExport::write(entries, *format);
    const SecretGuard wipeContent(content);

    const JsonExchange::WriteResult written = JsonExchange::writeBytes(path, content);
    if (!written) {
        printError(
            QCoreApplication::translate("Cli", "%1 could not be written: %2").arg(path, written.reason));
        return NotWritten;
    }
    printMessage(
        QCoreApplication::translate("Cli", "All entries are exported as plain text to %1.").arg(path));
    return Done;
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

int openNamedEntry(const Invocation& invocation, Entry& entry)
{
    Run run(invocation);
    if (const int status = openExisting(run))
        return status;
    QString id;
    if (const int status = resolveEntry(run, invocation.arguments.at(0), id))
        return status;
    entry = *run.session.database().entry(id);
    return Done;
}

const QList<Command>& commands()
{
    using namespace Options;
    const QList<QCommandLineOption> entryOptions{user(),     url(),   notes(),         pinned(),
                                                 generate(), print(), passwordStdin(), setOtp(),
                                                 tag(),      field(), protectedField()};
    static const QList<Command> all{
        {QStringLiteral("ls"),
         QString(),
         QCoreApplication::translate("Cli", "List the titles and user names, pinned entries first."),
         {json()},
         0,
         0,
         runList},
        {QStringLiteral("search"),
         QStringLiteral("TEXT..."),
         QCoreApplication::translate(
             "Cli", "List the entries the window's search finds for TEXT, as ls lists them: the text in the "
                    "titles, or words starting with user:, url:, notes:, tag: or field:NAME[=TEXT]; "
                    "passwords and protected values are never searched."),
         {json()},
         1,
         std::numeric_limits<int>::max(),
         runSearch},
        {QStringLiteral("show"),
         QStringLiteral("TITLE|ID"),
         QCoreApplication::translate(
             "Cli", "Show an entry with its tags, custom fields, times, attachments and the count of "
                    "earlier versions; the password and protected values only with --password, the "
                    "one-time code's secret only with --password or --otp; with -a only the values "
                    "named, one a line."),
         {password(), otp(), attribute(), json()},
         1,
         1,
         runShow},
        {QStringLiteral("totp"),
         QStringLiteral("TITLE|ID"),
         QCoreApplication::translate("Cli", "Print the entry's current one-time code."),
         {seconds()},
         1,
         1,
         runTotp},
        {QStringLiteral("clip"), QStringLiteral("TITLE|ID"),
         QCoreApplication::translate(
             "Cli", "Copy the password, the user name, the current one-time code or a named value to the "
                    "clipboard, and clear it after a while if it still holds that."),
         clipOptions(), 1, 1, runClip},
        {QStringLiteral("add"), QStringLiteral("TITLE"),
         QCoreApplication::translate(
             "Cli", "Add an entry; prints its ID. The password is read unless --generate is given."),
         entryOptions, 1, 1, runAdd},
        {QStringLiteral("edit"), QStringLiteral("TITLE|ID"),
         QCoreApplication::translate(
             "Cli", "Change an entry; it gets a new ID (printed) and moves to the end, the entry as it "
                    "was goes to its history. Fields not given keep their values; --tag replaces all "
                    "tags."),
         QList<QCommandLineOption>{title()} + entryOptions + QList<QCommandLineOption>{unpinned(), noTags()},
         1, 1, runEdit},
        {QStringLiteral("attachment-add"),
         QStringLiteral("TITLE|ID FILE"),
         QCoreApplication::translate(
             "Cli", "Attach a file under its name, as an edit: the entry gets a new ID (printed). A name "
                    "the entry has already is refused unless --replace is given."),
         {replace()},
         2,
         2,
         runAttachmentAdd},
        {QStringLiteral("attachment-get"),
         QStringLiteral("TITLE|ID NAME FILE"),
         QCoreApplication::translate(
             "Cli", "Write an attachment to an owner-only FILE (\"-\": standard output); an existing FILE "
                    "only with --force."),
         {force()},
         3,
         3,
         runAttachmentGet},
        {QStringLiteral("rm"),
         QStringLiteral("TITLE|ID"),
         QCoreApplication::translate("Cli", "Remove an entry."),
         {},
         1,
         1,
         runRemove},
        {QStringLiteral("generate"), QStringLiteral("[LENGTH]"),
         QCoreApplication::translate(
             "Cli", "Print a random password or passphrase, made with the stored generator choices "
                    "(as the window's Generate) but for those the options change."),
         generatorOptions(), 0, 1, runGenerate},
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
             "Cli", "Write all entries, passwords in the clear, to an owner-only JSON file; an "
                    "existing FILE only with --force."),
         {force()},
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
        {QStringLiteral("import-from"),
         QStringLiteral("FILE"),
         QCoreApplication::translate(
             "Cli", "Add the entries of another password manager's export (a file, or a pass store's "
                    "folder) beside the vault's; entries the vault has already are skipped. The format is "
                    "told from the content unless --format names it; a database's password is read after "
                    "the master passphrase."),
         {importFormat(), keyFile(), dryRun()},
         1,
         1,
         runImportFrom},
        {QStringLiteral("export-to"),
         QStringLiteral("FILE"),
         QCoreApplication::translate(
             "Cli", "Write all entries, passwords in the clear, to an owner-only FILE in the format "
                    "--format names, for another password manager to import; an existing FILE only "
                    "with --force."),
         {exportFormat(), force()},
         1,
         1,
         runExportTo},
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

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// quillmarte-cli: the vaults of Quillmarte from scripts and terminals.

#include "app/translations.h"
#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/entryfields.h"
#include "cli/output.h"
#include "platform/heapscrub.h"
#include "platform/processhardening.h"
#include "sync/sshsync.h"
#include "vault/appidentity.h"
#include "vault/datalocation.h"
#include "vault/filereader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace {

// Qt lays out the options for a terminal of 80 columns.
constexpr qsizetype helpWidth = 79;

QCommandLineOption folderOption()
{
    return {QStringLiteral("folder"),
            QCoreApplication::translate("Cli", "The vault folder (default: the one Quillmarte uses)."),
            QStringLiteral("DIR")};
}

QCommandLineOption helpOption()
{
    return {{QStringLiteral("h"), QStringLiteral("help")},
            QCoreApplication::translate("Cli", "Show this help.")};
}

QCommandLineOption versionOption()
{
    return {QStringLiteral("version"), QCoreApplication::translate("Cli", "Show the version.")};
}

// QCommandLineParser has no option with an optional value; "--generate=N"
// becomes the hidden "--generate-length=N", plain "--generate" stays.
QCommandLineOption generateLengthOption()
{
    QCommandLineOption option(QStringLiteral("generate-length"), QString(), QStringLiteral("LENGTH"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// Takes the list by value and edits that copy, so the caller's arguments stay as typed.
// "--generate=20" becomes "--generate-length=20".
QStringList withGenerateLength(QStringList arguments)
{
    const QString withValue = QStringLiteral("--generate=");
    for (QString& argument : arguments) {
        // Whatever follows "--" is positional, so an argument there that happens to begin with
        // "--generate=" must keep its text.
        if (argument == QLatin1String("--"))
            break;
        if (argument.startsWith(withValue))
            argument = QStringLiteral("--generate-length=") + argument.mid(withValue.size());
    }
    return arguments;
}

// The parser's list of options, with its heading: the block after the usage
// line. Found by its place, since Qt writes its headings in the user's language.
QString optionsSection(const QCommandLineParser& parser)
{
    QString help = parser.helpText();
    const QLatin1String blankLine("\n\n");
    help = help.mid(help.indexOf(blankLine) + blankLine.size());
    // When no further blank line follows, indexOf() gives -1 and left(-1) keeps the whole rest, so
    // the options are returned whether or not another block comes after them.
    return help.left(help.indexOf(blankLine)).trimmed();
}

// The text in lines of at most `width` characters, broken between words, each
// line after the first indented by `indent` spaces: a command's summary under
// its name, as Qt lays out an option's description beside the option.
QString wrapped(const QString& text, qsizetype indent, qsizetype width = helpWidth)
{
    QString out;
    qsizetype column = indent;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (column > indent && column + 1 + word.size() > width) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
        } else if (column > indent) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

QString programHelp(const QCommandLineParser& parser)
{
    QString text = wrapped(cli::usageLine(nullptr), 2) + QStringLiteral("\n\n");
    text += wrapped(QCoreApplication::translate(
                        "Cli", "Reads and changes Quillmarte vaults. The master passphrase is "
                               "read from the terminal without echo, or as the first line of "
                               "standard input."),
                    0) +
            QStringLiteral("\n\n");
    text += optionsSection(parser) + QStringLiteral("\n\n") +
            QCoreApplication::translate("Cli", "Commands:") + QLatin1Char('\n');
    qsizetype width = 0;
    for (const cli::Command& command : cli::commands())
        width = std::max(width, command.name.size());
    for (const cli::Command& command : cli::commands())
        text += QStringLiteral("  %1  %2\n")
                    .arg(command.name.leftJustified(width), wrapped(command.summary, width + 4));
    text += QLatin1Char('\n') +
            QCoreApplication::translate("Cli", "%1 COMMAND --help shows a command's options.")
                .arg(cli::programName) +
            QLatin1Char('\n');
    return text;
}

QString commandHelp(const cli::Command& command, const QCommandLineParser& parser)
{
    QString text = wrapped(cli::usageLine(&command), 2) + QStringLiteral("\n\n") +
                   wrapped(command.summary, 0) + QStringLiteral("\n\n");
    return text + optionsSection(parser) + QLatin1Char('\n');
}

int run(const QStringList& arguments)
{
    // The shells' completion asks before anything is read or parsed.
    if (const std::optional<int> status = cli::answerCompletion(
            arguments, {folderOption(), helpOption(), versionOption()}, {folderOption(), helpOption()}))
        return *status;
    QCommandLineParser global;
    global.addOptions({folderOption(), helpOption(), versionOption()});
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!global.parse(arguments))
        return cli::usageError(global.errorText(), nullptr);
    if (global.isSet(QStringLiteral("version"))) {
        cli::printLine(cli::programName + QLatin1Char(' ') + AppIdentity::applicationVersion);
        return cli::Done;
    }
    const QStringList positional = global.positionalArguments();
    if (positional.isEmpty()) {
        if (global.isSet(QStringLiteral("help"))) {
            cli::printData(programHelp(global).toUtf8());
            return cli::Done;
        }
        return cli::usageError(QCoreApplication::translate("Cli", "No command was given."), nullptr);
    }
    const cli::Command* command = cli::findCommand(positional.first());
    if (!command)
        return cli::usageError(QCoreApplication::translate("Cli", "Unknown command \"%1\".")
                                   .arg(cli::oneLine(positional.first())),
                               nullptr);

    QCommandLineParser parser;
    parser.addOptions({folderOption(), helpOption()});
    parser.addOptions(command->options);
    for (const QCommandLineOption& option : command->options) {
        if (option.names().contains(QStringLiteral("generate")))
            parser.addOption(generateLengthOption());
    }
    if (!parser.parse(QStringList{arguments.first()} + withGenerateLength(positional.mid(1))))
        return cli::usageError(parser.errorText(), command);
    if (global.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help"))) {
        cli::printData(commandHelp(*command, parser).toUtf8());
        return cli::Done;
    }
    const QStringList commandArguments = parser.positionalArguments();
    if (commandArguments.size() < command->minimumArguments)
        return cli::usageError(
            QCoreApplication::translate("Cli", "%1 needs %2.").arg(command->name, command->argumentSyntax),
            command);
    if (commandArguments.size() > command->maximumArguments)
        return cli::usageError(
            QCoreApplication::translate("Cli", "Too many arguments for %1.").arg(command->name), command);

    // Stands in for ~/.ssh (keys and known_hosts) so that tests never reach
    // the real user's; libssh finds the home folder through the password
    // database, not $HOME.
    const QString sshDirectory = qEnvironmentVariable("QUILLMARTE_SSH_DIR");
    if (!sshDirectory.isEmpty())
        SshSync::setSshDirectoryForTesting(sshDirectory);
    QSettings settings;
    const QString folder = parser.isSet(QStringLiteral("folder"))   ? parser.value(QStringLiteral("folder"))
                           : global.isSet(QStringLiteral("folder")) ? global.value(QStringLiteral("folder"))
                                                                    : DataLocation::current(settings);
    if (folder.isEmpty())
        return cli::usageError(QCoreApplication::translate("Cli", "The folder must not be empty."), command);
    return command->run({*command, parser, commandArguments, settings, folder});
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything is allocated, so that every freed block is overwritten.
    platform::scrubFreedMemory();
    QCoreApplication application(argc, argv);
    installTranslations(application, QLocale::system());
    AppIdentity::apply();
    platform::hardenProcess();
    // Tests lower the size limit of vault and import files here instead of
    // writing half a gigabyte; the limit can only be lowered.
    if (const qint64 limit = qEnvironmentVariableIntValue("QUILLMARTE_TEST_FILE_SIZE_LIMIT"); limit > 0)
        FileReader::setMaximumSizeForTesting(limit);
    // Tests fix the moment one-time codes are made for (seconds since the
    // Unix epoch), so that a code can be foretold.
    bool timeGiven = false;
    const qint64 codeTime = qEnvironmentVariable("QUILLMARTE_TEST_TIME").toLongLong(&timeGiven);
    if (timeGiven)
        cli::setCodeTimeForTesting(codeTime);
    return run(application.arguments());
}

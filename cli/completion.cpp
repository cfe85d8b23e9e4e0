// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/completion.h"

#include "cli/commands.h"
#include "cli/entryfields.h"
#include "cli/output.h"
#include "vault/foreign/foreignexport.h"
#include "vault/foreign/foreignimport.h"

namespace cli {

namespace {

// Answers the questions of the shells' completion scripts from the command table, without running
// a command. answerCompletion() recognises a question by the number of arguments and the place of
// its marker word, looks up the command if one is named, and prints the reply through the helpers
// that put options or plain words one to a line. Arguments that are no such question give nullopt,
// and the caller goes on to its ordinary parsing.
const QLatin1String commandsQuestion("--complete-commands");
const QLatin1String optionsQuestion("--complete-options");
const QLatin1String argumentsQuestion("--complete-arguments");
const QLatin1String valuesQuestion("--complete-values");

// Each alias gets its own line with the value's name repeated: names "h" and "help" without a
// value give "-h" and "--help", while "folder" with the value DIR gives "--folder", a tab and
// "DIR".
QByteArray optionLines(const QList<QCommandLineOption>& options)
{
    QByteArray text;
    for (const QCommandLineOption& option : options) {
        for (const QString& name : option.names()) {
            text += (name.size() == 1 ? "-" : "--") + name.toUtf8();
            if (!option.valueName().isEmpty())
                text += '\t' + option.valueName().toUtf8();
            text += '\n';
        }
    }
    return text;
}

// Option names are held without dashes and compared exactly, so the caller must strip them first:
// "folder" is found, "--folder" is not.
bool takes(const QList<QCommandLineOption>& options, const QString& name)
{
    for (const QCommandLineOption& option : options) {
        if (option.names().contains(name))
            return true;
    }
    return false;
}

// The values are those the command itself accepts; an option whose value is
// open (a title, a file) has none.
QStringList fixedValues(const Command& command, const QString& option)
{
    QStringList values;
    // Import and export have separate format lists, so the command's name decides which one
    // applies.
    if (option == QLatin1String("format") && command.name == QLatin1String("import-from")) {
        for (const ForeignImport::Format format : ForeignImport::formats())
            values.append(ForeignImport::formatName(format));
    } else if (option == QLatin1String("format") && command.name == QLatin1String("export-to")) {
        for (const ForeignExport::Format format : ForeignExport::formats())
            values.append(ForeignExport::formatName(format));
    } else if (option == QLatin1String("a") || option == QLatin1String("attribute")) {
        values = builtInFieldNames();
    }
    return values;
}

QByteArray lines(const QStringList& words)
{
    QByteArray text;
    for (const QString& word : words)
        text += word.toUtf8() + '\n';
    return text;
}

} // namespace

std::optional<int> answerCompletion(const QStringList& arguments,
                                    const QList<QCommandLineOption>& globalOptions,
                                    const QList<QCommandLineOption>& commandOptions)
{
    if (arguments.size() == 2 && arguments.at(1) == commandsQuestion) {
        QStringList names;
        for (const Command& command : commands())
            names.append(command.name);
        printData(lines(names));
        return Done;
    }
    if (arguments.size() == 2 && arguments.at(1) == optionsQuestion) {
        printData(optionLines(globalOptions));
        return Done;
    }
    // The marker stands after the command's name here; --complete-values needs a fourth argument,
    // the option asked about.
    const bool aboutCommand = (arguments.size() == 3 && (arguments.at(2) == optionsQuestion ||
                                                         arguments.at(2) == argumentsQuestion)) ||
                              (arguments.size() == 4 && arguments.at(2) == valuesQuestion);
    if (!aboutCommand)
        return std::nullopt;
    const Command* command = findCommand(arguments.at(1));
    // From here on the call is known to be a question, so a failure is a status and not nullopt,
    // which would send it to the ordinary parser.
    if (!command)
        return UsageError;
    const QList<QCommandLineOption> options = commandOptions + command->options;
    if (arguments.at(2) == optionsQuestion) {
        printData(optionLines(options));
    } else if (arguments.at(2) == argumentsQuestion) {
        // Brackets go but "|" stays, so "[TITLE|ID] FILE" would give the two lines "TITLE|ID" and
        // "FILE".
        QString syntax = command->argumentSyntax;
        syntax.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        printData(lines(syntax.split(QLatin1Char(' '), Qt::SkipEmptyParts)));
    } else {
        QString option = arguments.at(3);
        while (option.startsWith(QLatin1Char('-')))
            option.remove(0, 1);
        if (!takes(options, option))
            return UsageError;
        // An option with open values prints nothing and still ends with Done; only an option the
        // command does not take is a usage error.
        printData(lines(fixedValues(*command, option)));
    }
    return Done;
}

} // namespace cli

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include "app/translations.h"
#include "vault/appidentity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

constexpr int usageErrorStatus = 1;

const QString helpName = QStringLiteral("help");
const QString versionName = QStringLiteral("version");

// Single-dash words are long options, as Qt's own options are: "-platform"
// must not read as "-h" among a run of single letters.
void setUp(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(
        {{{QStringLiteral("h"), helpName}, QCoreApplication::translate("CommandLine", "Show this help.")},
         {{QStringLiteral("v"), versionName},
          QCoreApplication::translate("CommandLine", "Show the version.")}});
}

QString programName(const QStringList& arguments)
{
    return arguments.isEmpty() ? QStringLiteral("quillmarte") : QFileInfo(arguments.first()).fileName();
}

QString helpText(const QCommandLineParser& parser, const QString& program)
{
    // The parser's own text starts with a usage line naming the program the
    // application object was given; the options block after it is found by
    // its place, since Qt writes its heading in the user's language.
    QString options = parser.helpText();
    const QLatin1String blankLine("\n\n");
    options = options.mid(options.indexOf(blankLine) + blankLine.size()).trimmed();
    return QCoreApplication::translate("CommandLine", "Usage: %1 [options]").arg(program) + blankLine +
           QCoreApplication::translate("CommandLine",
                                       "%1 keeps passwords in a vault encrypted under a master passphrase.\n"
                                       "One copy runs per user: starting it again brings the running window "
                                       "forward.")
               .arg(AppIdentity::applicationName) +
           blankLine + options + blankLine +
           QCoreApplication::translate(
               "CommandLine", "Qt's own options (-platform, -style, -reverse, ...) are accepted as well.\n"
                              "quillmarte-cli reads and changes the vaults from scripts and terminals.") +
           QLatin1Char('\n');
}

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> CommandLine::answerBeforeStart(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    setUp(parser);
    // Qt's options are unknown here; they are not errors until the
    // application object has had its turn (refuseUnknown).
    parser.parse(arguments);
    if (parser.isSet(helpName)) {
        // An application object without a display, only to read the help in
        // the user's language.
        QCoreApplication application(argc, argv);
        installTranslations(application, QLocale::system());
        QCommandLineParser translated;
        setUp(translated);
        translated.parse(arguments);
        print(stdout, helpText(translated, programName(arguments)));
        return 0;
    }
    if (parser.isSet(versionName)) {
        print(stdout, AppIdentity::applicationName + QLatin1Char(' ') + AppIdentity::applicationVersion +
                          QLatin1Char('\n'));
        return 0;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::refuseUnknown(const QStringList& arguments)
{
    QCommandLineParser parser;
    setUp(parser);
    QString problem;
    if (!parser.parse(arguments))
        problem = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        problem = QCoreApplication::translate("CommandLine", "Unexpected argument \"%1\".")
                      .arg(parser.positionalArguments().first());
    if (problem.isEmpty())
        return std::nullopt;
    const QString program = programName(arguments);
    print(stderr, QStringLiteral("%1: %2\n").arg(program, problem) +
                      QCoreApplication::translate("CommandLine", "Try \"%1 --help\".").arg(program) +
                      QLatin1Char('\n'));
    return usageErrorStatus;
}

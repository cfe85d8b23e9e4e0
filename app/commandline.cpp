#include "app/commandline.h"

#include "vault/appidentity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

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
    parser.addOptions({{{QStringLiteral("h"), helpName}, QStringLiteral("Show this help.")},
                       {{QStringLiteral("v"), versionName}, QStringLiteral("Show the version.")}});
}

QString programName(const QStringList& arguments)
{
    return arguments.isEmpty() ? QStringLiteral("quillmarte") : QFileInfo(arguments.first()).fileName();
}

QString helpText(const QCommandLineParser& parser, const QString& program)
{
    // The parser's own text starts with a usage line naming the program the
    // application object was given, which does not exist yet.
    QString options = parser.helpText();
    options = options.mid(options.indexOf(QStringLiteral("Options:"))).trimmed();
    return QStringLiteral("Usage: %1 [options]\n\n").arg(program) +
           QStringLiteral("%1 keeps passwords in a vault encrypted under a master passphrase.\n"
                          "One copy runs per user: starting it again brings the running window forward.\n\n")
               .arg(AppIdentity::applicationName) +
           options +
           QStringLiteral("\n\nQt's own options (-platform, -style, -reverse, ...) are accepted as well.\n"
                          "quillmarte-cli reads and changes the vaults from scripts and terminals.\n");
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
        print(stdout, helpText(parser, programName(arguments)));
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

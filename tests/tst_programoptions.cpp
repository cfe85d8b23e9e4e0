// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// --help and --version of the two programs, run as child processes: answered
// with no display and no vault, and never by asking a running copy of the
// window to come forward.

#include "app/singleinstance.h"
#include "support/childrun.h"
#include "support/privatebus.h"

#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString version = QStringLiteral(QUILLMARTE_PROJECT_VERSION);

// A home with nothing in it and a runtime folder of the test's own, so that
// neither a vault nor a socket of the real user's session is ever reached.
class ChildFolders
{
public:
    bool isValid() const { return m_home.isValid() && m_runtime.isValid(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        return environment;
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
};

ChildOutcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    return runToEnd(process);
}

} // namespace

class TestProgramOptions : public QObject
{
    Q_OBJECT

private slots:
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void cliHelpFitsTerminal_data();
    void cliHelpFitsTerminal();
    void runningCopyIsNotAsked_data();
    void runningCopyIsNotAsked();
};

void TestProgramOptions::answeredWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The whole output, or (ending in "...") how it starts.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("mentions");

    const QString window = QStringLiteral(QUILLMARTE_PROGRAM);
    const QString cli = QStringLiteral(QUILLMARTE_CLI);
    const QString windowVersion = QStringLiteral("Quillmarte %1\n").arg(version);
    const QString windowUsage = QStringLiteral("Usage: quillmarte [options]\n...");
    const QStringList windowOptions{"-h, --help", "-v, --version", "-platform"};

    QTest::newRow("window --version") << window << QStringList{"--version"} << windowVersion << QStringList{};
    QTest::newRow("window -v") << window << QStringList{"-v"} << windowVersion << QStringList{};
    QTest::newRow("window --help") << window << QStringList{"--help"} << windowUsage << windowOptions;
    QTest::newRow("window -h") << window << QStringList{"-h"} << windowUsage << windowOptions;
    // Qt's own options are left to the application object, which is never
    // made: without a display it could not be.
    QTest::newRow("window -platform xcb --version")
        << window << QStringList{"-platform", "xcb", "--version"} << windowVersion << QStringList{};
    // A single-dash word is one option, not a run of letters with an "h" in it.
    QTest::newRow("window -platformtheme gtk3 --version")
        << window << QStringList{"-platformtheme", "gtk3", "--version"} << windowVersion << QStringList{};
    QTest::newRow("cli --version") << cli << QStringList{"--version"}
                                   << QStringLiteral("quillmarte-cli %1\n").arg(version) << QStringList{};
    QTest::newRow("cli --help") << cli << QStringList{"--help"}
                                << QStringLiteral("Usage: quillmarte-cli [--folder DIR] COMMAND...")
                                << QStringList{"--version", "Commands:", "generate"};
}

void TestProgramOptions::answeredWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QFETCH(QStringList, mentions);
    ChildFolders folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment environment = folders.environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));

    const ChildOutcome outcome = run(program, arguments, environment);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(describe(outcome)));
    const QString output = QString::fromLocal8Bit(outcome.output);
    if (expected.endsWith(QStringLiteral("...")))
        QVERIFY2(output.startsWith(expected.chopped(3)), qPrintable(output));
    else
        QCOMPARE(output, expected);
    for (const QString& mention : mentions)
        QVERIFY2(output.contains(mention), qPrintable(mention + QStringLiteral(" missing in:\n") + output));
}

void TestProgramOptions::cliHelpFitsTerminal_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("arguments");
    const QString cli = QStringLiteral(QUILLMARTE_CLI);
    QProcess names;
    names.start(cli, {QStringLiteral("--complete-commands")});
    QVERIFY(names.waitForFinished());
    const QStringList commands =
        QString::fromUtf8(names.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(commands.contains(QStringLiteral("search")));
    for (const char* language : {"C.UTF-8", "de_DE.UTF-8"}) {
        QTest::addRow("%s --help", language) << QString::fromLatin1(language) << QStringList{"--help"};
        for (const QString& command : commands)
            QTest::addRow("%s %s --help", language, qPrintable(command))
                << QString::fromLatin1(language) << QStringList{command, QStringLiteral("--help")};
    }
}

// Every line of the help fits a terminal of 80 columns, in each language,
// so a summary is never cut or folded in the middle of a word.
void TestProgramOptions::cliHelpFitsTerminal()
{
    QFETCH(QString, language);
    QFETCH(QStringList, arguments);
    ChildFolders folders;
    QVERIFY(folders.isValid());
    QProcessEnvironment environment = folders.environment();
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QStringLiteral("LC_ALL"), language);
    environment.remove(QStringLiteral("LANGUAGE"));
    const ChildOutcome outcome = run(QStringLiteral(QUILLMARTE_CLI), arguments, environment);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    const QStringList lines = QString::fromUtf8(outcome.output).split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 4);
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

void TestProgramOptions::runningCopyIsNotAsked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << QStringLiteral("Usage: quillmarte") << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringLiteral("Quillmarte ") << QString();
    QTest::newRow("unknown option") << QStringList{"--verison"} << 1 << QString()
                                    << QStringLiteral("quillmarte: Unknown option 'verison'.\n"
                                                      "Try \"quillmarte --help\".\n");
    QTest::newRow("argument") << QStringList{"vault.qmt"} << 1 << QString()
                              << QStringLiteral("quillmarte: Unexpected argument \"vault.qmt\".\n"
                                                "Try \"quillmarte --help\".\n");
}

// A running copy listens on the socket; a start that only asks for help, or
// is called wrongly, must answer on its own and leave that copy alone.
void TestProgramOptions::runningCopyIsNotAsked()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    ChildFolders folders;
    QVERIFY(folders.isValid());
    // The program would find the window's socket where the child looks.
    const QProcessEnvironment environment = folders.environment();
    const ScopedEnvironmentVariable runtimeFolder(
        "XDG_RUNTIME_DIR", environment.value(QStringLiteral("XDG_RUNTIME_DIR")).toLocal8Bit());
    QLocalServer runningCopy;
    QVERIFY2(runningCopy.listen(SingleInstance::socketPath()), qPrintable(runningCopy.errorString()));

    // On the offscreen platform a wrong order would get as far as the socket.
    QProcessEnvironment offscreen = environment;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ChildOutcome outcome = run(QStringLiteral(QUILLMARTE_PROGRAM), arguments, offscreen);
    QVERIFY2(outcome.exited && outcome.exitCode == exitCode, qPrintable(describe(outcome)));
    QVERIFY2(QString::fromLocal8Bit(outcome.output).startsWith(output), qPrintable(describe(outcome)));
    QCOMPARE(outcome.output.isEmpty(), output.isEmpty());
    QCOMPARE(QString::fromLocal8Bit(outcome.errors), errors);
    QVERIFY2(!runningCopy.waitForNewConnection(0), "the running copy was asked to come forward");
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"

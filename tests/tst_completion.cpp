// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The bash and zsh completion of quillmarte-cli, driven in real shells over
// the real program: bash's completion function called as bash-completion
// calls it, and both shells typed into through a terminal. The program is
// reached through a stand-in on the PATH that logs each call, so that a Tab
// that asks anything but the --complete-* questions is seen.

#include "support/childrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// initTestCase locks the vault with it and exports it as TEST_PASSPHRASE, so the shell code can
// name the variable and needs no quoting for the spaces.
const QString passphrase = QStringLiteral("correct horse battery staple 42");
const QString bashCompletion = QStringLiteral("/usr/share/bash-completion/bash_completion");
// One title with a space, one with both kinds of quotes and a plain one. Two of them start with
// "M", so "M" offers a pair while "My" has a single match.
const QStringList titles{QStringLiteral("My Bank"), QStringLiteral("Bob's \"Shop\""), QStringLiteral("Mail")};

// One case of bash: what the stand-in calls it makes, what it offers.
const char* const bashRunner = R"(
source /usr/share/bash-completion/bash_completion || exit 90
source "$COMPLETION_SCRIPT" || exit 91
eval "$COMPLETION_PREAMBLE" 2>/dev/null || exit 92
: >"$QUILLMARTE_COMPLETION_LOG"
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_LINE=${COMP_LINE// = /=} # the words bash splits at "=" were typed together
COMP_POINT=${#COMP_LINE}
_quillmarte_cli quillmarte-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

// The process substitution puts the passphrase on standard input while the function itself still
// runs in the calling shell. That matters because the titles are kept in a variable there: at the
// end of a pipe they would be set in a subshell and lost.
const QString loadTitles =
    QStringLiteral("quillmarte-cli-titles --folder \"$TEST_VAULT\" < <(printf '%s\\n' \"$TEST_PASSPHRASE\")");

// A shell on a terminal of its own, typed into as a user would.
class TerminalShell
{
public:
    // Kills the shell before closing the terminal, and waits for it so that no zombie is left
    // behind, even when a QVERIFY returns early from the test.
    ~TerminalShell()
    {
        // The test for a positive number is essential: m_pid is -1 if nothing was started or the
        // fork failed, and kill() with -1 signals every process the user may signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    // Returns true once the fork has succeeded. A failed execve happens in the child, which then
    // exits with 127, so the caller learns of it only when waitForLines() gives up.
    bool start(const QStringList& command, const QProcessEnvironment& environment)
    {
        // These own the bytes that argv and envp point into, so they must outlive the execve call.
        std::vector<std::string> argumentStrings, environmentStrings;
        for (const QString& argument : command)
            argumentStrings.push_back(argument.toStdString());
        for (const QString& variable : environment.toStringList())
            environmentStrings.push_back(variable.toStdString());
        // Pointers are taken in loops of their own, after both string vectors are complete. Taking
        // them while the vectors still grew would leave them dangling, as growth moves the
        // strings, and short ones carry their characters inside the object.
        std::vector<char*> argv, envp;
        for (std::string& argument : argumentStrings)
            argv.push_back(argument.data());
        // execve takes no count; it finds the end of each array by its null pointer.
        argv.push_back(nullptr);
        for (std::string& variable : environmentStrings)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        // The size is handed to forkpty so that the shell finds it from its first prompt on; a new
        // terminal otherwise starts with no rows and columns.
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 200;
        // Returns twice: in the child with 0, its standard streams already on the new terminal,
        // and in the parent with the child's pid and the master end in m_master.
        m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (m_pid < 0)
            return false;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // Sends the keys byte by byte, so a multi-byte character or an escape sequence goes out in
    // pieces. Control keys are plain bytes here: "\t" is a Tab, "\r" is Enter.
    void type(const QByteArray& keys)
    {
        // A little at a time, as from a keyboard, with the screen read meanwhile.
        for (const char key : keys) {
            // The master end does not block, so a write that finds the terminal's input full
            // returns at once. Reading the output then lets the shell get on: one that is stuck
            // writing to a full terminal would never take the next key.
            while (::write(m_master, &key, 1) != 1)
                drain();
            drain();
        }
    }

    // Reads what the shell shows until `file` holds `lines` lines.
    bool waitForLines(const QString& file, int lines)
    {
        // The file is opened anew on each round, so one that does not exist yet simply counts as
        // not ready. Counting newlines rather than text means a half-written line is not taken for
        // a whole one.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            // Has to go on while waiting, or the shell could block on its own output and never
            // write the file.
            drain();
            QFile written(file);
            if (written.open(QIODevice::ReadOnly) && written.readAll().count('\n') >= lines)
                return true;
            QThread::msleep(20);
        }
        // The 30 seconds are over. The callers then show the end of screen(), which usually tells
        // what the shell was doing.
        return false;
    }

    // All bytes read so far, echo and escape sequences included, for failure messages; the checks
    // themselves read the file the shell writes.
    QByteArray screen() const { return m_screen; }

private:
    // Takes whatever output is waiting and returns without blocking. The loop ends on any result
    // that is not positive: nothing waiting now, end of file, or an error because the shell is
    // gone.
    void drain()
    {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_screen.append(buffer, got);
    }

    // -1 here and in m_master means there is nothing to kill or close, which makes it fine to
    // destroy an object whose start() was never called.
    pid_t m_pid = -1;
    int m_master = -1;
    QByteArray m_screen;
};

} // namespace

class tst_Completion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void questions_data();
    void questions();
    void bash_data();
    void bash();
    void bashEveryCommand();
    void bashTitlesStayInTheShell();
    void zshSyntax();
    void typed_data();
    void typed();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    ChildOutcome program(const QStringList& arguments, const QByteArray& input = {}) const;
    QStringList names(const QStringList& question, const QString& prefix) const;
    ChildOutcome completeInBash(const QStringList& words, const QString& preamble) const;
    QStringList loggedCalls() const;

    // Holds everything the tests write for the shells, and removes it all when the test object
    // goes.
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

ChildOutcome tst_Completion::program(const QStringList& arguments, const QByteArray& input) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProgram(QStringLiteral(QUILLMARTE_CLI));
    process.setArguments(arguments);
    return runToEnd(process, input);
}

// The names the program gives for a question, those that start with `prefix`.
QStringList tst_Completion::names(const QStringList& question, const QString& prefix) const
{
    const ChildOutcome answer = program(question);
    QStringList found;
    for (const QString& line :
         QString::fromUtf8(answer.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line may carry the name of a value after a tab: "--folder\tDIR" gives "--folder". A
        // line without a tab is the name as a whole.
        const QString name = line.section(QLatin1Char('\t'), 0, 0);
        if (name.startsWith(prefix))
            found.append(name);
    }
    return found;
}

// Runs bashRunner with `words` as its arguments; the first is the program's name and the last the
// word being completed. For "quillmarte-cli", "show", "--" there are three, so COMP_CWORD is 2 and
// the function gets "--" with "show" as the word before. Exit codes 90, 91 and 92 tell which step
// before the Tab failed. The log is emptied after the preamble, so the loading of titles there
// does not count as a call made by the Tab.
ChildOutcome tst_Completion::completeInBash(const QStringList& words, const QString& preamble) const
{
    QProcess process;
    // A copy, so that the preamble does not leak into other runs. Passed as a variable, it reaches
    // eval exactly as written, with no further quoting.
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("COMPLETION_PREAMBLE"), preamble);
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral("/bin/bash"));
    // With -c, the argument after the script becomes $0. The extra "bash" fills that place, so
    // that `words` begins at $1 and "$@" holds just them.
    process.setArguments(QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                     QStringLiteral("-c"), QString::fromLatin1(bashRunner),
                                     QStringLiteral("bash")} +
                         words);
    // Standard input is at its end at once: a Tab that read it would find nothing.
    return runToEnd(process);
}

// Each entry is one call with its arguments joined by spaces, so an argument with a space cannot
// be told from two. The tests therefore look for parts of a line or its end.
QStringList tst_Completion::loggedCalls() const
{
    QFile log(path(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void tst_Completion::initTestCase()
{
    // A failure in here makes Qt Test skip the test functions, so a missing shell is reported once
    // rather than by each row.
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo::exists(bashCompletion), "bash-completion is not installed");
    QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/zsh")).isExecutable(), "zsh is not installed");

    // The stand-in for the program on the PATH: it logs, then runs the real one.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("bin")));
    QFile standIn(path(QStringLiteral("bin/quillmarte-cli")));
    QVERIFY(standIn.open(QIODevice::WriteOnly));
    // "$*" puts the call on one log line while "$@" hands the arguments on unchanged. Through exec
    // the real program takes the script's place, so its exit code, input and output reach the
    // shell directly.
    standIn.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$QUILLMARTE_COMPLETION_LOG\"\nexec '" QUILLMARTE_CLI
                  "' \"$@\"\n");
    // Writes out the buffered script, and must come before the first run: Linux refuses to execute
    // a file that is still open for writing.
    standIn.close();
    QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")) + QLatin1Char(':') +
                                                     m_environment.value(QStringLiteral("PATH")));
    m_environment.insert(QStringLiteral("QUILLMARTE_COMPLETION_LOG"), path(QStringLiteral("calls.log")));
    m_environment.insert(QStringLiteral("COMPLETION_SCRIPT"), QStringLiteral(QUILLMARTE_BASH_COMPLETION));
    m_environment.insert(QStringLiteral("TEST_PASSPHRASE"), passphrase);
    m_environment.insert(QStringLiteral("TEST_VAULT"), path(QStringLiteral("vault")));
    // Configuration and home lie inside the test's directory, so the settings and start-up files
    // of whoever runs the tests neither change the results nor get changed.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    m_environment.insert(QStringLiteral("HISTFILE"), QStringLiteral("/dev/null"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("home")));

    // A vault with titles that need quoting, and files to complete.
    const QString vault = path(QStringLiteral("vault"));
    // The first add finds no vault and is given the passphrase twice before the entry's secret.
    // After it the vault exists, so the loop switches to input with the passphrase once.
    QByteArray input = (passphrase + QLatin1Char('\n') + passphrase + QStringLiteral("\nsecret\n")).toUtf8();
    for (const QString& title : titles) {
        const ChildOutcome added =
            program({QStringLiteral("--folder"), vault, QStringLiteral("add"), title}, input);
        QVERIFY2(added.exited && added.exitCode == 0, qPrintable(describe(added)));
        input = (passphrase + QStringLiteral("\nsecret\n")).toUtf8();
    }
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("files/sub")));
    QFile file(path(QStringLiteral("files/a.json")));
    // Opening it for writing is enough to create it; completion needs the name, not any content.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void tst_Completion::init()
{
    // Runs before each data row. typed() counts the listings in the log exactly, so calls of an
    // earlier row must not remain. It does no harm if there is no log to remove.
    QFile::remove(path(QStringLiteral("calls.log")));
}

void tst_Completion::questions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // regular expression for the whole of it

    // "(.+\n)*" stands for any number of further lines, so new commands may join in those places,
    // while "ls" has to stay first and "export-to" right after "import-from".
    QTest::newRow("commands") << QStringList{"--complete-commands"} << 0
                              << "ls\n(.+\n)*show\n(.+\n)*import-from\nexport-to\n(.+\n)*";
    QTest::newRow("options before a command")
        << QStringList{"--complete-options"} << 0 << "--folder\tDIR\n-h\n--help\n--version\n";
    QTest::newRow("a command's options, short and long, with their values' names")
        << QStringList{"import-from", "--complete-options"} << 0
        << "--folder\tDIR\n-h\n--help\n(.+\n)*--format\tNAME\n(.+\n)*--key-file\tFILE\n(.+\n)*";
    // The bar is escaped because the column is a regular expression: the output is the single line
    // "TITLE|ID", not a choice of two.
    QTest::newRow("the argument words")
        << QStringList{"attachment-get", "--complete-arguments"} << 0 << "TITLE\\|ID\nNAME\nFILE\n";
    QTest::newRow("an optional argument")
        << QStringList{"generate", "--complete-arguments"} << 0 << "LENGTH\n";
    QTest::newRow("the formats written") << QStringList{"export-to", "--complete-values", "--format"} << 0
                                         << "keepass-xml\nkeepassxc-csv\nbitwarden-json\n";
    // Exit code 0 with no output says the option exists but its value is free; the rows below,
    // with exit code 1, are questions that have no answer.
    QTest::newRow("an open value: nothing") << QStringList{"add", "--complete-values", "--user"} << 0 << "";
    QTest::newRow("an option the command does not take")
        << QStringList{"show", "--complete-values", "--format"} << 1 << "";
    QTest::newRow("an unknown command") << QStringList{"frobnicate", "--complete-options"} << 1 << "";
    QTest::newRow("not a question in any other place")
        << QStringList{"show", "Mail", "--complete-options"} << 1 << "";
}

// The questions are answered with nothing read: no vault, no passphrase
// (standard input is at its end), no settings written.
void tst_Completion::questions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    // A fresh, empty home instead of the shared one, so that anything the program writes there
    // shows up in the listing below.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(QUILLMARTE_CLI));
    process.setArguments(arguments);
    const ChildOutcome answered = runToEnd(process);
    QVERIFY2(answered.exited && answered.exitCode == exitCode, qPrintable(describe(answered)));
    // Anchored at both ends; otherwise a row's pattern could match in the midst of longer output,
    // and the empty pattern would match anything.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(output));
    QVERIFY2(whole.match(QString::fromUtf8(answered.output)).hasMatch(), answered.output.constData());
    // Hidden entries are listed as well, since settings are often kept under names that start with
    // a dot.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{});

    // --help does not tell of them.
    process.setArguments({QStringLiteral("--help")});
    const ChildOutcome help = runToEnd(process);
    QVERIFY(help.exited && help.exitCode == 0);
    QVERIFY2(!help.output.contains("complete"), help.output.constData());
}

void tst_Completion::bash_data()
{
    QTest::addColumn<QStringList>("words"); // after the program's name; the last is completed
    QTest::addColumn<QString>("preamble");  // shell code run before the Tab
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>(
        "alsoFromProgram"); // a question whose names (by the word's start) are offered too

    // As a preamble this is an empty eval, which succeeds and does nothing.
    const QString none;
    const QString files = path(QStringLiteral("files")) + QLatin1Char('/');
    const QStringList everyFile{files + QStringLiteral("a.json"), files + QStringLiteral("sub")};
    // An empty question makes bash() expect exactly the `offered` column. With a question, that
    // column is what must be there at the least, and the program's own answer completes the list.
    const QStringList noQuestion;

    QTest::newRow("nothing yet: every command")
        << QStringList{""} << none
        << QStringList{"ls", "show", "add", "edit", "generate", "import-from", "export-to"}
        << QStringList{"--complete-commands"};
    QTest::newRow("a command's start")
        << QStringList{"import"} << none << QStringList{"import", "import-from"} << noQuestion;
    QTest::newRow("options before a command")
        << QStringList{"--"} << none << QStringList{"--folder", "--help", "--version"}
        << QStringList{"--complete-options"};
    QTest::newRow("show's options, with the global ones")
        << QStringList{"show", "--"} << none
        << QStringList{"--password", "--otp", "--json", "--folder", "--help"}
        << QStringList{"show", "--complete-options"};
    QTest::newRow("edit --no-") << QStringList{"edit", "--no-"} << none << QStringList{"--no-tags"}
                                << QStringList{"edit", "--complete-options"};
    // Nothing is named here, so the expected list is wholly what the program gives; it may well be
    // empty.
    QTest::newRow("generate --no-") << QStringList{"generate", "--no-"} << none << QStringList{}
                                    << QStringList{"generate", "--complete-options"};
    // The value of --folder stands where a command could, so this checks that the function passes
    // over it and still finds "show".
    QTest::newRow("the options of a command after --folder")
        << QStringList{"--folder", files, "show", "--o"} << none << QStringList{"--otp"} << noQuestion;
    // The formats depend on the command: "bitwarden-csv" is offered here but is not among those
    // export-to writes.
    QTest::newRow("import-from --format: the formats it reads")
        << QStringList{"import-from", "--format", "bitwarden-"} << none
        << QStringList{"bitwarden-json", "bitwarden-csv"}
        << QStringList{"import-from", "--complete-values", "format"};
    // bash splits "--format=" into "--format", "=" and the empty word being completed. The runner
    // joins them again for COMP_LINE, where "--format = " becomes "--format=".
    QTest::newRow("export-to --format=: the formats it writes")
        << QStringList{"export-to", "out.xml", "--format", "=", ""} << none
        << QStringList{"keepass-xml", "keepassxc-csv", "bitwarden-json"}
        << QStringList{"export-to", "--complete-values", "format"};
    // The fields an entry is read by, where show takes them.
    if (names({QStringLiteral("show"), QStringLiteral("--complete-options")}, QStringLiteral("-a"))
            .contains(QStringLiteral("-a"))) {
        const QStringList fields{"title", "user", "password", "url", "notes", "otp", "totp", "id", "tags"};
        QTest::newRow("show -a: the fields") << QStringList{"show", "-a", ""} << none << fields
                                             << QStringList{"show", "--complete-values", "a"};
        // Here the word is "t", and of the nine fields three start with it.
        QTest::newRow("show --attribute=: the fields") << QStringList{"show", "--attribute", "=", "t"} << none
                                                       << QStringList{"title", "totp", "tags"} << noQuestion;
    }
    QTest::newRow("export FILE: files") << QStringList{"export", files} << none << everyFile << noQuestion;
    QTest::newRow("--folder DIR: folders only")
        << QStringList{"--folder", files} << none << QStringList{files + QStringLiteral("sub")} << noQuestion;
    QTest::newRow("--key-file FILE: files")
        << QStringList{"import-from", "--key-file", files} << none << everyFile << noQuestion;
    QTest::newRow("attachment-get's NAME: nothing")
        << QStringList{"attachment-get", "Mail", ""} << loadTitles << QStringList{} << noQuestion;
    QTest::newRow("attachment-get's FILE after the others: files")
        << QStringList{"attachment-get", "Mail", "photo.png", files} << loadTitles << everyFile << noQuestion;
    // The empty word already takes the place of FILE, so the path after it is one argument too
    // many and gets no offers, although files match it.
    QTest::newRow("an empty word counts as an argument")
        << QStringList{"export", "", files} << none << QStringList{} << noQuestion;
    QTest::newRow("after --, an option's look is an argument")
        << QStringList{"export", "--", "--f"} << none << QStringList{} << noQuestion;

    // Titles: none before they are asked for, and never by a Tab.
    QTest::newRow("show, no titles loaded: nothing")
        << QStringList{"show", ""} << none << QStringList{} << noQuestion;
    QTest::newRow("rm, no titles loaded: nothing")
        << QStringList{"rm", "M"} << none << QStringList{} << noQuestion;
    QTest::newRow("show, titles loaded") << QStringList{"show", ""} << loadTitles << titles << noQuestion;
    // The word arrives as typed, backslash included, while the offer is the bare title. The
    // function thus has to undo the quoting before it compares.
    QTest::newRow("a title's start with a space typed")
        << QStringList{"show", "My\\ B"} << loadTitles << QStringList{"My Bank"} << noQuestion;
    // Two things at once: the value of --user must not be counted as the title, and a quote that
    // is still open must not be taken as part of the word.
    QTest::newRow("a title in an opened quote") << QStringList{"edit", "--user", "me", "\"Bob's"}
                                                << loadTitles << QStringList{"Bob's \"Shop\""} << noQuestion;
    QTest::newRow("titles by their start")
        << QStringList{"rm", "M"} << loadTitles << QStringList{"My Bank", "Mail"} << noQuestion;
    QTest::newRow("add's TITLE is a new one: nothing")
        << QStringList{"add", "M"} << loadTitles << QStringList{} << noQuestion;
    QTest::newRow("attachment-add's second word is a file")
        << QStringList{"attachment-add", "Mail", files} << loadTitles << everyFile << noQuestion;
    QTest::newRow("forgotten titles: nothing")
        << QStringList{"show", ""} << loadTitles + QStringLiteral("; quillmarte-cli-titles --forget")
        << QStringList{} << noQuestion;
    // If loading wrongly succeeds, exit 93 ends the runner and bash() sees the code. If it fails
    // as it should, the "if" without an "else" still yields 0, so the runner does not stop with
    // 92.
    QTest::newRow("a wrong passphrase loads nothing")
        << QStringList{"show", ""}
        << QStringLiteral(
               "if quillmarte-cli-titles --folder \"$TEST_VAULT\" < <(echo wrong); then exit 93; fi")
        << QStringList{} << noQuestion;
    // Read at the end of a pipeline, they would be kept in its subshell only.
    QTest::newRow("titles from a pipeline are refused")
        << QStringList{"show", ""}
        << QStringLiteral(
               "if printf '%s\\n' \"$TEST_PASSPHRASE\" | quillmarte-cli-titles --folder \"$TEST_VAULT\"; "
               "then exit 93; fi")
        << QStringList{} << noQuestion;
}

void tst_Completion::bash()
{
    QFETCH(QStringList, words);
    QFETCH(QString, preamble);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, alsoFromProgram);

    const ChildOutcome completed =
        completeInBash(QStringList{QStringLiteral("quillmarte-cli")} + words, preamble);
    // Any of the runner's own codes ends up here, so a script that could not be loaded is not
    // mistaken for one that offers nothing.
    QVERIFY2(completed.exited && completed.exitCode == 0, qPrintable(describe(completed)));
    // Nothing is written over the line being typed.
    QVERIFY2(completed.errors.isEmpty(), completed.errors.constData());
    // Merges the row's list with the program's names for the same start. Duplicates go because the
    // two overlap, and sorting both sides leaves the order of the offers open. For "edit --no-",
    // "--no-tags" must be offered even if the program's answer were to lack it.
    QStringList expected = offered;
    if (!alsoFromProgram.isEmpty())
        expected += names(alsoFromProgram, words.last());
    expected.removeDuplicates();
    expected.sort();
    // With an empty COMPREPLY the runner's printf still prints one newline; skipping empty parts
    // turns that into an empty list.
    QStringList got = QString::fromUtf8(completed.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    got.sort();
    QCOMPARE(got, expected);

    // A Tab asks the program only what it takes: never the vault.
    for (const QString& call : loggedCalls())
        QVERIFY2(call.contains(QLatin1String("--complete-")), qPrintable(call));
}

// Every command the program lists completes from its start, with its options.
void tst_Completion::bashEveryCommand()
{
    const QStringList commands = names({QStringLiteral("--complete-commands")}, QString());
    // Without a lower bound, an empty answer from the program would let the loop below pass with
    // nothing checked.
    QVERIFY(commands.size() >= 10);
    for (const QString& command : commands) {
        // Tests for membership, not equality, because a whole name can be the start of another:
        // "import" also offers "import-from".
        const ChildOutcome byName = completeInBash({QStringLiteral("quillmarte-cli"), command}, QString());
        QVERIFY2(QString::fromUtf8(byName.output).split(QLatin1Char('\n')).contains(command),
                 qPrintable(command));
        const ChildOutcome options =
            completeInBash({QStringLiteral("quillmarte-cli"), command, QStringLiteral("-")}, QString());
        QStringList got = QString::fromUtf8(options.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList expected = names({command, QStringLiteral("--complete-options")}, QString());
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        // Keeps two equal but empty lists from passing.
        QVERIFY2(expected.contains(QStringLiteral("--help")), qPrintable(command));
    }
}

// The titles live in the shell's memory: not in its children's environment,
// and gone with --forget.
void tst_Completion::bashTitlesStayInTheShell()
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProgram(QStringLiteral("/bin/bash"));
    // The commands are chained with &&, so the exit code covers them all. "---" parts the output
    // in two: the loaded array and the environment before it, the array after --forget behind it.
    process.setArguments(
        {QStringLiteral("--norc"), QStringLiteral("-c"),
         QStringLiteral("source \"$COMPLETION_SCRIPT\" && ") + loadTitles +
             QStringLiteral(" && declare -p _quillmarte_cli_titles && env && echo ---"
                            " && quillmarte-cli-titles --forget && declare -p _quillmarte_cli_titles")});
    const ChildOutcome outcome = runToEnd(process);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    const QString output = QString::fromUtf8(outcome.output);
    const QString loaded = output.section(QStringLiteral("---"), 0, 0);
    // The array's declaration has to come first, so the loading itself has printed nothing.
    QVERIFY2(loaded.startsWith(QLatin1String("declare -a _quillmarte_cli_titles=(")), qPrintable(output));
    QVERIFY2(loaded.contains(QLatin1String("\"My Bank\"")), qPrintable(output));
    // Only the declaration holds the title; the environment does not.
    QCOMPARE(loaded.count(QLatin1String("My Bank")), 1);
    QVERIFY2(output.endsWith(QLatin1String("declare -a _quillmarte_cli_titles=()\n")), qPrintable(output));
}

void tst_Completion::zshSyntax()
{
    // With -n zsh parses the script and runs none of it, so this finds syntax errors only; what
    // the script does is checked by typed().
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/zsh"));
    process.setArguments({QStringLiteral("-n"), QStringLiteral(QUILLMARTE_ZSH_COMPLETION)});
    const ChildOutcome checked = runToEnd(process);
    QVERIFY2(checked.exited && checked.exitCode == 0, qPrintable(describe(checked)));
}

void tst_Completion::typed_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QByteArray>("keys");       // typed after the program's name, then a Tab
    QTest::addColumn<QStringList>("lineAfter"); // the words of the line then, as the shell reads them

    const QByteArray files = path(QStringLiteral("files/")).toUtf8();
    for (const QString& shell : {QStringLiteral("bash"), QStringLiteral("zsh")}) {
        // Starts a row for this shell, named for instance "bash: a command", with the first column
        // already filled. It returns the row so that the other two columns can be streamed in
        // after the call.
        const auto row = [&shell](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(shell + QLatin1String(": ") + QLatin1String(name))) << shell;
        };
        row("a command") << QByteArray("passw") << QStringList{"passwd"};
        row("an option") << QByteArray("show --pas") << QStringList{"show", "--password"};
        row("a format") << QByteArray("export-to x --format bitwarden-j")
                        << QStringList{"export-to", "x", "--format", "bitwarden-json"};
        row("a file") << "export " + files + "a."
                      << QStringList{"export", QString::fromUtf8(files) + "a.json"};
        // The Tab must leave the line as it was, and typed() checks that it did not read the vault
        // to look for a match.
        row("no titles loaded") << QByteArray("show My") << QStringList{"show", "My"};
        // Every command the program lists, from its start less one letter:
        // the shell fills in what the commands of that start share.
        const QStringList commands = names({QStringLiteral("--complete-commands")}, QString());
        for (const QString& command : commands) {
            // For "import-from" this types "import-fro".
            const QString typed = command.chopped(1);
            QString shared = command;
            for (const QString& other :
                 commands.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(typed)))) {
                // Cuts `shared` back until each command that starts with the typed text starts
                // with it too. Were "ab" and "ac" both commands, "a" would stay "a". The loop
                // stops at the typed text at the latest, since all of the filtered commands begin
                // with it.
                while (!other.startsWith(shared))
                    shared.chop(1);
            }
            QTest::newRow(qPrintable(shell + QLatin1String(": command ") + command))
                << shell << typed.toUtf8() << QStringList{shared};
        }
        // The titles are loaded by a command of their own, with the passphrase.
        row("a title with a space") << QByteArray("\x15") + loadTitles.toUtf8() + "\rquillmarte-cli show My"
                                    << QStringList{"show", "My Bank"};
        // The shell has to insert the title in quoted form; the expected word is what remains
        // after the shell has taken that quoting off again.
        row("a title with quotes") << QByteArray("\x15") + loadTitles.toUtf8() + "\rquillmarte-cli rm Bo"
                                   << QStringList{"rm", "Bob's \"Shop\""};
        row("a title in an opened quote")
            << QByteArray("\x15") + loadTitles.toUtf8() + "\rquillmarte-cli show \"My"
            << QStringList{"show", "My Bank"};
    }
}

// Both shells on a terminal: the keys typed, a Tab, then a key that writes
// the line's words (unquoted by the shell itself) to a file.
void tst_Completion::typed()
{
    QFETCH(QString, shell);
    QFETCH(QByteArray, keys);
    QFETCH(QStringList, lineAfter);

    // One file per shell, removed first: a "ready" left from the row before would end the first
    // wait too early.
    const QString lines = path(QStringLiteral("lines-") + shell);
    QFile::remove(lines);
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
    environment.insert(QStringLiteral("LINES_FILE"), lines);
    QByteArray setup;
    TerminalShell terminal;
    if (shell == QLatin1String("bash")) {
        QVERIFY(terminal.start({QStringLiteral("/bin/bash"), QStringLiteral("--norc"),
                                QStringLiteral("--noprofile"), QStringLiteral("-i")},
                               environment));
        // _line takes the typed line apart with eval, so that bash itself removes the quoting. If
        // the line does not parse, say for an open quote, it is written as one word and the
        // comparison fails visibly. Each word is followed by the byte 037, which the titles do not
        // contain, and a newline ends the record.
        setup = "source " + bashCompletion.toUtf8() +
                "; source \"$COMPLETION_SCRIPT\"; "
                "_line() { eval \"set -- $READLINE_LINE\" 2>/dev/null || set -- \"$READLINE_LINE\"; "
                "printf '%s\\037' \"$@\" >>\"$LINES_FILE\"; printf '\\n' >>\"$LINES_FILE\"; }; "
                "bind -x '\"\\C-t\": _line'; echo ready >>\"$LINES_FILE\"\r";
    } else {
        QVERIFY(terminal.start({QStringLiteral("/usr/bin/zsh"), QStringLiteral("-f"), QStringLiteral("-i")},
                               environment));
        // compinit runs with -u, so it does not stop to ask about insecure directories, and with
        // -D, so it writes no dump file. In _line, (z) splits the buffer into shell words, (Q)
        // unquotes each, and the join with 037 plus a last 037 and newline gives the same record
        // as in bash.
        setup =
            "fpath=(" + QFileInfo(QStringLiteral(QUILLMARTE_ZSH_COMPLETION)).path().toUtf8() +
            " $fpath); autoload -Uz compinit; compinit -u -D; "
            "_line() { print -rn -- \"${(pj:\\037:)${(@Q)${(z)BUFFER}}}\"$'\\037\\n' >>\"$LINES_FILE\" }; "
            "source " +
            QByteArray(QUILLMARTE_ZSH_COMPLETION) +
            "; zle -N _line; bindkey '^T' _line; echo ready >>\"$LINES_FILE\"\r";
    }
    terminal.type(setup);
    // "ready" is written by the last command of the setup, so one line means that completion and
    // the Ctrl-T key are in place before the test types on.
    QVERIFY2(terminal.waitForLines(lines, 1), terminal.screen().right(2000).constData());

    // Rows that load titles begin with Ctrl-U (\x15), which clears the program's name typed here.
    // They then run the loading with Enter and type the name themselves for the line under test.
    terminal.type("quillmarte-cli " + keys + "\t");
    // Ctrl-T, the key bound to _line. No wait is needed after the Tab, because the shell handles
    // its keys in order and finishes the completion first.
    terminal.type("\x14");
    QVERIFY2(terminal.waitForLines(lines, 2), terminal.screen().right(2000).constData());
    QFile written(lines);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QStringList words = QString::fromUtf8(written.readAll().split('\n').at(1)).split(QChar(0x1f));
    words.removeLast(); // after the last separator
    QCOMPARE(words, QStringList{QStringLiteral("quillmarte-cli")} + lineAfter);

    // Only the command typed for it reads the vault.
    const int listings = keys.contains("quillmarte-cli-titles") ? 1 : 0;
    // Loading the titles makes one call that ends in "ls". Comparing the exact number catches a
    // Tab that lists the vault once more, and in rows without loading any listing at all.
    QCOMPARE(loggedCalls().filter(QRegularExpression(QStringLiteral("(^| )ls$"))).size(), listings);
    for (const QString& call : loggedCalls())
        QVERIFY2(call.contains(QLatin1String("--complete-")) || call.endsWith(QLatin1String(" ls")),
                 qPrintable(call));
}

// Sets up a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_Completion)
#include "tst_completion.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `quillmarte-cli clip` on a private X server of the test's own, with xclip
// as the clipboard tool; the test reads the clipboard back with xclip too.

#include "support/childrun.h"
#include "support/tempvaultfolder.h"
#include "vault/database.h"
#include "vault/entry.h"
#include "vault/totp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <memory>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString passphrase = QStringLiteral("correct horse battery staple");
// The newline ends the passphrase's line on standard input. The same bytes serve the tests that
// run to the end and those that go through startedAndWaiting().
const QByteArray unlock = passphrase.toUtf8() + '\n';

// Values no other text of the program or of the tools contains.
const QString mailPassword = QStringLiteral("pw-Mail-7f3a9c\u00e9");
const QString fieldValue = QStringLiteral("field-value-52b1");
const QString protectedValue = QStringLiteral("protected-value-c0de");
// Stored in the vault and parsed again by expectedCode(), so the program's code and the expected
// one come from the same secret.
const QString otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
// The moment the program makes one-time codes for.
constexpr qint64 codeTime = 1700000000;

// What the clipboard holds before each test, so that a test can tell that
// nothing was copied.
const QByteArray before("before-the-test");

// Builds the vault from nothing and saves it under the test passphrase. Gives false if saving
// fails, which ends init() and with it the test.
bool writeVault(const QString& location)
{
    Database database;
    Entry mail;
    mail.title = QStringLiteral("Mail");
    mail.user = QStringLiteral("me@example.org");
    mail.password = mailPassword;
    // Fixed, so that the "by ID" row of copies_data() can name this entry.
    mail.id = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
    mail.setOtp(otpSecret);
    // The last member of each field says whether it is protected: "PIN" is not, "Recovery" is. The
    // tests copy both kinds.
    mail.setFields(
        {{QStringLiteral("PIN"), fieldValue, false}, {QStringLiteral("Recovery"), protectedValue, true}});
    database.addEntry(mail);
    // Nothing but a title and a password.
    Entry bare;
    // The refusal rows for an empty user name and for a missing one-time code rest on this entry
    // having neither, so give it no more values.
    bare.title = QStringLiteral("Bare");
    bare.password = QStringLiteral("pw-bare");
    bare.id = QStringLiteral("{00000000-0000-4000-8000-000000000002}");
    database.addEntry(bare);
    // utf16() points into the string's own data, which stays valid here because passphrase is a
    // constant of the whole program.
    return static_cast<bool>(
        database.save(reinterpret_cast<const char16_t*>(passphrase.utf16()), location, false));
}

// Works out the code for codeTime, the moment childEnvironment() also hands to the program, so a
// change of code between the two calculations cannot make the test fail.
QString expectedCode()
{
    return Totp::code(Totp::parse(otpSecret).parameters, codeTime);
}

// The programs a process started that are still its children.
QList<pid_t> childrenOf(qint64 pid)
{
    // The kernel keeps this list per thread, and the main thread's number equals the process
    // number, so these are the children that the main thread started. An unreadable file looks the
    // same as no children, which is why tests check for an empty list before looping over it.
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<pid_t> children;
    if (!file.open(QIODevice::ReadOnly))
        return children;
    // The numbers are separated by spaces, with one after the last: "812 815 " splits into "812",
    // "815" and an empty piece, which is skipped.
    for (const QByteArray& each : file.readAll().split(' ')) {
        if (!each.trimmed().isEmpty())
            children.append(pid_t(each.trimmed().toLongLong()));
    }
    return children;
}

// An empty result can mean that the process is gone, that the file cannot be read or that it has
// no content; processEnded() takes an empty "stat" as gone.
QByteArray procFile(pid_t pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ended and gone, or ended and not yet reaped: either way it holds nothing.
bool processEnded(pid_t pid)
{
    const QByteArray status = procFile(pid, "stat");
    if (status.isEmpty())
        return true;
    // The line reads "number (name) state ...", and the name may itself contain spaces or
    // brackets, so the last bracket is the one to count from. In "812 (xclip) Z 1" it is at 10 and
    // the state at 12.
    const qsizetype afterName = status.lastIndexOf(')');
    // "Z" marks a process that has ended but whose parent has not collected it yet. Without any
    // bracket the index is -1 and the process counts as running.
    return afterName > 0 && status.mid(afterName + 2, 1) == "Z";
}

// Stand-ins for wl-copy and wl-paste, without a Wayland compositor: the
// clipboard is a file, and each call's arguments are written beside it. They
// need no PATH, which holds only the tools a test offers.
const QByteArray
    fakeWlCopy("#!/bin/sh\n"
               "printf 'wl-copy %s\\n' \"$*\" >> \"$QUILLMARTE_FAKE_CLIPBOARD.calls\"\n"
               "case \" $* \" in *\" --clear \"*) /bin/rm -f \"$QUILLMARTE_FAKE_CLIPBOARD\"; exit 0;; esac\n"
               "/bin/cat > \"$QUILLMARTE_FAKE_CLIPBOARD.new\" || exit 1\n"
               "/bin/mv \"$QUILLMARTE_FAKE_CLIPBOARD.new\" \"$QUILLMARTE_FAKE_CLIPBOARD\"\n"
               "case \" $* \" in *\" --foreground \"*)\n"
               "  trap 'exit 0' TERM; while :; do /bin/sleep 0.05; done;;\n"
               "esac\n");
// Fails when there is no clipboard file, which is the state before the first copy and after
// wl-copy --clear.
const QByteArray fakeWlPaste("#!/bin/sh\n"
                             "printf 'wl-paste %s\\n' \"$*\" >> \"$QUILLMARTE_FAKE_CLIPBOARD.calls\"\n"
                             "[ -f \"$QUILLMARTE_FAKE_CLIPBOARD\" ] || exit 1\n"
                             "exec /bin/cat \"$QUILLMARTE_FAKE_CLIPBOARD\"\n");

// True only if the whole content was accepted and the owner may run the file. The file is closed
// on return, before anyone runs it; Linux refuses to start a program that is still open for
// writing.
bool writeScript(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls initTestCase() once, then init(), the test and cleanup() for each data row, and
// cleanupTestCase() at the end. The X server lives for the whole run and its clipboard is shared
// by all tests, so they depend on init() to reset it; vault and settings folder are new for each
// row. Tests get an unstarted process from startClip() and hand it to runToEnd() when it should
// finish by itself, or to startedAndWaiting() when they must look at it while it serves the value.
class tst_CliClip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void copies_data();
    void copies();
    void sessionChoosesTheTool_data();
    void sessionChoosesTheTool();
    void waylandToolServesAndClears();
    void refusals_data();
    void refusals();
    void clearsAfterTimeoutAndLeavesNoServer();
    void valueNeverOnTheToolsCommandLine();
    void leavesWhatSomeoneElseCopied();
    void signalClearsAtOnce_data();
    void signalClearsAtOnce();
    void killedOutrightTakesTheValueWithIt();
    void waitFromSetting_data();
    void waitFromSetting();

private:
    QProcessEnvironment childEnvironment() const;
    std::unique_ptr<QProcess> startClip(const QStringList& arguments,
                                        const QProcessEnvironment& environment) const;
    // Empty when the clipboard has no owner, when the target is not offered, or when xclip fails
    // or takes too long.
    QByteArray clipboard(const QString& target = {}) const;
    QByteArray startedAndWaiting(QProcess& process) const;
    // Gives an empty string if a tool could not be put in place, so callers check the result
    // before using it as PATH.
    QString toolFolder(const QTemporaryDir& dir, bool wayland, bool xclip) const;
    bool setClipboard(const QByteArray& value) const;

    // The full path, so that clipboard() and setClipboard() work whatever PATH a test gives the
    // program.
    QString m_xclip;
    QProcess m_xserver;
    // In the form ":99", set once the server has told its number.
    QString m_display;
    std::unique_ptr<TempVaultFolder> m_vault;
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_CliClip::initTestCase()
{
    // A missing program is a failure, while the missing tools below only skip the tests.
    QVERIFY2(QFileInfo(QStringLiteral(QUILLMARTE_CLI)).isExecutable(), QUILLMARTE_CLI);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xvfb.isEmpty() || m_xclip.isEmpty())
        QSKIP("Xvfb or xclip is not installed");
    // The server picks a free display and writes its number on standard
    // output once it takes connections.
    m_xserver.setProgram(xvfb);
    // Descriptor 1 is standard output, where the number is read below. The server takes no TCP
    // connections, just local ones.
    m_xserver.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("320x240x24")});
    m_xserver.setStandardErrorFile(QProcess::nullDevice());
    m_xserver.start();
    QVERIFY(m_xserver.waitForStarted(10000));
    QByteArray number;
    QDeadlineTimer deadline(20000);
    // The output may come in pieces, so they are joined until the newline shows that the number is
    // whole: a lone "9" could be the start of "99".
    while (!number.contains('\n') && !deadline.hasExpired() && m_xserver.waitForReadyRead(1000))
        number += m_xserver.readAllStandardOutput();
    QVERIFY2(number.contains('\n'), "Xvfb gave no display number");
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

void tst_CliClip::cleanupTestCase()
{
    // After a skip the server was never started, and it may also have ended by itself; then there
    // is nothing to stop.
    if (m_xserver.state() != QProcess::NotRunning) {
        // Asked first, so that Xvfb can remove its lock file and socket; it is killed only if it
        // has not ended after 5 seconds.
        m_xserver.terminate();
        if (!m_xserver.waitForFinished(5000))
            m_xserver.kill();
        // Collects the server after a kill. If it already ended in the first wait, this returns at
        // once.
        m_xserver.waitForFinished(5000);
    }
}

void tst_CliClip::init()
{
    m_vault = std::make_unique<TempVaultFolder>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_vault->isValid() && m_config->isValid());
    QVERIFY(writeVault(m_vault->location()));
    // Also takes the selection away from an xclip that an earlier test left serving, as copies()
    // does with --timeout 0; xclip ends when it loses the selection.
    QVERIFY(setClipboard(before));
}

void tst_CliClip::cleanup()
{
    // Deletes the folders along with the vault and any settings file, so that no row sees what
    // another one wrote.
    m_vault.reset();
    m_config.reset();
}

QProcessEnvironment tst_CliClip::childEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // On a developer's Wayland desktop the variable would be inherited and the program would turn
    // to wl-copy and the real clipboard. Tests that want Wayland set it again.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Makes the program look for its settings in the test's empty folder, so the user's own
    // clipboard timeout cannot change the results.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config->path());
    environment.insert(QStringLiteral("QUILLMARTE_TEST_TIME"), QString::number(codeTime));
    return environment;
}

// Despite the name the process is only set up, not started, so a caller can still change it, as
// signalClearsAtOnce() does with its child modifier. It reads m_vault, so it must be called
// between init() and cleanup().
std::unique_ptr<QProcess> tst_CliClip::startClip(const QStringList& arguments,
                                                 const QProcessEnvironment& environment) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProgram(QStringLiteral(QUILLMARTE_CLI));
    process->setArguments(
        QStringList{QStringLiteral("--folder"), m_vault->location(), QStringLiteral("clip")} + arguments);
    return process;
}

// Starts the program with the passphrase and gives what it said on standard
// error once it waits to clear the clipboard (or has ended).
QByteArray tst_CliClip::startedAndWaiting(QProcess& process) const
{
    process.start();
    // The empty result then fails the caller's check for "Ctrl+C".
    if (!process.waitForStarted())
        return {};
    process.write(unlock);
    // Takes effect once the passphrase has been written, and the program then finds the end of its
    // input after that line.
    process.closeWriteChannel();
    QByteArray errors;
    const QDeadlineTimer deadline(20000);
    while (!errors.contains("Ctrl+C") && !deadline.hasExpired()) {
        // The wait reports on standard output, the default read channel, but standard error is
        // collected meanwhile. So the return value says nothing here, and 200 ms limits each
        // round.
        process.waitForReadyRead(200);
        // Read before the state is checked, so that the last words of a program that has just
        // ended are kept.
        errors += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // These bytes are taken out of the process's buffer. Callers that need the whole text append
    // what comes later to this result.
    return errors;
}

QByteArray tst_CliClip::clipboard(const QString& target) const
{
    QProcess xclip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    xclip.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
    if (!target.isEmpty())
        arguments << QStringLiteral("-t") << target;
    xclip.start(m_xclip, arguments);
    // xclip ends with an error when nobody owns the selection, so a cleared clipboard reads as an
    // empty array. The tests that expect QByteArray() rest on this.
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

// Gives true only after the value has been read back. The value must not be empty: a failed read
// gives an empty array too and would match at once.
bool tst_CliClip::setClipboard(const QByteArray& value) const
{
    QProcess xclip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    xclip.setProcessEnvironment(environment);
    // It serves in the background once this one ends: not on our pipes.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(m_xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.write(value);
    xclip.closeWriteChannel();
    // This is the end of the xclip started here, which leaves a background copy of itself to serve
    // the value.
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return false;
    // The background copy takes the selection a moment later.
    QDeadlineTimer deadline(5000);
    while (clipboard() != value) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void tst_CliClip::copies_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // Part of what the program must say on standard error, so a row may leave out the end of the
    // message.
    QTest::addColumn<QString>("said");

    QTest::newRow("the password by default")
        << QStringList{"Mail"} << mailPassword << "Copied the password of \"Mail\" to the clipboard.";
    QTest::newRow("by ID") << QStringList{"{00000000-0000-4000-8000-000000000001}"} << mailPassword
                           << "Copied the password of \"Mail\"";
    QTest::newRow("--user") << QStringList{"Mail", "--user"} << "me@example.org"
                            << "Copied the user name of \"Mail\" to the clipboard.";
    QTest::newRow("--totp: the code of the moment")
        << QStringList{"Mail", "--totp"} << expectedCode()
        << "Copied the one-time code of \"Mail\" to the clipboard.";
    QTest::newRow("-a a custom field") << QStringList{"Mail", "-a", "PIN"} << fieldValue
                                       << "Copied the value \"PIN\" of \"Mail\" to the clipboard.";
    QTest::newRow("-a a protected field") << QStringList{"Mail", "--attribute", "Recovery"} << protectedValue
                                          << "Copied the value \"Recovery\" of \"Mail\"";
    // -a also takes the name of a built-in value. The message then says "the value "password"",
    // not "the password" as in the default case.
    QTest::newRow("-a a built-in value") << QStringList{"Mail", "-a", "password"} << mailPassword
                                         << "Copied the value \"password\" of \"Mail\"";
}

// With --timeout 0 the value stays on the clipboard after the program ends,
// served by the tool in the background.
void tst_CliClip::copies()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QFETCH(QString, said);
    // If making the expected code failed, an empty string would equal the empty array that
    // clipboard() gives on failure.
    QVERIFY(!expected.isEmpty());

    auto process = startClip(arguments + QStringList{"--timeout", "0"}, childEnvironment());
    const ChildOutcome outcome = runToEnd(*process, unlock);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QCOMPARE(clipboard(), expected.toUtf8());
    // Pasted as text; the tool serves only one type.
    QVERIFY(clipboard(QStringLiteral("TARGETS")).split('\n').contains("UTF8_STRING"));
    QVERIFY2(outcome.errors.contains(said.toUtf8()), outcome.errors.constData());
    // The message belongs on standard error, and neither stream may show the copied value.
    QVERIFY(outcome.output.isEmpty());
    QVERIFY(!outcome.errors.contains(expected.toUtf8()));
    QVERIFY(!outcome.errors.contains("cleared"));
}

// A folder for PATH with the stand-ins for the Wayland tools, xclip, both or
// neither.
QString tst_CliClip::toolFolder(const QTemporaryDir& dir, bool wayland, bool xclip) const
{
    // With both flags false the folder stays empty but its path is still returned, since offering
    // no tool is a valid case.
    if (wayland && (!writeScript(dir.filePath(QStringLiteral("wl-copy")), fakeWlCopy) ||
                    !writeScript(dir.filePath(QStringLiteral("wl-paste")), fakeWlPaste)))
        return {};
    // Links to the real xclip, so nothing else from its own folder gets onto the PATH.
    if (xclip && !QFile::link(m_xclip, dir.filePath(QStringLiteral("xclip"))))
        return {};
    return dir.path();
}

void tst_CliClip::sessionChoosesTheTool_data()
{
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<bool>("waylandTools");
    QTest::addColumn<bool>("x11Session");
    QTest::addColumn<bool>("viaWayland"); // else through xclip

    // xclip is in the folder in every row, so this row shows that wl-copy is preferred when both
    // could be used.
    QTest::newRow("Wayland with its tools: wl-copy") << true << true << true << true;
    QTest::newRow("Wayland without them: xclip on the display") << true << false << true << false;
    QTest::newRow("X11 only: xclip although wl-copy is there") << false << true << true << false;
}

void tst_CliClip::sessionChoosesTheTool()
{
    QFETCH(bool, waylandSession);
    QFETCH(bool, waylandTools);
    QFETCH(bool, x11Session);
    QFETCH(bool, viaWayland);

    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QProcessEnvironment environment = childEnvironment();
    const QString path = toolFolder(bin, waylandTools, true);
    QVERIFY(!path.isEmpty());
    environment.insert(QStringLiteral("PATH"), path);
    const QString fake = bin.filePath(QStringLiteral("clipboard"));
    environment.insert(QStringLiteral("QUILLMARTE_FAKE_CLIPBOARD"), fake);
    if (waylandSession)
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-quillmarte-test"));
    if (!x11Session)
        environment.remove(QStringLiteral("DISPLAY"));

    auto process = startClip({"Mail", "--timeout", "0"}, environment);
    const ChildOutcome outcome = runToEnd(*process, unlock);
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    QCOMPARE(fileContent(fake), viaWayland ? mailPassword.toUtf8() : QByteArray());
    QCOMPARE(clipboard(), viaWayland ? before : mailPassword.toUtf8());
}

// The value goes to wl-copy on its standard input, as text; wl-copy serves it
// while the program waits, and --clear empties the clipboard.
void tst_CliClip::waylandToolServesAndClears()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QProcessEnvironment environment = childEnvironment();
    // Without xclip in the folder and without DISPLAY below there is no X11 way out, so the value
    // can only go through wl-copy.
    const QString path = toolFolder(bin, true, false);
    QVERIFY(!path.isEmpty());
    environment.insert(QStringLiteral("PATH"), path);
    const QString fake = bin.filePath(QStringLiteral("clipboard"));
    environment.insert(QStringLiteral("QUILLMARTE_FAKE_CLIPBOARD"), fake);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-quillmarte-test"));
    environment.remove(QStringLiteral("DISPLAY"));

    auto process = startClip({"Mail", "--timeout", "1"}, environment);
    QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains("Ctrl+C"), errors.constData());
    QCOMPARE(fileContent(fake), mailPassword.toUtf8());
    QVERIFY(process->waitForFinished(20000));
    errors += process->readAllStandardError();
    QCOMPARE(process->exitCode(), 0);
    QVERIFY2(errors.contains("The clipboard was cleared."), errors.constData());
    QVERIFY(!QFile::exists(fake));
    const QList<QByteArray> calls = fileContent(fake + QStringLiteral(".calls")).split('\n');
    // The program polls wl-paste as soon as wl-copy has started, so on a busy
    // machine a paste may be written down before the copy's own line.
    const auto firstCopy = std::find_if(calls.cbegin(), calls.cend(),
                                        [](const QByteArray& call) { return call.startsWith("wl-copy "); });
    QVERIFY(firstCopy != calls.cend());
    QCOMPARE(*firstCopy, "wl-copy --foreground --type text/plain;charset=utf-8");
    QVERIFY(calls.contains("wl-paste --no-newline --type text/plain;charset=utf-8"));
    QVERIFY(calls.contains("wl-copy --clear"));
    for (const QByteArray& call : calls)
        QVERIFY(!call.contains(mailPassword.toUtf8()));
}

void tst_CliClip::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("display"); // "-": not set
    QTest::addColumn<QString>("wayland"); // "-": not set
    QTest::addColumn<bool>("xclipOnPath");
    // In these rows 1 stands for bad arguments, 2 for a wrong passphrase, 3 for an entry or value
    // that cannot be given, and 6 for a missing tool or display.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    // No passphrase is given where the refusal must come before it is asked for.
    const QByteArray none;
    // The empty display text leaves the test server's DISPLAY in place; only "-" removes it.
    QTest::newRow("no xclip on PATH") << QStringList{"Mail"} << none << ""
                                      << "-" << false << 6 << "needs xclip; install the xclip package";
    QTest::newRow("no display at all") << QStringList{"Mail"} << none << "-"
                                       << "-" << true << 6 << "neither WAYLAND_DISPLAY nor DISPLAY is set";
    QTest::newRow("Wayland without wl-copy, no display")
        << QStringList{"Mail"} << none << "-"
        << "wayland-quillmarte-test" << false << 6
        << "needs wl-copy and wl-paste; install the wl-clipboard package";
    QTest::newRow("Wayland and X11, neither tool")
        << QStringList{"Mail"} << none << ""
        << "wayland-quillmarte-test" << false << 6 << "(the wl-clipboard package) or xclip";
    QTest::newRow("--user and --totp") << QStringList{"Mail", "--user", "--totp"} << none << ""
                                       << "-" << true << 1 << "exclude each other";
    QTest::newRow("-a twice") << QStringList{"Mail", "-a", "PIN", "-a", "user"} << none << ""
                              << "-" << true << 1 << "exclude each other";
    QTest::newRow("negative timeout")
        << QStringList{"Mail", "--timeout", "-1"} << none << ""
        << "-" << true << 1 << "--timeout takes a number of seconds from 0 to 2147483";
    QTest::newRow("timeout not a number") << QStringList{"Mail", "--timeout", "ten"} << none << ""
                                          << "-" << true << 1 << "not \"ten\"";
    // One more than the longest wait that is accepted, so this row tests the limit itself.
    QTest::newRow("timeout beyond the longest") << QStringList{"Mail", "--timeout", "2147484"} << none << ""
                                                << "-" << true << 1 << "not \"2147484\"";
    QTest::newRow("no such entry") << QStringList{"Nobody"} << unlock << ""
                                   << "-" << true << 3 << "No entry has the title or ID \"Nobody\"";
    QTest::newRow("no such field") << QStringList{"Mail", "-a", "Nope"} << unlock << ""
                                   << "-" << true << 3 << "The entry has no field \"Nope\"";
    QTest::newRow("empty value") << QStringList{"Bare", "--user"} << unlock << ""
                                 << "-" << true << 3 << "The value to copy is empty; nothing was copied.";
    // Every text contains an empty one, so here and in the next row the exit code is what tells
    // the refusals apart.
    QTest::newRow("no one-time code") << QStringList{"Bare", "--totp"} << unlock << ""
                                      << "-" << true << 3 << "";
    QTest::newRow("wrong passphrase") << QStringList{"Mail"} << QByteArray("not the passphrase\n") << ""
                                      << "-" << true << 2 << "";
}

// Nothing is copied: the clipboard keeps what it had.
void tst_CliClip::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, xclipOnPath);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    QProcessEnvironment environment = childEnvironment();
    if (display == QLatin1String("-"))
        environment.remove(QStringLiteral("DISPLAY"));
    if (wayland != QLatin1String("-"))
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    // A PATH of one folder that has xclip, or nothing at all.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    if (xclipOnPath)
        QVERIFY(QFile::link(m_xclip, bin.filePath(QStringLiteral("xclip"))));
    environment.insert(QStringLiteral("PATH"), bin.path());

    // If a refusal failed to happen, the program would then copy and end at once instead of
    // waiting, and the checks below would report it.
    if (!arguments.contains(QStringLiteral("--timeout")))
        arguments << QStringLiteral("--timeout") << QStringLiteral("0");
    auto process = startClip(arguments, environment);
    const ChildOutcome outcome = runToEnd(*process, input);
    QVERIFY2(outcome.exited, qPrintable(describe(outcome)));
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.errors.contains(said.toUtf8()), outcome.errors.constData());
    QVERIFY(outcome.output.isEmpty());
    QVERIFY(!outcome.errors.contains("Copied"));
    // clipboard() uses its own environment and the full path of xclip, so it works for the rows
    // that take DISPLAY or the tool from the program.
    QCOMPARE(clipboard(), before);
}

// While it waits the program serves the value; after the timeout the value
// is gone, and so is the tool that served it.
void tst_CliClip::clearsAfterTimeoutAndLeavesNoServer()
{
    auto process = startClip({"Mail", "--timeout", "1"}, childEnvironment());
    QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains("The clipboard is cleared in 1 second; Ctrl+C clears it now."),
             errors.constData());
    // Must be asked while the program runs: its list of children vanishes with it.
    const QList<pid_t> servers = childrenOf(process->processId());
    QCOMPARE(clipboard(), mailPassword.toUtf8());

    QVERIFY(process->waitForFinished(20000));
    errors += process->readAllStandardError();
    QCOMPARE(process->exitCode(), 0);
    QVERIFY2(errors.contains("The clipboard was cleared."), errors.constData());
    // An empty read means that nobody serves the selection any more; the text from init() does not
    // come back.
    QCOMPARE(clipboard(), QByteArray());
    QVERIFY(!servers.isEmpty());
    for (const pid_t server : servers)
        QVERIFY2(processEnded(server), qPrintable(QString::number(server)));
}

// Other users may read a program's arguments; the value goes on standard input.
void tst_CliClip::valueNeverOnTheToolsCommandLine()
{
    // A wait of 60 seconds leaves time to look through /proc while the value is served. The SIGINT
    // at the end saves the test from sitting it out.
    auto process = startClip({"Mail", "-a", "Recovery", "--timeout", "60"}, childEnvironment());
    QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains("Ctrl+C"), errors.constData());
    QCOMPARE(clipboard(), protectedValue.toUtf8());

    const QList<pid_t> servers = childrenOf(process->processId());
    QVERIFY(!servers.isEmpty());
    for (const pid_t server : servers) {
        QVERIFY(!procFile(server, "cmdline").contains(protectedValue.toUtf8()));
        QVERIFY(!procFile(server, "environ").contains(protectedValue.toUtf8()));
    }
    // The program's own arguments name the field, "Recovery", and must not hold its value.
    QVERIFY(!procFile(pid_t(process->processId()), "cmdline").contains(protectedValue.toUtf8()));
    // The one that serves it is xclip itself.
    QCOMPARE(servers.size(), 1);
    // The arguments in cmdline are separated by null bytes and the first is the program's name, so
    // this asks that xclip was started by its full path.
    QVERIFY(procFile(servers.first(), "cmdline").startsWith(QFile::encodeName(m_xclip)));

    ::kill(pid_t(process->processId()), SIGINT);
    QVERIFY(process->waitForFinished(10000));
}

// Someone copied something else while the program waited: it stays.
void tst_CliClip::leavesWhatSomeoneElseCopied()
{
    // The 2 seconds must be enough for setClipboard() to take over the selection before the
    // program looks at it again.
    auto process = startClip({"Mail", "--timeout", "2"}, childEnvironment());
    QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains("Ctrl+C"), errors.constData());
    QCOMPARE(clipboard(), mailPassword.toUtf8());
    const QByteArray other("copied meanwhile");
    QVERIFY(setClipboard(other));

    QVERIFY(process->waitForFinished(20000));
    errors += process->readAllStandardError();
    QCOMPARE(process->exitCode(), 0);
    QVERIFY2(errors.contains("The clipboard holds something else now; it was left as it is."),
             errors.constData());
    QCOMPARE(clipboard(), other);
}

void tst_CliClip::signalClearsAtOnce_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("wholeGroup"); // as a terminal sends it, to every process of the job
    // Without the group the signal reaches the program alone, and it must end the tool itself.
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("Ctrl+C on the terminal") << int(SIGINT) << true;
    QTest::newRow("asked to end") << int(SIGTERM) << false;
    QTest::newRow("terminal gone") << int(SIGHUP) << true;
}

void tst_CliClip::signalClearsAtOnce()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, wholeGroup);
    // With a wait of 600 seconds an end within 10 seconds can only come from the signal, not from
    // the timeout.
    auto process = startClip({"Mail", "--timeout", "600"}, childEnvironment());
    // A job of its own, as a shell starts it.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains("cleared in 600 seconds"), errors.constData());
    QCOMPARE(clipboard(), mailPassword.toUtf8());
    const QList<pid_t> servers = childrenOf(process->processId());

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    // After setpgid(0, 0) the group has the program's own number: with 812, kill(-812) reaches the
    // program and the children still in its group, but not this test, which is in another group.
    const pid_t pid = pid_t(process->processId());
    ::kill(wholeGroup ? -pid : pid, signalNumber);
    QVERIFY(process->waitForFinished(20000));
    QVERIFY(sinceSignal.elapsed() < 10000);
    errors += process->readAllStandardError();
    // QProcess reports a process that died of a signal as crashed, so this shows that the program
    // handled the signal and ended by itself.
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // With the whole group signalled the tool may be hit at the same moment, and the program must
    // still report the clipboard as cleared.
    QVERIFY2(errors.contains("The clipboard was cleared."), errors.constData());
    QCOMPARE(clipboard(), QByteArray());
    for (const pid_t server : servers)
        QVERIFY(processEnded(server));
}

// No chance to clear: the tool serving the value ends with the program, and
// the value with it.
void tst_CliClip::killedOutrightTakesTheValueWithIt()
{
    auto process = startClip({"Mail", "--timeout", "600"}, childEnvironment());
    const QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains("Ctrl+C"), errors.constData());
    QCOMPARE(clipboard(), mailPassword.toUtf8());
    // Noted before the kill, because afterwards the tool has a different parent and can no longer
    // be found through the program.
    const QList<pid_t> servers = childrenOf(process->processId());
    QVERIFY(!servers.isEmpty());

    ::kill(pid_t(process->processId()), SIGKILL);
    QVERIFY(process->waitForFinished(10000));
    // The tool ends a moment after the program, so it is polled; the 10 seconds are shared by all
    // the servers.
    QDeadlineTimer deadline(10000);
    for (const pid_t server : servers) {
        while (!processEnded(server) && !deadline.hasExpired())
            QThread::msleep(20);
        QVERIFY(processEnded(server));
    }
    QCOMPARE(clipboard(), QByteArray());
}

void tst_CliClip::waitFromSetting_data()
{
    QTest::addColumn<QVariant>("setting"); // invalid: not set
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");

    QTest::newRow("not set: 10 seconds") << QVariant() << QStringList{} << "cleared in 10 seconds";
    // A stored 0 does not mean --timeout 0 here: the program falls back to its 10 seconds.
    QTest::newRow("never in the window: 10 seconds")
        << QVariant(0) << QStringList{} << "cleared in 10 seconds";
    QTest::newRow("the window's setting") << QVariant(45) << QStringList{} << "cleared in 45 seconds";
    // The semicolon matters: without it the text would also match "1 seconds".
    QTest::newRow("the shortest setting") << QVariant(1) << QStringList{} << "cleared in 1 second;";
    // The setting is cut down to the longest wait, while the same excess in --timeout is refused,
    // as refusals_data() shows.
    QTest::newRow("a setting beyond the longest wait")
        << QVariant(99999999) << QStringList{} << "cleared in 2147483 seconds";
    QTest::newRow("--timeout before the setting")
        << QVariant(45) << QStringList{"--timeout", "7"} << "cleared in 7 seconds";
}

void tst_CliClip::waitFromSetting()
{
    QFETCH(QVariant, setting);
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // An invalid value writes no file at all, so the program starts without any settings.
    if (setting.isValid()) {
        // The path below XDG_CONFIG_HOME and the key must be the ones the program reads; otherwise
        // it would silently use its default.
        QSettings settings(m_config->filePath(QStringLiteral("Orvendahl/Quillmarte.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("ClipboardClearSeconds"), setting);
        // Writes the file now, so that it is complete before the program starts and a write error
        // shows in status().
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    auto process = startClip(QStringList{"Mail"} + arguments, childEnvironment());
    QByteArray errors = startedAndWaiting(*process);
    QVERIFY2(errors.contains(said.toUtf8()), errors.constData());
    ::kill(pid_t(process->processId()), SIGINT);
    // The announced wait is all that is tested; without the signal the rows would last from 1 to
    // 2147483 seconds.
    QVERIFY(process->waitForFinished(10000));
    QCOMPARE(process->exitCode(), 0);
}

// The test needs no window system of its own, since it reaches the X server through xclip alone.
// The moc output follows because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_CliClip)
#include "tst_cliclip.moc"

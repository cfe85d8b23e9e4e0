// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows of synchronisation, against a real OpenSSH server on
// 127.0.0.1 (SshdFixture): the question about a new host key, the upload
// after each save with its status texts and error box, and the download
// before an unlock. Boxes are answered from a timer.

#include "dialogs/hostkeyquestion.h"
#include "mainwindow/quillmarte.h"
#include "mainwindow/serversync.h"
#include "support/entrytitles.h"
#include "support/modalanswerer.h"
#include "support/passphraseanswerer.h"
#include "support/queuedinput.h"
#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "support/tcprelay.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "sync/sshsync.h"
#include "sync/syncstate.h"
#include "sync/vaultsession.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QJsonArray>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

const QString syncing = QStringLiteral("Please wait...Syncing...");
const QString syncReady = QStringLiteral("Sync Ready");
const QString passphrase = QStringLiteral("correct horse battery");

struct SeenBox
{
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

enum class Reply { Accept, Cancel, Escape, Close };

// Records each message box and answers it: Accept clicks Yes, or OK where there is no Yes.
ModalAnswerer::Answer reply(Reply how, QList<SeenBox>* seen)
{
    return [how, seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        SeenBox record;
        record.title = box->windowTitle();
        record.text = box->text();
        record.informativeText = box->informativeText();
        record.icon = box->icon();
        record.buttons = box->standardButtons();
        record.defaultButton = box->standardButton(box->defaultButton());
        seen->append(record);
        switch (how) {
        case Reply::Accept:
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->close();
            break;
        case Reply::Cancel:
            box->button(QMessageBox::Cancel)->click();
            break;
        case Reply::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Reply::Close:
            box->close();
            break;
        }
    };
}

// Points the window's synchronisation at the server, through `port`.
void syncThrough(Quillmarte& window, const SshdFixture& server, quint16 port)
{
    QSettings* settings = window.settingsObject();
    server.configure(settings);
    settings->setValue(SettingsKeys::SSHport, port);
    settings->setValue(SettingsKeys::SSHenabled, true);
}

// Whether `question` is a window of `box`'s, so that it is kept above it.
bool isOver(const QWidget* question, const QWidget* box)
{
    for (const QWidget* parent = question->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == box)
            return true;
    }
    return false;
}

// Shows the window and waits until its unlock has said "Ready".
bool shownUntilReady(Quillmarte& window)
{
    window.show();
    return QTest::qWaitFor(
        [&window] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); }, 20000);
}

} // namespace

Q_DECLARE_METATYPE(Reply)

class TestSyncWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hostKeyQuestion_data();
    void hostKeyQuestion();
    void hostKeyQuestionOverProgress_data();
    void hostKeyQuestionOverProgress();
    void saveUploads_data();
    void saveUploads();
    void windowSaveUploads();
    void syncFromServer_data();
    void syncFromServer();
    void unlockFetchesVaultFromServer();
    void unreadableServerCopyLeavesLocalVault();
    void serverCopyUnderAnotherPassphrase_data();
    void serverCopyUnderAnotherPassphrase();
    void stalledServerLeavesWindowResponsive();
    void lockDuringTransfer();
    void lockBeforeProgressShows();

private:
    std::unique_ptr<SshdFixture> m_server;
    QTemporaryDir m_settingsFolder;
    std::unique_ptr<QSettings> m_settings;
};

void TestSyncWindow::initTestCase()
{
    prepareTestApplication();
    // Keys come from the fixture's SSH directory only, never from an agent.
    qunsetenv("SSH_AUTH_SOCK");

    m_server = std::make_unique<SshdFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    SshSync::setSshDirectoryForTesting(m_server->sshDirectory());
    QVERIFY(m_settingsFolder.isValid());
}

// Each test starts with a running server whose key is trusted, an empty
// remote folder and settings that point at the server.
void TestSyncWindow::init()
{
    QVERIFY2(m_server->ready(), qPrintable(m_server->errorString()));

    // The main window's own store; a data location left in it would be
    // created again by the next window.
    QSettings().clear();
    m_settings = std::make_unique<QSettings>(m_settingsFolder.filePath(QStringLiteral("settings.ini")),
                                             QSettings::IniFormat);
    m_settings->clear();
    m_server->configure(m_settings.get());
}

void TestSyncWindow::cleanup()
{
    // A test that failed half-way may have left the server changed.
    if (QTest::currentTestFailed())
        m_server->stop();
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}

void TestSyncWindow::hostKeyQuestion_data()
{
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("Yes") << Reply::Accept << true;
    QTest::newRow("Cancel") << Reply::Cancel << false;
    QTest::newRow("Escape") << Reply::Escape << false;
    QTest::newRow("box closed") << Reply::Close << false;
}

// A new server key is asked about once, in a question box with its SHA-256
// hash; only Yes trusts it and records it in known_hosts.
void TestSyncWindow::hostKeyQuestion()
{
    QFETCH(Reply, answer);
    QFETCH(bool, trusted);
    QFile::remove(m_server->knownHostsPath());
    WorkFolder folder;
    QVERIFY(put(m_server->remotePath(remoteName), "remote copy"));

    QList<SeenBox> seen;
    ModalAnswerer answerer(reply(answer, &seen));
    SshSync sync(m_settings.get(), ::hostKeyQuestion(nullptr));
    QCOMPARE(sync.remoteFileExists(folder.vaultPath()), trusted);

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).title, QString());
    QCOMPARE(seen.at(0).icon, QMessageBox::Question);
    QCOMPARE(seen.at(0).text, QStringLiteral("The server is unknown. Do you trust the host key?"));
    QCOMPARE(seen.at(0).informativeText,
             QStringLiteral("Public key hash: ") + m_server->hostKeyFingerprint());
    QCOMPARE(seen.at(0).buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(seen.at(0).defaultButton, QMessageBox::Yes);
    QCOMPARE(sync.lastError(), QString());
    QCOMPARE(QFile::exists(m_server->knownHostsPath()), trusted);
}

void TestSyncWindow::hostKeyQuestionOverProgress_data()
{
    // The server says nothing for serverSilentMs before it answers; the user
    // takes answerAfterMs to answer; then the server is silent again for
    // stallAfterAnswerMs. The progress box is due a second into the step, and
    // the progress dialog would show itself after four.
    QTest::addColumn<int>("serverSilentMs");
    QTest::addColumn<int>("answerAfterMs");
    QTest::addColumn<int>("stallAfterAnswerMs");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("answered at once, Yes") << 0 << 0 << 0 << true;
    QTest::newRow("answered at once, No") << 0 << 0 << 0 << false;
    QTest::newRow("answered after the box's delay, Yes") << 0 << 1500 << 0 << true;
    QTest::newRow("answered after the box's delay, No") << 0 << 1500 << 0 << false;
    QTest::newRow("answered after the dialog's own delay") << 0 << 4500 << 0 << true;
    QTest::newRow("answered late, then a slow step") << 0 << 1500 << 1500 << true;
    QTest::newRow("slow server, box already up, Yes") << 1500 << 300 << 0 << true;
    QTest::newRow("slow server, box already up, No") << 1500 << 300 << 0 << false;
}

// The host-key question of a step that runs behind a progress box is always
// the one modal the user can answer: the box does not show while it is open
// (the time spent answering does not count towards the box's delay), and a
// box that already shows has the question over it. After the answer the step
// goes on: Yes completes the upload and records the key, No ends it with the
// refusal, whose reason is empty.
void TestSyncWindow::hostKeyQuestionOverProgress()
{
    QFETCH(int, serverSilentMs);
    QFETCH(int, answerAfterMs);
    QFETCH(int, stallAfterAnswerMs);
    QFETCH(bool, trusted);
    QFile::remove(m_server->knownHostsPath());
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    m_settings->setValue(SettingsKeys::SSHport, relay.port());
    m_settings->setValue(SettingsKeys::SSHenabled, true);
    QTimer thaw;
    thaw.setSingleShot(true);
    connect(&thaw, &QTimer::timeout, this, [&relay] { relay.thaw(); });

    WorkFolder folder;
    VaultSession vault(folder.location());
    QVERIFY(vault.setPassphrase(passphrase));
    vault.database().addEntry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"),
                              QString(), QString(), false,
                              QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000003}"));
    QVERIFY(vault.save());
    QWidget window;
    window.show();

    QElapsedTimer clock;
    QPointer<QMessageBox> question;
    // The box is gone once the step ends, so only what the parent was is kept.
    QWidget* questionParent = nullptr;
    bool questionOverBox = false;
    qint64 askedAt = -1;
    qint64 answeredAt = -1;
    qint64 boxShownAt = -1;
    QStringList faults;
    QStringList errors;
    QTimer answer;
    answer.setSingleShot(true);
    connect(&answer, &QTimer::timeout, this, [&] {
        if (!question)
            return;
        if (QApplication::activeModalWidget() != question)
            faults << QStringLiteral("the question was not the active modal when answered");
        answeredAt = clock.elapsed();
        question->button(trusted ? QMessageBox::Yes : QMessageBox::Cancel)->click();
        if (stallAfterAnswerMs > 0) {
            relay.freeze();
            thaw.start(stallAfterAnswerMs);
        }
    });
    // What the user sees, every 10 ms: the question is answered once it has
    // been up for answerAfterMs, error boxes at once.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        QMessageBox* openQuestion = nullptr;
        QList<QProgressDialog*> boxes;
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (!shown->isVisible())
                continue;
            if (auto* box = qobject_cast<QProgressDialog*>(shown)) {
                boxes << box;
            } else if (auto* messageBox = qobject_cast<QMessageBox*>(shown)) {
                if (messageBox->text() == SshSync::unknownHostQuestion()) {
                    openQuestion = messageBox;
                } else {
                    errors << messageBox->text();
                    if (QAbstractButton* ok = messageBox->button(QMessageBox::Ok))
                        ok->click();
                    else
                        messageBox->close();
                }
            }
        }
        if (!boxes.isEmpty() && boxShownAt < 0)
            boxShownAt = clock.elapsed();
        if (!openQuestion)
            return;
        if (openQuestion != question) {
            if (question || askedAt >= 0)
                faults << QStringLiteral("the question was asked twice");
            question = openQuestion;
            questionParent = openQuestion->parentWidget();
            questionOverBox = qobject_cast<QProgressDialog*>(questionParent) != nullptr;
            askedAt = clock.elapsed();
            answer.start(answerAfterMs);
        }
        if (QApplication::activeModalWidget() != openQuestion)
            faults << QStringLiteral("another modal widget was over the question");
        for (QProgressDialog* box : std::as_const(boxes)) {
            if (!isOver(openQuestion, box))
                faults << QStringLiteral("a progress box showed beside the question");
        }
    });

    // The server's silence starts with the step, not with the set-up before
    // it, which a slow build can make last longer than the silence.
    if (serverSilentMs > 0) {
        relay.freeze();
        thaw.start(serverSilentMs);
    }
    watch.start(10);
    clock.start();
    const bool merged = ServerSync(&window, nullptr, m_settings.get()).push(vault).merged;
    const qint64 elapsed = clock.elapsed();
    watch.stop();
    answer.stop();
    thaw.stop();
    relay.thaw();

    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QVERIFY2(askedAt >= 0 && answeredAt >= 0, "the question was not seen and answered");
    QVERIFY2(elapsed < serverSilentMs + answerAfterMs + stallAfterAnswerMs + 10000,
             qPrintable(QString::number(elapsed)));
    if (serverSilentMs > 0) {
        QVERIFY2(boxShownAt >= 0 && boxShownAt < askedAt, "the box was not up before the question");
        QVERIFY(questionOverBox);
    } else {
        QCOMPARE(questionParent, &window);
    }
    if (stallAfterAnswerMs > 0) {
        // The box is due a second of the step's own time after its start.
        QVERIFY2(boxShownAt > answeredAt, qPrintable(QString::number(boxShownAt)));
        const qint64 stepTime = boxShownAt - (answeredAt - askedAt);
        QVERIFY2(stepTime >= 900, qPrintable(QString::number(stepTime)));
    }

    QVERIFY(!merged);
    const QString remote = m_server->remotePath(remoteName);
    if (trusted) {
        QCOMPARE(errors, QStringList());
        QVERIFY(bytesOf(remote) == bytesOf(folder.vaultPath()));
        // Recorded: the next connection trusts the key without asking.
        SshSync again(m_settings.get(), SshSync::TrustHostKey());
        QVERIFY2(again.remoteFileExists(folder.vaultPath()), qPrintable(again.lastError()));
    } else {
        QCOMPARE(errors, QStringList{QString()});
        QVERIFY(!QFileInfo::exists(remote));
        QVERIFY(!QFile::exists(m_server->knownHostsPath()));
    }
}

void TestSyncWindow::saveUploads_data()
{
    QTest::addColumn<bool>("syncEnabled");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QStringList>("expectedBoxes");

    QTest::newRow("sync on") << true << true << QStringList();
    QTest::newRow("sync on, server down") << true << false << QStringList{connectionFailed};
    QTest::newRow("sync off") << false << true << QStringList();
}

// The save's result never depends on the upload; a failed upload shows one
// box, and the status bar ends with "Sync Ready" either way. With sync off
// the server never hears from the program.
void TestSyncWindow::saveUploads()
{
    QFETCH(bool, syncEnabled);
    QFETCH(bool, serverUp);
    QFETCH(QStringList, expectedBoxes);
    m_settings->setValue(SettingsKeys::SSHenabled, syncEnabled);
    if (!serverUp)
        m_server->stop();
    WorkFolder folder;
    QStatusBar statusBar;
    QStringList statusTexts;
    connect(&statusBar, &QStatusBar::messageChanged, this, [&statusTexts](const QString& text) {
        if (!text.isEmpty())
            statusTexts << text;
    });
    const int connectionsBefore = m_server->connectionCount();

    VaultSession vault(folder.location());
    QVERIFY(vault.setPassphrase(passphrase));
    vault.database().addEntry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"),
                              QString(), QString(), false,
                              QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000001}"));
    QList<SeenBox> seen;
    ModalAnswerer answerer(reply(Reply::Accept, &seen));
    QVERIFY(vault.save());
    // What the window does after each save.
    QVERIFY(!ServerSync(nullptr, &statusBar, m_settings.get()).push(vault).merged);

    QStringList boxes;
    for (const SeenBox& box : seen)
        boxes << box.text;
    QCOMPARE(boxes, expectedBoxes);
    for (const SeenBox& box : seen) {
        QCOMPARE(box.title, QStringLiteral("Quillmarte"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::Ok);
    }
    QCOMPARE(statusTexts, (syncEnabled ? QStringList{syncing, syncReady} : QStringList()));
    QVERIFY(Database().load(utf16Of(passphrase), folder.location()));
    const bool uploaded = syncEnabled && serverUp;
    QCOMPARE(filesIn(m_server->remoteDirectory()), uploaded ? QStringList{remoteName} : QStringList());
    if (uploaded)
        QVERIFY(bytesOf(m_server->remotePath(remoteName)) == bytesOf(folder.vaultPath()));
    QCOMPARE(m_server->connectionCount() - connectionsBefore, uploaded ? 1 : 0);
}

// The window's own saves upload: a new entry reaches the server before the
// command returns, with the status texts around the transfer.
void TestSyncWindow::windowSaveUploads()
{
    WindowOverVault fixture(QJsonArray(), passphrase);
    QVERIFY(fixture.unlock());
    QSettings* settings = fixture.window->settingsObject();
    m_server->configure(settings);
    settings->setValue(SettingsKeys::SSHenabled, true);
    QStringList statusTexts;
    connect(fixture.window->statusBar(), &QStatusBar::messageChanged, this,
            [&statusTexts](const QString& text) {
                if (!text.isEmpty())
                    statusTexts << text;
            });

    QList<SeenBox> seen;
    ModalAnswerer answerer(reply(Reply::Accept, &seen));
    fixture.window->createEntry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"),
                                QString(), false, QString());

    QCOMPARE(seen.size(), 0);
    QCOMPARE(statusTexts, (QStringList{syncing, syncReady}));
    const QString remote = m_server->remotePath(SshSync::remoteFileName(fixture.folder.vaultPath()));
    QVERIFY(bytesOf(remote) == fixture.folder.vaultBytes());

    // Leave without the close's save, which would upload again.
    settings->setValue(SettingsKeys::SSHenabled, false);
    fixture.window->hide();
}

void TestSyncWindow::syncFromServer_data()
{
    QTest::addColumn<bool>("syncEnabled");
    QTest::addColumn<bool>("serverUp");

    QTest::newRow("sync on") << true << true;
    QTest::newRow("sync on, server down") << true << false;
    QTest::newRow("sync off") << false << true;
}

// The download before an unlock lands beside the vault, which it never
// replaces: a failure is only logged, the status bar ends with "Sync Ready",
// and the wait cursor is gone afterwards.
void TestSyncWindow::syncFromServer()
{
    QFETCH(bool, syncEnabled);
    QFETCH(bool, serverUp);
    WorkFolder folder;
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    QSettings* settings = window.settingsObject();
    m_server->configure(settings);
    settings->setValue(SettingsKeys::SSHenabled, syncEnabled);
    if (!serverUp)
        m_server->stop();
    QVERIFY(put(m_server->remotePath(remoteName), "server copy"));
    QStringList statusTexts;
    connect(window.statusBar(), &QStatusBar::messageChanged, this, [&statusTexts](const QString& text) {
        if (!text.isEmpty())
            statusTexts << text;
    });
    const int connectionsBefore = m_server->connectionCount();

    if (syncEnabled && !serverUp)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(connectionFailed));
    QList<SeenBox> seen;
    ModalAnswerer answerer(reply(Reply::Accept, &seen));
    window.syncFromServer();

    QCOMPARE(seen.size(), 0);
    QCOMPARE(statusTexts, (syncEnabled ? QStringList{syncing, syncReady} : QStringList()));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    const bool downloaded = syncEnabled && serverUp;
    QCOMPARE(bytesOf(SyncState::fetchedCopyPath(folder.vaultPath())),
             downloaded ? QByteArray("server copy") : QByteArray("(missing)"));
    QVERIFY(!QFileInfo::exists(folder.vaultPath()));
    QCOMPARE(m_server->connectionCount() - connectionsBefore, downloaded ? 1 : 0);
}

// A vault that exists only on the server arrives before the unlock looks for
// the local file, so the unlock dialog (not the new-vault one) opens it, and
// only then does it become the local vault.
void TestSyncWindow::unlockFetchesVaultFromServer()
{
    WorkFolder elsewhere;
    Database original;
    original.addEntry(QStringLiteral("Bank"), QStringLiteral("anna.k"), QStringLiteral("üñï©ødé"), QString(),
                      QString(), true, QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000002}"));
    QVERIFY(original.save(utf16Of(passphrase), elsewhere.location(), false));
    QVERIFY(put(m_server->remotePath(remoteName), bytesOf(elsewhere.vaultPath())));

    WorkFolder folder;
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    Quillmarte window(false);
    m_server->configure(window.settingsObject());
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, true);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);

    QVERIFY(shownUntilReady(window));

    QCOMPARE(answerer.dialogs().size(), 1);
    QVERIFY(!answerer.dialogs().at(0).againVisible);
    QCOMPARE(answerer.messages(), QStringList());
    QVERIFY(!window.lockStatePointer()->isLocked());
    QCOMPARE(window.entryStore().entries(), original.entries());
    QVERIFY(bytesOf(folder.vaultPath()) == bytesOf(elsewhere.vaultPath()));

    // Leave without the close's save, which would upload again.
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    window.hide();
}

// A server copy that does not open (500 random bytes) never replaces the
// local vault: the window unlocks from the local vault and says why.
void TestSyncWindow::unreadableServerCopyLeavesLocalVault()
{
    WindowOverVault fixture(entriesTitled({QStringLiteral("Mine")}), passphrase);
    Quillmarte& window = *fixture.window;
    m_server->configure(window.settingsObject());
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, true);
    QVERIFY(
        put(m_server->remotePath(SshSync::remoteFileName(fixture.folder.vaultPath())), randomBytes(500, 7)));
    const QByteArray local = fixture.folder.vaultBytes();
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);

    QVERIFY(shownUntilReady(window));

    QCOMPARE(answerer.dialogs().size(), 1);
    QCOMPARE(answerer.messages(), QStringList{VaultSession::serverCopyUnreadableText()});
    QVERIFY(!window.lockStatePointer()->isLocked());
    QCOMPARE(fixture.titles(), QStringList{QStringLiteral("Mine")});
    QVERIFY(fixture.folder.vaultBytes() == local);
    // It waits beside the vault, in case its passphrase is given.
    QVERIFY(QFileInfo::exists(SyncState::fetchedCopyPath(fixture.folder.vaultPath())));

    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    window.hide();
}

void TestSyncWindow::serverCopyUnderAnotherPassphrase_data()
{
    QTest::addColumn<QString>("choice");   // the button of the question
    QTest::addColumn<QString>("vaultKey"); // what the window's vault is under afterwards
    QTest::addColumn<bool>("serverHasBoth");

    const QString other = QStringLiteral("changed elsewhere");
    QTest::newRow("its passphrase given") << QStringLiteral("Enter Its Passphrase...") << other << true;
    QTest::newRow("server copy replaced")
        << QStringLiteral("Replace the Server's Copy") << passphrase << true;
    QTest::newRow("left as it is") << QStringLiteral("Cancel") << passphrase << false;
}

// Another computer changed the passphrase and uploaded. The window's next
// save never overwrites that copy: it asks. With the copy's passphrase the
// copy is merged and the vault goes on under it; replacing keeps the copy
// aside on the server first; leaving it changes nothing on the server.
void TestSyncWindow::serverCopyUnderAnotherPassphrase()
{
    QFETCH(QString, choice);
    QFETCH(QString, vaultKey);
    QFETCH(bool, serverHasBoth);
    const QString other = QStringLiteral("changed elsewhere");

    WindowOverVault fixture(entriesTitled({QStringLiteral("shared")}), passphrase);
    Quillmarte& window = *fixture.window;
    m_server->configure(window.settingsObject());
    window.settingsObject()->setValue(SettingsKeys::SSHenabled, true);
    QVERIFY(fixture.unlock());
    window.saveVault();
    const QString remote = m_server->remotePath(SshSync::remoteFileName(fixture.folder.vaultPath()));
    QVERIFY(QFileInfo::exists(remote));

    // The other computer: a folder of the same name, so the same server copy.
    WorkFolder elsewhere(QDir(fixture.folder.location()).dirName());
    VaultSession there(elsewhere.location());
    QVERIFY(there.setPassphrase(passphrase));
    SshSync ssh(SshServer::from(*window.settingsObject()), {});
    there.fetch(ssh);
    QVERIFY(there.open());
    QVERIFY(there.changePassphrase(other));
    QVERIFY(there.push(ssh));
    const QByteArray changedCopy = bytesOf(remote);

    QStringList questions;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == choice)
                    button->click();
            }
        } else if (auto* ask = qobject_cast<QInputDialog*>(modal)) {
            QCOMPARE(ask->textEchoMode(), QLineEdit::Password);
            ask->setTextValue(other);
            ask->accept();
        }
    });
    window.createEntry(QStringLiteral("here-x"), QStringLiteral("anna"), QStringLiteral("s3cret"), QString(),
                       false, QString());

    QCOMPARE(questions, QStringList{VaultSession::serverPassphraseDiffersText()});
    QCOMPARE(fixture.titles(), (QStringList{QStringLiteral("shared"), QStringLiteral("here-x")}));
    Database onDisk;
    QVERIFY(onDisk.load(utf16Of(vaultKey), fixture.folder.location()));
    QCOMPARE(sortedTitlesOf(onDisk.entries()), (QStringList{"here-x", "shared"}));
    Database onServer;
    if (serverHasBoth) {
        QVERIFY(onServer.loadFromFileBytes(bytesOf(remote), utf16Of(vaultKey)));
        QCOMPARE(sortedTitlesOf(onServer.entries()), (QStringList{"here-x", "shared"}));
    } else {
        QVERIFY(bytesOf(remote) == changedCopy);
    }
    const QStringList aside = QDir(m_server->remoteDirectory())
                                  .entryList({QFileInfo(remote).fileName() + QStringLiteral(".replaced-*")},
                                             QDir::Files | QDir::Hidden);
    if (vaultKey == passphrase && serverHasBoth) {
        QCOMPARE(aside.size(), 1);
        QVERIFY(bytesOf(m_server->remotePath(aside.first())) == changedCopy);
    } else {
        QVERIFY(aside.isEmpty());
    }

    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    window.hide();
}

// A server that accepts the connection and then says nothing: the save's
// upload gives up within its bound, the window keeps handling events
// meanwhile behind a progress box, and the entry is on disk.
void TestSyncWindow::stalledServerLeavesWindowResponsive()
{
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    relay.freeze();
    SshSync::setTimeLimitsForTesting(std::chrono::milliseconds(2500), std::chrono::milliseconds(2500));
    WindowOverVault fixture(QJsonArray(), passphrase);
    QVERIFY(fixture.unlock());
    syncThrough(*fixture.window, *m_server, relay.port());
    QSettings* settings = fixture.window->settingsObject();

    QStringList boxes;
    bool progressShown = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (qobject_cast<QProgressDialog*>(modal)) {
            progressShown = true;
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(100);
    QElapsedTimer clock;
    clock.start();
    fixture.window->createEntry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"),
                                QString(), false, QString());
    const qint64 elapsed = clock.elapsed();
    SshSync::setTimeLimitsForTesting(std::chrono::milliseconds(0), std::chrono::milliseconds(0));

    QVERIFY2(elapsed < 6000, qPrintable(QString::number(elapsed)));
    QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
    QVERIFY(progressShown);
    QCOMPARE(boxes, QStringList{SshSync::connectTimedOutText()});
    QCOMPARE(titlesOf(fixture.vaultOnDisk()), QStringList{QStringLiteral("Mail")});
    QVERIFY(!QFileInfo::exists(m_server->remotePath(SshSync::remoteFileName(fixture.folder.vaultPath()))));

    settings->setValue(SettingsKeys::SSHenabled, false);
    fixture.window->hide();
}

// Ctrl+L while an upload waits on a silent server: the transfer is abandoned
// at once and the vault locks; the lock's own upload then runs with the vault
// already locked, and nothing is half-written. A restore during that upload
// asks for the passphrase once the upload has ended, once.
void TestSyncWindow::lockDuringTransfer()
{
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    relay.freeze();
    WindowOverVault fixture(QJsonArray(), passphrase);
    QVERIFY(fixture.unlock());
    Quillmarte& window = *fixture.window;
    syncThrough(window, *m_server, relay.port());
    QSettings* settings = window.settingsObject();

    QElapsedTimer clock;
    qint64 lockAskedAt = -1;
    qint64 lockedSeenAt = -1;
    int progressBoxes = 0;
    // Passphrase dialogs and message boxes are the answerer's; progress boxes are the test's.
    PassphraseAnswerer answerer(&window, settings);
    answerer.enqueue(passphrase);
    QPointer<QProgressDialog> answered;
    QPointer<QProgressDialog> lockUpload;
    ModalAnswerer transfers([&](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (!progress || progress == answered)
            return;
        answered = progress;
        ++progressBoxes;
        if (lockAskedAt < 0) {
            // The lock command (Ctrl+L) is the box's too, as it is the window's.
            QAction* lock = window.form()->actionEncrypt;
            QVERIFY(progress->actions().contains(lock));
            QCOMPARE(lock->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
            lockAskedAt = clock.elapsed();
            lock->trigger();
            return;
        }
        if (lockedSeenAt < 0) {
            // The lock's own upload: the vault is already locked behind it.
            // It goes on a while after the restore; nothing else starts meanwhile.
            lockedSeenAt = clock.elapsed();
            QVERIFY(window.lockStatePointer()->isLocked());
            QCOMPARE(fixture.list()->count(), 0);
            lockUpload = progress;
            window.showNormal();
            QTimer::singleShot(2000, progress, [progress] { progress->findChild<QPushButton*>()->click(); });
            return;
        }
        QVERIFY(!lockUpload || !lockUpload->isVisible());
        QCOMPARE(answerer.dialogs().size(), 0);
        progress->findChild<QPushButton*>()->click();
    });
    clock.start();
    window.createEntry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"), QString(),
                       false, QString());
    const bool unlockedAgain = QTest::qWaitFor(
        [&] { return !window.lockStatePointer()->isLocked() && answerer.pending() == 0; }, 20000);
    QVERIFY2(unlockedAgain,
             qPrintable(QStringLiteral("boxes %1, dialogs %2, locked %3, minimised %4, visible %5")
                            .arg(progressBoxes)
                            .arg(answerer.dialogs().size())
                            .arg(window.lockStatePointer()->isLocked())
                            .arg(window.isMinimized())
                            .arg(window.isVisible())));

    QVERIFY(lockAskedAt >= 0);
    // The lock's save and the second box's delay of a second come after the cancel.
    QVERIFY2(lockedSeenAt - lockAskedAt < 4000, qPrintable(QString::number(lockedSeenAt - lockAskedAt)));
    // The save's upload, the lock's, and the fetch before the unlock.
    QCOMPARE(progressBoxes, 3);
    QCOMPARE(answerer.dialogs().size(), 1);
    QCOMPARE(answerer.messages(), QStringList());
    QCOMPARE(fixture.titles(), QStringList{QStringLiteral("Mail")});
    QCOMPARE(titlesOf(fixture.vaultOnDisk()), QStringList{QStringLiteral("Mail")});
    QCOMPARE(filesIn(fixture.folder.location()).filter(QStringLiteral(".download")), QStringList());

    settings->setValue(SettingsKeys::SSHenabled, false);
    window.hide();
}

// Ctrl+L in the second before the progress box shows, while the upload after
// a save waits on a silent server: the key gets through the input held back
// from the window, the upload is abandoned, and the vault locks with the
// entry on disk.
void TestSyncWindow::lockBeforeProgressShows()
{
    TcpRelay relay(m_server->port());
    QVERIFY(relay.start());
    relay.freeze();
    WindowOverVault fixture(QJsonArray(), passphrase);
    QVERIFY(fixture.unlock());
    Quillmarte& window = *fixture.window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    syncThrough(window, *m_server, relay.port());

    QElapsedTimer clock;
    qint64 pressedAt = -1;
    qint64 lockedAt = -1;
    QList<qint64> boxesAt;
    QTimer::singleShot(300, &window, [&] {
        pressedAt = clock.elapsed();
        queueKeyClick(window.windowHandle(), Qt::Key_L, Qt::ControlModifier);
    });
    QObject::connect(window.statusBar(), &QStatusBar::messageChanged, &window, [&] {
        if (lockedAt < 0 && window.lockStatePointer()->isLocked())
            lockedAt = clock.elapsed();
    });
    // Each box is cancelled a while after it shows, so that nothing waits on
    // the server for ever.
    QPointer<QProgressDialog> answered;
    ModalAnswerer transfers([&](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (!progress || progress == answered)
            return;
        answered = progress;
        boxesAt << clock.elapsed();
        QTimer::singleShot(1500, progress, [progress] { progress->findChild<QPushButton*>()->click(); });
    });
    clock.start();
    window.createEntry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"), QString(),
                       false, QString());
    QTRY_VERIFY_WITH_TIMEOUT(window.lockStatePointer()->isLocked(), 6000);
    QVERIFY(pressedAt >= 0);
    // The save's upload ends at the cancel, before its box would show.
    QVERIFY2(lockedAt >= 0 && lockedAt - pressedAt < 1000,
             qPrintable(QStringLiteral("pressed %1, locked %2").arg(pressedAt).arg(lockedAt)));
    QVERIFY(boxesAt.isEmpty() || boxesAt.first() > lockedAt);
    QCOMPARE(fixture.list()->count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QProgressDialog*>(), 10000);
    QCOMPARE(titlesOf(fixture.vaultOnDisk()), QStringList{QStringLiteral("Mail")});

    window.settingsObject()->setValue(SettingsKeys::SSHenabled, false);
    window.hide();
}

QTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What of the secrets is left in the process's memory after the window locks:
// the whole program in this process, driven through its dialogs, with the
// secrets typed key by key so that the test itself holds no plain copy.

#include "browser/browserserver.h"
#include "dialogs/addnewentry.h"
#include "dialogs/masterpassworddialog.h"
#include "dialogs/secretfields.h"
#include "mainwindow/quillmarte.h"
#include "platform/heapscrub.h"
#include "support/browserclient.h"
#include "support/memoryscan.h"
#include "support/modalanswerer.h"
#include "support/passphraseanswerer.h"
#include "support/sshdfixture.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "sync/sshsync.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <optional>

using memoryscan::Copies;
using memoryscan::Secret;

namespace {

// What the user does between creating the vault (and adding one entry
// through the editor) and locking it.
enum class Step {
    LockAndUnlock,       // the entry comes back from the vault file
    EditCancelled,       // the editor shows the entry, then is cancelled
    EditSaved,           // the editor shows the entry and saves it unchanged
    CopyPassword,        // the password goes to the clipboard
    CopyUsername,        // the user name goes to the clipboard
    ClipboardTaken,      // another program's text replaces what was copied
    LockInEditor,        // the vault locks while the editor shows the entry
    LockInChangedEditor, // the same, after the user changed the title
    SearchForUser,       // the user name is typed into the search field
    BrowserFill,         // the browser's extension is given the entry's login
};

struct Secrets
{
    Secret passphrase{24};
    Secret user{18};
    Secret password{22};
    Secret notes{40};
};

void typeSecret(QWidget* field, const Secret& secret)
{
    for (int i = 0; i < secret.length(); ++i)
        QTest::keyClick(field, secret.at(i));
}

// Types the passphrase into the open passphrase dialog, twice when it asks twice.
PassphraseAnswerer::Answer typedPassphrase(const Secret& passphrase)
{
    PassphraseAnswerer::Answer answer;
    answer.whenShown = [&passphrase] {
        auto* dialog = qobject_cast<MasterPasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        typeSecret(dialog->findChild<QLineEdit*>(QStringLiteral("lineEditMasterPassphrase")), passphrase);
        auto* again = dialog->findChild<QLineEdit*>(QStringLiteral("lineEditMasterPassphraseAgain"));
        if (again->isVisibleTo(dialog))
            typeSecret(again, passphrase);
    };
    return answer;
}

bool waitUntilReady(Quillmarte& window)
{
    return QTest::qWaitFor(
        [&window] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); }, 15000);
}

QDialogButtonBox* editorButtons(QWidget* modal)
{
    auto* editor = qobject_cast<AddNewEntry*>(modal);
    return editor ? editor->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
}

// The window over a new vault in a folder of its own, created through the
// new-passphrase dialog, with one entry added through the editor.
class Session
{
public:
    explicit Session(const Secrets& secrets) : m_secrets(secrets)
    {
        QSettings().setValue(SettingsKeys::DatafileLocation, m_folder.location());
        window = std::make_unique<Quillmarte>(false);
        m_answerer = std::make_unique<PassphraseAnswerer>(window.get(), window->settingsObject());
    }

    bool createVault()
    {
        m_answerer->enqueue(typedPassphrase(m_secrets.passphrase));
        window->show();
        return waitUntilReady(*window) && !window->lockStatePointer()->isLocked();
    }

    bool addEntry()
    {
        ModalAnswerer editor([this](QWidget* modal) {
            QDialogButtonBox* buttons = editorButtons(modal);
            if (!buttons)
                return;
            QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("lineEdit_Title")),
                             QStringLiteral("Bank"));
            if (!url.isEmpty())
                QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("lineEdit_Url")), url);
            typeSecret(modal->findChild<QLineEdit*>(QStringLiteral("lineEdit_Username")), m_secrets.user);
            typeSecret(modal->findChild<QLineEdit*>(QStringLiteral("lineEdit_Password")), m_secrets.password);
            typeSecret(modal->findChild<QPlainTextEdit*>(QStringLiteral("plainTextEditNotes")),
                       m_secrets.notes);
            if (whileEditing)
                whileEditing();
            buttons->button(QDialogButtonBox::Save)->click();
        });
        window->addNewEntry();
        return window->form()->listWidget->count() == 1;
    }

    void lock()
    {
        window->form()->actionEncrypt->trigger();
        QTRY_VERIFY(window->lockStatePointer()->isLocked());
    }

    bool unlock()
    {
        // The window system confirms the minimise later; a restore before it
        // would be undone.
        QTest::qWait(50);
        m_answerer->enqueue(typedPassphrase(m_secrets.passphrase));
        window->statusBar()->clearMessage();
        window->showNormal();
        return waitUntilReady(*window) && !window->lockStatePointer()->isLocked();
    }

    void edit(QDialogButtonBox::StandardButton press)
    {
        window->form()->listWidget->setCurrentRow(0);
        ModalAnswerer editor([press](QWidget* modal) {
            if (QDialogButtonBox* buttons = editorButtons(modal))
                buttons->button(press)->click();
        });
        window->editEntry();
    }

    void select() { window->form()->listWidget->setCurrentRow(0); }

    const TempVaultFolder& folder() const { return m_folder; }

    std::function<void()> whileEditing;
    QString url; // the entry's, when not empty
    std::unique_ptr<Quillmarte> window;

private:
    const Secrets& m_secrets;
    TempVaultFolder m_folder;
    std::unique_ptr<PassphraseAnswerer> m_answerer;
};

// A runtime folder of the test's own, where the window's browser socket
// goes, for as long as the object lives.
class PrivateRuntimeFolder
{
public:
    PrivateRuntimeFolder() : m_before(qgetenv("XDG_RUNTIME_DIR"))
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_before); }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_before;
};

// Whether `text` is the secret, compared where it is.
bool isSecret(const QString& text, const Secret& secret)
{
    if (text.size() != secret.length())
        return false;
    for (int i = 0; i < secret.length(); ++i) {
        if (text.at(i) != QLatin1Char(secret.at(i)))
            return false;
    }
    return true;
}

// The extension connects, is associated and asks for the logins of the
// entry's site; the connection and site questions are allowed. True when
// the one login it is given is the entry's. Everything of the answer the
// test held is wiped or freed (the heap overwrites what it takes back)
// before this returns.
bool loginGivenToBrowser(Session& session, const Secrets& secrets)
{
    const ModalAnswerer answerer([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QLatin1String("&Allow"))
                    button->click();
            }
        } else if (auto* allow = modal->findChild<QPushButton*>(QStringLiteral("buttonAllow"))) {
            allow->click();
        }
    });
    if (!QTest::qWaitFor([&session] { return session.window->browserServer()->isRunning(); }, 5000))
        return false;
    BrowserClient client;
    client.waitMs = 15000; // an answer waits for the questions
    if (!client.isConnected() || !client.exchangeKeys() || !client.associate())
        return false;
    std::optional<QByteArray> text =
        client.requestText(QStringLiteral("get-logins"), {{"url", session.url}, {"keys", client.keys()}});
    if (!text)
        return false;
    bool given = false;
    {
        const QJsonObject answer = QJsonDocument::fromJson(*text).object();
        wipeSecret(*text);
        const QJsonArray entries = answer.value("entries").toArray();
        QString user = entries.at(0).toObject().value("login").toString();
        QString password = entries.at(0).toObject().value("password").toString();
        given = answer.value("success").toString() == QLatin1String("true") && entries.size() == 1 &&
                isSecret(user, secrets.user) && isSecret(password, secrets.password);
        wipeSecret(user);
        wipeSecret(password);
    }
    return given;
}

std::vector<Copies> scan(const Secrets& secrets)
{
    return memoryscan::count({&secrets.passphrase, &secrets.user, &secrets.password, &secrets.notes});
}

// Opens the entry in the editor and locks the vault while it shows; the scan
// runs a second after the lock, before anything ends an editor the lock left
// open.
std::vector<Copies> lockWhileEditing(Session& session, const std::function<std::vector<Copies>()>& scanNow,
                                     bool change)
{
    session.select();
    std::vector<Copies> found;
    bool locked = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        const QPointer<AddNewEntry> editor = qobject_cast<AddNewEntry*>(modal);
        if (!editor || locked)
            return;
        locked = true;
        if (change)
            QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("lineEdit_Title")),
                             QStringLiteral(" 2"));
        session.window->form()->actionEncrypt->trigger();
        QTimer::singleShot(1000, session.window.get(), [&found, &scanNow, editor] {
            found = scanNow();
            if (editor)
                editor->reject();
        });
    });
    session.window->editEntry();
    if (!QTest::qWaitFor([&found] { return !found.empty(); }, 5000))
        return {};
    return found;
}

std::vector<Copies> lockWhileEditing(Session& session, const Secrets& secrets, bool change)
{
    return lockWhileEditing(
        session, [&secrets] { return scan(secrets); }, change);
}

// The secrets an entry holds beyond its built-in members.
struct RicherSecrets
{
    Secret fieldValue{26};      // a protected custom field's value
    Secret historyPassword{22}; // the password of an earlier version
    Secret attachment{48};      // the bytes of an attached text file
    // The stored (base64) form of an attached binary file: the text is valid
    // base64 of a length that decodes without padding, so the file's bytes
    // are written back as exactly this text.
    Secret attachmentText{48};

    std::vector<Copies> scan() const
    {
        return memoryscan::count({&fieldValue, &historyPassword, &attachment, &attachmentText});
    }
};

// Builds a secret's text for a moment; the caller wipes it.
QString textOf(const Secret& secret)
{
    QString text(secret.length(), Qt::Uninitialized);
    for (int i = 0; i < secret.length(); ++i)
        text[i] = QLatin1Char(secret.at(i));
    return text;
}

// Writes a vault holding one entry with a protected field, an earlier
// version and an attachment into `location`, through the vault's own
// writer, and wipes what it built for it.
bool plantRicherEntry(const QString& location, const Secret& passphrase, const RicherSecrets& secrets)
{
    std::u16string typed(static_cast<std::size_t>(passphrase.length()), u'\0');
    for (int i = 0; i < passphrase.length(); ++i)
        typed[static_cast<std::size_t>(i)] = static_cast<char16_t>(passphrase.at(i));
    QString fieldValue = textOf(secrets.fieldValue);
    QString historyPassword = textOf(secrets.historyPassword);
    QString attachmentText = textOf(secrets.attachment);
    QByteArray attachment = attachmentText.toLatin1();
    QString storedText = textOf(secrets.attachmentText);
    QByteArray storedLatin1 = storedText.toLatin1();
    QByteArray binary = QByteArray::fromBase64(storedLatin1);
    bool saved = false;
    {
        Entry entry;
        entry.id = Entry::newId();
        entry.title = QStringLiteral("Bank");
        entry.password = historyPassword;
        entry.setFields({{QStringLiteral("PIN"), fieldValue, true}});
        entry.setAttachments(
            {{QStringLiteral("notes.txt"), attachment}, {QStringLiteral("key.bin"), binary}});
        const QDateTime then = QDateTime::currentDateTimeUtc().addDays(-1);
        entry = Entry::added(entry, then);
        Entry later = entry;
        later.password = QStringLiteral("a password not asked after");
        Database database;
        database.addEntry(Entry::edited(entry, later, then.addSecs(60)));
        saved = database.save(typed.c_str(), location, true).saved;
    }
    ::explicit_bzero(typed.data(), typed.size() * sizeof(char16_t));
    wipeSecret(fieldValue);
    wipeSecret(historyPassword);
    wipeSecret(attachmentText);
    wipeSecret(attachment);
    wipeSecret(storedText);
    wipeSecret(storedLatin1);
    wipeSecret(binary);
    platform::releaseFreedMemory();
    return saved;
}

QString describe(const Copies& copies)
{
    return QStringLiteral("%1 (UTF-8 %2, UTF-16 %3)").arg(copies.total()).arg(copies.utf8).arg(copies.utf16);
}

// A page-aligned mapping of its own between two inaccessible pages, so that it
// is a region of its own in the memory map, read from its first byte.
class IsolatedMapping
{
public:
    explicit IsolatedMapping(std::size_t size) : m_size(size + 2 * page())
    {
        void* whole = ::mmap(nullptr, m_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_whole = whole == MAP_FAILED ? nullptr : static_cast<unsigned char*>(whole);
        if (m_whole && ::mprotect(m_whole + page(), size, PROT_READ | PROT_WRITE) != 0) {
            ::munmap(m_whole, m_size);
            m_whole = nullptr;
        }
    }
    ~IsolatedMapping()
    {
        if (m_whole)
            ::munmap(m_whole, m_size);
    }
    IsolatedMapping(const IsolatedMapping&) = delete;
    IsolatedMapping& operator=(const IsolatedMapping&) = delete;

    unsigned char* data() const { return m_whole ? m_whole + page() : nullptr; }

private:
    static std::size_t page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

    std::size_t m_size;
    unsigned char* m_whole = nullptr;
};

} // namespace

class TestMemoryScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scanCountsPlantedCopies_data();
    void scanCountsPlantedCopies();
    void scanFindsSecretsWhileUnlocked();
    void wipedFieldKeepsNothing_data();
    void wipedFieldKeepsNothing();
    void nothingLeftAfterLock_data();
    void nothingLeftAfterLock();
    void nothingLeftAfterLockWhosePushMerged();
    void nothingLeftOfRicherMembersAfterLock_data();
    void nothingLeftOfRicherMembersAfterLock();
};

// The heap is set up as the program sets it up at start.
void TestMemoryScan::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer brings an allocator of its own: freed blocks wait
    // unfilled in its quarantine, and its shadow memory spans terabytes.
    QSKIP("The scan needs the system's allocator, not AddressSanitizer's.");
#endif
    platform::scrubFreedMemory();
    prepareTestApplication();
}

void TestMemoryScan::scanCountsPlantedCopies_data()
{
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("utf16");

    QTest::newRow("UTF-8") << qsizetype(100) << true << false;
    QTest::newRow("UTF-16") << qsizetype(100) << false << true;
    QTest::newRow("both") << qsizetype(100) << true << true;
    // The scan reads memory in blocks of 1 MiB; a copy across two blocks is
    // still one copy.
    QTest::newRow("across read blocks") << qsizetype((1 << 20) - 7) << true << true;
}

// Copies written into a mapping of the test's own are found exactly once
// each, and none once they are wiped: the scan neither misses a copy nor
// counts its own.
void TestMemoryScan::scanCountsPlantedCopies()
{
    QFETCH(qsizetype, offset);
    QFETCH(bool, utf8);
    QFETCH(bool, utf16);

    const Secret secret(20);
    const std::size_t size = std::size_t{4} << 20;
    IsolatedMapping mapping(size);
    QVERIFY(mapping.data());
    unsigned char* place8 = mapping.data() + offset;
    unsigned char* place16 = mapping.data() + size / 2 + offset;
    for (int i = 0; i < secret.length(); ++i) {
        if (utf8)
            place8[i] = static_cast<unsigned char>(secret.at(i));
        if (utf16)
            place16[2 * i] = static_cast<unsigned char>(secret.at(i));
    }

    std::vector<Copies> copies = memoryscan::count({&secret});
    QCOMPARE(copies.size(), std::size_t{1});
    QCOMPARE(copies[0].utf8, utf8 ? 1 : 0);
    QCOMPARE(copies[0].utf16, utf16 ? 1 : 0);

    ::explicit_bzero(mapping.data(), size);
    copies = memoryscan::count({&secret});
    QCOMPARE(copies[0].total(), 0);
}

// While the vault is open the store holds every entry's secrets, and the
// editor's fields hold what is typed: a scan that found nothing there would
// prove nothing after the lock. The master passphrase stays in its custody
// block, encrypted between uses.
void TestMemoryScan::scanFindsSecretsWhileUnlocked()
{
    const Secrets secrets;
    Session session(secrets);
    std::vector<Copies> whileTyped;
    session.whileEditing = [&] { whileTyped = scan(secrets); };
    QVERIFY(session.createVault());
    QVERIFY(session.addEntry());
    QCOMPARE(whileTyped.size(), std::size_t{4});
    QVERIFY2(whileTyped[1].utf16 >= 1, qPrintable(describe(whileTyped[1])));
    QVERIFY2(whileTyped[2].utf16 >= 1, qPrintable(describe(whileTyped[2])));
    QVERIFY2(whileTyped[3].utf16 >= 1, qPrintable(describe(whileTyped[3])));

    const std::vector<Copies> stored = scan(secrets);
    QVERIFY2(stored[1].total() >= 1, qPrintable(describe(stored[1])));
    QVERIFY2(stored[2].total() >= 1, qPrintable(describe(stored[2])));
    QVERIFY2(stored[3].total() >= 1, qPrintable(describe(stored[3])));
    QVERIFY2(stored[0].total() == 0, qPrintable(describe(stored[0])));
    session.lock();
}

void TestMemoryScan::wipedFieldKeepsNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("masked");

    QTest::newRow("line, shown") << "line" << false;
    QTest::newRow("line, masked") << "line" << true;
    QTest::newRow("text") << "text" << false;
}

// A field with a typed secret, wiped: the secret is in no buffer any more,
// and undo brings none of it back.
void TestMemoryScan::wipedFieldKeepsNothing()
{
    QFETCH(QString, field);
    QFETCH(bool, masked);

    const Secret secret(30);
    QWidget window;
    auto* line = new QLineEdit(&window);
    auto* text = new QPlainTextEdit(&window);
    if (masked)
        line->setEchoMode(QLineEdit::Password);
    QWidget* typedInto = field == QLatin1String("line") ? static_cast<QWidget*>(line) : text;
    SecretFields fields;
    fields.add(line);
    fields.add(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    typeSecret(typedInto, secret);
    QTest::qWait(20);
    QVERIFY(memoryscan::count({&secret}).at(0).total() >= 1);

    fields.wipe();
    QTest::qWait(20);
    const Copies copies = memoryscan::count({&secret}).at(0);
    QVERIFY2(copies.total() == 0, qPrintable(describe(copies)));
    QTest::keyClick(typedInto, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(line->text().isEmpty());
    QVERIFY(text->toPlainText().isEmpty());
}

void TestMemoryScan::nothingLeftAfterLock_data()
{
    QTest::addColumn<QList<Step>>("steps");
    // The copies expected one second after the lock.
    QTest::addColumn<int>("userCopies");
    QTest::addColumn<int>("passwordCopies");

    QTest::newRow("entry added") << QList<Step>{} << 0 << 0;
    QTest::newRow("locked and unlocked again") << QList<Step>{Step::LockAndUnlock} << 0 << 0;
    QTest::newRow("editor cancelled") << QList<Step>{Step::LockAndUnlock, Step::EditCancelled} << 0 << 0;
    QTest::newRow("editor saved") << QList<Step>{Step::LockAndUnlock, Step::EditSaved} << 0 << 0;
    // The clipboard keeps the copied text (as UTF-16) until something else
    // replaces it; that one copy is the user's.
    QTest::newRow("password copied, still on the clipboard")
        << QList<Step>{Step::LockAndUnlock, Step::CopyPassword} << 0 << 1;
    QTest::newRow("password then user name copied")
        << QList<Step>{Step::CopyPassword, Step::CopyUsername} << 1 << 0;
    QTest::newRow("password copied, clipboard taken since")
        << QList<Step>{Step::CopyPassword, Step::ClipboardTaken} << 0 << 0;
    QTest::newRow("user name searched for") << QList<Step>{Step::SearchForUser} << 0 << 0;
    // The lock closes the editor: its fields are wiped, and what was changed
    // is saved with the vault and wiped with the store.
    QTest::newRow("locked with the editor open")
        << QList<Step>{Step::LockAndUnlock, Step::LockInEditor} << 0 << 0;
    QTest::newRow("locked with a changed editor open")
        << QList<Step>{Step::LockAndUnlock, Step::LockInChangedEditor} << 0 << 0;
    // The server's boxes and what it read and wrote for them are wiped.
    QTest::newRow("logins given to the browser") << QList<Step>{Step::BrowserFill} << 0 << 0;
}

// The passphrase and the notes are never on the clipboard: none of them may
// be left in any row.
void TestMemoryScan::nothingLeftAfterLock()
{
    QFETCH(QList<Step>, steps);
    QFETCH(int, userCopies);
    QFETCH(int, passwordCopies);

    const Secrets secrets;
    // The browser's socket goes where no real user's browser can reach it,
    // and the window serves only where a row asks for it.
    std::optional<PrivateRuntimeFolder> runtime;
    const bool browser = steps.contains(Step::BrowserFill);
    if (browser) {
        runtime.emplace();
        QVERIFY(runtime->isValid());
    }
    Session session(secrets);
    QSettings* settings = session.window->settingsObject();
    settings->setValue(SettingsKeys::BrowserIntegrationEnabled, browser);
    const auto servingOff =
        qScopeGuard([settings] { settings->setValue(SettingsKeys::BrowserIntegrationEnabled, false); });
    if (browser)
        session.url = QStringLiteral("https://bank.example.com/login");
    QVERIFY(session.createVault());
    QVERIFY(session.addEntry());
    std::vector<Copies> copies;
    for (Step step : steps) {
        switch (step) {
        case Step::LockAndUnlock:
            session.lock();
            QVERIFY(session.unlock());
            break;
        case Step::EditCancelled:
            session.edit(QDialogButtonBox::Cancel);
            break;
        case Step::EditSaved:
            session.edit(QDialogButtonBox::Save);
            break;
        case Step::CopyPassword:
            session.select();
            session.window->copyPassword();
            break;
        case Step::CopyUsername:
            session.select();
            session.window->copyUsername();
            break;
        case Step::ClipboardTaken:
            QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
            break;
        case Step::SearchForUser:
            typeSecret(session.window->form()->lineEditSearch, secrets.user);
            break;
        case Step::BrowserFill:
            QVERIFY(loginGivenToBrowser(session, secrets));
            break;
        case Step::LockInEditor:
        case Step::LockInChangedEditor:
            copies = lockWhileEditing(session, secrets, step == Step::LockInChangedEditor);
            QVERIFY(!copies.empty());
            QVERIFY(session.window->lockStatePointer()->isLocked());
            break;
        }
    }
    if (copies.empty()) {
        QCOMPARE(session.window->form()->listWidget->count(), 1);
        session.lock();
        QTest::qWait(1000);
        copies = scan(secrets);
    }
    QCOMPARE(copies.size(), std::size_t{4});
    qInfo().noquote() << "passphrase" << describe(copies[0]) << "| user" << describe(copies[1])
                      << "| password" << describe(copies[2]) << "| notes" << describe(copies[3]);
    QCOMPARE(copies[0].total(), 0);
    QCOMPARE(copies[1].total(), userCopies);
    QCOMPARE(copies[2].total(), passwordCopies);
    QCOMPARE(copies[3].total(), 0);

    QGuiApplication::clipboard()->clear();
}

// The lock's upload finds a server copy it did not agree on (an older copy
// of this very vault) and merges it, on the transfer's thread: what that
// merge held is gone one second after the lock as well.
void TestMemoryScan::nothingLeftAfterLockWhosePushMerged()
{
    SshdFixture server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(server.trustHostKey());
    SshSync::setSshDirectoryForTesting(server.sshDirectory());

    const Secrets secrets;
    Session session(secrets);
    QSettings* settings = session.window->settingsObject();
    server.configure(settings);
    settings->setValue(SettingsKeys::SSHenabled, true);
    QVERIFY(session.createVault());
    QVERIFY(session.addEntry());
    const QString remote = server.remotePath(SshSync::remoteFileName(session.folder().vaultPath()));
    QFile first(remote);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray olderCopy = first.readAll();
    first.close();
    session.window->saveVault();
    QVERIFY(session.folder().vaultBytes() != olderCopy);
    QFile back(remote);
    QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(back.write(olderCopy), olderCopy.size());
    back.close();

    session.lock();
    QTRY_VERIFY_WITH_TIMEOUT(
        session.folder().vaultBytes() ==
            [&] {
                QFile now(remote);
                return now.open(QIODevice::ReadOnly) ? now.readAll() : QByteArray();
            }(),
        15000);
    QTest::qWait(1000);
    const std::vector<Copies> copies = scan(secrets);
    qInfo().noquote() << "passphrase" << describe(copies[0]) << "| user" << describe(copies[1])
                      << "| password" << describe(copies[2]) << "| notes" << describe(copies[3]);
    for (const Copies& found : copies)
        QCOMPARE(found.total(), 0);
    settings->setValue(SettingsKeys::SSHenabled, false);
}

void TestMemoryScan::nothingLeftOfRicherMembersAfterLock_data()
{
    QTest::addColumn<QList<Step>>("steps");

    QTest::newRow("unlocked only") << QList<Step>{};
    QTest::newRow("editor cancelled") << QList<Step>{Step::EditCancelled};
    QTest::newRow("editor saved") << QList<Step>{Step::EditSaved};
    QTest::newRow("locked and unlocked again") << QList<Step>{Step::LockAndUnlock, Step::EditCancelled};
    QTest::newRow("locked with the editor open") << QList<Step>{Step::LockInEditor};
    QTest::newRow("locked with a changed editor open") << QList<Step>{Step::LockInChangedEditor};
}

// An entry with a protected field, an earlier version and an attachment,
// planted in the vault before the window opens it: none of the three is left
// one second after the lock.
void TestMemoryScan::nothingLeftOfRicherMembersAfterLock()
{
    QFETCH(QList<Step>, steps);

    const Secrets secrets;
    const RicherSecrets richer;
    Session session(secrets);
    QVERIFY(plantRicherEntry(session.folder().location(), secrets.passphrase, richer));
    // Planting left nothing behind: what the scan finds later is the window's.
    for (const Copies& found : richer.scan())
        QVERIFY2(found.total() == 0, qPrintable(describe(found)));

    QVERIFY(session.createVault());
    QCOMPARE(session.window->form()->listWidget->count(), 1);
    // The store holds them while the vault is open, the attachments as base64
    // until something reads them.
    const std::vector<Copies> open = richer.scan();
    QVERIFY2(open[0].total() >= 1, qPrintable(describe(open[0])));
    QVERIFY2(open[1].total() >= 1, qPrintable(describe(open[1])));
    QVERIFY2(open[3].total() >= 1, qPrintable(describe(open[3])));

    std::vector<Copies> copies;
    for (Step step : steps) {
        switch (step) {
        case Step::LockAndUnlock:
            session.lock();
            QVERIFY(session.unlock());
            break;
        case Step::EditCancelled:
            session.edit(QDialogButtonBox::Cancel);
            break;
        case Step::EditSaved:
            session.edit(QDialogButtonBox::Save);
            break;
        case Step::LockInEditor:
        case Step::LockInChangedEditor:
            copies = lockWhileEditing(
                session, [&richer] { return richer.scan(); }, step == Step::LockInChangedEditor);
            QVERIFY(!copies.empty());
            QVERIFY(session.window->lockStatePointer()->isLocked());
            break;
        default:
            QFAIL("not a step of this test");
        }
    }
    if (copies.empty()) {
        session.lock();
        QTest::qWait(1000);
        copies = richer.scan();
    }
    QCOMPARE(copies.size(), std::size_t{4});
    qInfo().noquote() << "field" << describe(copies[0]) << "| history password" << describe(copies[1])
                      << "| attachment" << describe(copies[2]) << "| stored attachment"
                      << describe(copies[3]);
    for (const Copies& found : copies)
        QCOMPARE(found.total(), 0);
}

QTEST_MAIN(TestMemoryScan)
#include "tst_memoryscan.moc"

// Two computers ("homes") keeping one vault in step through a real OpenSSH
// server on 127.0.0.1 (SshdFixture): what each unlock takes from the server,
// what each save merges before it uploads, the server's lock, and a server
// copy that is garbage or under another passphrase. No GUI.

#include "support/entrytitles.h"
#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "sync/vaultsync.h"
#include "vault/database.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QString passphrase = QStringLiteral("correct horse battery");
const QString otherPassphrase = QStringLiteral("another passphrase");

// One computer: a vault folder named like the other home's, so both sync
// with the same server copy, and the store of its open vault.
class Home
{
public:
    explicit Home(QSettings* settings) : m_settings(settings) {}

    QString location() const { return m_folder.location(); }
    QString vaultPath() const { return m_folder.vaultPath(); }
    Database& store() { return m_store; }

    // What the program does at an unlock: fetch beside the vault, open the
    // local vault, let the fetched copy take part, and save a merge.
    VaultSync::Reconciled::Outcome unlock(const QString& key = passphrase)
    {
        VaultSync(SshServer::from(*m_settings), {}).fetch(vaultPath());
        m_store = Database();
        if (QFileInfo::exists(vaultPath()) && !m_store.load(utf16Of(key), location()))
            return VaultSync::Reconciled::Outcome::NoServerCopy;
        const VaultSync::Reconciled reconciled = VaultSync::reconcile(m_store, utf16Of(key), location());
        if (reconciled.outcome == VaultSync::Reconciled::Outcome::Merged)
            save(key);
        return reconciled.outcome;
    }

    // A save and the push after it.
    VaultSync::Pushed save(const QString& key = passphrase)
    {
        if (!m_store.save(utf16Of(key), location(), false))
            return {};
        VaultSync::Pushed pushed = VaultSync(SshServer::from(*m_settings), {}).push(utf16Of(key), location());
        if (pushed.merged) {
            m_store.setEntries(pushed.entries);
            m_store.setFileState(pushed.fileState);
        }
        return pushed;
    }

    void add(const QString& title)
    {
        EntryStore entries = m_store.entries();
        entries.append(entriesTitled({title}).first());
        m_store.setEntries(entries);
    }

    void remove(const QString& title)
    {
        const EntryStore& entries = m_store.entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.text(i, EntryStore::Field::Title) == title) {
                m_store.removeEntry(entries.text(i, EntryStore::Field::Id));
                return;
            }
        }
    }

    // An edit stores the entry under a new ID.
    void rename(const QString& from, const QString& to)
    {
        remove(from);
        add(to);
    }

    QStringList titles() const { return sortedTitlesOf(m_store.entries()); }

    QStringList titlesOnDisk(const QString& key = passphrase) const
    {
        Database disk;
        if (!disk.load(utf16Of(key), location()))
            return {QStringLiteral("(does not open)")};
        return sortedTitlesOf(disk.entries());
    }

private:
    WorkFolder m_folder;
    QSettings* m_settings;
    Database m_store;
};

QStringList titlesOfFile(const QString& path, const QString& key = passphrase)
{
    Database copy;
    if (!copy.loadFromFileBytes(bytesOf(path), utf16Of(key)))
        return {QStringLiteral("(does not open)")};
    return sortedTitlesOf(copy.entries());
}

using Outcome = VaultSync::Reconciled::Outcome;

} // namespace

class TestVaultSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void homesConverge();
    void unlockTakesWhatChanged_data();
    void unlockTakesWhatChanged();
    void offlineEditSurvivesServerReturn();
    void unreadableServerCopy_data();
    void unreadableServerCopy();
    void serverLockHeldByAnotherComputer();
    void staleServerLockTakenOver();
    void newPassphraseRewritesAgreedState();

private:
    QString remoteCopy() const { return m_server->remotePath(remoteName); }

    std::unique_ptr<SshdFixture> m_server;
    QTemporaryDir m_settingsFolder;
    std::unique_ptr<QSettings> m_settings;
};

void TestVaultSync::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("SSH_AUTH_SOCK");
    m_server = std::make_unique<SshdFixture>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    SshSync::setSshDirectoryForTesting(m_server->sshDirectory());
    QVERIFY(m_settingsFolder.isValid());
}

void TestVaultSync::init()
{
    QVERIFY2(m_server->ready(), qPrintable(m_server->errorString()));
    m_settings = std::make_unique<QSettings>(m_settingsFolder.filePath(QStringLiteral("settings.ini")),
                                             QSettings::IniFormat);
    m_settings->clear();
    m_server->configure(m_settings.get());
}

void TestVaultSync::cleanup()
{
    SshSync::setLockTimesForTesting(std::chrono::milliseconds(0), std::chrono::seconds(0));
    if (QTest::currentTestFailed())
        m_server->stop();
}

// Adds, removes and edits on both computers between their syncs: after each
// side has unlocked and saved, both vaults and the server hold the merge.
void TestVaultSync::homesConverge()
{
    Home laptop(m_settings.get());
    Home desk(m_settings.get());

    QCOMPARE(laptop.unlock(), Outcome::NoServerCopy);
    laptop.add("alpha");
    laptop.add("beta");
    QVERIFY(laptop.save().ok);
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"alpha", "beta"}));

    QCOMPARE(desk.unlock(), Outcome::TookServerCopy);
    QCOMPARE(desk.titles(), QStringList({"alpha", "beta"}));

    // Both change the vault before either syncs again.
    desk.add("gamma");
    desk.remove("alpha");
    QVERIFY(desk.save().ok);
    laptop.add("delta");
    laptop.rename("beta", "beta2");
    const VaultSync::Pushed merged = laptop.save();
    QVERIFY(merged.ok);
    QVERIFY(merged.merged);
    const QStringList expected{"beta2", "delta", "gamma"};
    QCOMPARE(laptop.titles(), expected);
    QCOMPARE(laptop.titlesOnDisk(), expected);
    QCOMPARE(titlesOfFile(remoteCopy()), expected);

    // The desk's local vault is what it last agreed on: it takes the server's.
    QCOMPARE(desk.unlock(), Outcome::TookServerCopy);
    QCOMPARE(desk.titles(), expected);

    // Both edit the same entry: both versions stay.
    desk.rename("gamma", "gamma-desk");
    QVERIFY(desk.save().ok);
    laptop.rename("gamma", "gamma-laptop");
    QVERIFY(laptop.save().merged);
    const QStringList both{"beta2", "delta", "gamma-desk", "gamma-laptop"};
    QCOMPARE(laptop.titlesOnDisk(), both);
    QCOMPARE(titlesOfFile(remoteCopy()), both);
    QCOMPARE(desk.unlock(), Outcome::TookServerCopy);
    QCOMPARE(desk.titlesOnDisk(), both);
}

// At an unlock, local vault and server copy each did or did not change
// since the last agreement.
void TestVaultSync::unlockTakesWhatChanged_data()
{
    QTest::addColumn<bool>("localChanged");
    QTest::addColumn<bool>("serverChanged");
    QTest::addColumn<bool>("agreedStateKept");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("neither") << false << false << true << Outcome::Unchanged << QStringList{"base"};
    QTest::newRow("server only") << false << true << true << Outcome::TookServerCopy
                                 << QStringList{"base", "server"};
    QTest::newRow("local only") << true << false << true << Outcome::KeptLocal
                                << QStringList{"base", "local"};
    QTest::newRow("both") << true << true << true << Outcome::Merged
                          << QStringList{"base", "local", "server"};
    // Without the agreed state nothing tells a removal from an addition, so
    // nothing is removed.
    QTest::newRow("both, agreed state lost")
        << true << true << false << Outcome::Merged << QStringList{"base", "local", "server"};
}

void TestVaultSync::unlockTakesWhatChanged()
{
    QFETCH(bool, localChanged);
    QFETCH(bool, serverChanged);
    QFETCH(bool, agreedStateKept);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, titles);

    Home here(m_settings.get());
    Home elsewhere(m_settings.get());
    here.unlock();
    here.add("base");
    QVERIFY(here.save().ok);
    elsewhere.unlock();
    if (serverChanged) {
        elsewhere.add("server");
        QVERIFY(elsewhere.save().ok);
    }
    if (localChanged) {
        here.add("local");
        QVERIFY(here.store().save(utf16Of(passphrase), here.location(), false)); // offline: no push
    }
    if (!agreedStateKept)
        QVERIFY(QFile::remove(VaultSync::agreedCopyPath(here.vaultPath())));

    QCOMPARE(here.unlock(), outcome);
    QCOMPARE(here.titles(), titles);
    QCOMPARE(here.titlesOnDisk(), titles);
    QVERIFY(!QFileInfo::exists(VaultSync::fetchedCopyPath(here.vaultPath())));
    if (outcome != Outcome::KeptLocal)
        QCOMPARE(titlesOfFile(remoteCopy()), titles);
}

// An entry added while the server was down is kept when the program starts
// again with the server back, and goes up with the next save.
void TestVaultSync::offlineEditSurvivesServerReturn()
{
    Home home(m_settings.get());
    home.unlock();
    home.add("Online1");
    QVERIFY(home.save().ok);

    m_server->stop();
    home.add("Offline1");
    const VaultSync::Pushed offline = home.save();
    QVERIFY(!offline.ok);
    QCOMPARE(offline.error, connectionFailed);

    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY(m_server->trustHostKey());
    m_server->configure(m_settings.get());
    QCOMPARE(home.unlock(), Outcome::KeptLocal);
    QCOMPARE(home.titles(), QStringList({"Offline1", "Online1"}));
    QVERIFY(home.save().ok);
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"Offline1", "Online1"}));
}

// A server copy that does not open is never taken: the local vault stays as
// it was and is used, and the reason is told.
void TestVaultSync::unreadableServerCopy_data()
{
    QTest::addColumn<QByteArray>("serverBytes"); // empty: a vault under another passphrase
    QTest::addColumn<QString>("reason");

    QByteArray garbage(500, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : garbage)
        byte = static_cast<char>(generator.bounded(256));
    QTest::newRow("500 random bytes")
        << garbage << QStringLiteral("Wrong passphrase, or the vault file is damaged.");
    QTest::newRow("truncated") << QByteArray(40, 'x')
                               << QStringLiteral("The vault file is damaged (too short).");
    QTest::newRow("another passphrase")
        << QByteArray() << QStringLiteral("Wrong passphrase, or the vault file is damaged.");
}

void TestVaultSync::unreadableServerCopy()
{
    QFETCH(QByteArray, serverBytes);
    QFETCH(QString, reason);

    Home home(m_settings.get());
    home.unlock();
    home.add("mine");
    QVERIFY(home.save().ok);
    if (serverBytes.isEmpty()) {
        Home stranger(m_settings.get());
        stranger.add("theirs");
        QVERIFY(stranger.store().save(utf16Of(otherPassphrase), stranger.location(), false));
        serverBytes = bytesOf(stranger.vaultPath());
    }
    QVERIFY(put(remoteCopy(), serverBytes));
    const QByteArray localBefore = bytesOf(home.vaultPath());

    VaultSync(SshServer::from(*m_settings), {}).fetch(home.vaultPath());
    QVERIFY(home.store().load(utf16Of(passphrase), home.location()));
    const VaultSync::Reconciled reconciled =
        VaultSync::reconcile(home.store(), utf16Of(passphrase), home.location());
    QCOMPARE(reconciled.outcome, Outcome::ServerCopyUnreadable);
    QCOMPARE(reconciled.unreadableReason, reason);
    QCOMPARE(bytesOf(home.vaultPath()), localBefore);
    QCOMPARE(home.titles(), QStringList({"mine"}));
    QVERIFY(!QFileInfo::exists(VaultSync::fetchedCopyPath(home.vaultPath())));

    // The next save puts the local vault back on the server.
    QVERIFY(home.save().ok);
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"mine"}));
}

// While another computer holds the server's lock, a save is kept locally and
// not uploaded; once the lock is gone, the next save uploads.
void TestVaultSync::serverLockHeldByAnotherComputer()
{
    SshSync::setLockTimesForTesting(std::chrono::milliseconds(500), std::chrono::seconds(120));
    Home home(m_settings.get());
    home.unlock();
    home.add("first");
    QVERIFY(home.save().ok);

    const QString lock = m_server->remotePath(SshSync::remoteLockName(home.vaultPath()));
    QVERIFY(put(lock, "another computer"));
    home.add("second");
    const VaultSync::Pushed busy = home.save();
    QVERIFY(!busy.ok);
    QVERIFY(busy.busy);
    QCOMPARE(busy.error, SshSync::busyText());
    QCOMPARE(home.titlesOnDisk(), QStringList({"first", "second"}));
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"first"}));

    QVERIFY(QFile::remove(lock));
    home.add("third");
    QVERIFY(home.save().ok);
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"first", "second", "third"}));
    QVERIFY(!QFileInfo::exists(lock));
}

void TestVaultSync::staleServerLockTakenOver()
{
    SshSync::setLockTimesForTesting(std::chrono::milliseconds(500), std::chrono::seconds(120));
    Home home(m_settings.get());
    home.unlock();
    const QString lock = m_server->remotePath(SshSync::remoteLockName(home.vaultPath()));
    QVERIFY(put(lock, "a computer that crashed"));
    QFile stale(lock);
    QVERIFY(stale.open(QIODevice::ReadWrite));
    QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-180), QFileDevice::FileModificationTime));
    stale.close();

    home.add("after the crash");
    QVERIFY(home.save().ok);
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"after the crash"}));
    QVERIFY(!QFileInfo::exists(lock));
}

// The agreed state follows a passphrase change, so the next merge still
// tells removals from additions.
void TestVaultSync::newPassphraseRewritesAgreedState()
{
    Home laptop(m_settings.get());
    Home desk(m_settings.get());
    laptop.unlock();
    laptop.add("kept");
    laptop.add("removed");
    QVERIFY(laptop.save().ok);
    desk.unlock();

    const QString agreed = VaultSync::agreedCopyPath(laptop.vaultPath());
    QVERIFY(VaultSync::reencryptAgreedCopy(laptop.location(), utf16Of(passphrase), utf16Of(otherPassphrase)));
    QCOMPARE(titlesOfFile(agreed, otherPassphrase), QStringList({"kept", "removed"}));
    QCOMPARE(QFile(agreed).permissions() & ~ownerOnly, QFileDevice::Permissions());

    laptop.remove("removed");
    QVERIFY(laptop.save(otherPassphrase).ok);
    QCOMPARE(titlesOfFile(remoteCopy(), otherPassphrase), QStringList({"kept"}));
}

QTEST_GUILESS_MAIN(TestVaultSync)
#include "tst_vaultsync.moc"

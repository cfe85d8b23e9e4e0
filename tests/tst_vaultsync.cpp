// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Two computers ("homes") keeping one vault in step through a real OpenSSH
// server on 127.0.0.1 (SshdFixture): what each unlock takes from the server,
// what each save merges before it uploads, the server's lock, and a server
// copy that is garbage or under another passphrase. No GUI.

#include "platform/folderlock.h"
#include "support/entrytitles.h"
#include "support/sealedvault.h"
#include "support/sshdfixture.h"
#include "support/syncfixtures.h"
#include "sync/syncstate.h"
#include "sync/vaultsession.h"
#include "vault/database.h"
#include "vault/systempath.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString passphrase = QStringLiteral("correct horse battery");
const QString otherPassphrase = QStringLiteral("another passphrase");

// One computer: a vault folder named like the other home's, so both sync
// with the same server copy, and the session of its open vault.
class Home
{
public:
    explicit Home(QSettings* settings) : m_settings(settings), m_session(m_folder.location()) {}

    QString location() const { return m_folder.location(); }
    QString vaultPath() const { return m_folder.vaultPath(); }
    VaultSession& session() { return m_session; }
    Database& store() { return m_session.database(); }

    // What the program does at an unlock: fetch beside the vault, open (the
    // local vault with the fetched copy taken in), and push a saved merge.
    VaultSession::Opened::ServerCopy unlock(const QString& key = passphrase)
    {
        SshSync ssh(SshServer::from(*m_settings), {});
        m_session.fetch(ssh);
        m_session.setPassphrase(key);
        m_opened = m_session.open();
        if (m_opened.pushNeeded)
            m_session.push(ssh);
        return m_opened.server;
    }
    const VaultSession::Opened& lastOpened() const { return m_opened; }

    // The server's copy is under `key`: its entries are merged, the vault
    // goes on under it, and the merge goes up.
    VaultSession::Pushed adopt(const QString& key)
    {
        if (!m_session.adoptServerPassphrase(key))
            return {VaultSession::Pushed::Failure::Error, QStringLiteral("not adopted"), false};
        SshSync ssh(SshServer::from(*m_settings), {});
        return m_session.push(ssh);
    }

    VaultSession::Pushed replaceServerCopy()
    {
        SshSync ssh(SshServer::from(*m_settings), {});
        return m_session.replaceServerCopy(ssh);
    }

    bool changePassphrase(const QString& key) { return static_cast<bool>(m_session.changePassphrase(key)); }

    // A save and the push after it.
    VaultSession::Pushed save()
    {
        if (!m_session.save())
            return {VaultSession::Pushed::Failure::Error, QStringLiteral("not saved"), false};
        SshSync ssh(SshServer::from(*m_settings), {});
        return m_session.push(ssh);
    }

    // A save without the push, as when the server cannot be reached.
    bool saveOffline() { return static_cast<bool>(m_session.save()); }

    void add(const QString& title)
    {
        EntryStore entries = store().entries();
        entries.append(entriesTitled({title}).first());
        store().setEntries(entries);
    }

    void remove(const QString& title)
    {
        const EntryStore& entries = store().entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.text(i, EntryStore::Field::Title) == title) {
                store().removeEntry(entries.text(i, EntryStore::Field::Id));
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

    QStringList titles() const { return sortedTitlesOf(m_session.database().entries()); }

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
    VaultSession m_session;
    VaultSession::Opened m_opened;
};

QStringList titlesOfFile(const QString& path, const QString& key = passphrase)
{
    Database copy;
    if (!copy.loadFromFileBytes(bytesOf(path), utf16Of(key)))
        return {QStringLiteral("(does not open)")};
    return sortedTitlesOf(copy.entries());
}

using Outcome = VaultSession::Opened::ServerCopy;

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
    void passphraseChangedElsewhere_data();
    void passphraseChangedElsewhere();
    void serverLockHeldByAnotherComputer();
    void staleServerLockTakenOver();
    void newPassphraseRewritesAgreedState();
    void fetchedCopyInstalledUnderFolderLock();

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

    QCOMPARE(laptop.unlock(), Outcome::NotFetched);
    laptop.add("alpha");
    laptop.add("beta");
    QVERIFY(laptop.save());
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"alpha", "beta"}));

    QCOMPARE(desk.unlock(), Outcome::Taken);
    QCOMPARE(desk.titles(), QStringList({"alpha", "beta"}));

    // Both change the vault before either syncs again.
    desk.add("gamma");
    desk.remove("alpha");
    QVERIFY(desk.save());
    laptop.add("delta");
    laptop.rename("beta", "beta2");
    const VaultSession::Pushed merged = laptop.save();
    QVERIFY(merged);
    QVERIFY(merged.merged);
    const QStringList expected{"beta2", "delta", "gamma"};
    QCOMPARE(laptop.titles(), expected);
    QCOMPARE(laptop.titlesOnDisk(), expected);
    QCOMPARE(titlesOfFile(remoteCopy()), expected);

    // The desk's local vault is what it last agreed on: it takes the server's.
    QCOMPARE(desk.unlock(), Outcome::Taken);
    QCOMPARE(desk.titles(), expected);

    // Both edit the same entry: both versions stay.
    desk.rename("gamma", "gamma-desk");
    QVERIFY(desk.save());
    laptop.rename("gamma", "gamma-laptop");
    QVERIFY(laptop.save().merged);
    const QStringList both{"beta2", "delta", "gamma-desk", "gamma-laptop"};
    QCOMPARE(laptop.titlesOnDisk(), both);
    QCOMPARE(titlesOfFile(remoteCopy()), both);
    QCOMPARE(desk.unlock(), Outcome::Taken);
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
    QTest::newRow("server only") << false << true << true << Outcome::Taken << QStringList{"base", "server"};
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
    QVERIFY(here.save());
    elsewhere.unlock();
    if (serverChanged) {
        elsewhere.add("server");
        QVERIFY(elsewhere.save());
    }
    if (localChanged) {
        here.add("local");
        QVERIFY(here.saveOffline());
    }
    if (!agreedStateKept)
        QVERIFY(QFile::remove(SyncState::agreedCopyPath(here.vaultPath())));

    QCOMPARE(here.unlock(), outcome);
    QCOMPARE(here.titles(), titles);
    QCOMPARE(here.titlesOnDisk(), titles);
    QVERIFY(!QFileInfo::exists(SyncState::fetchedCopyPath(here.vaultPath())));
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
    QVERIFY(home.save());

    m_server->stop();
    home.add("Offline1");
    const VaultSession::Pushed offline = home.save();
    QVERIFY(!offline);
    QCOMPARE(offline.error, connectionFailed);

    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY(m_server->trustHostKey());
    m_server->configure(m_settings.get());
    QCOMPARE(home.unlock(), Outcome::KeptLocal);
    QCOMPARE(home.titles(), QStringList({"Offline1", "Online1"}));
    QVERIFY(home.save());
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"Offline1", "Online1"}));
}

// A server copy that does not open is never taken: the local vault stays as
// it was and is used, and the reason is told. Nor is it overwritten by the
// next save, unless it is too short to be a vault; even then it is kept
// aside on the server first.
void TestVaultSync::unreadableServerCopy_data()
{
    QTest::addColumn<QByteArray>("serverBytes"); // empty: a vault under another passphrase
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("overwritten");

    QByteArray garbage(500, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : garbage)
        byte = static_cast<char>(generator.bounded(256));
    QTest::newRow("500 random bytes")
        << garbage << QStringLiteral("Wrong passphrase, or the vault file is damaged.") << false;
    QTest::newRow("no array inside") << sealVault("{\"title\": \"not a list\"}",
                                                  passphrase.toUtf8().constData())
                                     << QStringLiteral("The vault file is damaged.") << true;
    QTest::newRow("truncated") << QByteArray(40, 'x')
                               << QStringLiteral("The vault file is damaged (too short).") << true;
    QTest::newRow("another passphrase")
        << QByteArray() << QStringLiteral("Wrong passphrase, or the vault file is damaged.") << false;
}

void TestVaultSync::unreadableServerCopy()
{
    QFETCH(QByteArray, serverBytes);
    QFETCH(QString, reason);
    QFETCH(bool, overwritten);

    Home home(m_settings.get());
    home.unlock();
    home.add("mine");
    QVERIFY(home.save());
    if (serverBytes.isEmpty()) {
        Home stranger(m_settings.get());
        stranger.session().setPassphrase(otherPassphrase);
        stranger.add("theirs");
        QVERIFY(stranger.saveOffline());
        serverBytes = bytesOf(stranger.vaultPath());
    }
    QVERIFY(put(remoteCopy(), serverBytes));
    const QByteArray localBefore = bytesOf(home.vaultPath());

    QCOMPARE(home.unlock(), Outcome::Unreadable);
    QCOMPARE(home.lastOpened().unreadableReason, reason);
    QVERIFY(home.lastOpened().serverCopyUnreadable);
    QCOMPARE(bytesOf(home.vaultPath()), localBefore);
    QCOMPARE(home.titles(), QStringList({"mine"}));

    home.add("second");
    const VaultSession::Pushed pushed = home.save();
    QCOMPARE(home.titlesOnDisk(), QStringList({"mine", "second"}));
    const QStringList aside =
        QDir(m_server->remoteDirectory())
            .entryList({remoteName + QStringLiteral(".replaced-*")}, QDir::Files | QDir::Hidden);
    if (overwritten) {
        QVERIFY(pushed);
        QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"mine", "second"}));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(m_server->remotePath(aside.first())), serverBytes);
    } else {
        QCOMPARE(pushed.failure, VaultSession::Pushed::Failure::ServerPassphraseDiffers);
        QCOMPARE(pushed.error, VaultSession::serverPassphraseDiffersText());
        QCOMPARE(bytesOf(remoteCopy()), serverBytes);
        QVERIFY(aside.isEmpty());
    }
}

// The passphrase is changed on one computer while the other goes on under
// the old one. The other never overwrites the server's copy it cannot open:
// it takes the new passphrase (merging the server's entries), or replaces
// the copy, keeping it aside. Either way every entry ends on both computers
// and the server.
void TestVaultSync::passphraseChangedElsewhere_data()
{
    QTest::addColumn<bool>("editedBeforeChange"); // this home's entry was saved offline before the change
    QTest::addColumn<bool>("replace");            // this home replaces the server's copy instead

    QTest::newRow("changed first, then edited here") << false << false;
    QTest::newRow("edited here offline, then changed") << true << false;
    QTest::newRow("changed, server copy replaced here") << false << true;
}

void TestVaultSync::passphraseChangedElsewhere()
{
    QFETCH(bool, editedBeforeChange);
    QFETCH(bool, replace);

    Home here(m_settings.get());
    Home there(m_settings.get());
    here.unlock();
    here.add("shared");
    QVERIFY(here.save());
    QCOMPARE(there.unlock(), Outcome::Taken);

    if (editedBeforeChange) {
        here.add("here-x");
        QVERIFY(here.saveOffline());
    }
    QVERIFY(there.changePassphrase(otherPassphrase));
    QCOMPARE(there.titlesOnDisk(otherPassphrase), QStringList({"shared"}));
    QVERIFY(there.save());
    QCOMPARE(titlesOfFile(remoteCopy(), otherPassphrase), QStringList({"shared"}));
    const QByteArray changedCopy = bytesOf(remoteCopy());

    if (editedBeforeChange) {
        QCOMPARE(here.unlock(), Outcome::Unreadable);
    } else {
        here.add("here-x");
        const VaultSession::Pushed refused = here.save();
        QCOMPARE(refused.failure, VaultSession::Pushed::Failure::ServerPassphraseDiffers);
    }
    QCOMPARE(bytesOf(remoteCopy()), changedCopy);

    QString hereKey = otherPassphrase;
    if (replace) {
        QVERIFY(here.replaceServerCopy());
        hereKey = passphrase;
        const QStringList aside =
            QDir(m_server->remoteDirectory())
                .entryList({remoteName + QStringLiteral(".replaced-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(m_server->remotePath(aside.first())), changedCopy);
        // The other home now finds the copy under the passphrase it left.
        there.add("there-x");
        QCOMPARE(there.save().failure, VaultSession::Pushed::Failure::ServerPassphraseDiffers);
        QVERIFY(there.adopt(passphrase));
    } else {
        // A wrong passphrase changes nothing; the right one merges.
        QVERIFY(!here.session().adoptServerPassphrase(QStringLiteral("wrong")));
        QCOMPARE(here.titlesOnDisk(), QStringList({"here-x", "shared"}));
        QVERIFY(here.adopt(otherPassphrase));
        QCOMPARE(here.titlesOnDisk(otherPassphrase), QStringList({"here-x", "shared"}));
        there.add("there-x");
        QVERIFY(there.save());
    }

    const QStringList all{"here-x", "shared", "there-x"};
    QCOMPARE(titlesOfFile(remoteCopy(), hereKey), all);
    QCOMPARE(there.titlesOnDisk(hereKey), all);
    here.unlock(hereKey);
    QCOMPARE(here.titles(), all);
    QCOMPARE(here.titlesOnDisk(hereKey), all);
    QVERIFY(!QFileInfo::exists(SyncState::pendingAgreedCopyPath(here.vaultPath())));
}

// While another computer holds the server's lock, a save is kept locally and
// not uploaded; once the lock is gone, the next save uploads.
void TestVaultSync::serverLockHeldByAnotherComputer()
{
    SshSync::setLockTimesForTesting(std::chrono::milliseconds(500), std::chrono::seconds(120));
    Home home(m_settings.get());
    home.unlock();
    home.add("first");
    QVERIFY(home.save());

    const QString lock = m_server->remotePath(SshSync::remoteLockName(home.vaultPath()));
    QVERIFY(put(lock, "another computer"));
    home.add("second");
    const VaultSession::Pushed busy = home.save();
    QCOMPARE(busy.failure, VaultSession::Pushed::Failure::Busy);
    QCOMPARE(busy.error, SshSync::busyText());
    QCOMPARE(home.titlesOnDisk(), QStringList({"first", "second"}));
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"first"}));

    QVERIFY(QFile::remove(lock));
    home.add("third");
    QVERIFY(home.save());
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
    QVERIFY(home.save());
    QCOMPARE(titlesOfFile(remoteCopy()), QStringList({"after the crash"}));
    QVERIFY(!QFileInfo::exists(lock));
}

// A passphrase change rewrites the vault and the agreed state at once, so the
// next merge still tells removals from additions. Until the new agreed state
// is in place (a kill between the two writes), it is read from where it
// was staged.
void TestVaultSync::newPassphraseRewritesAgreedState()
{
    Home laptop(m_settings.get());
    Home desk(m_settings.get());
    laptop.unlock();
    laptop.add("kept");
    laptop.add("removed");
    QVERIFY(laptop.save());
    desk.unlock();

    const SyncState state(laptop.vaultPath());
    QVERIFY(state.stageReencrypted(utf16Of(passphrase), utf16Of(otherPassphrase)));
    QCOMPARE(state.agreedVersions(utf16Of(otherPassphrase)), EntryVersions(laptop.store().entries()));
    state.dropReencrypted();
    QVERIFY(state.agreedVersions(utf16Of(otherPassphrase)).isEmpty());

    QVERIFY(laptop.changePassphrase(otherPassphrase));
    QCOMPARE(laptop.titlesOnDisk(otherPassphrase), QStringList({"kept", "removed"}));
    const QString agreed = SyncState::agreedCopyPath(laptop.vaultPath());
    QCOMPARE(titlesOfFile(agreed, otherPassphrase), QStringList({"kept", "removed"}));
    QCOMPARE(QFile(agreed).permissions() & ~ownerOnly, QFileDevice::Permissions());

    laptop.remove("removed");
    QVERIFY(laptop.save());
    QCOMPARE(titlesOfFile(remoteCopy(), otherPassphrase), QStringList({"kept"}));
}

// A fetched copy that only the server changed replaces the local vault, but
// not while another writer of the folder holds its lock.
void TestVaultSync::fetchedCopyInstalledUnderFolderLock()
{
    WorkFolder folder;
    VaultSession session(folder.location());
    QVERIFY(session.setPassphrase(passphrase));
    session.database().setEntries(EntryStore::fromJsonArray(entriesTitled({"local"})));
    QVERIFY(session.save());
    const QByteArray local = bytesOf(folder.vaultPath());
    QVERIFY(SyncState(folder.vaultPath()).recordAgreed(local));
    QVERIFY(Database::writeCopy(EntryStore::fromJsonArray(entriesTitled({"local", "server"})),
                                utf16Of(passphrase), SyncState::fetchedCopyPath(folder.vaultPath())));

    QByteArray whileLocked;
    std::atomic<bool> locked{false};
    std::thread writer([&] {
        const platform::FolderLock lock(systemPath(folder.location()).toStdString());
        locked = true;
        QThread::msleep(700);
        whileLocked = bytesOf(folder.vaultPath());
    });
    while (!locked)
        QThread::msleep(5);
    const VaultSession::Opened opened = session.open();
    writer.join();

    QCOMPARE(opened.server, Outcome::Taken);
    QVERIFY(whileLocked == local);
    QCOMPARE(sortedTitlesOf(session.database().entries()), QStringList({"local", "server"}));
    QVERIFY(!QFileInfo::exists(SyncState::fetchedCopyPath(folder.vaultPath())));
}

QTEST_GUILESS_MAIN(TestVaultSync)
#include "tst_vaultsync.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's server over its real socket: a client of the test's own,
// sealing its messages like the extension, against a host over a real vault.

#include "browser/associationstore.h"
#include "browser/browserhost.h"
#include "browser/browserprotocol.h"
#include "browser/browserserver.h"
#include "browser/browsersocket.h"
#include "browser/nativeframe.h"
#include "browser/urlmatch.h"
#include "platform/localsocket.h"
#include "support/browserclient.h"
#include "support/tempvaultfolder.h"
#include "sync/vaultsession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sodium.h>

#include <functional>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString passphrase = QStringLiteral("correct horse battery staple");
const QString otpSecret = QStringLiteral("JBSWY3DPEHPK3PXP");

QByteArray b64(const QByteArray& bytes)
{
    return bytes.toBase64();
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<std::size_t>(size));
    return bytes;
}

QByteArray plusOne(QByteArray nonce)
{
    sodium_increment(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<std::size_t>(nonce.size()));
    return nonce;
}

// The window's side: a real session over a temporary vault, questions
// answered as the test says.
class FakeHost final : public BrowserHost
{
public:
    FakeHost() : vault(folder.location())
    {
        vault.setPassphrase(passphrase);
        vault.startEmpty();
    }

    bool isUnlocked() const override { return unlocked; }
    VaultSession& session() override { return vault; }
    QString askToAssociate(const QString&) override
    {
        ++associateAsked;
        wait();
        return associateName;
    }
    SiteAnswer askSiteAccess(const QString&, int) override
    {
        ++siteAsked;
        return siteAnswer;
    }
    bool confirmSaveLogin(const LoginToSave&, const QString& existingTitle) override
    {
        ++confirmAsked;
        confirmedTitle = existingTitle;
        return confirm;
    }
    bool saveLogin(const LoginToSave& login, QString* newEntryId) override
    {
        Entry entry;
        if (!login.entryId.isEmpty()) {
            entry = *vault.database().entry(login.entryId);
            vault.database().removeEntry(login.entryId);
        } else {
            entry.id = Entry::newId();
            entry.title = login.url;
        }
        entry.url = login.url;
        entry.user = login.user;
        entry.password = login.password;
        vault.database().addEntry(entry);
        ++saved;
        if (newEntryId)
            *newEntryId = entry.id;
        return true;
    }
    QString generatePassword() override { return QStringLiteral("generated-Pa55word"); }
    void lockVault() override
    {
        unlocked = false;
        vault.save();
        vault.close();
        if (server)
            server->notifyLocked();
    }

    void addEntry(const QString& title, const QString& url, const QString& user, const QString& password,
                  bool never = false, const QString& otp = QString())
    {
        Entry entry;
        entry.id = Entry::newId();
        entry.title = title;
        entry.url = url;
        entry.user = user;
        entry.password = password;
        entry.setNeverInBrowser(never);
        entry.setOtp(otp);
        vault.database().addEntry(entry);
    }
    QString idOf(const QString& title) const
    {
        const EntryStore& entries = vault.database().entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.text(i, EntryStore::Field::Title) == title)
                return entries.text(i, EntryStore::Field::Id);
        }
        return {};
    }

    TempVaultFolder folder;
    VaultSession vault;
    BrowserServer* server = nullptr;
    bool unlocked = true;
    QString associateName = QStringLiteral("Laptop");
    int associateWaitMs = 0;
    std::function<void()> duringQuestion; // run inside a question's event loop
    int associateAsked = 0;
    SiteAnswer siteAnswer{SiteDecision::Allow, false};
    int siteAsked = 0;
    bool confirm = true;
    int confirmAsked = 0;
    QString confirmedTitle;
    int saved = 0;

private:
    // A question that takes its time, as a dialog does.
    void wait()
    {
        if (associateWaitMs <= 0)
            return;
        QEventLoop loop;
        if (duringQuestion)
            QTimer::singleShot(0, &loop, duringQuestion);
        QTimer::singleShot(associateWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// The extension's side, over the real socket, with boxes of the test's own.
class Client : public BrowserConnection
{
public:
    Client() { crypto_box_keypair(m_public, m_secret); }
    ~Client() { sodium_memzero(m_secret, sizeof m_secret); }

    // A new key pair, as the extension makes at a reconnect.
    void renewKeys() { crypto_box_keypair(m_public, m_secret); }

    QJsonObject exchangeKeys()
    {
        const QByteArray nonce = randomBytes(24);
        const QJsonObject answer =
            roundTrip(QJsonDocument(QJsonObject{
                                        {"action", "change-public-keys"},
                                        {"publicKey", QString::fromLatin1(b64(publicKey()))},
                                        {"nonce", QString::fromLatin1(b64(nonce))},
                                        {"clientID", "client"},
                                    })
                          .toJson(QJsonDocument::Compact));
        m_serverKey = QByteArray::fromBase64(answer.value("publicKey").toString().toLatin1());
        nonceChecked = answer.value("nonce").toString() == QString::fromLatin1(b64(plusOne(nonce)));
        return answer;
    }

    // The request as the extension frames it.
    QByteArray sealed(const QString& action, QJsonObject message, const QByteArray& nonce) const
    {
        message.insert("action", action);
        const QByteArray plain = QJsonDocument(message).toJson(QJsonDocument::Compact);
        QByteArray box(plain.size() + static_cast<qsizetype>(crypto_box_MACBYTES), Qt::Uninitialized);
        if (crypto_box_easy(reinterpret_cast<unsigned char*>(box.data()),
                            reinterpret_cast<const unsigned char*>(plain.constData()),
                            static_cast<unsigned long long>(plain.size()),
                            reinterpret_cast<const unsigned char*>(nonce.constData()),
                            reinterpret_cast<const unsigned char*>(m_serverKey.constData()), m_secret) != 0)
            return {};
        return QJsonDocument(QJsonObject{
                                 {"action", action},
                                 {"message", QString::fromLatin1(b64(box))},
                                 {"nonce", QString::fromLatin1(b64(nonce))},
                                 {"clientID", "client"},
                             })
            .toJson(QJsonDocument::Compact);
    }

    // The decrypted answer, or the unencrypted error answer as it came.
    QJsonObject open(const QJsonObject& answer, const QByteArray& nonce)
    {
        if (!answer.contains("message"))
            return answer;
        const QByteArray box = QByteArray::fromBase64(answer.value("message").toString().toLatin1());
        const QByteArray answerNonce = QByteArray::fromBase64(answer.value("nonce").toString().toLatin1());
        nonceChecked = answerNonce == plusOne(nonce);
        if (box.size() < static_cast<qsizetype>(crypto_box_MACBYTES) || answerNonce.size() != 24)
            return {};
        QByteArray plain(box.size() - static_cast<qsizetype>(crypto_box_MACBYTES), Qt::Uninitialized);
        if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 reinterpret_cast<const unsigned char*>(box.constData()),
                                 static_cast<unsigned long long>(box.size()),
                                 reinterpret_cast<const unsigned char*>(answerNonce.constData()),
                                 reinterpret_cast<const unsigned char*>(m_serverKey.constData()),
                                 m_secret) != 0)
            return {};
        const QJsonObject inner = QJsonDocument::fromJson(plain).object();
        nonceChecked = nonceChecked && inner.value("nonce").toString() == answer.value("nonce").toString();
        return inner;
    }

    QJsonObject request(const QString& action, const QJsonObject& message = {})
    {
        const QByteArray nonce = randomBytes(24);
        return open(roundTrip(sealed(action, message, nonce)), nonce);
    }

    // Associates under the name the host gives; the identity key is kept.
    QJsonObject associate()
    {
        idKey = QString::fromLatin1(b64(randomBytes(32)));
        const QJsonObject answer =
            request("associate", {{"key", QString::fromLatin1(b64(publicKey()))}, {"idKey", idKey}});
        name = answer.value("id").toString();
        return answer;
    }
    QJsonArray keys() const { return {QJsonObject{{"id", name}, {"key", idKey}}}; }

    QByteArray publicKey() const { return QByteArray(reinterpret_cast<const char*>(m_public), 32); }

    bool nonceChecked = false;
    QString idKey;
    QString name;

private:
    unsigned char m_public[32];
    unsigned char m_secret[32];
    QByteArray m_serverKey;
};

QString errorCode(const QJsonObject& answer)
{
    return answer.value("errorCode").toString();
}

QString codeOf(BrowserProtocol::Error error)
{
    return QString::number(static_cast<int>(error));
}

} // namespace

class TestBrowserProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyExchange();
    void actions_data();
    void actions();
    void malformed_data();
    void malformed();
    void associate_data();
    void associate();
    void associationsKeptSealed();
    void associationsFollowPassphraseChange();
    void unassociated_data();
    void unassociated();
    void siteAccess_data();
    void siteAccess();
    void locked();
    void lockFromBrowser();
    void urlRules_data();
    void urlRules();
    void neverInBrowser();
    void keyChangeEndsAssociation();
    void otherUsersRefused_data();
    void otherUsersRefused();
    void messagesDuringAQuestion_data();
    void messagesDuringAQuestion();
    void staleSocketReplaced();

private:
    // A client with keys exchanged and associated.
    std::unique_ptr<Client> associatedClient();

    QTemporaryDir m_runtime;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<BrowserServer> m_server;
};

void TestBrowserProtocol::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(browserSocketPath().startsWith(m_runtime.path()));
}

void TestBrowserProtocol::init()
{
    m_host = std::make_unique<FakeHost>();
    m_host->addEntry("Example", "https://example.com/login", "alice", "alice-secret", false, otpSecret);
    m_host->addEntry("Other site", "https://other.org", "bob", "bob-secret");
    m_server = std::make_unique<BrowserServer>(*m_host);
    m_host->server = m_server.get();
    QString reason;
    QVERIFY2(m_server->start(&reason), qPrintable(reason));
}

void TestBrowserProtocol::cleanup()
{
    m_server.reset();
    m_host.reset();
}

std::unique_ptr<Client> TestBrowserProtocol::associatedClient()
{
    auto client = std::make_unique<Client>();
    if (client->exchangeKeys().value("success").toString() != "true")
        return nullptr;
    if (client->associate().value("success").toString() != "true")
        return nullptr;
    return client;
}

void TestBrowserProtocol::keyExchange()
{
    Client client;
    const QJsonObject answer = client.exchangeKeys();
    QCOMPARE(answer.value("success").toString(), "true");
    QCOMPARE(answer.value("action").toString(), "change-public-keys");
    QVERIFY(client.nonceChecked);
    QCOMPARE(QByteArray::fromBase64(answer.value("publicKey").toString().toLatin1()).size(), 32);
    // The extension asks for at least this level before it offers codes and
    // the program's generator.
    QCOMPARE(answer.value("version").toString(), "2.7.0");
}

void TestBrowserProtocol::actions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("database hash") << "get-databasehash" << QJsonObject() << "hash"
                                   << "*";
    QTest::newRow("generate password") << "generate-password" << QJsonObject() << "password"
                                       << "generated-Pa55word";
    QTest::newRow("logins") << "get-logins" << QJsonObject{{"url", "https://example.com/login?next=1"}}
                            << "entries"
                            << "alice:alice-secret:Example";
    QTest::newRow("one-time code") << "get-totp" << QJsonObject{{"uuid", "@Example"}} << "totp"
                                   << "######";
    QTest::newRow("new login") << "set-login"
                               << QJsonObject{{"url", "https://new.example.net"},
                                              {"submitUrl", "https://new.example.net"},
                                              {"login", "carol"},
                                              {"password", "carol-secret"}}
                               << "error"
                               << "success";
}

void TestBrowserProtocol::actions()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, message);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const auto client = associatedClient();
    QVERIFY(client);
    if (message.value("uuid").toString() == "@Example")
        message.insert("uuid", m_host->idOf("Example"));
    if (action == "get-logins")
        message.insert("keys", client->keys());
    if (action == "set-login")
        message.insert("id", client->name);
    const QJsonObject answer = client->request(action, message);
    QCOMPARE(answer.value("success").toString(), "true");
    QVERIFY(client->nonceChecked);
    QCOMPARE(answer.value("action").toString(), action);
    const QJsonValue value = answer.value(key);
    if (expected == "*") {
        QCOMPARE(value.toString().size(), 64);
    } else if (expected.startsWith('#')) {
        QCOMPARE(value.toString().size(), expected.size());
    } else if (key == "entries") {
        const QJsonArray entries = value.toArray();
        QCOMPARE(entries.size(), 1);
        const QJsonObject login = entries.first().toObject();
        QCOMPARE(login.value("login").toString() + ':' + login.value("password").toString() + ':' +
                     login.value("name").toString(),
                 expected);
        QCOMPARE(login.value("uuid").toString(), m_host->idOf("Example"));
        QCOMPARE(login.value("totp").toString().size(), 6);
        QVERIFY(login.value("stringFields").isArray());
    } else {
        QCOMPARE(value.toString(), expected);
    }
    if (action == "set-login") {
        QCOMPARE(m_host->saved, 1);
        QVERIFY(!m_host->idOf("https://new.example.net").isEmpty());
    }
}

void TestBrowserProtocol::malformed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");

    using E = BrowserProtocol::Error;
    QTest::newRow("bad JSON") << "bad json" << codeOf(E::EmptyMessageReceived);
    QTest::newRow("unknown action") << "unknown action" << codeOf(E::IncorrectAction);
    QTest::newRow("missing nonce") << "missing nonce" << codeOf(E::CannotDecryptMessage);
    QTest::newRow("short nonce") << "short nonce" << codeOf(E::CannotDecryptMessage);
    QTest::newRow("replayed nonce") << "replay" << codeOf(E::CannotDecryptMessage);
    QTest::newRow("undecryptable") << "undecryptable" << codeOf(E::CannotDecryptMessage);
    QTest::newRow("inner action differs") << "inner action" << codeOf(E::IncorrectAction);
    QTest::newRow("frame over 1 MiB") << "too large" << codeOf(E::EmptyMessageReceived);
}

void TestBrowserProtocol::malformed()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);

    const auto client = associatedClient();
    QVERIFY(client);
    // Each message would save a login, were it accepted.
    const QJsonObject login{{"url", "https://new.example.net"},
                            {"login", "mallory"},
                            {"password", "mallory-secret"},
                            {"id", client->name}};
    const QByteArray nonce = randomBytes(24);
    QJsonObject outer = QJsonDocument::fromJson(client->sealed("set-login", login, nonce)).object();
    QByteArray message;
    if (kind == "bad json") {
        message = QJsonDocument(outer).toJson(QJsonDocument::Compact);
        message.chop(1);
    } else if (kind == "unknown action") {
        outer.insert("action", "set-logins");
    } else if (kind == "missing nonce") {
        outer.remove("nonce");
    } else if (kind == "short nonce") {
        outer.insert("nonce", QString::fromLatin1(b64(nonce.left(23))));
    } else if (kind == "replay") {
        const QJsonObject first = client->roundTrip(QJsonDocument(outer).toJson(QJsonDocument::Compact));
        QVERIFY(first.contains("message"));
        QCOMPARE(m_host->saved, 1);
    } else if (kind == "undecryptable") {
        QByteArray box = QByteArray::fromBase64(outer.value("message").toString().toLatin1());
        box[5] = static_cast<char>(box[5] ^ 1);
        outer.insert("message", QString::fromLatin1(b64(box)));
    } else if (kind == "inner action") {
        outer = QJsonDocument::fromJson(client->sealed("set-login", login, nonce)).object();
        outer.insert("action", "get-databasehash");
    }
    const int savedBefore = m_host->saved;
    QJsonObject answer;
    if (kind == "too large") {
        // Only the length is read: the server answers without the rest.
        const quint32 length = FrameReader::maximumFrame + 1;
        QVERIFY(client->sendRaw(QByteArray(reinterpret_cast<const char*>(&length), 4) + "{\"action\""));
        answer = client->next();
    } else {
        if (message.isEmpty())
            message = QJsonDocument(outer).toJson(QJsonDocument::Compact);
        answer = client->roundTrip(message);
    }
    QVERIFY(!answer.contains("message"));
    QCOMPARE(errorCode(answer), code);
    QVERIFY(!answer.value("error").toString().isEmpty());
    QCOMPARE(m_host->saved, savedBefore);
    QVERIFY(m_host->idOf("https://new.example.net").isEmpty() || kind == "replay");

    if (kind == "too large") {
        // The connection ends after the answer.
        QVERIFY(client->next().isEmpty());
        QVERIFY(client->ended);
    } else {
        // The connection goes on.
        QCOMPARE(client->request("get-databasehash").value("success").toString(), "true");
    }
}

void TestBrowserProtocol::associate_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("code");

    QTest::newRow("confirmed") << "Laptop" << QString();
    QTest::newRow("denied") << QString() << codeOf(BrowserProtocol::Error::ActionCancelledOrDenied);
}

void TestBrowserProtocol::associate()
{
    QFETCH(QString, given);
    QFETCH(QString, code);

    m_host->associateName = given;
    Client client;
    QCOMPARE(client.exchangeKeys().value("success").toString(), "true");
    const QJsonObject answer = client.associate();
    QCOMPARE(m_host->associateAsked, 1);
    QCOMPARE(errorCode(answer), code);
    if (code.isEmpty()) {
        QCOMPARE(answer.value("id").toString(), given);
        QCOMPARE(answer.value("hash").toString(),
                 client.request("get-databasehash").value("hash").toString());
    }

    // A second connection proves the association with the identity key.
    Client later;
    later.exchangeKeys();
    const QJsonObject tested = later.request("test-associate", {{"id", given}, {"key", client.idKey}});
    QCOMPARE(tested.value("success").toString(), code.isEmpty() ? "true" : "");
    if (!code.isEmpty())
        QCOMPARE(errorCode(tested), codeOf(BrowserProtocol::Error::AssociationFailed));
    // The wrong key proves nothing.
    const QJsonObject wrong =
        later.request("test-associate", {{"id", given}, {"key", QString::fromLatin1(b64(randomBytes(32)))}});
    QCOMPARE(errorCode(wrong), codeOf(BrowserProtocol::Error::AssociationFailed));
}

void TestBrowserProtocol::associationsKeptSealed()
{
    const auto client = associatedClient();
    QVERIFY(client);
    const QString hash = client->request("get-databasehash").value("hash").toString();

    QFile file(AssociationStore::filePath(m_host->folder.location()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("Laptop"));
    QVERIFY(!bytes.contains(client->idKey.toLatin1()));
    QVERIFY(!bytes.contains("association"));

    // Another unlock reads the same association and the same vault hash.
    AssociationStore store;
    QString reason;
    QVERIFY2(store.load(m_host->vault, &reason), qPrintable(reason));
    QVERIFY(store.isAssociated("Laptop", client->idKey));
    QCOMPARE(store.vaultHash(), hash);
    store.clear();
    QVERIFY(!store.isAssociated("Laptop", client->idKey));
}

// A new master passphrase rewrites the browser's file under it: the
// extension stays associated and the vault keeps the hash it is known by.
void TestBrowserProtocol::associationsFollowPassphraseChange()
{
    const auto client = associatedClient();
    QVERIFY(client);
    const QString hash = client->request("get-databasehash").value("hash").toString();

    QVERIFY(m_host->vault.changePassphrase(QStringLiteral("a wholly new passphrase")));

    AssociationStore store;
    QString reason;
    QVERIFY2(store.load(m_host->vault, &reason), qPrintable(reason));
    QVERIFY(store.isAssociated("Laptop", client->idKey));
    QCOMPARE(store.vaultHash(), hash);
}

void TestBrowserProtocol::unassociated_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("message");

    QTest::newRow("logins") << "get-logins"
                            << QJsonObject{
                                   {"url", "https://example.com"},
                                   {"keys", QJsonArray{QJsonObject{{"id", "Laptop"}, {"key", "AAAA"}}}}};
    QTest::newRow("save") << "set-login"
                          << QJsonObject{{"url", "https://example.com"}, {"login", "x"}, {"password", "y"}};
    QTest::newRow("generate") << "generate-password" << QJsonObject();
    QTest::newRow("one-time code") << "get-totp" << QJsonObject{{"uuid", "@Example"}};
}

void TestBrowserProtocol::unassociated()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, message);

    // Someone is associated, but not this client.
    QVERIFY(associatedClient());
    if (message.contains("uuid"))
        message.insert("uuid", m_host->idOf("Example"));
    Client stranger;
    stranger.exchangeKeys();
    const QJsonObject answer = stranger.request(action, message);
    QCOMPARE(errorCode(answer), codeOf(BrowserProtocol::Error::AssociationFailed));
    QCOMPARE(m_host->saved, 0);
    QCOMPARE(m_host->confirmAsked, 0);
    QCOMPARE(m_host->siteAsked, 0);
}

void TestBrowserProtocol::siteAccess_data()
{
    QTest::addColumn<int>("decision");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<int>("asked");    // after two requests
    QTest::addColumn<bool>("offered"); // the second request's logins

    QTest::newRow("allow once") << int(SiteDecision::Allow) << false << 2 << true;
    QTest::newRow("deny once") << int(SiteDecision::Deny) << false << 2 << false;
    QTest::newRow("allow remembered") << int(SiteDecision::Allow) << true << 1 << true;
    QTest::newRow("deny remembered") << int(SiteDecision::Deny) << true << 1 << false;
}

void TestBrowserProtocol::siteAccess()
{
    QFETCH(int, decision);
    QFETCH(bool, remember);
    QFETCH(int, asked);
    QFETCH(bool, offered);

    m_host->siteAnswer = {static_cast<SiteDecision>(decision), remember};
    const auto client = associatedClient();
    QVERIFY(client);
    const QJsonObject message{{"url", "https://example.com/"}, {"keys", client->keys()}};
    const QJsonObject first = client->request("get-logins", message);
    const QJsonObject second = client->request("get-logins", message);
    QCOMPARE(m_host->siteAsked, asked);
    for (const QJsonObject& answer : {first, second}) {
        if (offered) {
            QCOMPARE(answer.value("entries").toArray().size(), 1);
        } else {
            QCOMPARE(errorCode(answer), codeOf(BrowserProtocol::Error::ActionCancelledOrDenied));
            QVERIFY(!QJsonDocument(answer).toJson().contains("alice-secret"));
        }
    }
    // The answer is the site's alone.
    const QJsonObject other =
        client->request("get-logins", {{"url", "https://other.org"}, {"keys", client->keys()}});
    QCOMPARE(m_host->siteAsked, asked + 1);
    QCOMPARE(other.value("entries").toArray().size(), offered ? 1 : 0);
}

void TestBrowserProtocol::locked()
{
    const auto client = associatedClient();
    QVERIFY(client);
    m_host->lockVault();
    QCOMPARE(client->next().isEmpty(), true);
    QCOMPARE(client->notifications, QStringList{"database-locked"});

    const QString notOpened = codeOf(BrowserProtocol::Error::DatabaseNotOpened);
    QCOMPARE(errorCode(client->request("get-databasehash")), notOpened);
    QCOMPARE(errorCode(client->request("test-associate", {{"id", client->name}, {"key", client->idKey}})),
             notOpened);
    QCOMPARE(
        errorCode(client->request("get-logins", {{"url", "https://example.com"}, {"keys", client->keys()}})),
        notOpened);
    QCOMPARE(errorCode(client->request("generate-password")), notOpened);
    QCOMPARE(m_host->siteAsked, 0);
    // Keys may still be exchanged.
    Client fresh;
    QCOMPARE(fresh.exchangeKeys().value("success").toString(), "true");

    // Unlocked again, the association is read back from its file.
    QVERIFY(m_host->vault.open());
    m_host->unlocked = true;
    m_server->notifyUnlocked();
    QCOMPARE(client->request("test-associate", {{"id", client->name}, {"key", client->idKey}})
                 .value("success")
                 .toString(),
             "true");
    QVERIFY(client->notifications.contains("database-unlocked"));
}

void TestBrowserProtocol::lockFromBrowser()
{
    const auto client = associatedClient();
    QVERIFY(client);
    QCOMPARE(client->request("lock-database").value("success").toString(), "true");
    QVERIFY(!m_host->unlocked);
    QCOMPARE(client->notifications, QStringList{"database-locked"});
}

void TestBrowserProtocol::urlRules_data()
{
    QTest::addColumn<QString>("entryUrl");
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<bool>("matches");

    QTest::newRow("same site") << "https://example.com"
                               << "https://example.com/login" << true;
    QTest::newRow("no scheme in entry") << "example.com"
                                        << "https://example.com/" << true;
    QTest::newRow("other scheme") << "http://example.com"
                                  << "https://example.com" << false;
    QTest::newRow("default port") << "https://example.com:443"
                                  << "https://example.com/" << true;
    QTest::newRow("other port") << "https://example.com:8443"
                                << "https://example.com" << false;
    QTest::newRow("site serves subdomain") << "https://example.com"
                                           << "https://login.example.com" << true;
    QTest::newRow("site serves deep subdomain") << "https://example.com"
                                                << "https://a.b.example.com" << true;
    QTest::newRow("subdomain not sibling") << "https://a.example.com"
                                           << "https://b.example.com" << false;
    QTest::newRow("subdomain not site") << "https://login.example.com"
                                        << "https://example.com" << false;
    QTest::newRow("same subdomain") << "https://login.example.com"
                                    << "https://login.example.com/x" << true;
    QTest::newRow("suffix is no subdomain") << "https://example.com"
                                            << "https://badexample.com" << false;
    QTest::newRow("country second level") << "https://example.co.uk"
                                          << "https://www.example.co.uk" << true;
    QTest::newRow("not under co.uk") << "https://co.uk"
                                     << "https://example.co.uk" << false;
    QTest::newRow("address exact") << "http://192.168.1.1:8080"
                                   << "http://192.168.1.1:8080/admin" << true;
    QTest::newRow("address not parent") << "http://168.1.1"
                                        << "http://192.168.1.1" << false;
    QTest::newRow("host case") << "https://EXAMPLE.com"
                               << "https://example.COM" << true;
    QTest::newRow("empty entry URL") << ""
                                     << "https://example.com" << false;
}

void TestBrowserProtocol::urlRules()
{
    QFETCH(QString, entryUrl);
    QFETCH(QString, pageUrl);
    QFETCH(bool, matches);

    QCOMPARE(UrlMatch::matches(entryUrl, pageUrl), matches);
    // The index finds the same.
    EntryStore store;
    Entry other;
    other.url = "https://unrelated.net";
    store.append(other);
    Entry entry;
    entry.url = entryUrl;
    store.append(entry);
    LoginIndex index;
    index.refresh(store);
    QCOMPARE(index.matches(pageUrl), matches ? QList<qsizetype>{1} : QList<qsizetype>{});
    // It follows a change of the store.
    store.removeAt(1);
    index.refresh(store);
    QVERIFY(index.matches(pageUrl).isEmpty());
}

void TestBrowserProtocol::neverInBrowser()
{
    m_host->addEntry("Hidden", "https://example.com", "root", "hidden-secret", true, otpSecret);
    const auto client = associatedClient();
    QVERIFY(client);
    const QJsonObject answer =
        client->request("get-logins", {{"url", "https://example.com"}, {"keys", client->keys()}});
    const QJsonArray entries = answer.value("entries").toArray();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().toObject().value("name").toString(), "Example");
    QCOMPARE(m_host->siteAsked, 1);
    QVERIFY(!QJsonDocument(answer).toJson().contains("hidden-secret"));
    // Nor its code, nor a change of it.
    QCOMPARE(client->request("get-totp", {{"uuid", m_host->idOf("Hidden")}}).value("totp").toString(),
             QString());
    const QJsonObject changed = client->request("set-login", {{"url", "https://example.com"},
                                                              {"login", "root"},
                                                              {"password", "new"},
                                                              {"uuid", m_host->idOf("Hidden")}});
    QVERIFY(!changed.contains("success"));
    QCOMPARE(m_host->confirmAsked, 0);

    // An entry for a site that has only such entries is not worth a question.
    m_host->addEntry("Hidden only", "https://hidden.example.org", "x", "y", true);
    const QJsonObject none =
        client->request("get-logins", {{"url", "https://hidden.example.org"}, {"keys", client->keys()}});
    QCOMPARE(errorCode(none), codeOf(BrowserProtocol::Error::NoLoginsFound));
    QCOMPARE(m_host->siteAsked, 1);
}

void TestBrowserProtocol::keyChangeEndsAssociation()
{
    const auto client = associatedClient();
    QVERIFY(client);
    QCOMPARE(client->request("generate-password").value("success").toString(), "true");
    // New keys on the same connection: the association must be proved again.
    client->renewKeys();
    QCOMPARE(client->exchangeKeys().value("success").toString(), "true");
    QCOMPARE(errorCode(client->request("generate-password")),
             codeOf(BrowserProtocol::Error::AssociationFailed));
    QCOMPARE(client->request("test-associate", {{"id", client->name}, {"key", client->idKey}})
                 .value("success")
                 .toString(),
             "true");
    QCOMPARE(client->request("generate-password").value("success").toString(), "true");
}

void TestBrowserProtocol::otherUsersRefused_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<int>("exitCode"); // 0: answered, 1: refused

    QTest::newRow("own user") << false << 0;
    QTest::newRow("another user") << true << 1;
}

void TestBrowserProtocol::otherUsersRefused()
{
    QFETCH(bool, otherUser);
    QFETCH(int, exitCode);

    if (otherUser && ::geteuid() != 0)
        QSKIP("Needs root to connect as another user");
    // The socket file and its folder let anyone in, so that only the check
    // of the peer keeps another user out.
    const QString path = browserSocketPath();
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x7777)));
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ExeGroup | QFile::ExeOther));
    const std::string socketPath = QFile::encodeName(path).toStdString();
    const QByteArray frame = frameOf(R"({"action":"change-public-keys"})");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Plain system calls only, in the child of a Qt program.
        if (otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const platform::LocalHandle socket = platform::connectLocal(socketPath, 2000ms);
        if (socket == platform::invalidLocalHandle)
            ::_exit(2);
        platform::writeLocal(socket, frame.constData(), static_cast<std::size_t>(frame.size()), 2000ms);
        for (int i = 0; i < 300; ++i) {
            char buffer[256];
            std::size_t got = 0;
            const platform::LocalRead read = platform::readLocal(socket, buffer, sizeof buffer, &got);
            if (read == platform::LocalRead::Data)
                ::_exit(0);
            if (read == platform::LocalRead::Ended)
                ::_exit(1);
            ::usleep(10000);
        }
        ::_exit(4);
    }
    int status = 0;
    const QDeadlineTimer deadline(10000);
    while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), exitCode);
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestBrowserProtocol::messagesDuringAQuestion_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answeredAtOnce");
    // The extension's polls, which it gives up on after half a second, are
    // answered while the user thinks; anything else waits its turn.
    QTest::newRow("vault hash") << "get-databasehash" << true;
    QTest::newRow("association test") << "test-associate" << true;
    QTest::newRow("generator") << "generate-password" << false;
}

void TestBrowserProtocol::messagesDuringAQuestion()
{
    QFETCH(QString, action);
    QFETCH(bool, answeredAtOnce);
    m_host->associateWaitMs = 300;
    Client client;
    client.exchangeKeys();
    const QString idKey = QString::fromLatin1(b64(randomBytes(32)));
    const QByteArray firstNonce = randomBytes(24);
    const QByteArray secondNonce = randomBytes(24);
    QVERIFY(client.send(client.sealed(
        "associate", {{"key", QString::fromLatin1(b64(client.publicKey()))}, {"idKey", idKey}}, firstNonce)));
    // The second message comes while the question is asked.
    bool sent = false;
    m_host->duringQuestion = [&] { sent = client.send(client.sealed(action, {}, secondNonce)); };
    const QJsonObject firstAnswer = client.next();
    QVERIFY(sent);
    const QJsonObject secondAnswer = client.next();
    QCOMPARE(firstAnswer.value("action").toString(), answeredAtOnce ? action : QStringLiteral("associate"));
    QCOMPARE(secondAnswer.value("action").toString(), answeredAtOnce ? QStringLiteral("associate") : action);
    const QJsonObject associated = client.open(answeredAtOnce ? secondAnswer : firstAnswer, firstNonce);
    QCOMPARE(associated.value("action").toString(), "associate");
    QVERIFY(client.nonceChecked);
}

void TestBrowserProtocol::staleSocketReplaced()
{
    // A running server keeps its socket from a second one.
    FakeHost otherHost;
    BrowserServer second(otherHost);
    QVERIFY(!second.start());
    // The socket of a run that died is taken over.
    m_server.reset();
    const std::string path = QFile::encodeName(browserSocketPath()).toStdString();
    const platform::LocalHandle dead = platform::listenLocal(path);
    QVERIFY(dead != platform::invalidLocalHandle);
    platform::closeLocal(dead);
    QVERIFY(QFile::exists(browserSocketPath()));
    QVERIFY(second.start());
    otherHost.server = &second;
    Client client;
    QCOMPARE(client.exchangeKeys().value("success").toString(), "true");
}

QTEST_GUILESS_MAIN(TestBrowserProtocol)
#include "tst_browserprotocol.moc"

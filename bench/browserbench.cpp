// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's request for a page's logins against a vault of 100,000
// entries, the whole message as the window's server handles it: opening the
// box, the lookup, and the sealed answer. The index of logins is built at
// the first request; the figure is the median of the requests after it.

#include "benchentries.h"
#include "benchtiming.h"

#include "browser/associationstore.h"
#include "browser/browserhost.h"
#include "browser/browserprotocol.h"
#include "browser/urlmatch.h"
#include "sync/vaultsession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdio>

namespace {

constexpr int entryCount = 100000;
// An odd count gives a true middle: of 101 sorted times the median is the 51st.
constexpr int requests = 101;
constexpr double limitMs = 20.0;

// Answers each question at once and without a user, so that no timed request waits for a dialog:
// the vault counts as unlocked and access to a site is allowed.
class BenchHost final : public BrowserHost
{
public:
    explicit BenchHost(const QString& location) : vault(location) {}
    bool isUnlocked() const override { return true; }
    VaultSession& session() override { return vault; }
    // This name becomes the association's id, and the "id" in the get-logins request in main() has
    // to match it.
    QString askToAssociate(const QString&) override { return QStringLiteral("Bench"); }
    SiteAnswer askSiteAccess(const QString&, int) override { return {SiteDecision::Allow, false}; }
    bool confirmSaveLogin(const LoginToSave&, const QString&) override { return false; }
    bool saveLogin(const LoginToSave&, QString*) override { return false; }
    QString generatePassword() override { return {}; }
    void lockVault() override {}

    VaultSession vault;
};

// The browser's side of the conversation. It holds one key pair for its lifetime and the server's
// public key, which takeServerKey() must have stored before sealed() can encrypt anything.
class Client
{
public:
    Client() { crypto_box_keypair(m_public, m_secret); }

    QByteArray keyExchange() const
    {
        return QJsonDocument(QJsonObject{{"action", "change-public-keys"},
                                         {"publicKey", QString::fromLatin1(publicKey().toBase64())},
                                         {"nonce", QString::fromLatin1(nonce().toBase64())},
                                         {"clientID", "bench"}})
            .toJson(QJsonDocument::Compact);
    }
    void takeServerKey(const QByteArray& answer)
    {
        m_server = QByteArray::fromBase64(
            QJsonDocument::fromJson(answer).object().value("publicKey").toString().toLatin1());
    }
    // The action goes both inside the box and beside it in clear text. The message is taken by
    // value, so the insertion leaves the caller's object as it was and main() can seal the same
    // request again and again.
    QByteArray sealed(const QString& action, QJsonObject message) const
    {
        message.insert("action", action);
        const QByteArray plain = QJsonDocument(message).toJson(QJsonDocument::Compact);
        const QByteArray n = nonce();
        // The box is longer than its text by the 16 bytes of the authentication tag: 100 bytes of
        // JSON give a box of 116.
        QByteArray box(plain.size() + static_cast<qsizetype>(crypto_box_MACBYTES), Qt::Uninitialized);
        if (crypto_box_easy(reinterpret_cast<unsigned char*>(box.data()),
                            reinterpret_cast<const unsigned char*>(plain.constData()),
                            static_cast<unsigned long long>(plain.size()),
                            reinterpret_cast<const unsigned char*>(n.constData()),
                            reinterpret_cast<const unsigned char*>(m_server.constData()), m_secret) != 0)
            return {};
        // The nonce travels unencrypted because the receiver needs the same one to open the box.
        return QJsonDocument(QJsonObject{{"action", action},
                                         {"message", QString::fromLatin1(box.toBase64())},
                                         {"nonce", QString::fromLatin1(n.toBase64())}})
            .toJson(QJsonDocument::Compact);
    }
    QByteArray publicKey() const { return QByteArray(reinterpret_cast<const char*>(m_public), 32); }

private:
    static QByteArray nonce()
    {
        // crypto_box takes nonces of 24 bytes. A fresh random one for each message keeps a nonce
        // from being used twice with the same keys.
        QByteArray bytes(24, Qt::Uninitialized);
        randombytes_buf(bytes.data(), 24);
        return bytes;
    }
    unsigned char m_public[32];
    unsigned char m_secret[32];
    QByteArray m_server;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A negative result alone means failure; 1 says the library was already initialised. It has to
    // come before the first Client, whose constructor draws random keys.
    if (sodium_init() < 0)
        return 1;
    // Declared before the host, so it is destroyed after it and the folder outlives the vault that
    // uses it.
    QTemporaryDir folder;
    BenchHost host(folder.path() + QLatin1Char('/'));
    host.vault.setPassphrase(QStringLiteral("bench passphrase"));
    host.vault.startEmpty();
    // A fixed seed gives the same texts on each run, so figures can be compared; the entries' ids
    // still differ.
    QRandomGenerator random(29);
    // 99,997 random entries and the three below make 100,000. The random addresses end in
    // ".example", so the three are the only ones under example.com.
    benchentries::fill(host.vault.database(), entryCount - 3, random);
    host.vault.database().addEntry("Site", "alice", "one", "https://example.com", {}, false, Entry::newId());
    host.vault.database().addEntry("Login", "bob", "two", "https://login.example.com/", {}, false,
                                   Entry::newId());
    host.vault.database().addEntry("Other", "carol", "three", "https://other.example.com", {}, false,
                                   Entry::newId());

    AssociationStore associations;
    LoginIndex logins;
    BrowserProtocol protocol(host, associations, logins);
    Client client;
    // The keys are exchanged first, since the sealed messages that follow need the server's key.
    client.takeServerKey(protocol.handle(client.keyExchange()));
    // A second, temporary client serves only as a source of a valid public key. The association is
    // made with this key and the request below names it again.
    const QString idKey = QString::fromLatin1(Client().publicKey().toBase64());
    protocol.handle(client.sealed(
        "associate", {{"key", QString::fromLatin1(client.publicKey().toBase64())}, {"idKey", idKey}}));
    const QJsonObject request{{"url", "https://login.example.com/signin"},
                              {"keys", QJsonArray{QJsonObject{{"id", "Bench"}, {"key", idKey}}}}};

    QByteArray answer;
    // Sealing the first request is part of this figure; in the loop below it happens before the
    // clock starts, so the median covers handle() alone.
    const double firstMs = timeMs([&] { answer = protocol.handle(client.sealed("get-logins", request)); });
    // A sealed answer carries a "message" member. Without one the run ends here, so that quick
    // refusals are not measured as lookups.
    if (!answer.contains("\"message\"")) {
        std::printf("get-logins failed: %s\n", answer.constData());
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < requests; ++i) {
        // Sealed anew each time, so each request arrives with its own nonce as a browser's would.
        const QByteArray message = client.sealed("get-logins", request);
        times.push_back(timeMs([&] { answer = protocol.handle(message); }));
    }
    const double ms = median(times);
    std::printf("get-logins for a page against %d entries: first (builds the index) %.1f ms\n", entryCount,
                firstMs);
    std::printf("get-logins for a page against %d entries: median %.3f ms of %d (limit %.0f ms): %s\n",
                entryCount, ms, requests, limitMs, ms <= limitMs ? "met" : "missed");
    // The exit status carries the verdict to a calling script: exactly 20 ms still passes,
    // anything above gives 1.
    return ms <= limitMs ? 0 : 1;
}

#pragma once

#include "browser/browsercrypto.h"
#include "browser/nativeframe.h"
#include "platform/localsocket.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The extension's side of the window's browser server, over the real socket
// in the runtime folder: the key exchange, the sealed requests and the
// association. While it waits for an answer the event loop runs, so a
// server on the same thread (and its questions to the user) can answer.
class BrowserClient
{
public:
    BrowserClient();
    ~BrowserClient();
    BrowserClient(const BrowserClient&) = delete;
    BrowserClient& operator=(const BrowserClient&) = delete;

    bool isConnected() const;

    bool sendRaw(const QByteArray& bytes);
    bool send(const QByteArray& json);
    // The next answer, past notifications (kept in `notifications`); empty
    // when none comes in time or the server hung up (`ended`).
    QJsonObject next(int timeoutMs = 15000);
    QJsonObject roundTrip(const QByteArray& json);

    // change-public-keys; true when the server gave a key of its own.
    bool exchangeKeys();
    // A new key pair, as the extension makes at a reconnect.
    void renewKeys();

    // `message` with its action, sealed for the server, as the extension
    // frames it.
    QByteArray sealed(const QString& action, QJsonObject message, const QByteArray& nonce) const;
    // The text sealed in an answer to a request under `nonce`; nothing when
    // the answer holds no box or it does not open. The caller wipes it.
    std::optional<QByteArray> openedText(const QJsonObject& answer, const QByteArray& nonce);
    // The sealed request's answer, still as text, for the caller to wipe.
    std::optional<QByteArray> requestText(const QString& action, const QJsonObject& message = {});

    // Associates under the name the server gives; the identity key is kept.
    bool associate();
    // The keys a get-logins names: the association's.
    QJsonArray keys() const;

    QByteArray publicKey() const;

    platform::LocalHandle handle = platform::invalidLocalHandle;
    QStringList notifications;
    bool ended = false;
    // Whether the last answer's nonce was the request's plus one.
    bool nonceChecked = false;
    QString idKey;
    QString name;
    QByteArray serverKey;

private:
    std::unique_ptr<BrowserCrypto::KeyPair> m_keys;
    FrameReader m_reader;
};

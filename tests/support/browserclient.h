// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

// A connection to the window's browser server over the real socket in the
// runtime folder, framed as the extension's proxy frames it. While it waits
// for an answer the event loop runs, so a server on the same thread (and its
// questions to the user) can answer.
class BrowserConnection
{
public:
    BrowserConnection();
    ~BrowserConnection();
    BrowserConnection(const BrowserConnection&) = delete;
    BrowserConnection& operator=(const BrowserConnection&) = delete;

    bool sendRaw(const QByteArray& bytes);
    bool send(const QByteArray& json);
    // The next answer, past notifications (kept in `notifications`); empty
    // when none comes within `waitMs` or the server hung up (`ended`).
    QJsonObject next();
    QJsonObject roundTrip(const QByteArray& json);

    platform::LocalHandle handle = platform::invalidLocalHandle;
    QStringList notifications;
    bool ended = false;
    int waitMs = 5000;

private:
    FrameReader m_reader;
};

// The extension's side of the conversation, sealed with the program's own
// boxes: the key exchange, the sealed requests and the association.
class BrowserClient : public BrowserConnection
{
public:
    BrowserClient();

    bool isConnected() const;

    // change-public-keys; true when the server gave a key of its own.
    bool exchangeKeys();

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

    // Whether the last answer's nonce was the request's plus one.
    bool nonceChecked = false;
    QString idKey;
    QString name;
    QByteArray serverKey;

private:
    std::unique_ptr<BrowserCrypto::KeyPair> m_keys;
};

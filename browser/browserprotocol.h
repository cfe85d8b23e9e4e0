// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/browsercrypto.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

class AssociationStore;
class BrowserHost;
class LoginIndex;

// One connection's side of the extension's protocol: the keys it exchanged,
// the nonces it has seen, the association it proved, and every action it
// may ask for. What the connections share (the associations and the index
// of logins) belongs to the server.
class BrowserProtocol
{
public:
    // The error codes the extension knows.
    enum class Error {
        Unknown = 0,
        DatabaseNotOpened = 1,
        DatabaseHashNotReceived = 2,
        ClientPublicKeyNotReceived = 3,
        CannotDecryptMessage = 4,
        ActionCancelledOrDenied = 6,
        PublicKeyNotFound = 7,
        AssociationFailed = 8,
        KeyChangeFailed = 9,
        EncryptionKeyUnrecognized = 10,
        IncorrectAction = 12,
        EmptyMessageReceived = 13,
        NoUrlProvided = 14,
        NoLoginsFound = 15,
    };

    BrowserProtocol(BrowserHost& host, AssociationStore& associations, LoginIndex& logins);

    // The answer to one message, as JSON; empty when there is none.
    QByteArray handle(const QByteArray& json);

    // The level of the protocol the answers speak, as the extension checks it.
    static QString version();
    static QByteArray errorAnswer(const QString& action, Error error, const QString& requestId = QString());
    // The answer to a frame too large to read; the connection ends after it.
    static QByteArray tooLargeAnswer();
    static QByteArray lockedNotification();
    static QByteArray unlockedNotification();

private:
    QByteArray changePublicKeys(const QJsonObject& request);
    // The decrypted message's answer, or an error answer.
    QByteArray encrypted(const QString& action, const QJsonObject& request, const QString& requestId);
    QJsonObject dispatch(const QString& action, const QJsonObject& message, Error& error);

    QJsonObject associate(const QJsonObject& message, Error& error);
    QJsonObject testAssociate(const QJsonObject& message, Error& error);
    QJsonObject getLogins(const QJsonObject& message, Error& error);
    QJsonObject setLogin(const QJsonObject& message, Error& error);
    QJsonObject generatePassword(Error& error);
    QJsonObject getTotp(const QJsonObject& message, Error& error);
    QJsonObject lockDatabase(Error& error);

    // Loads the associations at the first request after an unlock; false
    // while the vault is locked.
    bool vaultReady();
    bool isAssociated() const;
    QJsonObject sealedAnswer(const QString& action, QJsonObject answer, const QByteArray& nonce);

    BrowserHost& m_host;
    AssociationStore& m_associations;
    LoginIndex& m_logins;
    BrowserCrypto::KeyPair m_keys;
    QByteArray m_clientKey;
    QString m_clientId;
    QSet<QByteArray> m_seenNonces;
    QString m_associatedName; // proved on this connection, under these keys
    QString m_associatedKey;
};

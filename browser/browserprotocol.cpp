// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browserprotocol.h"

#include "browser/associationstore.h"
#include "browser/browserhost.h"
#include "browser/urlmatch.h"
#include "sync/vaultsession.h"
#include "vault/secretwipe.h"
#include "vault/totp.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <sodium.h>

namespace {

// Answers the browser extension's JSON requests, one byte array in and one out, for a single
// connection. handle() reads the request; a key exchange must come first, since encrypted() needs
// the client's public key to open and seal the rest. An opened message goes through vaultReady()
// and dispatch() to its handler, whose answer is sealed under the request's nonce plus one, while
// errors go out unsealed. The connection's state is the client key, the nonces already used and
// the association the client last proved. Handlers that put a question to the user check the vault
// again afterwards, because it may have been locked meanwhile.
const QLatin1String trueText("true");
// Flags go out as the texts "true" and "false", not as JSON booleans.
const QLatin1String falseText("false");
// Custom fields the extension fills in pages are marked so by their name.
const QLatin1String pageFieldPrefix("KPH: ");

// There is no default case: Unknown breaks out to the last line, which also serves a value that is
// none of the enumerators.
QString errorText(BrowserProtocol::Error error)
{
    using E = BrowserProtocol::Error;
    switch (error) {
    case E::DatabaseNotOpened:
        return QStringLiteral("Database not opened");
    case E::DatabaseHashNotReceived:
        return QStringLiteral("Database hash not available");
    case E::ClientPublicKeyNotReceived:
        return QStringLiteral("Client public key not received");
    case E::CannotDecryptMessage:
        return QStringLiteral("Cannot decrypt message");
    case E::ActionCancelledOrDenied:
        return QStringLiteral("Action cancelled or denied");
    case E::PublicKeyNotFound:
        return QStringLiteral("Message encryption failed");
    case E::AssociationFailed:
        return QStringLiteral("Association failed");
    case E::KeyChangeFailed:
        return QStringLiteral("Key exchange was not successful");
    case E::EncryptionKeyUnrecognized:
        return QStringLiteral("Encryption key is not recognized");
    case E::IncorrectAction:
        return QStringLiteral("Incorrect action");
    case E::EmptyMessageReceived:
        return QStringLiteral("Empty message received");
    case E::NoUrlProvided:
        return QStringLiteral("No URL provided");
    case E::NoLoginsFound:
        return QStringLiteral("No logins found");
    case E::Unknown:
        break;
    }
    return QStringLiteral("Unknown error");
}

// Every answer and notification is serialized here, without line breaks or indentation.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Drops a decrypted message. Qt's JSON tree has no way to wipe what it
// holds; the decrypted text it was read from is wiped by the caller, and
// every secret taken out of it is wiped where it is used.
void wipeObject(QJsonObject& object)
{
    object = QJsonObject();
}

// Wipes a secret that only this side holds: one the host may still share
// (it kept a shallow copy) is the host's to wipe.
void wipeOwn(QString& secret)
{
    // Detached means that no other QString shares the buffer. Otherwise clear() only lets go of
    // this reference and leaves the other holder's text intact.
    if (secret.isDetached())
        wipeSecret(secret);
    else
        secret.clear();
}

QString suggestedName()
{
    // Padded with zeros to four digits, so 42 gives "Browser 0042". The number only makes a
    // suggestion to the user and need not be unique.
    return QStringLiteral("Browser %1")
        .arg(QRandomGenerator::system()->generate() % 10000, 4, 10, QLatin1Char('0'));
}

} // namespace

// The host is an abstract class used by reference, so it has to outlive this object.
BrowserProtocol::BrowserProtocol(BrowserHost& host, AssociationStore& associations, LoginIndex& logins)
    : m_host(host), m_associations(associations), m_logins(logins)
{
}

QString BrowserProtocol::version()
{
    // The extension enables its one-time codes and the program's own
    // password generator from this level on.
    return QStringLiteral("2.7.0");
}

// Goes out unsealed, so it also works before a key exchange and when sealing fails. The code is
// written as decimal text, and requestID is left out when the request had none.
QByteArray BrowserProtocol::errorAnswer(const QString& action, Error error, const QString& requestId)
{
    QJsonObject answer{
        {QStringLiteral("action"), action},
        {QStringLiteral("errorCode"), QString::number(static_cast<int>(error))},
        {QStringLiteral("error"), errorText(error)},
    };
    if (!requestId.isEmpty())
        answer.insert(QStringLiteral("requestID"), requestId);
    return compact(answer);
}

// Has neither action nor request ID, the same answer handle() gives for text that is not a JSON
// object.
QByteArray BrowserProtocol::tooLargeAnswer()
{
    return errorAnswer(QString(), Error::EmptyMessageReceived);
}

// Unsealed and without nonce or request ID, as it answers no request.
QByteArray BrowserProtocol::lockedNotification()
{
    return compact({{QStringLiteral("action"), QStringLiteral("database-locked")}});
}

QByteArray BrowserProtocol::unlockedNotification()
{
    return compact({{QStringLiteral("action"), QStringLiteral("database-unlocked")}});
}

// Sorts requests by their unsealed action: the key exchange is handled directly, and the known
// others go to encrypted(). Each path returns an answer, errors included.
QByteArray BrowserProtocol::handle(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return errorAnswer(QString(), Error::EmptyMessageReceived);
    const QJsonObject request = document.object();
    const QString action = request.value(QLatin1String("action")).toString();
    const QString requestId = request.value(QLatin1String("requestID")).toString();
    // toString() gives an empty string for a missing action and for one that is not a string, so
    // both end here.
    if (action.isEmpty())
        return errorAnswer(action, Error::IncorrectAction, requestId);
    if (action == QLatin1String("change-public-keys"))
        return changePublicKeys(request);
    // dispatch() has a branch for each of these names. A new action needs both: without an entry
    // here it is refused before its message is opened, and without a branch there it ends as an
    // incorrect action.
    static const QSet<QString> known = {
        QStringLiteral("get-databasehash"), QStringLiteral("associate"),
        QStringLiteral("test-associate"),   QStringLiteral("get-logins"),
        QStringLiteral("set-login"),        QStringLiteral("generate-password"),
        QStringLiteral("get-totp"),         QStringLiteral("lock-database"),
    };
    if (!known.contains(action))
        return errorAnswer(action, Error::IncorrectAction, requestId);
    return encrypted(action, request, requestId);
}

// Every check comes before the first change of state, so a refused exchange leaves the earlier
// client key and association in force.
QByteArray BrowserProtocol::changePublicKeys(const QJsonObject& request)
{
    const QString action = QStringLiteral("change-public-keys");
    const QString requestId = request.value(QLatin1String("requestID")).toString();
    // toLatin1() turns characters outside Latin-1 into a question mark, which is not in the base64
    // alphabet, so such text is refused and not silently altered into another key.
    const auto key =
        BrowserCrypto::fromBase64(request.value(QLatin1String("publicKey")).toString().toLatin1());
    if (!key || key->size() != BrowserCrypto::keySize)
        return errorAnswer(action, Error::ClientPublicKeyNotReceived, requestId);
    const auto nonce = BrowserCrypto::fromBase64(request.value(QLatin1String("nonce")).toString().toLatin1());
    // The nonce set is shared with encrypted(), so a nonce used for a sealed message cannot serve
    // for a key exchange, nor the other way round.
    if (!nonce || nonce->size() != BrowserCrypto::nonceSize || m_seenNonces.contains(*nonce) ||
        !m_keys.isValid())
        return errorAnswer(action, Error::KeyChangeFailed, requestId);
    m_seenNonces.insert(*nonce);
    // A new key is a new client: what the old one proved does not carry over.
    m_clientKey = *key;
    m_clientId = request.value(QLatin1String("clientID")).toString();
    m_associatedName.clear();
    m_associatedKey.clear();
    // This answer is not sealed, since the client needs the public key in it before it can open
    // anything. The nonce goes back plus one: one whose first byte is 05 returns with 06 there.
    QJsonObject answer{
        {QStringLiteral("action"), action},
        {QStringLiteral("version"), version()},
        {QStringLiteral("publicKey"), QString::fromLatin1(BrowserCrypto::toBase64(m_keys.publicKey()))},
        {QStringLiteral("nonce"),
         QString::fromLatin1(BrowserCrypto::toBase64(BrowserCrypto::incremented(*nonce)))},
        {QStringLiteral("success"), trueText},
    };
    if (!requestId.isEmpty())
        answer.insert(QStringLiteral("requestID"), requestId);
    return compact(answer);
}

// The order matters: nonce and message are checked and opened first, then the inner action is
// compared, and only then is the vault looked at. Up to the point where the message opens, a
// refusal changes no state.
QByteArray BrowserProtocol::encrypted(const QString& action, const QJsonObject& request,
                                      const QString& requestId)
{
    // The client key is empty until changePublicKeys() has succeeded once.
    if (m_clientKey.isEmpty())
        return errorAnswer(action, Error::ClientPublicKeyNotReceived, requestId);
    const auto nonce = BrowserCrypto::fromBase64(request.value(QLatin1String("nonce")).toString().toLatin1());
    // A repeated nonce is refused before decryption, so a recorded message sent a second time is
    // not carried out again.
    if (!nonce || nonce->size() != BrowserCrypto::nonceSize || m_seenNonces.contains(*nonce))
        return errorAnswer(action, Error::CannotDecryptMessage, requestId);
    const auto sealed =
        BrowserCrypto::fromBase64(request.value(QLatin1String("message")).toString().toLatin1());
    if (!sealed)
        return errorAnswer(action, Error::CannotDecryptMessage, requestId);
    // Opening needs the client's public key as well as our secret one, so success also shows that
    // the message was sealed by a holder of one of the two secret keys and arrived unchanged.
    std::optional<QByteArray> plain = BrowserCrypto::open(*sealed, *nonce, m_clientKey, m_keys);
    if (!plain)
        return errorAnswer(action, Error::CannotDecryptMessage, requestId);
    // Only a message that opened uses up its nonce: anyone may send garbage
    // under a nonce, only the client can seal one.
    m_seenNonces.insert(*nonce);
    QJsonParseError parseError;
    // object() is empty for valid JSON that is not an object. A sealed "[]" therefore passes the
    // parse check and fails the action comparison below.
    QJsonObject message = QJsonDocument::fromJson(*plain, &parseError).object();
    sodium_memzero(plain->data(), static_cast<std::size_t>(plain->size()));
    wipeSecret(*plain);
    if (parseError.error != QJsonParseError::NoError)
        return errorAnswer(action, Error::CannotDecryptMessage, requestId);
    // The outer action travels unsealed and could be altered on the way. The sealed one has to
    // agree with it, so a message sealed for "get-totp" cannot be run as "lock-database".
    if (message.value(QLatin1String("action")).toString() != action) {
        wipeObject(message);
        return errorAnswer(action, Error::IncorrectAction, requestId);
    }

    // Stays Unknown when a handler returns an empty object without setting an error.
    Error error = Error::Unknown;
    QJsonObject answer;
    if (!vaultReady())
        error = Error::DatabaseNotOpened;
    else
        answer = dispatch(action, message, error);
    wipeObject(message);
    // An empty object is how a handler reports failure. A successful one must therefore return at
    // least one member, even if its value is an empty string.
    if (answer.isEmpty())
        return errorAnswer(action, error, requestId);

    // The answer is sealed under the nonce plus one because both directions share one key in this
    // scheme, and a nonce must not be used twice under the same key.
    QJsonObject outer = sealedAnswer(action, std::move(answer), BrowserCrypto::incremented(*nonce));
    if (outer.isEmpty())
        return errorAnswer(action, Error::Unknown, requestId);
    if (!requestId.isEmpty())
        outer.insert(QStringLiteral("requestID"), requestId);
    return compact(outer);
}

// Takes the answer by value so that it can add the common members and drop it once serialized.
// Returns an empty object when sealing fails. A handler's own member called action, version, nonce
// or success would be overwritten.
QJsonObject BrowserProtocol::sealedAnswer(const QString& action, QJsonObject answer, const QByteArray& nonce)
{
    const QString nonceText = QString::fromLatin1(BrowserCrypto::toBase64(nonce));
    answer.insert(QStringLiteral("action"), action);
    answer.insert(QStringLiteral("version"), version());
    // The nonce stands both inside the sealed text and beside it: the client needs the outer one
    // to open the message and can compare it with the inner one.
    answer.insert(QStringLiteral("nonce"), nonceText);
    answer.insert(QStringLiteral("success"), trueText);
    QByteArray plain = compact(answer);
    wipeObject(answer);
    const QByteArray sealed = BrowserCrypto::seal(plain, nonce, m_clientKey, m_keys);
    // Wiped before the result is looked at, so the plain text is also gone when sealing failed.
    sodium_memzero(plain.data(), static_cast<std::size_t>(plain.size()));
    wipeSecret(plain);
    if (sealed.isEmpty())
        return {};
    return {
        {QStringLiteral("action"), action},
        {QStringLiteral("message"), QString::fromLatin1(BrowserCrypto::toBase64(sealed))},
        {QStringLiteral("nonce"), nonceText},
    };
}

// More than a query: on a locked vault it drops the associations and the login index, and on an
// unlocked one it loads the associations if they are not loaded yet. Handlers call it again after
// each question to the user, before they touch the session.
bool BrowserProtocol::vaultReady()
{
    if (!m_host.isUnlocked()) {
        m_associations.clear();
        m_logins.clear();
        return false;
    }
    if (!m_associations.isLoaded())
        m_associations.load(m_host.session());
    return true;
}

// Asks the store anew each time instead of keeping a flag, so an association that the store no
// longer holds stops counting at once. After a key exchange both name and key are empty.
bool BrowserProtocol::isAssociated() const
{
    return m_associations.isAssociated(m_associatedName, m_associatedKey);
}

// Runs only on an unlocked vault with its associations loaded. The actions before the association
// check either need no proof or, like get-logins, bring their own; those after it rely on what
// this connection proved earlier.
QJsonObject BrowserProtocol::dispatch(const QString& action, const QJsonObject& message, Error& error)
{
    if (action == QLatin1String("get-databasehash")) {
        const QString hash = m_associations.vaultHash();
        if (hash.isEmpty()) {
            error = Error::DatabaseHashNotReceived;
            return {};
        }
        return {{QStringLiteral("hash"), hash}};
    }
    if (action == QLatin1String("associate"))
        return associate(message, error);
    if (action == QLatin1String("test-associate"))
        return testAssociate(message, error);
    if (action == QLatin1String("lock-database"))
        return lockDatabase(error);
    if (action == QLatin1String("get-logins"))
        return getLogins(message, error);
    // The rest is for a client that proved its association on this
    // connection.
    if (!isAssociated()) {
        error = Error::AssociationFailed;
        return {};
    }
    if (action == QLatin1String("set-login"))
        return setLogin(message, error);
    if (action == QLatin1String("generate-password"))
        return generatePassword(error);
    if (action == QLatin1String("get-totp"))
        return getTotp(message, error);
    // Reached only by an action that handle() lets through and no branch above takes.
    error = Error::IncorrectAction;
    return {};
}

// Two keys are involved: `key` must be the one this connection already uses, while `idKey` is the
// lasting one that is stored under the name and shown again in later connections.
QJsonObject BrowserProtocol::associate(const QJsonObject& message, Error& error)
{
    const QString key = message.value(QLatin1String("key")).toString();
    const QString idKey = message.value(QLatin1String("idKey")).toString();
    const auto idKeyBytes = BrowserCrypto::fromBase64(idKey.toLatin1());
    // The client names its own public key, the one this connection uses.
    if (BrowserCrypto::fromBase64(key.toLatin1()) != m_clientKey || !idKeyBytes ||
        idKeyBytes->size() != BrowserCrypto::keySize) {
        error = Error::AssociationFailed;
        return {};
    }
    // Because of trimmed(), a name made only of spaces counts as a denial, like an empty one.
    const QString name = m_host.askToAssociate(suggestedName()).trimmed();
    // The question may have waited while the vault was locked.
    if (!vaultReady()) {
        error = Error::DatabaseNotOpened;
        return {};
    }
    if (name.isEmpty()) {
        error = Error::ActionCancelledOrDenied;
        return {};
    }
    if (!m_associations.associate(m_host.session(), name, idKey)) {
        error = Error::AssociationFailed;
        return {};
    }
    // Set only after the store accepted the association. From here on the connection passes
    // isAssociated() without a separate test-associate.
    m_associatedName = name;
    m_associatedKey = idKey;
    return {{QStringLiteral("hash"), m_associations.vaultHash()}, {QStringLiteral("id"), name}};
}

// Looks up a name and key from an earlier association. When they do not match, whatever this
// connection proved before stays in place.
QJsonObject BrowserProtocol::testAssociate(const QJsonObject& message, Error& error)
{
    const QString name = message.value(QLatin1String("id")).toString();
    const QString key = message.value(QLatin1String("key")).toString();
    if (!m_associations.isAssociated(name, key)) {
        error = Error::AssociationFailed;
        return {};
    }
    m_associatedName = name;
    m_associatedKey = key;
    return {{QStringLiteral("hash"), m_associations.vaultHash()}, {QStringLiteral("id"), name}};
}

// Asks for no association. Both caches are dropped here at once and not left to the next
// vaultReady().
QJsonObject BrowserProtocol::lockDatabase(Error& error)
{
    Q_UNUSED(error)
    m_host.lockVault();
    m_associations.clear();
    m_logins.clear();
    // The hash is empty, but the member must be there: an empty object would be reported as an
    // error.
    return {{QStringLiteral("hash"), QString()}};
}

// Goes through proof, site, matching entries and the user's permission in that order, so the user
// is asked only when there is something to offer.
QJsonObject BrowserProtocol::getLogins(const QJsonObject& message, Error& error)
{
    // The keys the extension holds for this vault: one that is associated
    // is proof enough.
    QString provedName;
    // The first associated pair wins. It also becomes the connection's association, so a set-login
    // or get-totp that follows needs no further proof.
    for (const QJsonValue& pair : message.value(QLatin1String("keys")).toArray()) {
        const QString name = pair.toObject().value(QLatin1String("id")).toString();
        const QString key = pair.toObject().value(QLatin1String("key")).toString();
        if (m_associations.isAssociated(name, key)) {
            provedName = name;
            m_associatedName = name;
            m_associatedKey = key;
            break;
        }
    }
    if (provedName.isEmpty()) {
        error = Error::AssociationFailed;
        return {};
    }
    const QString url = message.value(QLatin1String("url")).toString();
    const QString site = UrlMatch::siteOf(url);
    if (site.isEmpty()) {
        error = Error::NoUrlProvided;
        return {};
    }

    // Collects copies of the matching entries, without those kept from the browser. The index is
    // refreshed first because matches() returns positions in the entry list, which would point at
    // the wrong entries after a change. The store is fetched anew on each call for the same
    // reason.
    const auto found = [&] {
        const EntryStore& entries = m_host.session().database().entries();
        m_logins.refresh(entries);
        QList<Entry> offered;
        for (const qsizetype i : m_logins.matches(url)) {
            Entry entry = entries.entry(i);
            if (!entry.neverInBrowser())
                offered.append(std::move(entry));
        }
        return offered;
    };
    QList<Entry> offered = found();
    // Captures the list by reference, so on every return it wipes what the list holds by then,
    // including the second collection made after a question.
    const auto wipeOffered = qScopeGuard([&] {
        for (Entry& entry : offered)
            wipeSecret(entry.password);
    });
    if (offered.isEmpty()) {
        error = Error::NoLoginsFound;
        return {};
    }
    // Has three states: true and false are remembered decisions, and no value means that the user
    // has to be asked.
    std::optional<bool> allowed = m_associations.siteAllowed(site);
    if (!allowed) {
        const SiteAnswer answer = m_host.askSiteAccess(site, static_cast<int>(offered.size()));
        // Checked before the answer is used, since both remembering the site and collecting the
        // entries again need the session.
        if (!vaultReady()) {
            error = Error::DatabaseNotOpened;
            return {};
        }
        allowed = answer.decision == SiteDecision::Allow;
        // A denial is stored as well as a permission, so a remembered "no" also spares the user
        // the question.
        if (answer.remember)
            m_associations.rememberSite(m_host.session(), site, *allowed);
        // The vault may have changed while the user was asked.
        for (Entry& entry : offered)
            wipeSecret(entry.password);
        offered = found();
    }
    if (!*allowed) {
        error = Error::ActionCancelledOrDenied;
        return {};
    }

    QJsonArray list;
    // Read once, so all one-time codes in the answer belong to the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const Entry& entry : offered) {
        // The values are matched to the members of BrowserLogin by position, so a change of order
        // there must be followed here.
        BrowserLogin login{entry.id, entry.title, entry.user, entry.password, QString(), entry.fields()};
        if (const Totp::Parsed otp = Totp::parse(entry.otp()))
            login.totpAvailable = Totp::code(otp.parameters, now);
        QJsonArray fields;
        for (CustomField& field : login.fields) {
            // The prefix stays in the name that is sent: "KPH: pin" goes out under exactly that
            // name. The comparison is case-sensitive and includes the space, so "KPH:pin" is not
            // sent.
            if (field.name.startsWith(pageFieldPrefix))
                fields.append(QJsonObject{{field.name, field.value}});
            // Wiped for every field, including those that were not sent.
            wipeSecret(field.value);
        }
        // The first tag serves as the group; an entry without tags gets an empty one.
        const QStringList tags = entry.tags();
        list.append(QJsonObject{
            {QStringLiteral("login"), login.user},
            {QStringLiteral("name"), login.title},
            {QStringLiteral("password"), login.password},
            {QStringLiteral("uuid"), login.entryId},
            {QStringLiteral("group"), tags.isEmpty() ? QString() : tags.first()},
            {QStringLiteral("totp"), login.totpAvailable},
            {QStringLiteral("expired"), falseText},
            {QStringLiteral("skipAutoSubmit"), falseText},
            {QStringLiteral("stringFields"), fields},
        });
        wipeSecret(login.password);
        wipeSecret(login.totpAvailable);
    }
    // The count is text too, so two entries give "2".
    return {
        {QStringLiteral("count"), QString::number(list.size())},
        {QStringLiteral("entries"), list},
        {QStringLiteral("hash"), m_associations.vaultHash()},
        {QStringLiteral("id"), provedName},
    };
}

QJsonObject BrowserProtocol::setLogin(const QJsonObject& message, Error& error)
{
    LoginToSave login;
    login.url = message.value(QLatin1String("url")).toString();
    login.submitUrl = message.value(QLatin1String("submitUrl")).toString();
    login.user = message.value(QLatin1String("login")).toString();
    login.password = message.value(QLatin1String("password")).toString();
    login.entryId = message.value(QLatin1String("uuid")).toString();
    // Declared after `login`, so it runs while the password still exists, on each return below.
    const auto wipePassword = qScopeGuard([&] { wipeOwn(login.password); });
    if (UrlMatch::siteOf(login.url).isEmpty()) {
        error = Error::NoUrlProvided;
        return {};
    }
    // Stays empty for a new entry, which is how the host tells an addition from a replacement in
    // its question.
    QString existingTitle;
    if (!login.entryId.isEmpty()) {
        const std::optional<Entry> existing = m_host.session().database().entry(login.entryId);
        // Only an entry the browser may see can be changed from it.
        if (!existing || existing->neverInBrowser()) {
            error = Error::NoLoginsFound;
            return {};
        }
        existingTitle = existing->title;
    }
    const bool confirmed = m_host.confirmSaveLogin(login, existingTitle);
    // Comes before the look at `confirmed`: a "yes" given while the vault was being locked must
    // not lead to a save.
    if (!vaultReady()) {
        error = Error::DatabaseNotOpened;
        return {};
    }
    if (!confirmed) {
        error = Error::ActionCancelledOrDenied;
        return {};
    }
    QString newId;
    if (!m_host.saveLogin(login, &newId)) {
        error = Error::Unknown;
        return {};
    }
    // Here `error` is a member of the answer with the text "success"; real failures are reported
    // through the `error` parameter and an empty object.
    return {
        {QStringLiteral("count"), QJsonValue()},
        {QStringLiteral("entries"), QJsonValue()},
        {QStringLiteral("error"), QStringLiteral("success")},
        {QStringLiteral("hash"), m_associations.vaultHash()},
    };
}

QJsonObject BrowserProtocol::generatePassword(Error& error)
{
    QString password = m_host.generatePassword();
    const auto wipePassword = qScopeGuard([&] { wipeOwn(password); });
    if (password.isEmpty()) {
        error = Error::Unknown;
        return {};
    }
    // The answer is built before the guard runs. Should the two share the text, wipeOwn() only
    // lets go of it and the answer keeps the password.
    return {{QStringLiteral("password"), password}};
}

// An unknown ID, an entry kept from the browser and an entry without a one-time code all give an
// empty code and not an error.
QJsonObject BrowserProtocol::getTotp(const QJsonObject& message, Error& error)
{
    Q_UNUSED(error)
    const std::optional<Entry> entry =
        m_host.session().database().entry(message.value(QLatin1String("uuid")).toString());
    QString code;
    if (entry && !entry->neverInBrowser()) {
        if (const Totp::Parsed otp = Totp::parse(entry->otp()))
            code = Totp::code(otp.parameters, QDateTime::currentSecsSinceEpoch());
    }
    QJsonObject answer{{QStringLiteral("totp"), code}};
    // Must follow the building of the answer, which takes the code from this string.
    wipeSecret(code);
    return answer;
}

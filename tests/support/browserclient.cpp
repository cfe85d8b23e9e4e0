// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/browserclient.h"

#include "browser/browsersocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QList>
#include <QRandomGenerator>

using namespace std::chrono_literals;

namespace {

// `size` random bytes, a multiple of four.
QByteArray randomBytes(int size)
{
    // The division drops any remainder, while the copy below takes the full size. A size of 10
    // would give two words, 8 bytes, and the copy would read 2 bytes past them.
    QList<quint32> words(size / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), size);
}

QString base64Text(const QByteArray& bytes)
{
    return QString::fromLatin1(BrowserCrypto::toBase64(bytes));
}

// A value that is missing or not a string is decoded as empty text, and text that fromBase64()
// rejects becomes an empty array, so callers notice bad input by its size or by a failed
// comparison.
QByteArray bytesOf(const QJsonValue& value)
{
    return BrowserCrypto::fromBase64(value.toString().toLatin1()).value_or(QByteArray());
}

} // namespace

BrowserConnection::BrowserConnection()
{
    handle = platform::connectLocal(QFile::encodeName(browserSocketPath()).toStdString(), 2000ms);
}

BrowserConnection::~BrowserConnection()
{
    platform::closeLocal(handle);
}

bool BrowserConnection::sendRaw(const QByteArray& bytes)
{
    return platform::writeLocal(handle, bytes.constData(), static_cast<std::size_t>(bytes.size()), 2000ms);
}

bool BrowserConnection::send(const QByteArray& json)
{
    return sendRaw(frameOf(json));
}

// Waits for the next frame that is not a lock notification; those go to the notifications list, so
// that one arriving between a request and its answer is not taken for the answer. An empty object
// means timeout, a closed connection or a frame that holds no JSON object.
QJsonObject BrowserConnection::next()
{
    const QDeadlineTimer deadline(waitMs);
    QByteArray frame;
    while (!deadline.hasExpired()) {
        // Frames already buffered are used up before the socket is read again, since one read may
        // bring several; an incomplete one stays in the reader until later reads finish it.
        if (m_reader.next(frame) == FrameReader::State::Frame) {
            const QJsonObject object = QJsonDocument::fromJson(frame).object();
            const QString action = object.value(QLatin1String("action")).toString();
            if (action == QLatin1String("database-locked") || action == QLatin1String("database-unlocked")) {
                notifications.append(action);
                continue;
            }
            return object;
        }
        // Lets Qt objects living in this thread handle their events while this loop waits; without
        // it they would stand still until next() returns.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buffer[65536];
        std::size_t got = 0;
        const platform::LocalRead read = platform::readLocal(handle, buffer, sizeof buffer, &got);
        if (read == platform::LocalRead::Data) {
            m_reader.feed(buffer, got);
        } else if (read == platform::LocalRead::Ended) {
            // Tells a closed connection from a timeout, as both return an empty object.
            ended = true;
            return {};
        }
    }
    return {};
}

// Answers are not matched to requests: the first frame that is no notification counts, so an
// unread earlier answer would be taken for this one.
QJsonObject BrowserConnection::roundTrip(const QByteArray& json)
{
    return send(json) ? next() : QJsonObject();
}

BrowserClient::BrowserClient() : m_keys(std::make_unique<BrowserCrypto::KeyPair>()) {}

bool BrowserClient::isConnected() const
{
    return handle != platform::invalidLocalHandle && m_keys->isValid();
}

// Has to come before any sealed request, because sealed() and openedText() use the serverKey
// stored here. The result depends on the key's size alone; a wrong answer nonce shows only in
// nonceChecked.
bool BrowserClient::exchangeKeys()
{
    const QByteArray nonce = randomBytes(BrowserCrypto::nonceSize);
    const QJsonObject answer = roundTrip(QJsonDocument(QJsonObject{
                                                           {"action", "change-public-keys"},
                                                           {"publicKey", base64Text(publicKey())},
                                                           {"nonce", base64Text(nonce)},
                                                           {"clientID", "client"},
                                                       })
                                             .toJson(QJsonDocument::Compact));
    serverKey = bytesOf(answer.value("publicKey"));
    nonceChecked = answer.value("nonce").toString() == base64Text(BrowserCrypto::incremented(nonce));
    return serverKey.size() == BrowserCrypto::keySize;
}

QByteArray BrowserClient::sealed(const QString& action, QJsonObject message, const QByteArray& nonce) const
{
    // Replaces any "action" the message already has, so the sealed one equals the one sent in
    // clear.
    message.insert("action", action);
    const QByteArray plain = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const QByteArray box = BrowserCrypto::seal(plain, nonce, serverKey, *m_keys);
    if (box.isEmpty())
        return {};
    return QJsonDocument(QJsonObject{
                             {"action", action},
                             {"message", base64Text(box)},
                             {"nonce", base64Text(nonce)},
                             {"clientID", "client"},
                         })
        .toJson(QJsonDocument::Compact);
}

// Opens the box with the nonce the answer carries, so a nonce that is not the request's plus one
// clears nonceChecked but does not by itself stop the opening. Without a "message" nonceChecked
// keeps its earlier value.
std::optional<QByteArray> BrowserClient::openedText(const QJsonObject& answer, const QByteArray& nonce)
{
    if (!answer.contains("message"))
        return std::nullopt;
    const QByteArray answerNonce = bytesOf(answer.value("nonce"));
    nonceChecked = answerNonce == BrowserCrypto::incremented(nonce);
    return BrowserCrypto::open(bytesOf(answer.value("message")), answerNonce, serverKey, *m_keys);
}

std::optional<QByteArray> BrowserClient::requestText(const QString& action, const QJsonObject& message)
{
    const QByteArray nonce = randomBytes(BrowserCrypto::nonceSize);
    return openedText(roundTrip(sealed(action, message, nonce)), nonce);
}

bool BrowserClient::associate()
{
    idKey = base64Text(randomBytes(BrowserCrypto::keySize));
    const std::optional<QByteArray> answer =
        requestText("associate", {{"key", base64Text(publicKey())}, {"idKey", idKey}});
    if (!answer)
        return false;
    const QJsonObject inner = QJsonDocument::fromJson(*answer).object();
    name = inner.value("id").toString();
    // Success is expected as the text "true"; a JSON boolean would read as an empty string and
    // count as failure.
    return inner.value("success").toString() == QLatin1String("true") && !name.isEmpty();
}

QJsonArray BrowserClient::keys() const
{
    return {QJsonObject{{"id", name}, {"key", idKey}}};
}

QByteArray BrowserClient::publicKey() const
{
    return m_keys->publicKey();
}

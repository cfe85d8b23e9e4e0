// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/totp.h"

#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>

namespace Totp {

namespace {

// Turns the stored text of a one-time code into Parameters, and Parameters into codes or back into
// a URI. parse() trims the text and hands it to parseUri() or parseSecret(); both take the secret
// through normalisedBase32(), and problems travel back as a Fault inside Parsed. code() normalises
// the secret once more, decodes it and computes an HMAC over the number of the time step. No
// function keeps state between calls, so they can be called in any order.
const QLatin1String uriScheme("otpauth");
const QLatin1String uriType("totp");

struct AlgorithmName
{
    Algorithm algorithm;
    QLatin1String name;
};
// SHA1 has to stay first: nameOf() falls back to the front entry for a value it does not find.
// parseUri() matches names against the same table, so what uri() writes can be read back.
constexpr std::array<AlgorithmName, 3> algorithmNames{{
    {Algorithm::Sha1, QLatin1String("SHA1")},
    {Algorithm::Sha256, QLatin1String("SHA256")},
    {Algorithm::Sha512, QLatin1String("SHA512")},
}};

QLatin1String nameOf(Algorithm algorithm)
{
    for (const AlgorithmName& known : algorithmNames)
        if (known.algorithm == algorithm)
            return known.name;
    return algorithmNames.front().name;
}

const EVP_MD* digestOf(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::Sha1:
        return EVP_sha1();
    case Algorithm::Sha256:
        return EVP_sha256();
    case Algorithm::Sha512:
        return EVP_sha512();
    }
    // Reached only by a value outside the enum; code() answers the null with an empty string.
    return nullptr;
}

// The value of a Base32 letter (RFC 4648 alphabet, upper case), or -1.
int base32Value(QChar character)
{
    const char16_t c = character.unicode();
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    // The digits follow the 26 letters: '2' is 26 and '7' is 31.
    if (c >= u'2' && c <= u'7')
        return c - u'2' + 26;
    return -1;
}

// The secret as authenticators show and take it: blanks are for reading,
// case does not matter, and padding may be cut off. Empty when it is no
// Base32 at all.
QString normalisedBase32(const QString& text)
{
    QString letters;
    // Room for the whole text up front keeps append() from moving the buffer, which would leave
    // partial copies of the secret in freed memory.
    letters.reserve(text.size());
    for (const QChar character : text)
        if (!character.isSpace())
            letters.append(character.toUpper());
    // Only trailing padding goes; a '=' between letters stays and fails the alphabet check below.
    while (letters.endsWith(QLatin1Char('=')))
        letters.chop(1);
    // Eight letters carry five bytes; a group can only end after 2, 4, 5 or
    // 7 letters, where a whole byte ends.
    const qsizetype rest = letters.size() % 8;
    bool valid = rest != 1 && rest != 3 && rest != 6;
    for (const QChar character : letters)
        valid = valid && base32Value(character) >= 0;
    // Wiping also empties the string, and that is how callers learn that the text was no Base32.
    if (!valid)
        wipeSecret(letters);
    return letters;
}

// Decodes normalised Base32; the caller wipes the result.
QByteArray decodeBase32(const QString& letters)
{
    QByteArray bytes;
    bytes.reserve(letters.size() * 5 / 8);
    // Holds the bits not yet written out. At most 7 are left over before a letter adds 5, so the
    // older bits that shift out at the top no longer matter. "MY" is 12 and 24: 12 * 32 + 24 = 408
    // with 10 bits, and 408 >> 2 gives the byte 102; the last 2 bits are dropped. Letters must
    // have passed normalisedBase32(), as a -1 would set every bit.
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar character : letters) {
        buffer = (buffer << 5) | static_cast<quint32>(base32Value(character));
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(static_cast<char>((buffer >> bits) & 0xffu));
        }
    }
    buffer = 0;
    return bytes;
}

Parsed failed(Fault fault)
{
    Parsed parsed;
    parsed.fault = fault;
    return parsed;
}

Parsed parseSecret(const QString& text)
{
    // Everything but the secret keeps its default, which parseUri() then overrides where the URI
    // says otherwise.
    Parsed parsed;
    parsed.parameters.secret = normalisedBase32(text);
    if (parsed.parameters.secret.isEmpty())
        parsed.fault = Fault::BadBase32;
    return parsed;
}

Parsed parseUri(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(uriScheme, Qt::CaseInsensitive) != 0 ||
        url.host().compare(uriType, Qt::CaseInsensitive) != 0)
        return failed(Fault::NotTotpUri);

    QString secret;
    QString algorithm;
    QString digits;
    QString period;
    QString issuer;
    bool hasSecret = false;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const QString name = key.toLower();
        // The first secret counts, even an empty one, while for the other keys the last one wins.
        // Keys the code does not know are skipped.
        if (name == QLatin1String("secret") && !hasSecret) {
            secret = value;
            hasSecret = true;
        } else if (name == QLatin1String("algorithm")) {
            algorithm = value;
        } else if (name == QLatin1String("digits")) {
            digits = value;
        } else if (name == QLatin1String("period")) {
            period = value;
        } else if (name == QLatin1String("issuer")) {
            issuer = value;
        }
    }
    // Covers every return from here on. The parsed secret survives the wipe because
    // normalisedBase32() builds a string of its own.
    const SecretGuard<QString> secretGuard(secret);
    if (secret.trimmed().isEmpty())
        return failed(Fault::MissingSecret);
    Parsed parsed = parseSecret(secret);
    if (!parsed)
        return parsed;

    Parameters& parameters = parsed.parameters;
    // An absent or empty option keeps the default. A bad one returns a fresh Parsed from failed(),
    // so no half-read parameters reach the caller.
    if (!algorithm.isEmpty()) {
        const auto known =
            std::find_if(algorithmNames.begin(), algorithmNames.end(), [&](const AlgorithmName& n) {
                return algorithm.compare(n.name, Qt::CaseInsensitive) == 0;
            });
        if (known == algorithmNames.end())
            return failed(Fault::UnknownAlgorithm);
        parameters.algorithm = known->algorithm;
    }
    if (!digits.isEmpty()) {
        bool number = false;
        // toInt() also refuses trailing text and numbers too large for an int, so "6x" ends as
        // BadDigits.
        parameters.digits = digits.toInt(&number);
        if (!number || parameters.digits < 6 || parameters.digits > 8)
            return failed(Fault::BadDigits);
    }
    if (!period.isEmpty()) {
        bool number = false;
        parameters.period = period.toInt(&number);
        if (!number || parameters.period <= 0)
            return failed(Fault::BadPeriod);
    }
    parameters.issuer = issuer;
    parameters.label = url.path(QUrl::FullyDecoded);
    if (parameters.label.startsWith(QLatin1Char('/')))
        parameters.label.remove(0, 1);
    return parsed;
}

} // namespace

QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::Empty:
        return QCoreApplication::translate("Totp", "There is no one-time code secret.");
    case Fault::NotTotpUri:
        return QCoreApplication::translate(
            "Totp", "The one-time code is neither an otpauth://totp/ address nor a Base32 secret.");
    case Fault::MissingSecret:
        return QCoreApplication::translate("Totp", "The one-time code address has no secret.");
    case Fault::BadBase32:
        return QCoreApplication::translate(
            "Totp", "The one-time code secret is not valid Base32 (letters A to Z and digits 2 to 7).");
    case Fault::UnknownAlgorithm:
        return QCoreApplication::translate("Totp",
                                           "The one-time code algorithm must be SHA1, SHA256 or SHA512.");
    case Fault::BadDigits:
        return QCoreApplication::translate("Totp", "A one-time code must have 6, 7 or 8 digits.");
    case Fault::BadPeriod:
        return QCoreApplication::translate(
            "Totp", "The one-time code period must be a whole number of seconds above 0.");
    }
    return QString();
}

Parsed parse(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return failed(Fault::Empty);
    // The scheme is tested first, so that an otpauth address of another type is refused in
    // parseUri(), and any other address below is reported as a wrong address instead of as bad
    // Base32.
    if (text.startsWith(uriScheme + QLatin1String("://"), Qt::CaseInsensitive))
        return parseUri(text);
    if (text.contains(QLatin1String("://")))
        return failed(Fault::NotTotpUri);
    return parseSecret(text);
}

QString code(const Parameters& parameters, qint64 unixTime)
{
    // Normalised again because Parameters can be filled in without parse().
    QString letters = normalisedBase32(parameters.secret);
    const SecretGuard<QString> lettersGuard(letters);
    const EVP_MD* digest = digestOf(parameters.algorithm);
    // The period is checked before it divides. Nine digits is the most that works: 10^9 fits the
    // 32-bit modulus below, 10^10 does not.
    if (letters.isEmpty() || !digest || parameters.period <= 0 || parameters.digits < 1 ||
        parameters.digits > 9)
        return QString();

    // Time steps counted from the epoch, rounded down also before it.
    qint64 step = unixTime / parameters.period;
    // Division rounds towards zero: -1 / 30 is 0 with remainder -1, so the step becomes -1.
    // Without this, the periods on both sides of the epoch would share a code.
    if (unixTime % parameters.period < 0)
        --step;
    std::array<unsigned char, 8> counter{};
    // Filled from the back, as the HMAC input is the step in big-endian order: step 1 is seven
    // zero bytes and then a 1.
    for (int i = 7; i >= 0; --i) {
        counter[static_cast<std::size_t>(i)] = static_cast<unsigned char>(step & 0xff);
        step >>= 8;
    }

    QByteArray key = decodeBase32(letters);
    const SecretGuard<QByteArray> keyGuard(key);
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int macLength = 0;
    // The offset taken from the MAC is at most 15 and four bytes are read from there, up to index
    // 18; 20 bytes, the length of SHA-1, keep that inside the result.
    if (!HMAC(digest, key.constData(), static_cast<int>(key.size()), counter.data(), counter.size(),
              mac.data(), &macLength) ||
        macLength < 20) {
        wipeSecret(mac.data(), mac.size());
        return QString();
    }

    // Dynamic truncation: 31 bits from where the last nibble points.
    const unsigned int offset = mac[macLength - 1] & 0x0fu;
    // A last byte of 0x5a points to bytes 10 to 13. The top bit is masked off, so the number is
    // the same whether read as signed or unsigned.
    const quint32 binary =
        (static_cast<quint32>(mac[offset] & 0x7fu) << 24) | (static_cast<quint32>(mac[offset + 1]) << 16) |
        (static_cast<quint32>(mac[offset + 2]) << 8) | static_cast<quint32>(mac[offset + 3]);
    wipeSecret(mac.data(), mac.size());
    quint32 modulus = 1;
    for (int i = 0; i < parameters.digits; ++i)
        modulus *= 10;
    // With 6 digits the modulus is 1,000,000, and 5,000,042 becomes "000042"; without the fill the
    // leading zeros would be lost.
    return QStringLiteral("%1").arg(binary % modulus, parameters.digits, 10, QLatin1Char('0'));
}

int secondsLeft(const Parameters& parameters, qint64 unixTime)
{
    if (parameters.period <= 0)
        return 0;
    // With a period of 30, second 59 is 29 into its step and has 1 left, while second 60 starts a
    // new one with 30. A negative remainder is lifted so that the steps match those of code().
    qint64 into = unixTime % parameters.period;
    if (into < 0)
        into += parameters.period;
    return static_cast<int>(parameters.period - into);
}

QString uri(const Parameters& parameters)
{
    QUrl url;
    url.setScheme(uriScheme);
    url.setHost(uriType);
    url.setPath(QLatin1Char('/') + parameters.label);
    QUrlQuery query;
    // The returned text carries the secret readably, so the caller has to treat it as one. A
    // secret that is not Base32 comes out as an empty item.
    query.addQueryItem(QStringLiteral("secret"), normalisedBase32(parameters.secret));
    // Query items are taken as already percent-encoded: an issuer spelled "A%26B" would otherwise
    // be read back as "A&B".
    if (!parameters.issuer.isEmpty())
        query.addQueryItem(QStringLiteral("issuer"), QString(QUrl::toPercentEncoding(parameters.issuer)));
    query.addQueryItem(QStringLiteral("algorithm"), nameOf(parameters.algorithm));
    query.addQueryItem(QStringLiteral("digits"), QString::number(parameters.digits));
    query.addQueryItem(QStringLiteral("period"), QString::number(parameters.period));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace Totp

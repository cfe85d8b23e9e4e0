#include "vault/passwordgenerator.h"

#include "vault/crypto.h"
#include "vault/secretwipe.h"

#include <cstdint>
#include <cstring>

const QString& PasswordGenerator::alphabet()
{
    static const QString characters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?)(/%#!?)=");
    return characters;
}

QString PasswordGenerator::failureText(Failure failure)
{
    switch (failure) {
    case Failure::None:
        break;
    case Failure::LengthOutOfRange:
        return QStringLiteral("The length must be from 1 to %1.").arg(maxLength);
    case Failure::NoRandomBytes:
        return QStringLiteral("Failure generating random bytes. Abort.");
    }
    return {};
}

PasswordGenerator::PasswordGenerator(RandomSource randomSource) : m_randomSource(std::move(randomSource))
{
    if (!m_randomSource)
        m_randomSource = [](unsigned char* buffer, int count) { return Crypto().randomBytes(buffer, count); };
}

QString PasswordGenerator::generate(int length, Failure* failure) const
{
    const auto failed = [failure](Failure why) {
        if (failure)
            *failure = why;
        return QString();
    };
    if (length < 1 || length > maxLength)
        return failed(Failure::LengthOutOfRange);

    // Each alphabet position owns bucketWidth consecutive 15-bit numbers; the
    // few numbers above the last full bucket are drawn again, so every
    // position is equally likely.
    const int alphabetSize = static_cast<int>(alphabet().size());
    const int bucketWidth = maxLength / alphabetSize;
    const int acceptanceLimit = bucketWidth * alphabetSize;

    QString password;
    password.reserve(length);
    while (password.size() < length) {
        unsigned char bytes[4];
        if (m_randomSource(bytes, sizeof bytes) != 1) {
            wipeSecret(password);
            return failed(Failure::NoRandomBytes);
        }
        std::uint32_t number;
        std::memcpy(&number, bytes, sizeof number);
        const int drawn = static_cast<int>(number & 0x7fff);
        if (drawn >= acceptanceLimit)
            continue;
        password.append(alphabet().at(drawn / bucketWidth));
    }
    if (failure)
        *failure = Failure::None;
    return password;
}

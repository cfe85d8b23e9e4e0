#include "vault/passwordgenerator.h"

#include "vault/crypto.h"

#include <QMessageBox>

#include <cstdint>
#include <cstring>

const QString& PasswordGenerator::alphabet()
{
    static const QString characters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?)(/%#!?)=");
    return characters;
}

PasswordGenerator::PasswordGenerator(QWidget* parent, RandomSource randomSource)
    : m_parent(parent), m_randomSource(std::move(randomSource))
{
    if (!m_randomSource)
        m_randomSource = [](unsigned char* buffer, int count) { return Crypto().randomBytes(buffer, count); };
}

QString PasswordGenerator::generate(int length) const
{
    if (length < 1 || length > maxLength)
        return {};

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
            QMessageBox::critical(m_parent, QStringLiteral("Quillmarte"),
                                  QStringLiteral("Failure generating random bytes. Abort."), QMessageBox::Ok);
            return {};
        }
        std::uint32_t number;
        std::memcpy(&number, bytes, sizeof number);
        const int drawn = static_cast<int>(number & 0x7fff);
        if (drawn >= acceptanceLimit)
            continue;
        password.append(alphabet().at(drawn / bucketWidth));
    }
    return password;
}

#pragma once

#include <QString>

#include <functional>

// Random passwords drawn uniformly by position from a fixed alphabet.
class PasswordGenerator
{
public:
    // Fills the buffer with count random bytes; returns 1 on success, as RAND_bytes does.
    using RandomSource = std::function<int(unsigned char* buffer, int count)>;

    enum class Failure { None, LengthOutOfRange, NoRandomBytes };

    static const QString& alphabet();
    static constexpr int maxLength = 32767;

    // Why generate() gave nothing, in words for the user; empty for None.
    static QString failureText(Failure failure);

    // Without a source, OpenSSL's random generator is used.
    explicit PasswordGenerator(RandomSource randomSource = {});

    // Exactly length characters, or an empty string when the length is out
    // of range or the random source failed; `failure` then tells which.
    QString generate(int length, Failure* failure = nullptr) const;

private:
    RandomSource m_randomSource;
};

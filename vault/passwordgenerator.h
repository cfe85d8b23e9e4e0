#pragma once

#include <QString>

#include <functional>

class QWidget;

// Random passwords drawn uniformly by position from a fixed alphabet.
class PasswordGenerator
{
public:
    // Fills the buffer with count random bytes; returns 1 on success, as RAND_bytes does.
    using RandomSource = std::function<int(unsigned char* buffer, int count)>;

    static const QString& alphabet();
    static constexpr int maxLength = 32767;

    // The parent receives the error box. Without a source, OpenSSL's random generator is used.
    explicit PasswordGenerator(QWidget* parent, RandomSource randomSource = {});

    // Exactly length characters, or an empty string when the length is out
    // of range or the random source failed.
    QString generate(int length) const;

private:
    QWidget* m_parent;
    RandomSource m_randomSource;
};

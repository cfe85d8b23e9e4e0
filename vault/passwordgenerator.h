// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/settingskeys.h"

#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

// What Generate Password makes. The defaults give the fixed alphabet at the
// stored length, as the generator always has.
struct GeneratorOptions
{
    int length = SettingsKeys::DefaultPasswordLength;
    bool upperCase = true;
    bool lowerCase = true;
    bool digits = true;
    bool symbols = true;
    bool excludeLookAlikes = false;
    bool everyClass = false; // at least one character of each chosen class

    bool passphrase = false; // words from a list instead of characters
    int wordCount = SettingsKeys::DefaultPassphraseWords;
    QString separator = SettingsKeys::DefaultPassphraseSeparator;

    static constexpr int maxWordCount = 40;

    int classCount() const;

    static GeneratorOptions fromSettings(const QSettings& settings);
    void store(QSettings& settings) const;
};

// Random passwords drawn uniformly by position from a fixed alphabet, or a
// part of it, and passphrases drawn uniformly from a word list.
class PasswordGenerator
{
public:
    // Fills the buffer with count random bytes; returns 1 on success, as RAND_bytes does.
    using RandomSource = std::function<int(unsigned char* buffer, int count)>;

    enum class Failure {
        None,
        LengthOutOfRange,
        NoRandomBytes,
        NoClassChosen,
        TooShortForClasses,
        WordCountOutOfRange,
        NoWords,
    };

    static const QString& alphabet();
    // Characters left out on request because they are easily mistaken for
    // one another.
    static const QString& lookAlikes();
    // The alphabet's positions that the options keep, in alphabet order.
    static QString alphabetFor(const GeneratorOptions& options);
    static constexpr int maxLength = 32767;

    // Why generate() gave nothing, in words for the user; empty for None.
    static QString failureText(Failure failure);
    // Why the options can make nothing, without drawing; None when they can.
    static Failure check(const GeneratorOptions& options);

    // Without a source, OpenSSL's random generator is used.
    explicit PasswordGenerator(RandomSource randomSource = {});

    // Exactly length characters, or an empty string when the length is out
    // of range or the random source failed; `failure` then tells which.
    QString generate(int length, Failure* failure = nullptr) const;

    // Characters as the options choose them; words from `words` when the
    // options ask for a passphrase.
    QString generate(const GeneratorOptions& options, const QStringList& words = {},
                     Failure* failure = nullptr) const;

private:
    // A number from 0 to size - 1, every one equally likely; -1 when the
    // source failed. size is at most maxLength.
    int drawIndex(int size) const;
    QString drawCharacters(const QString& characters, int length, bool everyClass,
                           const GeneratorOptions& options, Failure* failure) const;
    QString drawWords(const QStringList& words, int count, const QString& separator, Failure* failure) const;

    RandomSource m_randomSource;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/passwordgenerator.h"

#include "vault/crypto.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdint>
#include <cstring>

namespace {

// Turns a set of options into a random password or passphrase. The options can be loaded from and
// saved to QSettings; check() refuses those that can make nothing, and generate() then sends the
// rest either to the character path, over the alphabet cut down to the chosen classes, or to the
// word path. Both paths take their random numbers one index at a time from drawIndex() and wipe
// what they have built if the source fails. A failure gives an empty string, with the reason in
// the optional Failure.
bool isUpperCase(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool isLowerCase(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whatever is not an ASCII letter or digit counts as a symbol, so a character falls in exactly one
// class; an accented letter would be a symbol.
bool isSymbol(QChar c)
{
    return !isUpperCase(c) && !isLowerCase(c) && !isDigit(c);
}

bool chosen(const GeneratorOptions& options, QChar c)
{
    return (options.upperCase && isUpperCase(c)) || (options.lowerCase && isLowerCase(c)) ||
           (options.digits && isDigit(c)) || (options.symbols && isSymbol(c));
}

// True when the text has a character of every class the options choose.
bool holdsEveryClass(const QString& text, const GeneratorOptions& options)
{
    // A class that was not chosen starts as found, so only the chosen ones can hold the result
    // back: with digits alone chosen, "a7" passes on its 7.
    bool upper = !options.upperCase;
    bool lower = !options.lowerCase;
    bool digit = !options.digits;
    bool symbol = !options.symbols;
    for (QChar c : text) {
        upper = upper || isUpperCase(c);
        lower = lower || isLowerCase(c);
        digit = digit || isDigit(c);
        symbol = symbol || isSymbol(c);
    }
    return upper && lower && digit && symbol;
}

} // namespace

int GeneratorOptions::classCount() const
{
    return int(upperCase) + int(lowerCase) + int(digits) + int(symbols);
}

// A key that is absent takes the default given here. Nothing is range-checked: a length that is
// not a number becomes 0, which check() later refuses.
GeneratorOptions GeneratorOptions::fromSettings(const QSettings& settings)
{
    using namespace SettingsKeys;
    GeneratorOptions options;
    options.length = settings.value(PasswordLength, DefaultPasswordLength).toInt();
    options.upperCase = settings.value(PasswordUpperCase, true).toBool();
    options.lowerCase = settings.value(PasswordLowerCase, true).toBool();
    options.digits = settings.value(PasswordDigits, true).toBool();
    options.symbols = settings.value(PasswordSymbols, true).toBool();
    options.excludeLookAlikes = settings.value(PasswordNoLookAlikes, false).toBool();
    options.everyClass = settings.value(PasswordEveryClass, false).toBool();
    options.passphrase = settings.value(GeneratePassphrase, false).toBool();
    options.wordCount = settings.value(PassphraseWords, DefaultPassphraseWords).toInt();
    options.separator = settings.value(PassphraseSeparator, DefaultPassphraseSeparator).toString();
    return options;
}

// Writes the fields of both modes whichever is active, so switching between characters and words
// keeps the other mode's choices. The keys must stay the same as those in fromSettings().
void GeneratorOptions::store(QSettings& settings) const
{
    using namespace SettingsKeys;
    settings.setValue(PasswordLength, length);
    settings.setValue(PasswordUpperCase, upperCase);
    settings.setValue(PasswordLowerCase, lowerCase);
    settings.setValue(PasswordDigits, digits);
    settings.setValue(PasswordSymbols, symbols);
    settings.setValue(PasswordNoLookAlikes, excludeLookAlikes);
    settings.setValue(PasswordEveryClass, everyClass);
    settings.setValue(GeneratePassphrase, passphrase);
    settings.setValue(PassphraseWords, wordCount);
    settings.setValue(PassphraseSeparator, separator);
}

const QString& PasswordGenerator::alphabet()
{
    // 72 positions: 26 + 26 letters, 10 digits and 10 symbols. "?" and ")" stand there twice, and
    // since draws are by position each comes up twice as often as another character.
    static const QString characters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?)(/%#!?)=");
    return characters;
}

const QString& PasswordGenerator::lookAlikes()
{
    static const QString characters = QStringLiteral("0Oo1lI|");
    return characters;
}

// Repeated characters are kept, so their double weight carries over. Each class keeps some
// characters even without the look-alikes (digits keep 2 to 9), so one chosen class is enough for
// a result that is not empty, which drawIndex() needs as its divisor.
QString PasswordGenerator::alphabetFor(const GeneratorOptions& options)
{
    QString characters;
    for (QChar c : alphabet()) {
        if (chosen(options, c) && !(options.excludeLookAlikes && lookAlikes().contains(c)))
            characters.append(c);
    }
    return characters;
}

QString PasswordGenerator::failureText(Failure failure)
{
    switch (failure) {
    case Failure::None:
        break;
    case Failure::LengthOutOfRange:
        return QCoreApplication::translate("PasswordGenerator", "The length must be from 1 to %1.")
            .arg(maxLength);
    case Failure::NoRandomBytes:
        return QCoreApplication::translate("PasswordGenerator", "Failure generating random bytes. Abort.");
    case Failure::NoClassChosen:
        return QCoreApplication::translate("PasswordGenerator", "Choose at least one kind of character.");
    case Failure::TooShortForClasses:
        return QCoreApplication::translate(
            "PasswordGenerator", "The length must be at least the number of kinds of character chosen.");
    case Failure::WordCountOutOfRange:
        return QCoreApplication::translate("PasswordGenerator", "The number of words must be from 1 to %1.")
            .arg(GeneratorOptions::maxWordCount);
    case Failure::NoWords:
        return QCoreApplication::translate("PasswordGenerator", "There is no word list to draw words from.");
    }
    return {};
}

PasswordGenerator::Failure PasswordGenerator::check(const GeneratorOptions& options)
{
    // The character options are not looked at for a passphrase, so a bad length cannot block one.
    // The word list is not known here; drawWords() checks it.
    if (options.passphrase) {
        if (options.wordCount < 1 || options.wordCount > GeneratorOptions::maxWordCount)
            return Failure::WordCountOutOfRange;
        return Failure::None;
    }
    if (options.length < 1 || options.length > maxLength)
        return Failure::LengthOutOfRange;
    if (options.classCount() == 0)
        return Failure::NoClassChosen;
    // Three characters cannot hold four classes; without this refusal drawCharacters() would use
    // up all its attempts in vain.
    if (options.everyClass && options.length < options.classCount())
        return Failure::TooShortForClasses;
    return Failure::None;
}

PasswordGenerator::PasswordGenerator(RandomSource randomSource) : m_randomSource(std::move(randomSource))
{
    // Calling an empty std::function throws, so the default source is put in here and drawIndex()
    // can call without a test.
    if (!m_randomSource)
        m_randomSource = [](unsigned char* buffer, int count) { return Crypto().randomBytes(buffer, count); };
}

// Each index owns bucketWidth consecutive 15-bit numbers; the few numbers
// above the last full bucket are drawn again, so every index is equally
// likely. A remainder would favour the low indexes.
int PasswordGenerator::drawIndex(int size) const
{
    // For the 72 positions a bucket is 32767 / 72 = 455 wide and the limit is 455 * 72 = 32760: a
    // drawn 455 gives index 1, 32759 gives 71, and 32760 to 32767 are drawn again. The size must
    // be from 1 to maxLength: 0 would divide by zero, and a larger one would make the limit 0 and
    // the loop endless.
    const int bucketWidth = maxLength / size;
    const int acceptanceLimit = bucketWidth * size;
    for (;;) {
        unsigned char bytes[4];
        if (m_randomSource(bytes, sizeof bytes) != 1)
            return -1;
        // Only the low 15 bits are used, 0 to 32767. The byte order of the machine decides which
        // bytes they come from, but not how evenly they are spread.
        std::uint32_t number;
        std::memcpy(&number, bytes, sizeof number);
        const int drawn = static_cast<int>(number & 0x7fff);
        if (drawn < acceptanceLimit)
            return drawn / bucketWidth;
    }
}

QString PasswordGenerator::generate(int length, Failure* failure) const
{
    if (length < 1 || length > maxLength) {
        if (failure)
            *failure = Failure::LengthOutOfRange;
        return {};
    }
    // The default options only fill the parameter: with everyClass false they are never read.
    return drawCharacters(alphabet(), length, false, GeneratorOptions(), failure);
}

QString PasswordGenerator::generate(const GeneratorOptions& options, const QStringList& words,
                                    Failure* failure) const
{
    // Must come before any drawing: the two paths below rely on the ranges and on the alphabet not
    // being empty.
    const Failure problem = check(options);
    if (problem != Failure::None) {
        if (failure)
            *failure = problem;
        return {};
    }
    if (options.passphrase)
        return drawWords(words, options.wordCount, options.separator, failure);
    return drawCharacters(alphabetFor(options), options.length, options.everyClass, options, failure);
}

// A password missing a chosen class is thrown away whole and drawn again:
// placing the missing characters afterwards would make some positions more
// likely to hold them.
QString PasswordGenerator::drawCharacters(const QString& characters, int length, bool everyClass,
                                          const GeneratorOptions& options, Failure* failure) const
{
    const int size = static_cast<int>(characters.size());
    // Only a source that is not random fails the check this often.
    constexpr int maxAttempts = 10000;
    QString password;
    // Room for the whole password at once, so that appending does not move it and leave a part
    // behind in freed memory.
    password.reserve(length);
    for (int attempt = 1;; ++attempt) {
        while (password.size() < length) {
            const int index = drawIndex(size);
            if (index < 0) {
                wipeSecret(password);
                if (failure)
                    *failure = Failure::NoRandomBytes;
                return {};
            }
            password.append(characters.at(index));
        }
        // Four characters with all four classes chosen are the hardest case: about 6 draws in 100
        // pass with the full alphabet, so 10000 attempts are ample.
        if (!everyClass || holdsEveryClass(password, options))
            break;
        wipeSecret(password);
        // Running out of attempts is reported like a failed source, since the caller can do no
        // more about one than the other.
        if (attempt == maxAttempts) {
            if (failure)
                *failure = Failure::NoRandomBytes;
            return {};
        }
        // The wiped string may have lost its room, and the next attempt must not grow step by step
        // either.
        password.reserve(length);
    }
    // Set on success too, so a variable the caller uses again does not keep an earlier reason.
    if (failure)
        *failure = Failure::None;
    return password;
}

QString PasswordGenerator::drawWords(const QStringList& words, int count, const QString& separator,
                                     Failure* failure) const
{
    const auto failed = [failure](Failure why) {
        if (failure)
            *failure = why;
        return QString();
    };
    // drawIndex() can tell apart at most maxLength words, and an empty list would have it divide
    // by zero.
    if (words.isEmpty() || words.size() > maxLength)
        return failed(Failure::NoWords);
    qsizetype longest = 0;
    for (const QString& word : words)
        longest = qMax(longest, word.size());
    // Grown in place only, so no copy of a part is left behind in freed memory.
    QString passphrase;
    // Enough for the longest outcome: three words of up to 5 characters with a one-character
    // separator reserve 18 and use at most 17.
    passphrase.reserve(count * (longest + separator.size()));
    for (int drawn = 0; drawn < count; ++drawn) {
        // Each word is drawn from the full list, so the same word can come up more than once.
        const int index = drawIndex(static_cast<int>(words.size()));
        if (index < 0) {
            wipeSecret(passphrase);
            return failed(Failure::NoRandomBytes);
        }
        if (drawn > 0)
            passphrase.append(separator);
        passphrase.append(words.at(index));
    }
    if (failure)
        *failure = Failure::None;
    return passphrase;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/generatoroptions.h"
#include "vault/passwordgenerator.h"
#include "vault/settingskeys.h"
#include "vault/wordlist.h"

#include <QtTest>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include <sys/stat.h>

// QtTest keeps table cells in QVariant, so both types must be registered as metatypes before
// addColumn and QFETCH use them. The macro has to stand at global scope.
Q_DECLARE_METATYPE(PasswordGenerator::Failure)
Q_DECLARE_METATYPE(GeneratorOptions)

namespace {

// The four classes share no character, and together they hold 26 + 26 + 10 + 8 = 70, the number of
// different characters the tests expect from the full alphabet. The positions-by-classes table
// below depends on them staying disjoint.
const QString upperCase = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString lowerCase = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString digits = QStringLiteral("0123456789");
const QString symbols = QStringLiteral("?)(/%#!=");

// Gives false when either string is empty, so an empty class counts as not present.
bool containsAny(const QString& text, const QString& characters)
{
    for (QChar c : text) {
        if (characters.contains(c))
            return true;
    }
    return false;
}

// Hands out the 15-bit numbers 0, 1, 2, ... in turn, with noise in the bits
// the generator must ignore, and counts the draws.
struct CountingSource
{
    quint32 next = 0;
    int draws = 0;
    // Multiplying by an odd number is reversible modulo 32768, so 32768 draws still give each
    // 15-bit number exactly once. An even stride would repeat some numbers and skip others.
    quint32 stride = 1; // an odd stride goes through all numbers in another order

    // The returned function keeps a pointer to this struct, so the struct must outlive the
    // generator and stay where it is. In return, a test can read or change next and draws while
    // the generator is in use.
    PasswordGenerator::RandomSource source()
    {
        return [this](unsigned char* buffer, int count) {
            const quint32 number = next * stride;
            // The low 15 bits carry the number, and bit 15 and the upper half carry the noise.
            // With stride 1 and next 3 the value is 0x5A5A8003, which must count as 3. After 32767
            // the low bits start again at 0.
            const quint32 value = (number & 0x7fff) | 0x5A5A0000u | ((next & 1u) << 15);
            ++next;
            ++draws;
            // The value is four bytes long, so a request for more than four would read past it.
            std::memcpy(buffer, &value, static_cast<size_t>(count));
            // 1 reports success to the generator; the failing sources further down return 0.
            return 1;
        };
    }
};

// The value a chi-square statistic with `freedom` degrees exceeds by chance
// once in about 100,000 runs (Wilson and Hilferty's approximation).
double chiSquareLimit(int freedom)
{
    // 4.265 is the point a standard normal variable exceeds with probability of about 0.00001.
    const double z = 4.265;
    const double k = freedom;
    // For 9 degrees, 2 / (9 * 9) is 0.0247 and its root 0.157, so the bracket is 1 - 0.0247 +
    // 4.265 * 0.157 = 1.645. Its cube times 9 gives a limit of about 40.1. The freedom must be at
    // least 1, as it is a divisor.
    return k * std::pow(1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k)), 3.0);
}

} // namespace

class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data();
    void lengths();
    void everyPositionOwnsEqualShare();
    void realSourceIsRoughlyUniform();
    void failingSourceGivesNothingAndTellsWhy_data();
    void failingSourceGivesNothingAndTellsWhy();

    void defaultOptionsGiveTheFixedAlphabet();
    void characterOptionsOverManyOutputs_data();
    void characterOptionsOverManyOutputs();
    void passphrasesOverManyOutputs_data();
    void passphrasesOverManyOutputs();
    void characterDistribution_data();
    void characterDistribution();
    void everyClassLeavesPositionsAlike();
    void noModuloBias_data();
    void noModuloBias();
    void refusedOptions_data();
    void refusedOptions();
    void optionsInSettings();
    void wordList_data();
    void wordList();
    void wordListOnlyFromBoundedRegularFile_data();
    void wordListOnlyFromBoundedRegularFile();

private:
    // The folder and the lists written into it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString writeList(const QString& name, const QByteArray& content);
};

void TestPasswordGenerator::lengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::addColumn<PasswordGenerator::Failure>("failure");
    using Failure = PasswordGenerator::Failure;
    QTest::newRow("default") << 26 << 26 << Failure::None;
    QTest::newRow("one") << 1 << 1 << Failure::None;
    QTest::newRow("zero") << 0 << 0 << Failure::LengthOutOfRange;
    QTest::newRow("negative") << -5 << 0 << Failure::LengthOutOfRange;
    // 32767 and 32768 are the two sides of the upper limit, as 1 and 0 are of the lower one. A
    // refused length must give an empty password, not a shortened one.
    QTest::newRow("largest") << 32767 << 32767 << Failure::None;
    QTest::newRow("too long") << 32768 << 0 << Failure::LengthOutOfRange;
}

void TestPasswordGenerator::lengths()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    QFETCH(PasswordGenerator::Failure, failure);
    // Starts with a failure that no row expects, so the comparison passes only if generate()
    // writes the result, None included.
    PasswordGenerator::Failure reported = PasswordGenerator::Failure::NoRandomBytes;
    const QString password = PasswordGenerator().generate(length, &reported);
    QCOMPARE(password.size(), expected);
    QCOMPARE(reported, failure);
    QCOMPARE(PasswordGenerator::failureText(reported).isEmpty(), failure == PasswordGenerator::Failure::None);
    for (QChar c : password)
        QVERIFY2(PasswordGenerator::alphabet().contains(c), qPrintable(QString(c)));
}

// Fed every 15-bit number once (with noise in the unused high bits), the
// generator must give each of the 72 positions exactly 455 characters and
// drop the 8 numbers above the last full bucket.
void TestPasswordGenerator::everyPositionOwnsEqualShare()
{
    QCOMPARE(PasswordGenerator::alphabet().size(), 72);
    quint32 next = 0;
    int draws = 0;
    // Captures next and draws by reference, so the test can set the source back to a chosen number
    // later and go on with the same generator.
    PasswordGenerator generator([&](unsigned char* buffer, int count) {
        const quint32 value = (next & 0x7fff) | 0xA5A50000u | ((next & 1u) << 15);
        ++next;
        std::memcpy(buffer, &value, static_cast<size_t>(count));
        ++draws;
        return 1;
    });
    // 72 positions * 455 numbers = 32760, which also fits into one call, since the largest length
    // is 32767. Equal draws and characters then show that no number below 32760 was rejected.
    const QString password = generator.generate(32760);
    QCOMPARE(password.size(), 32760);
    QCOMPARE(draws, 32760);

    QHash<QChar, int> counts;
    for (QChar c : password)
        ++counts[c];
    // 72 positions but 70 different characters, because ? and ) each stand in the alphabet twice.
    // They collect 2 * 455 = 910 and the others 455.
    QCOMPARE(counts.size(), 70);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const bool doubled = it.key() == QLatin1Char('?') || it.key() == QLatin1Char(')');
        QCOMPARE(it.value(), doubled ? 910 : 455);
    }

    // The numbers 32760..32767 are thrown away, so the next character comes
    // from the draw after them.
    next = 32760;
    draws = 0;
    QCOMPARE(generator.generate(1), QStringLiteral("a"));
    // Eight rejected numbers and then 32768, whose low 15 bits are 0, make nine draws. Number 0
    // belongs to the first position, the letter a.
    QCOMPARE(draws, 9);
}

void TestPasswordGenerator::realSourceIsRoughlyUniform()
{
    const int perPosition = 2000;
    const PasswordGenerator generator;
    QHash<QChar, int> counts;
    for (int chunk = 0; chunk < 8; ++chunk) {
        // Each chunk asks for 72 * 2000 / 8 = 18000 characters. The whole sample of 144000 would
        // be over the length limit of a single call.
        for (QChar c : generator.generate(72 * perPosition / 8))
            ++counts[c];
    }
    QCOMPARE(counts.size(), 70);
    // A standard deviation is about 45 here; 15 % is far outside chance.
    const int tolerance = perPosition * 15 / 100;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const bool doubled = it.key() == QLatin1Char('?') || it.key() == QLatin1Char(')');
        const int expected = doubled ? 2 * perPosition : perPosition;
        // A single position may miss 2000 by 300, more than six standard deviations. A doubled
        // character is expected 4000 times and may miss by 600, which is wider still in
        // deviations, since the spread grows only with the square root of the count.
        QVERIFY2(qAbs(it.value() - expected) <= (doubled ? 2 : 1) * tolerance,
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
    }
}

void TestPasswordGenerator::failingSourceGivesNothingAndTellsWhy_data()
{
    QTest::addColumn<int>("successfulDraws");
    QTest::newRow("first draw fails") << 0;
    QTest::newRow("fails midway") << 10;
}

// Generation stops at the first failed draw; the generator shows nothing
// itself, it tells its caller why.
void TestPasswordGenerator::failingSourceGivesNothingAndTellsWhy()
{
    QFETCH(int, successfulDraws);
    int draws = 0;
    PasswordGenerator generator([&](unsigned char* buffer, int count) {
        // A zeroed buffer is the number 0, which is never above the last full bucket. No draw is
        // rejected, so the draw count depends only on where the source fails.
        std::memset(buffer, 0, static_cast<size_t>(count));
        // The counter goes up on the failing call too. With 10 successful draws, the eleventh
        // returns 0 and draws ends at 11, well before the 26 characters are complete.
        return draws++ < successfulDraws ? 1 : 0;
    });
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::None;
    // The characters already made before the failure must not come back as a shorter password.
    QCOMPARE(generator.generate(26, &failure), QString());
    QCOMPARE(failure, PasswordGenerator::Failure::NoRandomBytes);
    QCOMPARE(PasswordGenerator::failureText(failure),
             QStringLiteral("Failure generating random bytes. Abort."));
    QCOMPARE(draws, successfulDraws + 1);
}

// Returns the full path, or an empty string if the file cannot be opened or written. QVERIFY
// cannot be used here because it leaves the function without a value. Opening for writing
// truncates, so rows may use the same name again.
QString TestPasswordGenerator::writeList(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Nothing stored and nothing chosen gives what Generate Password always
// gave: the same draws make the same password, from the whole alphabet.
void TestPasswordGenerator::defaultOptionsGiveTheFixedAlphabet()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QSettings empty(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const GeneratorOptions stored = GeneratorOptions::fromSettings(empty);
    QCOMPARE(stored.length, 26);
    QVERIFY(!stored.passphrase);
    QCOMPARE(PasswordGenerator::alphabetFor(stored), PasswordGenerator::alphabet());

    CountingSource plain;
    CountingSource withOptions;
    // Both sources start at the same number, so the two passwords match only if both calls map
    // numbers to characters alike. The equal draw counts below also rule out extra draws hidden
    // behind the same text.
    plain.next = withOptions.next = 1234;
    const QString expected = PasswordGenerator(plain.source()).generate(26);
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::NoRandomBytes;
    QCOMPARE(PasswordGenerator(withOptions.source()).generate(stored, {}, &failure), expected);
    QCOMPARE(failure, PasswordGenerator::Failure::None);
    QCOMPARE(withOptions.draws, plain.draws);
}

void TestPasswordGenerator::characterOptionsOverManyOutputs_data()
{
    QTest::addColumn<GeneratorOptions>("options");
    QTest::addColumn<QString>("present"); // classes every output holds: U, L, D, S
    QTest::addColumn<QString>("absent");  // classes no output holds

    QTest::newRow("all classes, every one") << characterOptions(12, "ULDS", false, true) << "ULDS"
                                            << "";
    QTest::newRow("all classes, shortest for every one") << characterOptions(4, "ULDS", false, true) << "ULDS"
                                                         << "";
    QTest::newRow("no look-alikes, every one") << characterOptions(8, "ULDS", true, true) << "ULDS"
                                               << "";
    // Nothing is listed as present because this row does not require every class. Sixteen letters
    // lack one of the two cases with a chance of 2 / 65536, so among 10,000 passwords that would
    // turn up in about one run out of four.
    QTest::newRow("letters only") << characterOptions(16, "UL") << ""
                                  << "DS";
    // Digits are present here without being required, since no other class can fill a position.
    QTest::newRow("digits only") << characterOptions(6, "D") << "D"
                                 << "ULS";
    QTest::newRow("lower case and symbols, every one") << characterOptions(3, "LS", true, true) << "LS"
                                                       << "UD";
    QTest::newRow("upper case without look-alikes") << characterOptions(30, "U", true) << "U"
                                                    << "LDS";
}

// 10,000 passwords for each set of options: the length, every chosen class
// in each when asked for, no unchosen class and no look-alike when excluded.
void TestPasswordGenerator::characterOptionsOverManyOutputs()
{
    QFETCH(GeneratorOptions, options);
    QFETCH(QString, present);
    QFETCH(QString, absent);

    // The letters in the table columns are the keys here. A letter without an entry gives an empty
    // class, which makes the present check fail and the absent check pass whatever the password
    // holds, so new rows must keep to these four.
    const QHash<QChar, QString> classes{{QLatin1Char('U'), upperCase},
                                        {QLatin1Char('L'), lowerCase},
                                        {QLatin1Char('D'), digits},
                                        {QLatin1Char('S'), symbols}};
    const QString allowed = PasswordGenerator::alphabetFor(options);
    const PasswordGenerator generator;
    QSet<QChar> seen;
    for (int output = 0; output < 10000; ++output) {
        PasswordGenerator::Failure failure = PasswordGenerator::Failure::NoRandomBytes;
        const QString password = generator.generate(options, {}, &failure);
        QCOMPARE(failure, PasswordGenerator::Failure::None);
        QCOMPARE(password.size(), options.length);
        for (QChar kind : present)
            QVERIFY2(containsAny(password, classes.value(kind)), qPrintable(QString(kind)));
        for (QChar kind : absent)
            QVERIFY2(!containsAny(password, classes.value(kind)), qPrintable(QString(kind)));
        if (options.excludeLookAlikes)
            QVERIFY2(!containsAny(password, PasswordGenerator::lookAlikes()), qPrintable(password));
        for (QChar c : password) {
            QVERIFY2(allowed.contains(c), qPrintable(QString(c)));
            seen.insert(c);
        }
    }
    // Over so many draws every allowed character turns up.
    QCOMPARE(seen.size(), QSet<QChar>(allowed.cbegin(), allowed.cend()).size());
}

void TestPasswordGenerator::passphrasesOverManyOutputs_data()
{
    QTest::addColumn<QString>("list"); // empty: the installed list
    QTest::addColumn<GeneratorOptions>("options");

    QTest::newRow("six words, hyphens") << "small" << passphraseOptions(6, "-");
    QTest::newRow("one word") << "small" << passphraseOptions(1, "-");
    QTest::newRow("no separator") << "small" << passphraseOptions(4, "");
    QTest::newRow("installed list, spaces") << "" << passphraseOptions(7, " ");
    QTest::newRow("installed list, longer separator") << "" << passphraseOptions(40, "::");
}

// 10,000 passphrases: the word count, the separator between the words and
// every word from the list. The small list's words cannot be told apart
// when joined without a separator, so they have lengths that can.
void TestPasswordGenerator::passphrasesOverManyOutputs()
{
    QFETCH(QString, list);
    QFETCH(GeneratorOptions, options);

    // The small list is written again for each row that uses it, with four words of two letters,
    // each after a number and a tab.
    const QString path = list.isEmpty() ? SettingsKeys::DefaultPassphraseWordList
                                        : writeList(QStringLiteral("small.txt"), "11111\tab\n11112\tcd\n"
                                                                                 "11113\tef\n11114\tgh\n");
    const WordList words = WordList::read(path);
    QVERIFY2(words.isUsable(), qPrintable(words.reason()));
    const QSet<QString> known(words.words().cbegin(), words.words().cend());
    const PasswordGenerator generator;
    QSet<QString> seen;
    for (int output = 0; output < 10000; ++output) {
        PasswordGenerator::Failure failure = PasswordGenerator::Failure::NoRandomBytes;
        const QString passphrase = generator.generate(options, words.words(), &failure);
        QCOMPARE(failure, PasswordGenerator::Failure::None);
        QStringList parts;
        if (options.separator.isEmpty()) {
            // Without a separator the text is cut into pairs, which works only while each word of
            // the small list has two letters. Four words give eight letters and so four parts.
            for (int at = 0; at < passphrase.size(); at += 2)
                parts << passphrase.mid(at, 2);
        } else {
            // The separator must not occur inside a word, or the split would give more parts than
            // wordCount. This matters when a row for the installed list is added.
            parts = passphrase.split(options.separator);
        }
        QCOMPARE(parts.size(), options.wordCount);
        for (const QString& part : parts) {
            QVERIFY2(known.contains(part), qPrintable(part));
            seen.insert(part);
        }
    }
    // Only the small list is certain to be used up. Seven words in 10,000 outputs are 70,000 draws
    // from 7776 words, about nine for each, and at that rate one word on average is still left
    // out.
    if (list == QLatin1String("small"))
        QCOMPARE(seen.size(), 4);
}

void TestPasswordGenerator::characterDistribution_data()
{
    QTest::addColumn<GeneratorOptions>("options");
    QTest::newRow("default alphabet") << GeneratorOptions();
    QTest::newRow("no look-alikes") << characterOptions(26, "ULDS", true);
    QTest::newRow("digits") << characterOptions(26, "D");
}

// Chi-square of the character counts over many outputs against the share
// each character should have: one position of the alphabet each (two for
// the doubled symbols).
void TestPasswordGenerator::characterDistribution()
{
    QFETCH(GeneratorOptions, options);

    const QString alphabet = PasswordGenerator::alphabetFor(options);
    const PasswordGenerator generator;
    QHash<QChar, qint64> counts;
    qint64 total = 0;
    // Whole passwords are added, so the total can pass 400,000: with 26 characters each it ends at
    // 400,010. The expected counts are therefore taken from total and not from the bound.
    while (total < 400000) {
        for (QChar c : generator.generate(options)) {
            ++counts[c];
            ++total;
        }
    }
    QHash<QChar, int> positions;
    for (QChar c : alphabet)
        ++positions[c];
    QCOMPARE(counts.size(), positions.size());

    double chiSquare = 0;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        // The share follows the number of positions. In the default alphabet ? is expected in 2 of
        // 72 characters and a in 1 of 72.
        const double expected = double(total) * it.value() / alphabet.size();
        const double difference = double(counts.value(it.key())) - expected;
        chiSquare += difference * difference / expected;
    }
    // Degrees of freedom come from different characters, not positions: 70 - 1 = 69 for the
    // default alphabet, as a doubled character is one category.
    const int freedom = int(positions.size()) - 1;
    QVERIFY2(chiSquare < chiSquareLimit(freedom),
             qPrintable(QStringLiteral("chi-square %1 over %2 degrees").arg(chiSquare).arg(freedom)));
}

// Requiring every class must not make some positions likelier to hold a
// class than others, as placing the missing characters at fixed places
// would: across positions the class counts are alike (chi-square of the
// positions-by-classes table).
void TestPasswordGenerator::everyClassLeavesPositionsAlike()
{
    // Five characters for four required classes leave one free choice, so most of each password is
    // shaped by the requirement and a fixed placement would show clearly.
    const GeneratorOptions options = characterOptions(5, "ULDS", false, true);
    const QStringList classes{upperCase, lowerCase, digits, symbols};
    const PasswordGenerator generator;
    QVector<QVector<double>> table(options.length, QVector<double>(classes.size()));
    for (int output = 0; output < 20000; ++output) {
        const QString password = generator.generate(options);
        QCOMPARE(password.size(), options.length);
        for (int position = 0; position < options.length; ++position) {
            for (int kind = 0; kind < classes.size(); ++kind) {
                // The classes are disjoint and cover the alphabet, so each character adds one to
                // exactly one column and each row of the table sums to 20,000.
                if (classes.at(kind).contains(password.at(position)))
                    ++table[position][kind];
            }
        }
    }
    QVector<double> classTotals(classes.size());
    for (const QVector<double>& row : table) {
        for (int kind = 0; kind < classes.size(); ++kind)
            classTotals[kind] += row.at(kind);
    }
    double chiSquare = 0;
    for (const QVector<double>& row : table) {
        for (int kind = 0; kind < classes.size(); ++kind) {
            // As the rows have equal sums, a class should be spread evenly over the five
            // positions. The divisor is not zero, because each class occurs at least once in each
            // password.
            const double expected = classTotals.at(kind) / options.length;
            chiSquare += (row.at(kind) - expected) * (row.at(kind) - expected) / expected;
        }
    }
    // For 5 positions and 4 classes this is 4 * 3 = 12, which puts the limit at about 45.7.
    const int freedom = (options.length - 1) * (int(classes.size()) - 1);
    QVERIFY2(chiSquare < chiSquareLimit(freedom), qPrintable(QString::number(chiSquare)));
}

void TestPasswordGenerator::noModuloBias_data()
{
    QTest::addColumn<GeneratorOptions>("options");
    QTest::addColumn<int>("size"); // positions or words drawn from

    // One character or one word for each output ties an output to a single accepted draw, so
    // counting outputs counts numbers.
    QTest::newRow("digits") << characterOptions(1, "D") << 10;
    QTest::newRow("letters and digits") << characterOptions(1, "ULD") << 62;
    QTest::newRow("no look-alikes") << characterOptions(1, "ULDS", true) << 66;
    QTest::newRow("words") << passphraseOptions(1, " ") << 7776;
}

// Fed every 15-bit number once, each position or word must come out equally
// often. The same numbers taken modulo the size would favour the first
// positions, which the fixture shows first.
void TestPasswordGenerator::noModuloBias()
{
    QFETCH(GeneratorOptions, options);
    QFETCH(int, size);

    QVector<int> moduloCounts(size);
    for (int value = 0; value < 32768; ++value)
        ++moduloCounts[value % size];
    // Shows that the chosen size would reveal a plain modulo. For 7776 words, 32768 = 4 * 7776 +
    // 1664, so the first 1664 words would come up five times and the others four. A size that
    // divides 32768 would fail here.
    QVERIFY(moduloCounts.first() > moduloCounts.last());

    QStringList words;
    for (int i = 0; i < size; ++i)
        words << QStringLiteral("w%1").arg(i);
    if (!options.passphrase)
        QCOMPARE(PasswordGenerator::alphabetFor(options).size(), size);

    // For 10 digits the bucket is 3276 wide and the limit 32760. For 7776 words it is 4 wide and
    // the limit 31104, so 1664 numbers are dropped.
    const int bucketWidth = 32767 / size;
    const int acceptanceLimit = bucketWidth * size;
    CountingSource scripted;
    const PasswordGenerator generator(scripted.source());
    QHash<QString, int> counts;
    for (int output = 0; output < acceptanceLimit; ++output)
        ++counts[generator.generate(options, words)];
    // One draw for each output means that nothing below the limit was thrown away.
    QCOMPARE(scripted.draws, acceptanceLimit);

    // The numbers above the last full bucket are all thrown away.
    const QString first =
        options.passphrase ? words.first() : PasswordGenerator::alphabetFor(options).left(1);
    QCOMPARE(generator.generate(options, words), first);
    // The source has now given 0 to 32767 once and then 0 again, which the first character or word
    // takes. The total is the same for each size, however many numbers were dropped.
    QCOMPARE(scripted.draws, 32768 + 1);

    QHash<QString, int> expected;
    if (options.passphrase) {
        for (const QString& word : words)
            expected[word] = bucketWidth;
    } else {
        // Adds up instead of assigning, because a character may stand in the alphabet more than
        // once and then owns several buckets.
        for (QChar c : PasswordGenerator::alphabetFor(options))
            expected[QString(c)] += bucketWidth;
    }
    QCOMPARE(counts, expected);
}

void TestPasswordGenerator::refusedOptions_data()
{
    QTest::addColumn<GeneratorOptions>("options");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<PasswordGenerator::Failure>("failure");
    using Failure = PasswordGenerator::Failure;
    const QStringList some{"one", "two"};

    QTest::newRow("no class") << characterOptions(10, "") << some << Failure::NoClassChosen;
    // Four required classes need at least four characters, so 3 is refused and 4 in the next row
    // is accepted. Without the requirement, 3 is accepted as well.
    QTest::newRow("shorter than the classes")
        << characterOptions(3, "ULDS", false, true) << some << Failure::TooShortForClasses;
    QTest::newRow("as long as the classes")
        << characterOptions(4, "ULDS", false, true) << some << Failure::None;
    QTest::newRow("short, but not every class") << characterOptions(3, "ULDS") << some << Failure::None;
    QTest::newRow("length 0") << characterOptions(0, "ULDS") << some << Failure::LengthOutOfRange;
    QTest::newRow("no words") << passphraseOptions(0, "-") << some << Failure::WordCountOutOfRange;
    QTest::newRow("too many words") << passphraseOptions(41, "-") << some << Failure::WordCountOutOfRange;
    QTest::newRow("most words") << passphraseOptions(40, "-") << some << Failure::None;
    QTest::newRow("empty list") << passphraseOptions(3, "-") << QStringList() << Failure::NoWords;
}

// Options that can make nothing are refused before any draw, with a reason
// the options dialog shows.
void TestPasswordGenerator::refusedOptions()
{
    QFETCH(GeneratorOptions, options);
    QFETCH(QStringList, words);
    QFETCH(PasswordGenerator::Failure, failure);

    CountingSource scripted;
    // The plain order would begin 0, 1, 2, 3, which lie in one bucket when it is 455 wide, as for
    // 72 positions. With 7919 the draws begin 0, 7919, 15838, 23757 and are spread out, which the
    // row requiring four classes in four characters needs.
    scripted.stride = 7919;
    PasswordGenerator::Failure reported = PasswordGenerator::Failure::NoRandomBytes;
    const QString password = PasswordGenerator(scripted.source()).generate(options, words, &reported);
    QCOMPARE(reported, failure);
    QCOMPARE(password.isEmpty(), failure != PasswordGenerator::Failure::None);
    QCOMPARE(PasswordGenerator::failureText(reported).isEmpty(), failure == PasswordGenerator::Failure::None);
    if (failure != PasswordGenerator::Failure::None)
        QCOMPARE(scripted.draws, 0);
    // check() is given only the options and not the words, so it cannot tell that the list is
    // empty. For the other rows it must agree with generate().
    if (failure != PasswordGenerator::Failure::NoWords)
        QCOMPARE(PasswordGenerator::check(options), failure);

    // A source that fails midway stops every kind of output the same way.
    if (failure == PasswordGenerator::Failure::None) {
        int draws = 0;
        const PasswordGenerator failing([&draws](unsigned char* buffer, int count) {
            std::memset(buffer, 0, static_cast<size_t>(count));
            // One draw succeeds and the next fails. The accepted rows make at least three
            // characters or words, so the failure always comes before the output is complete.
            return draws++ < 1 ? 1 : 0;
        });
        QCOMPARE(failing.generate(options, words, &reported), QString());
        QCOMPARE(reported, PasswordGenerator::Failure::NoRandomBytes);
    }
}

// What the options dialog stores is what Generate Password reads back.
void TestPasswordGenerator::optionsInSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The switches alternate between off and on, so two neighbouring classes stored under each
    // other's keys would be noticed. The length of 17 likewise differs from the default of 26.
    GeneratorOptions options = characterOptions(17, "LS", true, true);
    // Switching to passphrases must not lose the character options, so both sets are filled in and
    // both are checked after reading.
    options.passphrase = true;
    options.wordCount = 9;
    // The spaces at both ends belong to the separator and must survive being stored and read.
    options.separator = QStringLiteral(" + ");
    options.store(settings);
    QCOMPARE(settings.value(SettingsKeys::PasswordLength).toInt(), 17);

    const GeneratorOptions read = GeneratorOptions::fromSettings(settings);
    QCOMPARE(read.length, 17);
    QVERIFY(!read.upperCase && read.lowerCase && !read.digits && read.symbols);
    QVERIFY(read.excludeLookAlikes && read.everyClass && read.passphrase);
    QCOMPARE(read.wordCount, 9);
    QCOMPARE(read.separator, QStringLiteral(" + "));
}

void TestPasswordGenerator::wordList_data()
{
    QTest::addColumn<QString>("file"); // a name under the test's folder, or an absolute path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("words"); // the first few
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("reason"); // the start of it; empty: usable

    QTest::newRow("dice numbers and tabs") << "dice.txt" << QByteArray("11111\tabacus\n11112\tabdomen\n")
                                           << QStringList{"abacus", "abdomen"} << 2 << "";
    // Covers a Windows line ending, a blank line, spaces around a word, a repeated word and a last
    // line without an ending. Six lines come down to three words in the order they first appear.
    QTest::newRow("plain lines, blanks and repeats")
        << "plain.txt" << QByteArray("alpha\r\n\n  beta  \nalpha\ngamma")
        << QStringList{"alpha", "beta", "gamma"} << 3 << "";
    // The content is two line breaks and not nothing, so the file does get written and is read as
    // a list without words. The next row has no content, so its file is never created.
    QTest::newRow("empty") << "empty.txt" << QByteArray("\n\n") << QStringList() << 0 << "The word list";
    QTest::newRow("missing") << "missing.txt" << QByteArray() << QStringList() << 0 << "The word list";
    // The dot stands for the temporary folder itself, a path that exists but is not a file.
    QTest::newRow("a folder") << "." << QByteArray() << QStringList() << 0 << "The word list";
    QTest::newRow("installed list") << SettingsKeys::DefaultPassphraseWordList << QByteArray()
                                    << QStringList{"abacus", "abdomen", "abdominal"} << 7776 << "";
}

// A list that cannot be used says why instead of giving no words silently.
void TestPasswordGenerator::wordList()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, words);
    QFETCH(int, count);
    QFETCH(QString, reason);

    // QTemporaryDir::filePath is meant for relative names, so the absolute path of the installed
    // list is used as it stands.
    QString path = QDir::isAbsolutePath(file) ? file : m_dir.filePath(file);
    // Rows without content must not write: for the installed list that would mean replacing the
    // real file, and the missing file would exist.
    if (!content.isEmpty())
        path = writeList(file, content);
    const WordList list = WordList::read(path);
    QCOMPARE(list.isUsable(), reason.isEmpty());
    if (reason.isEmpty()) {
        QCOMPARE(list.reason(), QString());
    } else {
        QVERIFY2(list.reason().startsWith(reason), qPrintable(list.reason()));
        // The reason must name the path, so that the user can tell which list was meant.
        QVERIFY(list.reason().contains(path));
    }
    // The count covers the whole list, while the next comparison looks only at its beginning.
    // Leftover blanks or repeats would show here.
    QCOMPARE(list.words().size(), count);
    QCOMPARE(list.words().mid(0, words.size()), words);
}

void TestPasswordGenerator::wordListOnlyFromBoundedRegularFile_data()
{
    QTest::addColumn<QString>("file"); // a name under the test's folder, or an absolute path
    QTest::addColumn<QString>("why");  // the reader's reason, found in the list's

    QTest::newRow("a FIFO no one writes to") << "fifo"
                                             << "is not a regular file.";
    QTest::newRow("an endless device") << "/dev/zero"
                                       << "is not a regular file.";
    QTest::newRow("one byte past the limit") << "large.txt"
                                             << "is larger than 4 MiB.";
    QTest::newRow("just at the limit") << "limit.txt"
                                       << "";
}

// The list's path comes from the settings. A FIFO froze the window (so the
// idle lock never fired) and /dev/zero was read until memory ran out: each
// comes back at once with the reason, instead of a read that never ends.
void TestPasswordGenerator::wordListOnlyFromBoundedRegularFile()
{
    QFETCH(QString, file);
    QFETCH(QString, why);

    QString path = QDir::isAbsolutePath(file) ? file : m_dir.filePath(file);
    if (file == QLatin1String("fifo")) {
        QFile::remove(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (file.endsWith(QLatin1String(".txt"))) {
        // A word per line, so that a list read in full is usable.
        QByteArray content = QByteArray("word\n").repeated(WordList::maximumFileSize / 5);
        content += QByteArray(WordList::maximumFileSize - content.size(), 'x');
        if (why.isEmpty())
            content.back() = '\n';
        else
            content += 'x';
        path = writeList(file, content);
        QVERIFY(!path.isEmpty());
    }

    std::packaged_task<WordList()> task([path] { return WordList::read(path); });
    std::future<WordList> reading = task.get_future();
    std::thread reader(std::move(task));
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        qFatal("Reading the word list %s did not return", qPrintable(path)); // a blocked read cannot be ended
    reader.join();
    const WordList list = reading.get();

    QCOMPARE(list.isUsable(), why.isEmpty());
    if (why.isEmpty()) {
        QCOMPARE(list.words().size(), 2);
        return;
    }
    QVERIFY2(list.reason().startsWith(QStringLiteral("The word list ") + path), qPrintable(list.reason()));
    QVERIFY2(list.reason().endsWith(QFileInfo(path).fileName() + QLatin1Char(' ') + why),
             qPrintable(list.reason()));
    QVERIFY(list.words().isEmpty());
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc include has
// to follow because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"

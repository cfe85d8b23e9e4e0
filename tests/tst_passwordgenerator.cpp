#include "vault/passwordgenerator.h"

#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(PasswordGenerator::Failure)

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
    QTest::newRow("largest") << 32767 << 32767 << Failure::None;
    QTest::newRow("too long") << 32768 << 0 << Failure::LengthOutOfRange;
}

void TestPasswordGenerator::lengths()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    QFETCH(PasswordGenerator::Failure, failure);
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
    PasswordGenerator generator([&](unsigned char* buffer, int count) {
        const quint32 value = (next & 0x7fff) | 0xA5A50000u | ((next & 1u) << 15);
        ++next;
        std::memcpy(buffer, &value, static_cast<size_t>(count));
        ++draws;
        return 1;
    });
    const QString password = generator.generate(32760);
    QCOMPARE(password.size(), 32760);
    QCOMPARE(draws, 32760);

    QHash<QChar, int> counts;
    for (QChar c : password)
        ++counts[c];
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
    QCOMPARE(draws, 9);
}

void TestPasswordGenerator::realSourceIsRoughlyUniform()
{
    const int perPosition = 2000;
    const PasswordGenerator generator;
    QHash<QChar, int> counts;
    for (int chunk = 0; chunk < 8; ++chunk) {
        for (QChar c : generator.generate(72 * perPosition / 8))
            ++counts[c];
    }
    QCOMPARE(counts.size(), 70);
    // A standard deviation is about 45 here; 15 % is far outside chance.
    const int tolerance = perPosition * 15 / 100;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const bool doubled = it.key() == QLatin1Char('?') || it.key() == QLatin1Char(')');
        const int expected = doubled ? 2 * perPosition : perPosition;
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
        std::memset(buffer, 0, static_cast<size_t>(count));
        return draws++ < successfulDraws ? 1 : 0;
    });
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::None;
    QCOMPARE(generator.generate(26, &failure), QString());
    QCOMPARE(failure, PasswordGenerator::Failure::NoRandomBytes);
    QCOMPARE(PasswordGenerator::failureText(failure),
             QStringLiteral("Failure generating random bytes. Abort."));
    QCOMPARE(draws, successfulDraws + 1);
}

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"

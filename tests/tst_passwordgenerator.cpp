#include "support/modalanswerer.h"
#include "vault/passwordgenerator.h"

#include <QtTest>

#include <cstring>


class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data();
    void lengths();
    void everyPositionOwnsEqualShare();
    void realSourceIsRoughlyUniform();
    void failingSourceShowsOneMessageAndGivesNothing_data();
    void failingSourceShowsOneMessageAndGivesNothing();
};

void TestPasswordGenerator::lengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << 26 << 26;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("largest") << 32767 << 32767;
    QTest::newRow("too long") << 32768 << 0;
}

void TestPasswordGenerator::lengths()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    const QString password = PasswordGenerator(nullptr).generate(length);
    QCOMPARE(password.size(), expected);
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
    PasswordGenerator generator(nullptr, [&](unsigned char* buffer, int count) {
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
    const PasswordGenerator generator(nullptr);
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

void TestPasswordGenerator::failingSourceShowsOneMessageAndGivesNothing_data()
{
    QTest::addColumn<int>("successfulDraws");
    QTest::newRow("first draw fails") << 0;
    QTest::newRow("fails midway") << 10;
}

void TestPasswordGenerator::failingSourceShowsOneMessageAndGivesNothing()
{
    QFETCH(int, successfulDraws);
    int draws = 0;
    QWidget parent;
    PasswordGenerator generator(&parent, [&](unsigned char* buffer, int count) {
        std::memset(buffer, 0, static_cast<size_t>(count));
        return draws++ < successfulDraws ? 1 : 0;
    });
    ModalAnswerer answerer;
    QCOMPARE(generator.generate(26), QString());
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.texts().value(0), QStringLiteral("Failure generating random bytes. Abort."));
    QCOMPARE(draws, successfulDraws + 1);
}

QTEST_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"

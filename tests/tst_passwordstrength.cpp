// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/passwordstrength.h"

#include <QtTest>

// Checks the strength estimate for sample passwords: the bits must lie in a range and the band
// must match exactly. Each table row gives one run of the test function, and the band type is
// declared as a metatype so that a column can hold it.
Q_DECLARE_METATYPE(PasswordStrength::Band)

class TestPasswordStrength : public QObject
{
    Q_OBJECT

private slots:
    void knownPasswords_data();
    void knownPasswords();
};

void TestPasswordStrength::knownPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<PasswordStrength::Band>("band");
    // Both bounds are inclusive, so 0 and 0 demand exactly 0 bits.
    QTest::addColumn<int>("atLeast"); // bits
    QTest::addColumn<int>("atMost");
    using Band = PasswordStrength::Band;

    QTest::newRow("empty") << "" << Band::Weak << 0 << 0;
    QTest::newRow("password") << "password" << Band::Weak << 0 << 5;
    QTest::newRow("digits in a row") << "123456" << Band::Weak << 0 << 5;
    // Nine random printable characters would hold about 59 bits, so a limit of 20 fails an
    // estimate that counts only length and character kinds.
    QTest::newRow("common word with substitutions") << "P@ssw0rd!" << Band::Weak << 0 << 20;
    QTest::newRow("season and year") << "Summer2023!" << Band::Weak << 0 << 30;
    QTest::newRow("one letter repeated") << "aaaaaaaaaaaaaaaaaaaa" << Band::Weak << 0 << 15;
    // Eight draws from 62 letters and digits hold 8 × 5.95, about 47.6 bits.
    QTest::newRow("eight random characters") << "Xh3q9Lm2" << Band::Fair << 40 << 50;
    QTest::newRow("three words") << "zebra-pickle-ocean" << Band::Fair << 40 << 60;
    QTest::newRow("twenty random characters") << "k7#Qp2!xZr9?Lm4(Wt8/" << Band::Strong << 100 << 140;
    QTest::newRow("six words of the word list")
        << "abacus-vivid-mantra-oxygen-rubble-sprout" << Band::Strong << 90 << 140;
}

void TestPasswordStrength::knownPasswords()
{
    QFETCH(QString, password);
    QFETCH(PasswordStrength::Band, band);
    QFETCH(int, atLeast);
    QFETCH(int, atMost);

    const PasswordStrength::Estimate estimate = PasswordStrength::estimate(password);
    QVERIFY2(estimate.bits >= atLeast && estimate.bits <= atMost, qPrintable(QString::number(estimate.bits)));
    QCOMPARE(estimate.band, band);
    // Estimating again must give the same bits, whatever the first call left behind.
    QCOMPARE(PasswordStrength::estimate(password).bits, estimate.bits);
}

QTEST_GUILESS_MAIN(TestPasswordStrength)
#include "tst_passwordstrength.moc"

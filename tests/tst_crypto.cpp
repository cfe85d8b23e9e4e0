// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/crypto.h"

#include <QtTest>

#include <cstring>
#include <vector>

namespace {

// The length comes from the array's size, not from a terminator, so a key with zero bytes in it is
// copied whole and comparisons cover all of it.
QByteArray keyBytes(const DerivedKey& key)
{
    return QByteArray(reinterpret_cast<const char*>(key.key), sizeof key.key);
}

QByteArray saltBytes(const DerivedKey& key)
{
    return QByteArray(reinterpret_cast<const char*>(key.salt), sizeof key.salt);
}

// The pointer leads into the array's own buffer and holds only while that array lives and is not
// modified; the tests pass it straight into a call.
const unsigned char* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table
// first and its namesake then runs once per row. The tests pin down what the vault format relies
// on: a key that passphrase and salt fully determine, ciphertext as long as the plaintext, and a
// tag that fails on a changed bit in the key, IV, tag or ciphertext.
class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void deriveKeyMatchesReference_data();
    void deriveKeyMatchesReference();
    void deriveKeyWithoutSaltIsFreshEachTime();
    void passphraseEndsAtFirstNul();
    void encryptDecryptRoundTrip_data();
    void encryptDecryptRoundTrip();
    void tamperingFailsDecryption_data();
    void tamperingFailsDecryption();
};

// Reference keys computed outside the project with
// `openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt iter:200000 ... PBKDF2`.
void TestCrypto::deriveKeyMatchesReference_data()
{
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("expectedKey");

    // All 64 salt bytes differ, so a salt that is cut short, shifted or reordered gives another
    // key; a uniform salt would hide a reordering.
    QByteArray counting(64, '\0');
    for (int i = 0; i < 64; ++i)
        counting[i] = static_cast<char>(i);
    QTest::newRow("ascii, salt 00..3f")
        << QByteArray("correct horse battery staple") << counting
        << QByteArray::fromHex("9E2040BD441FDA42B948E8308AD378519ACE6DEA3885CC6685E6A7A32DC37B0C");
    // The passphrase counts as UTF-8 bytes: these 7 characters are 11 bytes, since ü and ß take
    // two each and € takes three.
    QTest::newRow("utf-8, salt aa..")
        << QStringLiteral("Grüße €").toUtf8() << QByteArray(64, '\xaa')
        << QByteArray::fromHex("D4E8F5D52D234D1246DA9D10BC23188C20E2866AA1FD72CE33EF72A2B6C270A9");
}

void TestCrypto::deriveKeyMatchesReference()
{
    QFETCH(QByteArray, passphrase);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, expectedKey);

    bool ok = false;
    const DerivedKey key = Crypto().deriveKey(passphrase.constData(), bytes(salt), &ok);
    QVERIFY(ok);
    QCOMPARE(keyBytes(key), expectedKey);
    // The salt has to come back with the key, because a caller that passes none learns only here
    // what to store.
    QCOMPARE(saltBytes(key), salt);
}

void TestCrypto::deriveKeyWithoutSaltIsFreshEachTime()
{
    const Crypto crypto;
    bool firstOk = false;
    bool secondOk = false;
    // A null salt asks deriveKey to draw one itself.
    const DerivedKey first = crypto.deriveKey("passphrase", nullptr, &firstOk);
    const DerivedKey second = crypto.deriveKey("passphrase", nullptr, &secondOk);
    QVERIFY(firstOk && secondOk);
    QVERIFY(saltBytes(first) != saltBytes(second));
    QVERIFY(keyBytes(first) != keyBytes(second));

    // The salt handed back reproduces the key.
    bool againOk = false;
    const DerivedKey again = crypto.deriveKey("passphrase", first.salt, &againOk);
    QVERIFY(againOk);
    QCOMPARE(keyBytes(again), keyBytes(first));
}

void TestCrypto::passphraseEndsAtFirstNul()
{
    const QByteArray salt(64, 's');
    // The array holds 10 bytes with its final terminator, but deriveKey gets a pointer without a
    // length and stops at index 4.
    const char withTail[] = "same\0tail";
    bool ok1 = false;
    bool ok2 = false;
    bool ok3 = false;
    const Crypto crypto;
    const DerivedKey truncated = crypto.deriveKey(withTail, bytes(salt), &ok1);
    const DerivedKey plain = crypto.deriveKey("same", bytes(salt), &ok2);
    // One differing last letter must change the key; otherwise the equality above could come from
    // a key that ignores the passphrase.
    const DerivedKey other = crypto.deriveKey("samf", bytes(salt), &ok3);
    QVERIFY(ok1 && ok2 && ok3);
    QCOMPARE(keyBytes(truncated), keyBytes(plain));
    QVERIFY(keyBytes(other) != keyBytes(plain));
}

void TestCrypto::encryptDecryptRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plaintext");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("one block") << QByteArray(16, 'b');
    // These 41 bytes are no multiple of the 16-byte block, and the split below makes them 20 and
    // 21, so neither piece ends on a block boundary.
    QTest::newRow("odd length json") << QByteArray("[\n    {\n        \"title\": \"Ünï\"\n    }\n]\n");
    QTest::newRow("1 MiB") << QByteArray(1 << 20, 'm');
}

void TestCrypto::encryptDecryptRoundTrip()
{
    QFETCH(QByteArray, plaintext);
    const Crypto crypto;
    const QByteArray key(32, 'k');
    const QByteArray iv(12, 'i');
    // The extra byte keeps data() a valid pointer when the plaintext is empty.
    std::vector<unsigned char> ciphertext(plaintext.size() + 1);
    unsigned char tag[16];
    // Zeroed first, so that a nonzero tag afterwards proves that encrypt wrote one, for empty text
    // too.
    std::memset(tag, 0, sizeof tag);

    const int written = crypto.encrypt(bytes(plaintext), static_cast<int>(plaintext.size()), bytes(iv),
                                       bytes(key), ciphertext.data(), tag);
    QCOMPARE(written, static_cast<int>(plaintext.size()));
    QVERIFY(QByteArray(reinterpret_cast<const char*>(tag), 16) != QByteArray(16, '\0'));
    // For empty text memcmp compares nothing and returns 0, which would fail this check.
    if (!plaintext.isEmpty())
        QVERIFY(std::memcmp(ciphertext.data(), plaintext.constData(), plaintext.size()) != 0);

    std::vector<unsigned char> restored(plaintext.size() + 1);
    const int read =
        crypto.decrypt(ciphertext.data(), written, tag, bytes(key), bytes(iv), 12, restored.data());
    QCOMPARE(read, written);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(restored.data()), read), plaintext);

    // Decrypted in two pieces, the text is the same and the tag matches.
    std::vector<unsigned char> pieces(plaintext.size() + 1);
    GcmDecryption decryption(bytes(key), bytes(iv));
    // One byte splits into 0 and 1, and empty text into 0 and 0, so an update of length zero has
    // to succeed.
    const int half = written / 2;
    QVERIFY(decryption.update(ciphertext.data(), half, pieces.data()));
    QVERIFY(decryption.update(ciphertext.data() + half, written - half, pieces.data() + half));
    QVERIFY(decryption.finish(tag));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(pieces.data()), written), plaintext);
}

void TestCrypto::tamperingFailsDecryption_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("bit");
    for (const char* part : {"iv", "tag", "ciphertext", "key"}) {
        // Bits 0 and 7 are the two ends of the first byte, and 95 is the last bit of the 12-byte
        // IV, the shortest of the four parts.
        for (int bit : {0, 7, 45, 95}) {
            QTest::addRow("%s bit %d", part, bit) << QString::fromLatin1(part) << bit;
        }
    }
}

void TestCrypto::tamperingFailsDecryption()
{
    QFETCH(QString, part);
    QFETCH(int, bit);
    const Crypto crypto;
    QByteArray key(32, 'k');
    QByteArray iv(12, 'i');
    const QByteArray plaintext("[ { \"password\": \"hunter2 and some more text\" } ]");
    QByteArray ciphertext(plaintext.size(), '\0');
    QByteArray tag(16, '\0');
    QCOMPARE(crypto.encrypt(bytes(plaintext), static_cast<int>(plaintext.size()), bytes(iv), bytes(key),
                            reinterpret_cast<unsigned char*>(ciphertext.data()),
                            reinterpret_cast<unsigned char*>(tag.data())),
             static_cast<int>(plaintext.size()));

    // A reference, so the flip below changes the very array that is handed to decryption.
    QByteArray& target = part == QLatin1String("iv")    ? iv
                         : part == QLatin1String("tag") ? tag
                         : part == QLatin1String("key") ? key
                                                        : ciphertext;
    // Bit 45 is bit 5 of byte 5, mask 0x20. The remainder keeps the index inside the part,
    // whatever its length.
    const int bitIndex = bit % (target.size() * 8);
    target[bitIndex / 8] = static_cast<char>(target[bitIndex / 8] ^ (1 << (bitIndex % 8)));

    QByteArray output(ciphertext.size(), '\0');
    QCOMPARE(crypto.decrypt(bytes(ciphertext), static_cast<int>(ciphertext.size()), bytes(tag), bytes(key),
                            bytes(iv), 12, reinterpret_cast<unsigned char*>(output.data())),
             -1);
    GcmDecryption pieces(bytes(key), bytes(iv));
    const int half = static_cast<int>(ciphertext.size()) / 2;
    // Both updates succeed on tampered input, because GCM can compare the tag only after the last
    // byte. Text from update is unauthenticated until finish returns true.
    QVERIFY(pieces.update(bytes(ciphertext), half, reinterpret_cast<unsigned char*>(output.data())));
    QVERIFY(pieces.update(bytes(ciphertext) + half, static_cast<int>(ciphertext.size()) - half,
                          reinterpret_cast<unsigned char*>(output.data()) + half));
    QVERIFY(!pieces.finish(bytes(tag)));
}

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tempvaultfolder.h"
#include "vault/database.h"
#include "vault/entry.h"
#include "vault/totp.h"

#include <QJsonArray>
#include <QtTest>

// Checks the one-time codes from both ends: the parsing and arithmetic in Totp, and the way a
// vault keeps the value they come from. Totp::parse() turns a bare Base32 secret or an otpauth URI
// into parameters or a fault, and the parameters then give a code, the seconds left in a step, or
// a URI again. Times are passed in as numbers, so no result depends on the clock. The vault tests
// save, load, edit and load again through separate Database objects, so what they compare has been
// through the files. Each slot ending in _data supplies the rows for the slot it is named after.
Q_DECLARE_METATYPE(Totp::Algorithm)
Q_DECLARE_METATYPE(Totp::Fault)

namespace {

const char16_t* const passphrase = u"vault passphrase";

// RFC 6238's seeds, the ASCII digits repeated to the hash's length, in Base32.
const QString seedSha1 = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
// 32 bytes are 256 bits, which take 52 Base32 characters, and four "=" fill the last group of
// eight. The 20 bytes for SHA1 fill 32 characters exactly, and the 64 bytes for SHA512 take 103
// and one "=".
const QString seedSha256 = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====");
const QString seedSha512 = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
                                          "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA=");

const QString plainSecret = QStringLiteral("JBFHX9CSUMMI2IFV");

// Works the title into the password, address and notes, so that values swapped between two entries
// would differ. Each call draws a new id, by which the tests find the entry again. With an empty
// otp the entry is stored without that key.
Entry entryWith(const QString& title, const QString& otp)
{
    Entry entry;
    entry.title = title;
    entry.user = QStringLiteral("alice");
    entry.password = QStringLiteral("pw-") + title;
    entry.url = QStringLiteral("https://example.org/") + title;
    entry.notes = QStringLiteral("notes of ") + title;
    entry.id = Entry::newId();
    entry.setOtp(otp);
    return entry;
}

} // namespace

class TestTotp : public QObject
{
    Q_OBJECT

private slots:
    void rfcVectors_data();
    void rfcVectors();
    void fewerDigits_data();
    void fewerDigits();
    void parseValue_data();
    void parseValue();
    void faultTextsAreDistinct();
    void secondsLeft_data();
    void secondsLeft();
    void uriRoundTrip_data();
    void uriRoundTrip();
    void otpSurvivesAnEditThatKnowsSevenKeys();
    void vaultWithoutOtpIsUnchanged();
};

// Makes one row for each pair of time and algorithm. The number in the row's name tells which
// vector failed.
void TestTotp::rfcVectors_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("expected");

    struct Vector
    {
        qint64 time;
        // The codes are kept as text because a leading zero counts: "07081804" as a number would
        // lose it.
        const char* sha1;
        const char* sha256;
        const char* sha512;
    };
    // 1111111109 and 1111111111 lie two seconds apart on either side of a step: divided by 30 they
    // give 37037036 and 37037037, hence different codes. 20000000000 does not fit in 32 bits and
    // shows that the time is carried in 64.
    const Vector vectors[] = {
        {59, "94287082", "46119246", "90693936"},         {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"}, {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"}, {20000000000, "65353130", "77737706", "47863826"},
    };
    for (const Vector& v : vectors) {
        const QByteArray time = QByteArray::number(v.time);
        QTest::newRow("SHA1 " + time) << "SHA1" << seedSha1 << v.time << v.sha1;
        QTest::newRow("SHA256 " + time) << "SHA256" << seedSha256 << v.time << v.sha256;
        QTest::newRow("SHA512 " + time) << "SHA512" << seedSha512 << v.time << v.sha512;
    }
}

// Through the URI, as the editor receives them: the seed with its padding,
// the algorithm and eight digits.
void TestTotp::rfcVectors()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, seed);
    QFETCH(qint64, time);
    QFETCH(QString, expected);

    // The seed is percent-encoded because its padding is made of "=", which also separates names
    // from values in a query. The URI names no period, so the expected codes hold only if parse()
    // fills in 30 seconds.
    const Totp::Parsed parsed =
        Totp::parse(QStringLiteral("otpauth://totp/RFC6238?secret=%1&algorithm=%2&digits=8")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(seed)), algorithm));
    QVERIFY2(parsed, qPrintable(Totp::faultText(parsed.fault)));
    QCOMPARE(Totp::code(parsed.parameters, time), expected);
}

void TestTotp::fewerDigits_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("expected");

    // The same truncated value as the eight-digit vectors, cut shorter; the
    // leading zero stays.
    QTest::newRow("6 digits") << 6 << qint64(59) << "287082";
    // The eight-digit code for time 59 is 94287082, and its last seven digits are 4287082.
    QTest::newRow("7 digits") << 7 << qint64(59) << "4287082";
    // The full code is 07081804. Its last six digits are worth 81804, so the result has to be
    // filled up with a zero to keep its length.
    QTest::newRow("6 digits, leading zero") << 6 << qint64(1111111109) << "081804";
}

void TestTotp::fewerDigits()
{
    QFETCH(int, digits);
    QFETCH(qint64, time);
    QFETCH(QString, expected);

    // Algorithm and period are left at their defaults. The expected codes come from the SHA1
    // vectors with 30-second steps, so a change of either default shows up here.
    Totp::Parameters parameters;
    parameters.secret = seedSha1;
    parameters.digits = digits;
    QCOMPARE(Totp::code(parameters, time), expected);
}

// A valid row lists what each parameter must be after parsing, including those the value does not
// mention: SHA1, 6 digits, 30 seconds, and no issuer or label.
void TestTotp::parseValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<Totp::Fault>("fault");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<Totp::Algorithm>("algorithm");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("issuer");
    QTest::addColumn<QString>("label");

    const auto sha1 = Totp::Algorithm::Sha1;
    const auto ok = Totp::Fault::None;
    const QString none;

    QTest::newRow("bare secret") << plainSecret << ok << plainSecret << sha1 << 6 << 30 << none << none;
    // Blanks inside and around the secret are dropped and letters are raised, so what users copy
    // in groups of four becomes the same secret as the plain form.
    QTest::newRow("lower case, spaces, blanks around")
        << "  jbsw y3dp ehpk 3pxp \n"
        << ok << plainSecret << sha1 << 6 << 30 << none << none;
    QTest::newRow("padding cut off") << "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA" << ok
                                     << "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA" << sha1 << 6
                                     << 30 << none << none;
    // The padding is accepted but not kept, so this row and the one before it yield the same
    // secret.
    QTest::newRow("padding kept") << seedSha256 << ok
                                  << "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA" << sha1 << 6 << 30
                                  << none << none;
    // The label stays whole, with the issuer in front of the colon, although the issuer is also
    // given by itself. Both come back with %20 decoded to a blank.
    QTest::newRow("URI with every parameter")
        << "otpauth://totp/ACME%20Co:john@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME%20Co"
           "&algorithm=SHA256&digits=8&period=60"
        << ok << plainSecret << Totp::Algorithm::Sha256 << 8 << 60 << "ACME Co"
        << "ACME Co:john@example.com";
    QTest::newRow("URI with the secret only") << "otpauth://totp/mail?secret=jbakq3syrdoz7pza" << ok
                                              << plainSecret << sha1 << 6 << 30 << none << "mail";
    // Scheme, type, parameter names and the algorithm are recognised in either case. The label is
    // taken as written.
    QTest::newRow("URI in capitals, algorithm in lower case")
        << "OTPAUTH://TOTP/x?SECRET=JBFHX9CSUMMI2IFV&Algorithm=sha512&digits=7" << ok << plainSecret
        << Totp::Algorithm::Sha512 << 7 << 30 << none << "x";

    // The columns after the fault are only filler, since a QTest row needs a value for each
    // column. parseValue() returns before it would read them.
    const auto invalid = [&](const char* name, const QString& value, Totp::Fault fault) {
        QTest::newRow(name) << value << fault << none << sha1 << 0 << 0 << none << none;
    };
    invalid("empty", "", Totp::Fault::Empty);
    invalid("blanks", " \t ", Totp::Fault::Empty);
    // Base32 uses the letters A to Z and the digits 2 to 7, so a 1 cannot occur.
    invalid("digit outside Base32", "JBSWY3DPEHPK3PX1", Totp::Fault::BadBase32);
    invalid("punctuation", "JBSWY3DP-EHPK3PXP", Totp::Fault::BadBase32);
    // Six characters hold 30 bits. Three bytes need five characters and four bytes need seven, so
    // no whole number of bytes is written with six.
    invalid("length no byte ends at", "JBSWY3", Totp::Fault::BadBase32);
    // There is text here, so it counts as bad Base32 and not as empty input.
    invalid("padding only", "====", Totp::Fault::BadBase32);
    invalid("padding in the middle", "JBSW==Y3DPEHPK3PXP", Totp::Fault::BadBase32);
    invalid("URI with bad Base32", "otpauth://totp/x?secret=JBSW0Y3D", Totp::Fault::BadBase32);
    invalid("counter-based URI", "otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=1",
            Totp::Fault::NotTotpUri);
    invalid("other scheme", "https://example.org/?secret=JBFHX9CSUMMI2IFV", Totp::Fault::NotTotpUri);
    invalid("URI without secret", "otpauth://totp/x?issuer=ACME", Totp::Fault::MissingSecret);
    // A secret that is present but empty gets the same fault as one that is absent. Fault::Empty
    // is kept for a value with nothing in it at all.
    invalid("URI with empty secret", "otpauth://totp/x?secret=&digits=6", Totp::Fault::MissingSecret);
    invalid("MD5", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=MD5", Totp::Fault::UnknownAlgorithm);
    invalid("SHA-1 spelled with a dash", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=SHA-1",
            Totp::Fault::UnknownAlgorithm);
    // Rows above accept 6, 7 and 8 digits, so 5 and 9 are the nearest values on either side of the
    // range.
    invalid("5 digits", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=5", Totp::Fault::BadDigits);
    invalid("9 digits", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=9", Totp::Fault::BadDigits);
    invalid("digits in words", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=six", Totp::Fault::BadDigits);
    // A period of zero has to be stopped in parse(), because the time is divided by the period to
    // find the step.
    invalid("period 0", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=0", Totp::Fault::BadPeriod);
    invalid("negative period", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=-30", Totp::Fault::BadPeriod);
    // The number must fill the whole value: "30s" is refused and not read as 30.
    invalid("period not a number", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&period=30s",
            Totp::Fault::BadPeriod);
}

void TestTotp::parseValue()
{
    QFETCH(QString, value);
    QFETCH(Totp::Fault, fault);

    const Totp::Parsed parsed = Totp::parse(value);
    QCOMPARE(parsed.fault, fault);
    // Callers test the result as a bool, so that test has to agree with the fault in every row.
    QCOMPARE(bool(parsed), fault == Totp::Fault::None);
    if (!parsed) {
        QVERIFY(!Totp::faultText(fault).isEmpty());
        return;
    }
    // QTEST compares with the column of that name in the current row, so these columns need no
    // QFETCH.
    QTEST(parsed.parameters.secret, "secret");
    QTEST(parsed.parameters.algorithm, "algorithm");
    QTEST(parsed.parameters.digits, "digits");
    QTEST(parsed.parameters.period, "period");
    QTEST(parsed.parameters.issuer, "issuer");
    QTEST(parsed.parameters.label, "label");
}

// Each kind of fault tells the user something of its own.
void TestTotp::faultTextsAreDistinct()
{
    // Nothing ties this list to the enum, so a new kind of fault has to be added here by hand to
    // be covered.
    const Totp::Fault faults[] = {
        Totp::Fault::Empty,     Totp::Fault::NotTotpUri, Totp::Fault::MissingSecret,   Totp::Fault::BadBase32,
        Totp::Fault::BadDigits, Totp::Fault::BadPeriod,  Totp::Fault::UnknownAlgorithm};
    QSet<QString> texts;
    for (const Totp::Fault fault : faults)
        texts.insert(Totp::faultText(fault));
    QCOMPARE(texts.size(), int(std::size(faults)));
    // One empty text would still count as distinct in the set, so it is ruled out separately.
    QVERIFY(!texts.contains(QString()));
    QVERIFY(Totp::faultText(Totp::Fault::None).isEmpty());
}

// The count runs from the full period down to 1 and starts over without showing 0: second 29 of a
// 30-second step leaves 1, and second 30 already belongs to the next step with 30 left.
void TestTotp::secondsLeft_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<int>("left");

    QTest::newRow("start of a step") << 30 << qint64(0) << 30;
    QTest::newRow("last second of a step") << 30 << qint64(29) << 1;
    QTest::newRow("next step") << 30 << qint64(30) << 30;
    QTest::newRow("RFC time 59") << 30 << qint64(59) << 1;
    // 1111111109 is 29 seconds past a full minute, which leaves 60 - 29 = 31.
    QTest::newRow("minute period") << 60 << qint64(1111111109) << 31;
}

void TestTotp::secondsLeft()
{
    QFETCH(int, period);
    QFETCH(qint64, time);
    QFETCH(int, left);

    Totp::Parameters parameters;
    parameters.secret = plainSecret;
    parameters.period = period;
    QCOMPARE(Totp::secondsLeft(parameters, time), left);
}

void TestTotp::uriRoundTrip_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("bare secret") << "jbsw y3dp ehpk 3pxp";
    // Algorithm, digits and period all differ from the defaults, so a parameter that uri() left
    // out would come back as the default and fail the comparison.
    QTest::newRow("every parameter") << "otpauth://totp/ACME%20Co:john@example.com?secret=JBFHX9CSUMMI2IFV"
                                        "&issuer=ACME%20Co&algorithm=SHA512&digits=8&period=45";
    // Decoded, the label is "a?b&c#d" and the issuer "x&y=z". Written out without encoding, these
    // characters would end the path or split the query.
    QTest::newRow("label and issuer with URI characters")
        << "otpauth://totp/a%3Fb%26c%23d?secret=JBFHX9CSUMMI2IFV&issuer=x%26y%3Dz";
}

// The URI handed to a phone reads back as the same parameters.
void TestTotp::uriRoundTrip()
{
    QFETCH(QString, value);

    // The comparison is between two parsed results and not between URI texts, since a value may be
    // a bare secret or spell the same parameters differently.
    const Totp::Parsed first = Totp::parse(value);
    QVERIFY(first);
    const QString uri = Totp::uri(first.parameters);
    QVERIFY2(uri.startsWith(QLatin1String("otpauth://totp/")), qPrintable(uri));
    const Totp::Parsed again = Totp::parse(uri);
    QVERIFY2(again, qPrintable(uri));
    QCOMPARE(again.parameters.secret, first.parameters.secret);
    QCOMPARE(again.parameters.algorithm, first.parameters.algorithm);
    QCOMPARE(again.parameters.digits, first.parameters.digits);
    QCOMPARE(again.parameters.period, first.parameters.period);
    QCOMPARE(again.parameters.issuer, first.parameters.issuer);
    QCOMPARE(again.parameters.label, first.parameters.label);
}

// The store and the editor's Entry carry "otp" as a member they do not know,
// so a load, an edit of another member and a save keep it as it was.
void TestTotp::otpSurvivesAnEditThatKnowsSevenKeys()
{
    TempVaultFolder folder;
    const QString uri = QStringLiteral("otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV&issuer=ACME");
    const Entry withUri = entryWith(QStringLiteral("mail"), uri);
    // The secret is stored in lower case with blanks, a form that Totp::parse() would tidy up. The
    // vault has to give back exactly this text.
    const Entry withSecret = entryWith(QStringLiteral("bank"), QStringLiteral("jbsw y3dp ehpk 3pxp"));
    const Entry without = entryWith(QStringLiteral("shop"), QString());
    {
        // The block ends the first Database before the next one loads, so the entries can only
        // come from the saved vault.
        Database written;
        for (const Entry& entry : {withUri, withSecret, without})
            written.addEntry(entry);
        QVERIFY(written.save(passphrase, folder.location(), false));
    }

    Database edited;
    QVERIFY(edited.load(passphrase, folder.location()));
    for (const Entry& original : {withUri, withSecret, without}) {
        // What an edit of the notes does with the stored object: read it into
        // the seven known members and the rest, and store it again.
        Entry entry = Entry::fromJson(edited.findEntry(original.id));
        entry.notes += QStringLiteral(", edited");
        // An edit is a removal followed by an addition under the same id. The count of three after
        // the reload shows that this neither doubles nor loses an entry.
        edited.removeEntry(original.id);
        edited.addEntry(Entry::fromJson(entry.toJson()));
    }
    QVERIFY(edited.save(passphrase, folder.location(), false));

    Database reloaded;
    QVERIFY(reloaded.load(passphrase, folder.location()));
    QCOMPARE(reloaded.entries().size(), 3);
    for (const Entry& original : {withUri, withSecret, without}) {
        const QJsonObject stored = reloaded.findEntry(original.id);
        QCOMPARE(stored.value(QStringLiteral("notes")).toString(),
                 original.notes + QStringLiteral(", edited"));
        // For the entry without the value both sides are Undefined and compare equal. The check
        // with contains() after the loop therefore makes sure that no key was written for it.
        QCOMPARE(stored.value(Entry::otpKey()), original.toJson().value(Entry::otpKey()));
        QCOMPARE(Entry::fromJson(stored).otp(), original.otp());
    }
    QVERIFY(!reloaded.findEntry(without.id).contains(Entry::otpKey()));
    // Compared with the literal text as well, so the check does not rest on Entry reading both
    // sides in the same way.
    QCOMPARE(Entry::fromJson(reloaded.findEntry(withUri.id)).otp(), uri);
}

// Entries without "otp" are written exactly as they were before the member
// existed: the same text in the vault, member by member.
void TestTotp::vaultWithoutOtpIsUnchanged()
{
    TempVaultFolder folder;
    // Both objects hold just the seven known members, with fixed ids and with empty strings in the
    // second, so that dropping an empty member would also show.
    const QJsonArray before{
        QJsonObject{{"title", "mail"},
                    {"user", "alice"},
                    {"password", "s3cret"},
                    {"url", "https://mail.example.org"},
                    {"notes", "first"},
                    {"pinned", true},
                    {"ID", "{0b8c1f4e-5d2a-4c63-9a57-6f0e2b7d1c94}"}},
        QJsonObject{{"title", "bank"},
                    {"user", "bob"},
                    {"password", "pw"},
                    {"url", ""},
                    {"notes", ""},
                    {"pinned", false},
                    {"ID", "{7d1c940b-8c1f-4e5d-2a4c-639a576f0e2b}"}},
    };
    {
        Database written;
        written.setEntries(EntryStore::fromJsonArray(before));
        QVERIFY(written.save(passphrase, folder.location(), false));
    }

    Database database;
    QVERIFY(database.load(passphrase, folder.location()));
    // The final comparison depends on the order of the entries. The second of two is edited, and
    // the expected array keeps it at index 1 after the removal and addition.
    const QString id = before.at(1).toObject().value(QStringLiteral("ID")).toString();
    Entry entry = Entry::fromJson(database.findEntry(id));
    // With all seven members known, nothing may be left over in otherMembers, or it would be
    // written back as an extra key.
    QVERIFY(entry.otherMembers.isEmpty());
    QVERIFY(entry.otp().isEmpty());
    entry.notes = QStringLiteral("second");
    database.removeEntry(id);
    database.addEntry(entry);
    QVERIFY(database.save(passphrase, folder.location(), false));

    // The expected vault is the original with one value exchanged. toObject() returns a copy, so
    // the changed object has to be put back with replace().
    QJsonArray after = before;
    QJsonObject changed = after.at(1).toObject();
    changed.insert(QStringLiteral("notes"), QStringLiteral("second"));
    after.replace(1, changed);
    Database reloaded;
    QVERIFY(reloaded.load(passphrase, folder.location()));
    // Comparing the whole text catches an added "otp" key, even an empty one, as well as any other
    // member that changed.
    QCOMPARE(reloaded.entries().toIndentedJson(), EntryStore::fromJsonArray(after).toIndentedJson());
}

// Nothing here needs a window, so the tests run with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestTotp)
#include "tst_totp.moc"

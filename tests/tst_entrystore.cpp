// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The entry store: its JSON text, written and read as Qt's JSON classes write
// and read it, and the members it gives back as Entry reads them.

#include "vault/entrystore.h"
#include "vault/recordarena.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

using Field = EntryStore::Field;

// Random elements of every kind a vault may hold: ordinary entries; texts
// with escapes, control characters, non-BMP characters, lone surrogates;
// unknown and mistyped members; numbers of every shape; nesting; elements
// that are no object.
class RandomElements
{
public:
    // The same seed draws the same sequence of numbers, so a random row that fails can be repeated
    // from the seed in its name.
    explicit RandomElements(quint32 seed) : m_random(seed) {}

    QJsonArray elements(int count)
    {
        QJsonArray result;
        for (int i = 0; i < count; ++i)
            result.append(element());
        return result;
    }

private:
    // Gives 0 to bound - 1, so below(4) == 0 holds about once in four draws. The bound must be
    // above zero.
    int below(int bound) { return static_cast<int>(m_random.bounded(bound)); }

    QString text()
    {
        // The surrogates stand alone as pieces, but a high one drawn just before a low one makes a
        // valid pair, so both cases occur. The last piece is a backslash followed by "u0041", six
        // plain characters that must come back as such and not as "A".
        static const QString pieces[] = {
            QStringLiteral("a"),          QStringLiteral("Zx 9"),   QStringLiteral("\""),
            QStringLiteral("\\"),         QStringLiteral("/"),      QStringLiteral("\x7f"),
            QStringLiteral("\u00e9"),     QStringLiteral("\u2028"), QStringLiteral("\ufeff"),
            QStringLiteral("\U0001F600"), QString(QChar(0xd800)),   QString(QChar(0xdfff)),
            QStringLiteral("\u0080"),     QStringLiteral("\uffff"), QStringLiteral("\\u0041"),
        };
        QString result;
        // From 0 to 7 pieces, so empty texts are drawn too.
        const int length = below(8);
        for (int i = 0; i < length; ++i) {
            if (below(4) == 0)
                result += QChar(below(0x20)); // every control character, NUL among them
            else
                result += pieces[below(static_cast<int>(std::size(pieces)))];
        }
        return result;
    }

    QJsonValue number()
    {
        switch (below(9)) {
        case 0:
            // Whole numbers from -1000 to 999.
            return below(2000) - 1000;
        case 1:
            // This has more digits than a double can hold, so it survives only where the integer
            // is kept as an integer.
            return std::numeric_limits<qint64>::max();
        case 2:
            // The literal is 2^53 + 1, which no double can represent, so the value drawn is
            // already rounded to 9007199254740992.
            return 9007199254740993.0;
        case 3:
            // Negative zero equals zero in a comparison, so only the written text can tell whether
            // the sign was kept.
            return -0.0;
        case 4:
            return 0.1;
        case 5:
            return -1.5e-7;
        case 6:
            return 1e300;
        case 7:
            // Shifting 64 random bits right by 11 leaves 53, exactly what a double's significand
            // holds, so the conversion does not round. Dividing by a power of two up to 2^79 then
            // spreads the values from large integers to small fractions.
            return std::ldexp(static_cast<double>(m_random.generate64() >> 11), -below(80));
        default:
            return std::numeric_limits<double>::denorm_min();
        }
    }

    QJsonValue scalar()
    {
        // Draws 3 and 4 both end in the default case, so two scalars in five are texts.
        switch (below(5)) {
        case 0:
            return number();
        case 1:
            return QJsonValue::Null;
        case 2:
            return below(2) == 0;
        default:
            return text();
        }
    }

    QJsonValue value(int depth)
    {
        // At depth 3 only scalars are made, which ends the recursion. Called with depth 1, as in
        // this class, a value is at most one container inside another. Above that limit, two draws
        // in three are scalars as well, which keeps the values small.
        if (depth >= 3 || below(3) != 0)
            return scalar();
        const int count = below(4);
        if (below(2) == 0) {
            QJsonArray array;
            for (int i = 0; i < count; ++i)
                array.append(value(depth + 1));
            return array;
        }
        QJsonObject object;
        // A text drawn twice replaces the earlier member, so the object may have fewer than count
        // members.
        for (int i = 0; i < count; ++i)
            object.insert(text(), value(depth + 1));
        return object;
    }

    QJsonValue element()
    {
        // One element in eight is any value at all, most often no object, because a store has to
        // keep those as well.
        if (below(8) == 0)
            return value(1);
        QJsonObject object;
        // For each field, six draws in ten give a text, two give any value, which may be of the
        // wrong type, and two leave the member out.
        for (int field = 0; field < EntryRecord::fieldCount; ++field) {
            const QLatin1String key = EntryStore::keyOf(static_cast<Field>(field));
            const int kind = below(10);
            if (kind < 6)
                object.insert(key, text());
            else if (kind < 8)
                object.insert(key, value(1));
        }
        // Draw 0 sets pinned to true, 1 to false, 2 to any scalar, and 3 leaves it out.
        if (const int kind = below(4); kind < 2)
            object.insert(QLatin1String("pinned"), kind == 0);
        else if (kind == 2)
            object.insert(QLatin1String("pinned"), scalar());
        // One object in four gets one to three further members. About half of these are called
        // "modified" and hold any value, so that member turns up both as a text and mistyped.
        for (int others = below(4) == 0 ? below(3) + 1 : 0; others > 0; --others)
            object.insert(below(2) == 0 ? text() : QStringLiteral("modified"), value(1));
        if (below(2) == 0)
            object.insert(QStringLiteral("created"), below(4) == 0 ? scalar() : QJsonValue(text()));
        if (below(2) == 0)
            object.insert(QStringLiteral("tags"), tags());
        if (below(2) == 0)
            object.insert(QStringLiteral("fields"), fields());
        return object;
    }

    // Mostly of the shape the block holds, now and then of another.
    QJsonValue tags()
    {
        if (below(6) == 0)
            return value(1);
        QJsonArray tags;
        // Up to three tags, and about one in ten is any scalar. A single number or null in the
        // array is enough to give the whole member another shape.
        for (int count = below(4); count > 0; --count)
            tags.append(below(10) == 0 ? scalar() : QJsonValue(text()));
        return tags;
    }

    QJsonValue fields()
    {
        if (below(6) == 0)
            return value(1);
        QJsonArray fields;
        for (int count = below(3); count > 0; --count) {
            QJsonObject field{{QStringLiteral("name"), text()},
                              {QStringLiteral("value"), text()},
                              {QStringLiteral("protected"), below(2) == 0}};
            // Draw 0 replaces "protected" with any scalar, 1 adds one more key, and 2 takes
            // "value" away. The other nine draws in twelve leave the field in its plain shape.
            if (const int odd = below(12); odd == 0)
                field.insert(QStringLiteral("protected"), scalar());
            else if (odd == 1)
                field.insert(text(), scalar());
            else if (odd == 2)
                field.remove(QStringLiteral("value"));
            fields.append(below(15) == 0 ? scalar() : QJsonValue(field));
        }
        return fields;
    }

    // Every draw advances this one generator, so an added or removed draw anywhere changes all
    // later elements of every seed.
    QRandomGenerator m_random;
};

QString allCharacters()
{
    QString text;
    // All 128 ASCII characters, among them NUL, the quote, the backslash and DEL.
    for (char16_t c = 0; c < 0x80; ++c)
        text += QChar(c);
    // The two surrogates at the end stand side by side and so form one valid character. The text
    // can therefore be carried in UTF-8, unlike the lone surrogates used in other rows.
    return text + QStringLiteral("\u00e9\u2028\ufeff\U0001F600") + QChar(0xd800) + QChar(0xdc00);
}

QJsonObject ordinaryEntry(int i)
{
    // The number makes title, password, url and ID differ between entries, and even numbers are
    // pinned. Entry 2 is "Bank 2", pinned, with the ID "{2}".
    const QString n = QString::number(i);
    return QJsonObject{{QStringLiteral("title"), QStringLiteral("Bank ") + n},
                       {QStringLiteral("user"), QStringLiteral("someone")},
                       {QStringLiteral("password"), QStringLiteral("secret ") + n},
                       {QStringLiteral("url"), QStringLiteral("https://bank.example/") + n},
                       {QStringLiteral("notes"), QStringLiteral("line one\nline two")},
                       {QStringLiteral("pinned"), i % 2 == 0},
                       {QStringLiteral("ID"), QStringLiteral("{%1}").arg(i)}};
}

// Points at the first difference, which a comparison of whole vault texts
// would not show.
void compareTexts(const QByteArray& actual, const QByteArray& expected)
{
    // Whole texts are compared first, so the search for the difference runs only on failure.
    if (actual == expected)
        return;
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // The window starts 60 bytes before the difference and is 120 bytes long. A difference at byte
    // 1000 shows bytes 940 to 1059, and one at byte 20 shows the text from its start.
    const qsizetype from = std::max<qsizetype>(0, at - 60);
    // Where one text is just the beginning of the other, the loop stops at its end and the two
    // windows differ in length, so this comparison fails there too.
    QCOMPARE(actual.mid(from, 120), expected.mid(from, 120));
    QCOMPARE(actual.size(), expected.size());
}

QByteArray compact(const QJsonValue& element)
{
    // A QJsonDocument holds only an array or an object at its top. The element may be a number or
    // a text, so it is wrapped in an array of one.
    return QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact);
}

// Compares element by element, to point at the one that differs.
void compareElements(const QJsonArray& actual, const QJsonArray& expected)
{
    // Only the elements both arrays have are compared here. A missing or surplus element is
    // reported by the size check after the loop, once the common ones agree.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i])
            QCOMPARE(compact(actual[i]), compact(expected[i]));
    }
    QCOMPARE(actual.size(), expected.size());
}

void compareStores(const EntryStore& actual, const EntryStore& expected)
{
    compareElements(actual.toJsonArray(), expected.toJsonArray());
    // A failed QCOMPARE returns only from the helper it stands in. Without this check the loop
    // would go on to read records of expected that may not exist.
    if (QTest::currentTestFailed())
        return;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // Equal JSON is not enough: the record itself must be the same too, however the store was
        // filled.
        if (!(actual.record(i) == expected.record(i)))
            QFAIL(qPrintable(QStringLiteral("Equal JSON, but the records of element %1 differ").arg(i)));
    }
}

QJsonObject field(const QString& name, const QString& value, bool isProtected)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("protected"), isProtected}};
}

// An entry with every member the block holds.
QJsonObject richEntry(int i)
{
    QJsonObject entry = ordinaryEntry(i);
    entry.insert(QStringLiteral("created"), QStringLiteral("2026-12-16T03:12:24Z"));
    entry.insert(QStringLiteral("modified"), QStringLiteral("2027-01-02T10:00:00Z"));
    entry.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("Work/Servers"), QStringLiteral("home")});
    entry.insert(QStringLiteral("fields"),
                 QJsonArray{field(QStringLiteral("PIN"), QStringLiteral("1234"), true),
                            field(QStringLiteral("Account"), QStringLiteral("77"), false)});
    return entry;
}

QJsonObject with(QJsonObject entry, const QString& key, const QJsonValue& value)
{
    // The entry is a copy, so calls can be nested. The innermost applies first, and a later value
    // for the same key replaces the earlier one.
    entry.insert(key, value);
    return entry;
}

QByteArray nested(int depth, const QByteArray& inner = {})
{
    // nested(2, "1") gives "[[1]]", and without an inner text the innermost array is empty.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

// The tests hold the store against another reading or writing of the same data: Qt's JSON classes
// for the text, Entry for the members, and reading the whole text at once for reading in
// stretches. The rows marked random extend the hand-written cases.
class TestEntryStore : public QObject
{
    Q_OBJECT

private slots:
    void preparedRecordRoomIsGivenBack();
    void writesWhatQtWrites_data();
    void writesWhatQtWrites();
    void writingStopsWhenRefused_data();
    void writingStopsWhenRefused();
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void readsMembersLikeEntry_data();
    void readsMembersLikeEntry();
    void splitsCanonically_data();
    void splitsCanonically();
    void findsEntryById_data();
    void findsEntryById();
    void readsInStretches_data();
    void readsInStretches();
};

namespace {

// The process's resident memory, from the kernel; -1 when unknown.
qint64 residentKiB()
{
    // Where there is no /proc, opening fails and the caller skips its test instead of failing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Cutting the six characters of "VmRSS:" and collapsing the blanks leaves a number and its
        // unit, such as "1234 kB". The first part is the number, already in KiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// Record chunks taken ahead of a store's build go back to the system when
// the preparation ends, except the one in use: a block handed out during it
// outlives it.
void TestEntryStore::preparedRecordRoomIsGivenBack()
{
    // 64 MiB is large enough to stand out from the process's other memory use. The checks below
    // leave room for noise: more than 48 MiB must arrive, and less than 16 MiB may remain.
    constexpr qint64 roomKiB = 64 * 1024;
    const qint64 before = residentKiB();
    if (before < 0)
        QSKIP("the kernel does not tell the resident memory");
    // Declared outside the inner scope because it is read and released after the preparation has
    // ended.
    void* block = nullptr;
    {
        // The constructor takes bytes, hence the further factor of 1024. The preparation ends with
        // this scope.
        const RecordArena::Prepared prepared(static_cast<std::size_t>(roomKiB) * 1024);
        // The growth is polled for up to ten seconds, so the room need not be resident when the
        // constructor returns. Only then is it certain that the later check sees memory given back
        // and not memory never taken.
        QTRY_VERIFY_WITH_TIMEOUT(residentKiB() - before > roomKiB * 3 / 4, 10000);
        block = RecordArena::allocate(1000);
        QVERIFY(block);
        // The whole block is written so that its last byte can be read after the scope: a chunk
        // wrongly given back would lose it or make the read fail.
        std::memset(block, 'r', 1000);
    }
    // This is checked once, without waiting, so the memory must be back by the time the
    // preparation's destructor returns.
    QVERIFY2(residentKiB() - before < roomKiB / 4,
             qPrintable(QStringLiteral("%1 KiB more").arg(residentKiB() - before)));
    QCOMPARE(static_cast<const char*>(block)[999], 'r');
    RecordArena::release(block);
}

void TestEntryStore::writesWhatQtWrites_data()
{
    QTest::addColumn<QJsonArray>("elements");

    QTest::newRow("no entries") << QJsonArray();
    QTest::newRow("ordinary entries") << QJsonArray{ordinaryEntry(1), ordinaryEntry(2), ordinaryEntry(3)};
    QTest::newRow("empty object, array, texts")
        << QJsonArray{QJsonObject(), QJsonArray(),
                      QJsonObject{{QStringLiteral("title"), QString()}, {QStringLiteral("ID"), QString()}}};
    // The lambda is called on the spot, since the entry needs a loop to fill it. The same text
    // also serves as key and value of an unknown member, because keys are escaped like values.
    QTest::newRow("every character in every field") << [] {
        QJsonObject entry;
        for (int field = 0; field < EntryRecord::fieldCount; ++field)
            entry.insert(EntryStore::keyOf(static_cast<Field>(field)), allCharacters());
        entry.insert(allCharacters(), allCharacters());
        return QJsonArray{entry};
    }();
    // Qt keeps an object's keys sorted and writes them in that order, so the known members must be
    // merged with the others: "Z", "a", "password", "pinned", "q", "title", "user", then the
    // non-ASCII key. Writing the known ones first would give another text.
    QTest::newRow("other members among the known ones") << QJsonArray{
        QJsonObject{{QStringLiteral("title"), 5},
                    {QStringLiteral("a"), QJsonArray{1, QJsonObject{{QStringLiteral("b"), QJsonArray()}}}},
                    {QStringLiteral("password"), QStringLiteral("p")},
                    {QStringLiteral("pinned"), QStringLiteral("yes")},
                    {QStringLiteral("q"), QJsonValue::Null},
                    {QStringLiteral("\u00e9"), -0.0},
                    {QStringLiteral("Z"), QJsonObject()},
                    {QStringLiteral("user"), QString(QChar(0xd800))}}};
    QTest::newRow("elements that are no object")
        << QJsonArray{1,
                      2.5,
                      QJsonValue::Null,
                      true,
                      QStringLiteral("s\n"),
                      QJsonArray{QJsonArray{}, QJsonObject{{QStringLiteral("k"), 1e300}}}};
    const QString tags = QStringLiteral("tags");
    const QString fields = QStringLiteral("fields");
    QTest::newRow("tags, fields and times") << QJsonArray{richEntry(1), richEntry(2)};
    QTest::newRow("empty tags and fields")
        << QJsonArray{with(with(ordinaryEntry(1), tags, QJsonArray()), fields, QJsonArray())};
    // The second field has null strings for name and value, which are read back as empty texts.
    QTest::newRow("every character in tags and fields")
        << QJsonArray{with(with(ordinaryEntry(1), tags, QJsonArray{allCharacters(), QString()}), fields,
                           QJsonArray{field(allCharacters(), allCharacters(), true), field({}, {}, false)})};
    QTest::newRow("rich members beside other members")
        << QJsonArray{with(with(richEntry(1), QStringLiteral("history"), QJsonArray{ordinaryEntry(0)}),
                           QStringLiteral("attachments"),
                           QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("a.txt")},
                                                  {QStringLiteral("data"), QStringLiteral("aGk=")}}})};
    // Each entry has the right keys with a shape that does not fit: a number among the tags, an
    // extra key in a field, a string for "protected", or a lone surrogate that UTF-8 cannot carry.
    // Such members have to come back unchanged all the same.
    QTest::newRow("rich members of other shapes") << QJsonArray{
        with(
            with(with(richEntry(1), tags, QJsonArray{QStringLiteral("a"), 1}), QStringLiteral("created"), 5),
            fields,
            QJsonArray{with(field(QStringLiteral("n"), QStringLiteral("v"), false), QStringLiteral("x"), 1)}),
        with(with(richEntry(2), tags, QStringLiteral("a,b")), fields,
             QJsonArray{with(field(QStringLiteral("n"), QStringLiteral("v"), false),
                             QStringLiteral("protected"), QStringLiteral("yes"))}),
        with(with(richEntry(3), tags, QJsonArray{QString(QChar(0xd800))}), fields,
             QJsonArray{field(QStringLiteral("n"), QString(QChar(0xdc00)), true)})};
    // Twelve seeds of 150 elements each make 1800 elements in rows small enough to find a failure
    // in.
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("random %u", seed) << RandomElements(seed).elements(150);
    // Enough elements to be written by several threads, in stretches.
    QTest::newRow("random, many") << RandomElements(99).elements(6000);
}

void TestEntryStore::writesWhatQtWrites()
{
    QFETCH(QJsonArray, elements);
    const EntryStore store = EntryStore::fromJsonArray(elements);
    // This has to hold before the text is looked at, because the expected text below is Qt's
    // writing of this same array and would share any error in it.
    compareElements(store.toJsonArray(), elements);
    if (QTest::currentTestFailed())
        return;
    compareTexts(store.toIndentedJson(), QJsonDocument(store.toJsonArray()).toJson(QJsonDocument::Indented));
}

void TestEntryStore::writingStopsWhenRefused_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("written here") << 100;
    QTest::newRow("written by several threads") << 6000;
}

void TestEntryStore::writingStopsWhenRefused()
{
    QFETCH(int, count);
    // The seed is fixed, so both calls below and the whole text come from the same elements.
    const EntryStore store = EntryStore::fromJsonArray(RandomElements(7).elements(count));
    const QByteArray whole = store.toIndentedJson();
    // Refusing piece 0 stops before anything is taken. Refusing piece 2 stops after two pieces
    // were appended, so both rows need a text of at least three pieces.
    for (const int refused : {0, 2}) {
        QByteArray written;
        int pieces = 0;
        const bool done = store.writeIndentedJson(4096, [&](QByteArrayView piece) {
            // The count goes up even for the refused piece. It therefore ends at refused + 1 only
            // if the callback is not called again after saying no.
            if (pieces++ == refused)
                return false;
            written.append(piece);
            return true;
        });
        QVERIFY(!done);
        QCOMPARE(pieces, refused + 1);
        // What was taken must be the beginning of the whole text, so the pieces have to arrive in
        // order, also when several threads write them.
        QVERIFY(whole.startsWith(written));
    }
}

void TestEntryStore::readsWhatQtReads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("entries"); // as Qt reads the text: what the case is about

    QTest::newRow("ordinary")
        << QJsonDocument(QJsonArray{ordinaryEntry(1), ordinaryEntry(2)}).toJson(QJsonDocument::Indented) << 2;
    // The last value decides even when its type is worse than an earlier one's: title becomes "b"
    // and pinned false, but ID ends as null although a text came first.
    QTest::newRow("duplicate keys, the last one counts")
        << QByteArray(R"([{"title":"a","title":"b","x":1,"x":[2],"user":1,"user":"u","ID":"i","ID":null,)"
                      R"("pinned":true,"pinned":"no","notes":"n","pinned":false}])")
        << 1;
    QTest::newRow("mistyped members")
        << QByteArray(R"([{"title":5,"user":null,"password":true,"url":[1,{"a":"b"}],"notes":{"n":1},)"
                      R"("ID":-0,"pinned":"true"}])")
        << 1;
    QTest::newRow("elements that are no object")
        << QByteArray(R"([1, -2.5e3, "s\n", true, false, null, [], [{"a":[]}], {}])") << 9;
    // Found by fuzzing: a value simdjson only looked at was skipped
    // leniently, past what followed it.
    QTest::newRow("a key where an element belongs") << QByteArray(R"([{"url":"x"},"notes":""}])") << 0;
    QTest::newRow("a key where an element belongs, then more")
        << QByteArray(R"([{"a":"b","url":"x"},"notes":"","pinned":true,"ID":"{0"},{"title":""}])") << 0;
    QTest::newRow("a colon after a member") << QByteArray(R"([{"title":"a" : "b"}])") << 0;
    QTest::newRow("a colon after a number") << QByteArray(R"([{"n":1 : 2}])") << 0;
    // The escaped key spells "title" once more, so it is a duplicate of the first member and its
    // value "t" wins. Keys have to be unescaped before they are compared.
    QTest::newRow("escapes") << QByteArray(R"([{"title":"\"\\\/\b\f\n\r\t\u0000\u001f\u00e9\u2028\uFFFF",)"
                                           R"("\u0074\u0069tle":"t","k\"ey":"\u0041"}])")
                             << 1;
    // JSON has no such escapes, yet Qt accepts the text, so the store has to accept it and give
    // the same characters.
    QTest::newRow("escapes JSON has not") << QByteArray(R"([{"title":"\a\x","\q":"v"}])") << 1;
    QTest::newRow("escaped surrogate pair") << QByteArray(R"([{"title":"\ud83d\ude00\uD83D\uDE00"}])") << 1;
    QTest::newRow("escaped lone surrogates")
        << QByteArray(R"([{"title":"\ud800","user":"\udc00","notes":"\ud800\u0041","\udbff":"k"}])") << 1;
    QTest::newRow("high surrogate at the end") << QByteArray(R"([{"password":"a\ud83d"}])") << 1;
    // The first number is too long for a 64-bit integer, while the second fits one but not a
    // double. "1." has no digit after its point, and Qt takes it nonetheless.
    QTest::newRow("numbers")
        << QByteArray("[{\"a\":123456789012345678901234567890,\"b\":9007199254740993,"
                      "\"c\":-0.0,\"d\":1.,\"e\":1E2,\"f\":4.9e-324,\"g\":1.7976931348623157e308}]")
        << 1;
    // The largest double is about 1.8e308. Qt refuses the whole text for this one number, so the
    // entry is not kept without it.
    QTest::newRow("number beyond double range") << QByteArray(R"([{"a":1e400}])") << 0;
    QTest::newRow("malformed number") << QByteArray(R"([{"a":01}])") << 0;
    QTest::newRow("malformed literal") << QByteArray(R"([{"pinned":truex}])") << 0;
    QTest::newRow("malformed null") << QByteArray(R"([{"a":nul}])") << 0;
    QTest::newRow("malformed nested value") << QByteArray(R"([{"a":[1 2]}])") << 0;
    QTest::newRow("malformed nested element") << QByteArray(R"([[1,,2]])") << 0;
    QTest::newRow("missing comma") << QByteArray(R"([{"a":1} {"b":2}])") << 0;
    QTest::newRow("trailing comma") << QByteArray(R"([{"a":1},])") << 0;
    QTest::newRow("missing colon") << QByteArray(R"([{"a" 1}])") << 0;
    QTest::newRow("unclosed") << QByteArray(R"([{"a":1})") << 0;
    QTest::newRow("unclosed string") << QByteArray(R"([{"a":"1}])") << 0;
    QTest::newRow("trailing garbage") << QByteArray(R"([{"title":"t"}] x)") << 0;
    QTest::newRow("second document") << QByteArray(R"([{"title":"t"}] [])") << 0;
    QTest::newRow("extra bracket") << QByteArray(R"([{"title":"t"}]])") << 0;
    // The NUL is appended as a character of its own, because a literal turned into a QByteArray
    // would end at it.
    QTest::newRow("trailing NUL") << QByteArray(R"([{"title":"t"}])") + '\0' << 0;
    QTest::newRow("surrounding whitespace")
        << QByteArray(" \t\r\n[ {\"title\" : \"t\" } ,\n{ } ] \n\t\r ") << 2;
    QTest::newRow("other whitespace") << QByteArray("\v[{\"title\":\"t\"}]") << 0;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[{\"title\":\"t\"}]") << 1;
    // The literal is broken before the "a" because a hexadecimal escape takes every hex digit that
    // follows, and "a" is one. Joined, the mark's last byte and the letter would be read as one
    // escape.
    QTest::newRow("byte order marks starting strings")
        << QByteArray("[{\"title\":\"\xef\xbb\xbf"
                      "a\",\"\xef\xbb\xbfuser\":\"u\",\"notes\":\"\xef\xbb\xbf\xef\xbb\xbfn\","
                      "\"url\":\"\xef\xbb\xbf\\n\",\"ID\":\"\\ufeffi\"}]")
        << 1;
    QTest::newRow("raw control characters")
        << QByteArray("[{\"title\":\"a\x01\tb\",\"n\x1f\":\"\x7f\"}]") << 1;
    QTest::newRow("raw NUL in a string") << QByteArray(R"([{"title":"a)") + '\0' + R"(b"}])" << 1;
    QTest::newRow("invalid UTF-8") << QByteArray("[{\"title\":\"\xff\"}]") << 0;
    QTest::newRow("invalid UTF-8 in a key") << QByteArray("[{\"\xc3\":\"t\"}]") << 0;
    QTest::newRow("overlong UTF-8") << QByteArray("[{\"title\":\"\xc0\xaf\"}]") << 0;
    QTest::newRow("surrogate in UTF-8") << QByteArray("[{\"title\":\"\xed\xa0\x80\"}]") << 0;
    QTest::newRow("UTF-8 beyond U+10FFFF") << QByteArray("[{\"title\":\"\xf4\x90\x80\x80\"}]") << 0;
    QTest::newRow("non-ASCII UTF-8") << QByteArray("[{\"t\xc3\xa9\":\"\xf0\x9f\x98\x80\xe2\x80\xa8\"}]") << 1;
    // This is valid JSON but no array, so it gives no entries, just like a text that cannot be
    // read.
    QTest::newRow("top-level object") << QByteArray(R"({"title":"t"})") << 0;
    QTest::newRow("top-level string") << QByteArray(R"("[]")") << 0;
    QTest::newRow("top-level number") << QByteArray("1") << 0;
    QTest::newRow("empty text") << QByteArray() << 0;
    QTest::newRow("whitespace only") << QByteArray(" \n") << 0;
    QTest::newRow("empty array") << QByteArray("[]") << 0;
    QTest::newRow("tags, fields and times")
        << QJsonDocument(QJsonArray{richEntry(1), richEntry(2)}).toJson(QJsonDocument::Indented) << 2;
    QTest::newRow("empty tags and fields, spaced")
        << QByteArray("[{\"tags\" : [ ] , \"fields\":[\n],\"created\":\"\"}]") << 1;
    QTest::newRow("escapes and non-ASCII in tags and fields")
        << QByteArray(R"([{"tags":["a\"b\\\n\u00e9\ud83d\ude00","Ã©â¨/x"],)"
                      R"("fields":[{"name":"\t","value":"p\u0000\"w","protected":true}]}])")
        << 1;
    QTest::newRow("byte order marks in tags and fields")
        << QByteArray("[{\"tags\":[\"\xef\xbb\xbf"
                      "a\",\"\\ufeffb\"],\"fields\":[{\"name\":\"\xef\xbb\xbfn\","
                      "\"value\":\"v\",\"protected\":false}]}]")
        << 1;
    QTest::newRow("a tag that is a number, null, an array")
        << QByteArray(R"([{"tags":["a",1]},{"tags":[null]},{"tags":[["a"]]},{"tags":"a"}])") << 4;
    QTest::newRow("lone surrogates in tags and fields")
        << QByteArray(R"([{"tags":["\ud800"],"fields":[{"name":"n","value":"\udc00x","protected":true}]}])")
        << 1;
    // In the first seven entries something keeps "fields" from the plain shape. In the last, the
    // escaped key is "name" once it is read, so that field is an ordinary one.
    QTest::newRow("fields of other shapes")
        << QByteArray(R"([{"fields":[{"name":"n","value":"v","protected":true,"x":1}]},)"
                      R"({"fields":[{"name":"n","value":"v","protected":"true"}]},)"
                      R"({"fields":[{"name":"n","value":"v"}]},{"fields":[{}]},{"fields":["n"]},)"
                      R"({"fields":[{"name":1,"value":"v","protected":true}]},{"fields":{"name":"n"}},)"
                      R"({"fields":[{"n\u0061me":"n","value":"v","protected":false}]}])")
        << 8;
    // The shape is judged by the last value of each key. The first field ends with the name "b",
    // the second becomes well-formed because "a" follows the 5, and the third becomes mistyped
    // because 1 follows true.
    QTest::newRow("duplicate keys in a field")
        << QByteArray(R"([{"fields":[{"name":"a","value":"v","protected":true,"name":"b"}]},)"
                      R"({"fields":[{"name":5,"name":"a","value":"v","protected":false}]},)"
                      R"({"fields":[{"name":"a","value":"v","protected":true,"protected":1}]}])")
        << 3;
    QTest::newRow("duplicate rich members, the last one counts")
        << QByteArray(
               R"([{"tags":["a"],"tags":5,"created":"x","created":1,"fields":[],)"
               R"("fields":[{"name":"n","value":"v","protected":true}],"modified":[],"modified":"m"}])")
        << 1;
    QTest::newRow("created as a number") << QByteArray(R"([{"created":5,"modified":null}])") << 1;
    QTest::newRow("malformed tags") << QByteArray(R"([{"tags":["a" "b"]}])") << 0;
    QTest::newRow("trailing comma in tags") << QByteArray(R"([{"tags":["a",]}])") << 0;
    QTest::newRow("malformed field") << QByteArray(
                                            R"([{"fields":[{"name":"a","value":"v","protected":tru}]}])")
                                     << 0;
    QTest::newRow("colon in a field") << QByteArray(R"([{"fields":[{"name":"a" : "v"}]}])") << 0;
    // Qt reads up to 1024 arrays and objects deep.
    QTest::newRow("deepest member value") << "[{\"a\":" + nested(1022) + "}]" << 1;
    QTest::newRow("too deep member value") << "[{\"a\":" + nested(1023) + "}]" << 0;
    QTest::newRow("deepest element") << nested(1024) << 1;
    QTest::newRow("too deep element") << nested(1025) << 0;

    for (quint32 seed = 1; seed <= 6; ++seed) {
        const QJsonArray elements = RandomElements(seed).elements(150);
        // Each seed is read in two forms: the store's own indented text, and Qt's compact text,
        // which has no whitespace between the parts.
        QTest::addRow("written, random %u", seed)
            << EntryStore::fromJsonArray(elements).toIndentedJson() << static_cast<int>(elements.size());
        QTest::addRow("compact, random %u", seed)
            << QJsonDocument(elements).toJson(QJsonDocument::Compact) << static_cast<int>(elements.size());
    }
}

void TestEntryStore::readsWhatQtReads()
{
    QFETCH(QByteArray, text);
    QFETCH(int, entries);
    // On an error Qt returns a null document, whose array is empty. A refused text therefore
    // counts as 0 entries, the same as "[]", and the store read from it must be empty as well.
    const EntryStore expected = EntryStore::fromJsonArray(QJsonDocument::fromJson(text).array());
    QCOMPARE(expected.size(), entries);

    compareStores(EntryStore::fromJsonText(text), expected);
    if (QTest::currentTestFailed())
        return;

    // In place: what lies after the text is no part of it.
    QByteArray padding(EntryStore::jsonTextPadding, '"');
    // Together with the quotes, the backslash and the bracket would go on as JSON if the reader
    // looked past the size it was given. A text such as an unclosed array might then seem
    // complete.
    padding[1] = '\\';
    padding[5] = ']';
    // The view below points into this array, so it has to stay alive and unchanged while the text
    // is read.
    const QByteArray padded = text + padding;
    compareStores(EntryStore::fromJsonText(QByteArrayView(padded.constData(), text.size()),
                                           EntryStore::JsonTextPadding::Present),
                  expected);
}

void TestEntryStore::readsMembersLikeEntry_data()
{
    QTest::addColumn<QJsonValue>("element");

    QTest::newRow("complete") << QJsonValue(ordinaryEntry(7));
    QTest::newRow("no members") << QJsonValue(QJsonObject());
    QTest::newRow("mistyped members")
        << QJsonValue(QJsonObject{{QStringLiteral("title"), 5},
                                  {QStringLiteral("user"), QJsonValue::Null},
                                  {QStringLiteral("password"), true},
                                  {QStringLiteral("url"), QJsonArray{1}},
                                  {QStringLiteral("notes"), QJsonObject()},
                                  {QStringLiteral("ID"), 1},
                                  {QStringLiteral("pinned"), QStringLiteral("true")}});
    QTest::newRow("lone surrogates, unknown members")
        << QJsonValue(QJsonObject{{QStringLiteral("title"), QStringLiteral("a") + QChar(0xdc00)},
                                  {QStringLiteral("ID"), QString(QChar(0xd800))},
                                  {QStringLiteral("pinned"), true},
                                  {QStringLiteral("Title"), QStringLiteral("not the title")},
                                  {QStringLiteral("tags"), QJsonArray{QStringLiteral("x")}}});
    QTest::newRow("pinned false, empty texts")
        << QJsonValue(QJsonObject{{QStringLiteral("pinned"), false}, {QStringLiteral("title"), QString()}});
    QTest::newRow("tags, fields and times") << QJsonValue(richEntry(3));
    QTest::newRow("empty tags and fields") << QJsonValue(
        QJsonObject{{QStringLiteral("tags"), QJsonArray()}, {QStringLiteral("fields"), QJsonArray()}});
    QTest::newRow("rich members of other shapes")
        << QJsonValue(QJsonObject{{QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), 2}},
                                  {QStringLiteral("fields"), QJsonArray{QStringLiteral("n")}},
                                  {QStringLiteral("created"), 5},
                                  {QStringLiteral("modified"), QJsonValue::Null}});
    QTest::newRow("rich members UTF-8 cannot carry") << QJsonValue(QJsonObject{
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("a") + QChar(0xd800)}},
        {QStringLiteral("fields"), QJsonArray{field(QStringLiteral("n"), QString(QChar(0xdc00)), true)}},
        {QStringLiteral("modified"), QString(QChar(0xdc00))}});
    QTest::newRow("array element") << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("title"), 1}}});
    QTest::newRow("string element") << QJsonValue(QStringLiteral("title"));
}

void TestEntryStore::readsMembersLikeEntry()
{
    QFETCH(QJsonValue, element);
    const EntryStore store = EntryStore::fromJsonArray(QJsonArray{element});
    // For an array or a string, toObject gives an empty object, so the expected entry is one
    // without any members.
    const Entry expected = Entry::fromJson(element.toObject());

    // The element itself comes back whole, whatever its type, while object(0) is empty for an
    // element that is no object.
    QCOMPARE(store.value(0), element);
    QCOMPARE(store.object(0), element.toObject());
    QVERIFY(store.entry(0) == expected);
    // The order has to be that of the Field values, because the loop uses the same number as index
    // here and as Field in the store.
    const QString texts[EntryRecord::fieldCount] = {expected.title, expected.user,  expected.password,
                                                    expected.url,   expected.notes, expected.id};
    for (int field = 0; field < EntryRecord::fieldCount; ++field)
        QCOMPARE(store.text(0, static_cast<Field>(field)), texts[field]);
    QCOMPARE(store.pinned(0), expected.pinned);
    QCOMPARE(store.record(0).entryTags(), expected.tags());
    QVERIFY(store.record(0).entryFields() == expected.fields());
    const Entry::Summary summary = store.summary(0);
    QCOMPARE(summary.title, expected.title);
    QCOMPARE(summary.id, expected.id);
    QCOMPARE(summary.pinned, expected.pinned);

    // The entry made from its fields and the same entry read from JSON are
    // one record, byte for byte.
    EntryStore fromEntry;
    fromEntry.append(expected);
    QVERIFY(fromEntry == EntryStore::fromJsonArray(QJsonArray{expected.toJson()}));
    // So are the element read from its text and the element given member by
    // member.
    QVERIFY(EntryStore::fromJsonText(QJsonDocument(QJsonArray{element}).toJson()) == store);
    // Only an object has members to hand over one by one, so the array and string rows skip this
    // part.
    if (element.isObject()) {
        EntryRecord::Builder builder;
        const QJsonObject object = element.toObject();
        // Known members such as "title" go through setOther too. The result can equal the store
        // only if the builder puts each one in its proper place and keeps just the rest as others.
        for (auto member = object.begin(); member != object.end(); ++member)
            builder.setOther(member.key(), member.value());
        EntryStore fromMembers;
        fromMembers.append(builder.build());
        QVERIFY(fromMembers == store);
    }
}

void TestEntryStore::splitsCanonically_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("others"); // the keys the block does not hold

    QTest::newRow("every rich member") << QJsonDocument(QJsonArray{richEntry(1)}).toJson() << QStringList();
    // The expected keys are in sorted order, as QJsonObject lists them, not in the order of the
    // text.
    QTest::newRow("history and attachments")
        << QByteArray(R"([{"tags":[],"history":[],"attachments":[],"fields":[]}])")
        << QStringList{QStringLiteral("attachments"), QStringLiteral("history")};
    // Only the misfit is kept among the others. "created" in the same entry has its own shape and
    // still goes into the block.
    QTest::newRow("a tag that is a number")
        << QByteArray(R"([{"tags":["a",1],"created":"c"}])") << QStringList{QStringLiteral("tags")};
    QTest::newRow("created as a number")
        << QByteArray(R"([{"created":5,"modified":"m"}])") << QStringList{QStringLiteral("created")};
    QTest::newRow("a field with an extra key")
        << QByteArray(R"([{"fields":[{"name":"n","value":"v","protected":true,"x":1}]}])")
        << QStringList{QStringLiteral("fields")};
    QTest::newRow("a field of a wrong type")
        << QByteArray(R"([{"fields":[{"name":"n","value":"v","protected":0}]}])")
        << QStringList{QStringLiteral("fields")};
    QTest::newRow("escaped keys in a field")
        << QByteArray(R"([{"fields":[{"n\u0061me":"n","value":"v","protected":true}]}])") << QStringList();
    // The one bad tag sends the whole array to the others, while the empty "fields" beside it
    // stays in the block.
    QTest::newRow("a lone surrogate in a tag")
        << QByteArray(R"([{"tags":["\ud800"],"fields":[]}])") << QStringList{QStringLiteral("tags")};
}

// A member is in the block exactly when it has its own shape, whichever way
// the record was made.
void TestEntryStore::splitsCanonically()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, others);
    const QJsonObject object = QJsonDocument::fromJson(text).array().at(0).toObject();
    // The third store starts out empty and is filled through Entry below, so the three stand for
    // the text, the JSON values and the entry's fields.
    EntryStore stores[3] = {EntryStore::fromJsonText(text), EntryStore::fromJsonArray(QJsonArray{object})};
    stores[2].append(Entry::fromJson(object));
    for (const EntryStore& store : stores) {
        // The pointer is null when no other member is kept, which counts as an empty list of keys.
        const QJsonObject* kept = store.record(0).otherMembers();
        QCOMPARE(kept ? kept->keys() : QStringList(), others);
        const EntryRecord::Rich rich[] = {EntryRecord::Rich::Created, EntryRecord::Rich::Modified,
                                          EntryRecord::Rich::Tags, EntryRecord::Rich::Fields};
        for (const EntryRecord::Rich member : rich) {
            // The distance from Created picks the name, so Tags gives index 2 and "tags". This
            // needs the four values to follow one another in the order of the list.
            const QString key = QStringList{
                QStringLiteral("created"), QStringLiteral("modified"), QStringLiteral("tags"),
                QStringLiteral(
                    "fields")}[static_cast<int>(member) - static_cast<int>(EntryRecord::Rich::Created)];
            // Each member the entry has is in exactly one place: in the block, or among the
            // others. A member the entry lacks must not be reported.
            QCOMPARE(store.record(0).has(member), object.contains(key) && !others.contains(key));
        }
    }
}

void TestEntryStore::findsEntryById_data()
{
    QTest::addColumn<QJsonArray>("elements");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("index");

    const QString lone(QChar(0xd800));
    // The positions matter. For "{a}", index 0 is a bare text and index 2 has it as a title, so
    // the first true ID is at 3, and its duplicate at 4 is not reached.
    const QJsonArray elements{QStringLiteral("{a}"),
                              QJsonObject{{QStringLiteral("ID"), 5}},
                              QJsonObject{{QStringLiteral("title"), QStringLiteral("{a}")}},
                              QJsonObject{{QStringLiteral("ID"), QStringLiteral("{a}")}},
                              QJsonObject{{QStringLiteral("ID"), QStringLiteral("{a}")}},
                              QJsonObject{{QStringLiteral("ID"), lone}},
                              QJsonObject{{QStringLiteral("ID"), QString()}},
                              QJsonObject{{QStringLiteral("ID"), QStringLiteral("\u00e9")}}};
    QTest::newRow("first of two") << elements << QStringLiteral("{a}") << 3;
    QTest::newRow("unpaired surrogate") << elements << lone << 5;
    // Elements 0 to 2 have no ID text at all and must not pass for an empty one. Only element 6
    // has an ID that is an empty text.
    QTest::newRow("empty") << elements << QString() << 6;
    QTest::newRow("non-ASCII") << elements << QStringLiteral("\u00e9") << 7;
    QTest::newRow("a number is no ID") << elements << QStringLiteral("5") << -1;
    QTest::newRow("absent") << elements << QStringLiteral("{b}") << -1;
}

void TestEntryStore::findsEntryById()
{
    QFETCH(QJsonArray, elements);
    QFETCH(QString, id);
    QFETCH(int, index);
    QCOMPARE(EntryStore::fromJsonArray(elements).indexOf(id), index);
}

void TestEntryStore::readsInStretches_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("stretchSize");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("piecewise");

    EntryStore three;
    // The second title holds backslashes and quotes of its own, so its written form is full of
    // escapes that the pieces can cut through.
    for (const char* title : {"one", "two \\\"quoted\\\"", "three"}) {
        Entry entry;
        entry.title = QString::fromUtf8(title);
        entry.password = QStringLiteral("p\u00e9w");
        entry.notes = QStringLiteral("a\nb");
        entry.id = Entry::newId();
        three.append(entry);
    }
    const QByteArray indented = three.toIndentedJson();
    // The stretch size of 1 MiB is far larger than this text, so nothing is cut although the
    // pieces are only 7 bytes long.
    QTest::newRow("one stretch") << indented << (1 << 20) << 7 << true;
    // With pieces of one byte, every token is split, and so are the two bytes of the password's
    // non-ASCII letter. The reader must carry unfinished parts over to the next piece.
    QTest::newRow("a stretch per entry") << indented << 1 << 1 << true;
    QTest::newRow("pieces larger than stretches") << indented << 1 << 4096 << true;
    QTest::newRow("no entries") << QByteArray("[\n]\n") << 1 << 1 << true;
    // Compact text has no line breaks between entries and so no place to cut at. It is still read,
    // even with a stretch size of 1.
    QTest::newRow("compact text reads as one stretch")
        << QJsonDocument(three.toJsonArray()).toJson(QJsonDocument::Compact) << 1 << 3 << true;

    // Text the whole reading refuses is never read piecewise.
    QByteArray trailingComma = indented;
    // The pattern is 8 characters long: a line break, four blanks, a brace, a line break and a
    // bracket. It is swapped for the same ending with a comma after the brace.
    trailingComma.replace(trailingComma.lastIndexOf("\n    }\n]"), 8, "\n    },\n]");
    QTest::newRow("comma before the closing bracket") << trailingComma << 1 << 1 << false;
    QTest::newRow("text after the array") << indented + "x" << 1 << 5 << false;
    // A line break Qt takes inside a string looks like an entry's end; the
    // stretch cut there does not read, so the text is read whole.
    QTest::newRow("entry end inside a string")
        << QByteArray("[\n    {\n        \"title\": \"a\n    },\n    {\"\n    },\n    {\n        \"title\": "
                      "\"b\"\n    }\n]\n")
        << 1 << 1 << false;
}

void TestEntryStore::readsInStretches()
{
    QFETCH(QByteArray, text);
    QFETCH(int, stretchSize);
    QFETCH(int, pieceSize);
    QFETCH(bool, piecewise);

    EntryStoreStretchReader reader(stretchSize, {});
    // Feeding stops at the first piece the reader refuses, but finish is called in any case and
    // has to report the failure by giving no store.
    bool fed = true;
    // The last piece is cut to what remains. With 10 bytes and a piece size of 7 the pieces are 7
    // and 3 bytes long.
    for (qsizetype at = 0; fed && at < text.size(); at += pieceSize)
        fed = reader.feed(QByteArrayView(text).sliced(at, std::min<qsizetype>(pieceSize, text.size() - at)));
    const std::optional<EntryStore> read = reader.finish();
    QCOMPARE(read.has_value(), piecewise);
    // Reading the whole text at once is the measure: wherever the stretches give a store, it must
    // be equal to this one.
    const std::optional<EntryStore> whole = EntryStore::fromJsonArrayText(text);
    if (piecewise) {
        QVERIFY(whole);
        QCOMPARE(read->size(), whole->size());
        QVERIFY(*read == *whole);
    } else if (!QByteArrayView(QTest::currentDataTag()).startsWith("entry end")) {
        // Text with a real error is refused by both ways of reading. The row starting with "entry
        // end" is told apart by its name, so renaming that row would bring it here.
        QVERIFY(!whole);
    } else {
        // Here only the cut was wrong, not the text. The whole reading finds two entries, the
        // first with the line breaks and braces inside its title.
        QVERIFY(whole);
        QCOMPARE(whole->size(), 2);
    }
}

QTEST_GUILESS_MAIN(TestEntryStore)
#include "tst_entrystore.moc"

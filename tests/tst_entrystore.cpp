// The entry store: its JSON text, written and read as Qt's JSON classes write
// and read it, and the members it gives back as Entry reads them.

#include "vault/entrystore.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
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
    // The seed fixes the sequence of draws, so a failing random row can be run again by its seed.
    // Adding or removing a draw anywhere in the class changes all that follows it.
    explicit RandomElements(quint32 seed) : m_random(seed) {}

    QJsonArray elements(int count)
    {
        QJsonArray result;
        for (int i = 0; i < count; ++i)
            result.append(element());
        return result;
    }

private:
    // Gives 0 to bound - 1, so the bound must be positive. Every choice below is a comparison with
    // such a number: below(4) == 0 holds in about one of four draws.
    int below(int bound) { return static_cast<int>(m_random.bounded(bound)); }

    QString text()
    {
        // The two surrogates are single pieces, so they mostly stand alone, but 0xd800 followed by
        // 0xdfff forms a valid pair. The last piece is six plain characters starting with a
        // backslash; a writer that did not escape that backslash would have it read back as the
        // letter A.
        static const QString pieces[] = {
            QStringLiteral("a"),          QStringLiteral("Zx 9"),   QStringLiteral("\""),
            QStringLiteral("\\"),         QStringLiteral("/"),      QStringLiteral("\x7f"),
            QStringLiteral("\u00e9"),     QStringLiteral("\u2028"), QStringLiteral("\ufeff"),
            QStringLiteral("\U0001F600"), QString(QChar(0xd800)),   QString(QChar(0xdfff)),
            QStringLiteral("\u0080"),     QStringLiteral("\uffff"), QStringLiteral("\\u0041"),
        };
        QString result;
        // Counts 0 to 7 pieces, so empty texts come up too, as values and as keys.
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
            return below(2000) - 1000;
        case 1:
            // This has no exact double, so it shows whether whole numbers keep all their digits on
            // the way through the store.
            return std::numeric_limits<qint64>::max();
        case 2:
            // One more than 2^53, which a double cannot hold: the literal is already rounded to
            // 9007199254740992 here.
            return 9007199254740993.0;
        case 3:
            // Compares equal to 0, so a lost sign shows in the written text rather than in a
            // comparison of values.
            return -0.0;
        case 4:
            return 0.1;
        case 5:
            return -1.5e-7;
        case 6:
            return 1e300;
        case 7:
            // Shifting 64 random bits by 11 leaves 53, as many as a double's significand holds.
            // Scaling by 2^0 down to 2^-79 then gives whole numbers as well as fractions that need
            // many digits.
            return std::ldexp(static_cast<double>(m_random.generate64() >> 11), -below(80));
        default:
            return std::numeric_limits<double>::denorm_min();
        }
    }

    QJsonValue scalar()
    {
        // Both 3 and 4 fall to the default, so two scalars of five are texts.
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

    // The depth bounds the recursion. Callers start at 1, so arrays and objects can arise at
    // depths 1 and 2, and at depth 3 only scalars are left.
    QJsonValue value(int depth)
    {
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
        // A key drawn twice replaces its earlier value, so the object may end up with fewer than
        // count members.
        for (int i = 0; i < count; ++i)
            object.insert(text(), value(depth + 1));
        return object;
    }

    QJsonValue element()
    {
        // About one element of eight is any value at all: a scalar, an array, or an object with
        // none of the usual members planned.
        if (below(8) == 0)
            return value(1);
        QJsonObject object;
        for (int field = 0; field < EntryRecord::fieldCount; ++field) {
            const QLatin1String key = EntryStore::keyOf(static_cast<Field>(field));
            // Of ten draws, 0 to 5 give a text, 6 and 7 a value of any type, and 8 and 9 leave the
            // field out, so missing and mistyped fields both occur often.
            const int kind = below(10);
            if (kind < 6)
                object.insert(key, text());
            else if (kind < 8)
                object.insert(key, value(1));
        }
        // Draw 0 gives true, 1 gives false, 2 any scalar, and 3 leaves the member out.
        if (const int kind = below(4); kind < 2)
            object.insert(QLatin1String("pinned"), kind == 0);
        else if (kind == 2)
            object.insert(QLatin1String("pinned"), scalar());
        // Three objects of four get no further member, the others one to three tries. Repeated
        // "modified" keys replace each other, so fewer may remain.
        for (int others = below(4) == 0 ? below(3) + 1 : 0; others > 0; --others)
            object.insert(below(2) == 0 ? text() : QStringLiteral("modified"), value(1));
        return object;
    }

    QRandomGenerator m_random;
};

// Holds the whole ASCII range from NUL to 0x7f and some characters beyond it. The two surrogates
// at the end stand in the right order and make one valid pair, U+10000, so the text has no lone
// surrogate.
QString allCharacters()
{
    QString text;
    for (char16_t c = 0; c < 0x80; ++c)
        text += QChar(c);
    return text + QStringLiteral("\u00e9\u2028\ufeff\U0001F600") + QChar(0xd800) + QChar(0xdc00);
}

// The number makes entries distinct and sets the pin: 2 gives "Bank 2", pinned, with the ID "{2}",
// while 7 gives an entry that is not pinned.
QJsonObject ordinaryEntry(int i)
{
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
    // QCOMPARE leaves only the function it stands in. A caller of this or the other compare
    // helpers goes on after a failure unless it asks QTest::currentTestFailed().
    if (actual == expected)
        return;
    qsizetype at = 0;
    // Stops at the first differing byte, or at the end of the shorter text if that is a prefix of
    // the longer one.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Shows up to 60 bytes before the difference and the rest after it: a difference at byte 100
    // shows bytes 40 to 159, one at byte 10 starts from 0.
    const qsizetype from = std::max<qsizetype>(0, at - 60);
    QCOMPARE(actual.mid(from, 120), expected.mid(from, 120));
    QCOMPARE(actual.size(), expected.size());
}

// A QJsonDocument holds an array or an object at the top, so the element is wrapped in an array to
// let scalars be printed too.
QByteArray compact(const QJsonValue& element)
{
    return QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact);
}

// Compares element by element, to point at the one that differs.
void compareElements(const QJsonArray& actual, const QJsonArray& expected)
{
    // Goes through the common length before the sizes are compared. If an element was lost in the
    // middle, the report then shows where the two part instead of just two counts.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i])
            QCOMPARE(compact(actual[i]), compact(expected[i]));
    }
    QCOMPARE(actual.size(), expected.size());
}

void compareStores(const EntryStore& actual, const EntryStore& expected)
{
    compareElements(actual.toJsonArray(), expected.toJsonArray());
    // A failure in compareElements() returns to here only. Going on with stores of different sizes
    // could ask the expected one for a record it does not have.
    if (QTest::currentTestFailed())
        return;
    // The JSON can be equal while the records behind it are not, for example if reading from text
    // and reading from an array stored the same element in different ways.
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (!(actual.record(i) == expected.record(i)))
            QFAIL(qPrintable(QStringLiteral("Equal JSON, but the records of element %1 differ").arg(i)));
    }
}

// Depth counts the brackets around inner: nested(3) is "[[[]]]".
QByteArray nested(int depth, const QByteArray& inner = {})
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

// Each test has a _data() function that Qt Test runs first; the test itself then runs once per row
// and fetches the columns by name, so column names and types must agree in both.
class TestEntryStore : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatQtWrites_data();
    void writesWhatQtWrites();
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void readsMembersLikeEntry_data();
    void readsMembersLikeEntry();
    void findsEntryById_data();
    void findsEntryById();
};

void TestEntryStore::writesWhatQtWrites_data()
{
    QTest::addColumn<QJsonArray>("elements");

    QTest::newRow("no entries") << QJsonArray();
    QTest::newRow("ordinary entries") << QJsonArray{ordinaryEntry(1), ordinaryEntry(2), ordinaryEntry(3)};
    QTest::newRow("empty object, array, texts")
        << QJsonArray{QJsonObject(), QJsonArray(),
                      QJsonObject{{QStringLiteral("title"), QString()}, {QStringLiteral("ID"), QString()}}};
    // The lambda is called on the spot, as a row needs a finished array. The text also serves as a
    // key, so keys must be escaped as values are.
    QTest::newRow("every character in every field") << [] {
        QJsonObject entry;
        for (int field = 0; field < EntryRecord::fieldCount; ++field)
            entry.insert(EntryStore::keyOf(static_cast<Field>(field)), allCharacters());
        entry.insert(allCharacters(), allCharacters());
        return QJsonArray{entry};
    }();
    // QJsonObject keeps its keys sorted, so they are not written in the order listed here: "Z" and
    // "a" come before "password", "q" falls between "pinned" and "title", and the non-ASCII key
    // comes last.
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
    // The row name carries the seed, which is all that is needed to make the same 150 elements
    // again.
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("random %u", seed) << RandomElements(seed).elements(150);
}

void TestEntryStore::writesWhatQtWrites()
{
    QFETCH(QJsonArray, elements);
    const EntryStore store = EntryStore::fromJsonArray(elements);
    // First the elements must come back unchanged. Only then does the text comparison below mean
    // something, since its expected text is made from the store's own array.
    compareElements(store.toJsonArray(), elements);
    if (QTest::currentTestFailed())
        return;
    compareTexts(store.toIndentedJson(), QJsonDocument(store.toJsonArray()).toJson(QJsonDocument::Indented));
}

void TestEntryStore::readsWhatQtReads_data()
{
    QTest::addColumn<QByteArray>("text");
    // A text Qt rejects gives a null document, whose array is empty, so 0 stands for rejected
    // texts, for a top level that is no array, and for "[]" alike.
    QTest::addColumn<int>("entries"); // as Qt reads the text: what the case is about

    QTest::newRow("ordinary")
        << QJsonDocument(QJsonArray{ordinaryEntry(1), ordinaryEntry(2)}).toJson(QJsonDocument::Indented) << 2;
    // The last value counts whatever its type: ID ends as null although a text came before it,
    // user ends as "u" although a number did, and pinned ends as false.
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
    // The second key spells "title" in escapes, so it is a duplicate of the first and its "t" is
    // the title that remains. Keys must be unescaped before they are compared with the known
    // names.
    QTest::newRow("escapes") << QByteArray(R"([{"title":"\"\\\/\b\f\n\r\t\u0000\u001f\u00e9\u2028\uFFFF",)"
                                           R"("\u0074\u0069tle":"t","k\"ey":"\u0041"}])")
                             << 1;
    // Qt accepts such escapes, so the entry counts. What the characters become is not written here
    // but taken from Qt's own result.
    QTest::newRow("escapes JSON has not") << QByteArray(R"([{"title":"\a\x","\q":"v"}])") << 1;
    QTest::newRow("escaped surrogate pair") << QByteArray(R"([{"title":"\ud83d\ude00\uD83D\uDE00"}])") << 1;
    // A high surrogate at the end, a low one alone, a high one followed by an escape that is no
    // low surrogate, and one in a key: none may make the text invalid.
    QTest::newRow("escaped lone surrogates")
        << QByteArray(R"([{"title":"\ud800","user":"\udc00","notes":"\ud800\u0041","\udbff":"k"}])") << 1;
    QTest::newRow("high surrogate at the end") << QByteArray(R"([{"password":"a\ud83d"}])") << 1;
    // Not all of this is strict JSON: "1." has no digit after the point, yet Qt reads it and the
    // entry is expected.
    QTest::newRow("numbers")
        << QByteArray("[{\"a\":123456789012345678901234567890,\"b\":9007199254740993,"
                      "\"c\":-0.0,\"d\":1.,\"e\":1E2,\"f\":4.9e-324,\"g\":1.7976931348623157e308}]")
        << 1;
    // The largest double is about 1.8e308. The number is not turned into infinity; the whole text
    // is refused.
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
    // The NUL is appended by itself because a QByteArray made from a C string ends at the first
    // NUL. Here it counts in the size and is trailing garbage.
    QTest::newRow("trailing NUL") << QByteArray(R"([{"title":"t"}])") + '\0' << 0;
    QTest::newRow("surrounding whitespace")
        << QByteArray(" \t\r\n[ {\"title\" : \"t\" } ,\n{ } ] \n\t\r ") << 2;
    // A vertical tab is not among the four blanks JSON allows, which are space, tab, line feed and
    // carriage return.
    QTest::newRow("other whitespace") << QByteArray("\v[{\"title\":\"t\"}]") << 0;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[{\"title\":\"t\"}]") << 1;
    // The title's literal is split after the mark because a hex escape takes in all hex digits
    // that follow, and "a" is one of them.
    QTest::newRow("byte order marks starting strings")
        << QByteArray("[{\"title\":\"\xef\xbb\xbf"
                      "a\",\"\xef\xbb\xbfuser\":\"u\",\"notes\":\"\xef\xbb\xbf\xef\xbb\xbfn\","
                      "\"url\":\"\xef\xbb\xbf\\n\",\"ID\":\"\\ufeffi\"}]")
        << 1;
    QTest::newRow("raw control characters")
        << QByteArray("[{\"title\":\"a\x01\tb\",\"n\x1f\":\"\x7f\"}]") << 1;
    // Accepted inside a string, unlike the NUL after the end of the text in the row above.
    QTest::newRow("raw NUL in a string") << QByteArray(R"([{"title":"a)") + '\0' + R"(b"}])" << 1;
    QTest::newRow("invalid UTF-8") << QByteArray("[{\"title\":\"\xff\"}]") << 0;
    QTest::newRow("invalid UTF-8 in a key") << QByteArray("[{\"\xc3\":\"t\"}]") << 0;
    // These two bytes are a longer spelling of "/", which UTF-8 allows only as a single byte.
    QTest::newRow("overlong UTF-8") << QByteArray("[{\"title\":\"\xc0\xaf\"}]") << 0;
    // The bytes would stand for U+D800. The same lone surrogate is accepted when it is written as
    // an escape.
    QTest::newRow("surrogate in UTF-8") << QByteArray("[{\"title\":\"\xed\xa0\x80\"}]") << 0;
    QTest::newRow("UTF-8 beyond U+10FFFF") << QByteArray("[{\"title\":\"\xf4\x90\x80\x80\"}]") << 0;
    QTest::newRow("non-ASCII UTF-8") << QByteArray("[{\"t\xc3\xa9\":\"\xf0\x9f\x98\x80\xe2\x80\xa8\"}]") << 1;
    QTest::newRow("top-level object") << QByteArray(R"({"title":"t"})") << 0;
    QTest::newRow("top-level string") << QByteArray(R"("[]")") << 0;
    QTest::newRow("top-level number") << QByteArray("1") << 0;
    QTest::newRow("empty text") << QByteArray() << 0;
    QTest::newRow("whitespace only") << QByteArray(" \n") << 0;
    QTest::newRow("empty array") << QByteArray("[]") << 0;
    // Qt reads up to 1024 arrays and objects deep.
    QTest::newRow("deepest member value") << "[{\"a\":" + nested(1022) + "}]" << 1;
    // The outer array and the object take two levels, so 1022 more reach the limit of 1024 and
    // 1023 go past it.
    QTest::newRow("too deep member value") << "[{\"a\":" + nested(1023) + "}]" << 0;
    QTest::newRow("deepest element") << nested(1024) << 1;
    QTest::newRow("too deep element") << nested(1025) << 0;

    for (quint32 seed = 1; seed <= 6; ++seed) {
        const QJsonArray elements = RandomElements(seed).elements(150);
        // Feeds the store's own writer to its reader, while the compact rows use Qt's writer,
        // which leaves out blanks and line breaks. In both, all 150 elements must be read back.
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
    const EntryStore expected = EntryStore::fromJsonArray(QJsonDocument::fromJson(text).array());
    // Guards the row itself. With a slip in its text Qt might reject it, both stores would be
    // empty, and the comparison would pass without testing anything.
    QCOMPARE(expected.size(), entries);

    compareStores(EntryStore::fromJsonText(text), expected);
    if (QTest::currentTestFailed())
        return;

    // In place: what lies after the text is no part of it.
    QByteArray padding(EntryStore::jsonTextPadding, '"');
    // The padding begins with a quote, a backslash and, at index 5, a bracket. A reader that ran
    // past the end could close the row "unclosed string" with that quote. Index 5 needs a padding
    // of at least six bytes.
    padding[1] = '\\';
    padding[5] = ']';
    const QByteArray padded = text + padding;
    // The view spans the text without the padding, and it points into padded, which must stay
    // alive and unchanged while the text is read.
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
    // "Title" differs from the known key in case alone, so it must be kept as an unknown member
    // and not be read as the title.
    QTest::newRow("lone surrogates, unknown members")
        << QJsonValue(QJsonObject{{QStringLiteral("title"), QStringLiteral("a") + QChar(0xdc00)},
                                  {QStringLiteral("ID"), QString(QChar(0xd800))},
                                  {QStringLiteral("pinned"), true},
                                  {QStringLiteral("Title"), QStringLiteral("not the title")},
                                  {QStringLiteral("tags"), QJsonArray{QStringLiteral("x")}}});
    QTest::newRow("pinned false, empty texts")
        << QJsonValue(QJsonObject{{QStringLiteral("pinned"), false}, {QStringLiteral("title"), QString()}});
    // toObject() of an array or a string gives an empty object, so such elements are expected to
    // read like an entry without members.
    QTest::newRow("array element") << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("title"), 1}}});
    QTest::newRow("string element") << QJsonValue(QStringLiteral("title"));
}

void TestEntryStore::readsMembersLikeEntry()
{
    QFETCH(QJsonValue, element);
    const EntryStore store = EntryStore::fromJsonArray(QJsonArray{element});
    const Entry expected = Entry::fromJson(element.toObject());

    // The element itself must come back whole, with its unknown and mistyped members; the checks
    // after it cover what an Entry makes of it.
    QCOMPARE(store.value(0), element);
    QCOMPARE(store.object(0), element.toObject());
    QVERIFY(store.entry(0) == expected);
    // Indexed by the numeric value of EntryStore::Field, so this order has to follow the enum.
    const QString texts[EntryRecord::fieldCount] = {expected.title, expected.user,  expected.password,
                                                    expected.url,   expected.notes, expected.id};
    for (int field = 0; field < EntryRecord::fieldCount; ++field)
        QCOMPARE(store.text(0, static_cast<Field>(field)), texts[field]);
    QCOMPARE(store.pinned(0), expected.pinned);
    const Entry::Summary summary = store.summary(0);
    QCOMPARE(summary.title, expected.title);
    QCOMPARE(summary.id, expected.id);
    QCOMPARE(summary.pinned, expected.pinned);

    // The entry made from its fields and the same entry read from JSON are
    // one record, byte for byte.
    EntryStore fromEntry;
    // Uses expected.toJson() and not the element for comparison, because the element may hold
    // members that an Entry does not keep.
    fromEntry.append(expected);
    QVERIFY(fromEntry == EntryStore::fromJsonArray(QJsonArray{expected.toJson()}));
}

void TestEntryStore::findsEntryById_data()
{
    QTest::addColumn<QJsonArray>("elements");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("index");

    const QString lone(QChar(0xd800));
    // Indexes 0 to 2 are near misses for "{a}": a bare string, a number as ID, and a title with
    // that text. The first real match is at 3, and its duplicate at 4 must not be returned.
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
    // Elements 0 to 2 have no text as ID, which must not pass for an empty one, so the answer is
    // 6, where the ID is present and empty.
    QTest::newRow("empty") << elements << QString() << 6;
    QTest::newRow("non-ASCII") << elements << QStringLiteral("\u00e9") << 7;
    // The element at index 1 has the number 5 as its ID; it would be found if numbers were turned
    // into text.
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

QTEST_GUILESS_MAIN(TestEntryStore)
#include "tst_entrystore.moc"

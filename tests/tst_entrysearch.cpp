// What the search field's text matches: titles as one piece by default,
// and named fields word by word. Never the password.

#include "vault/entrysearch.h"
#include "vault/entrystore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject entry(const QString& title, const QString& user, const QString& url, const QString& notes,
                  const QString& password)
{
    return QJsonObject{{QStringLiteral("title"), title},       {QStringLiteral("user"), user},
                       {QStringLiteral("url"), url},           {QStringLiteral("notes"), notes},
                       {QStringLiteral("password"), password}, {QStringLiteral("pinned"), false}};
}

// Three entries whose fields overlap just enough to tell the fields apart;
// every password holds a word that appears elsewhere.
EntryStore fixture()
{
    // Mail's password holds "bank" and Bank's holds "mail", so a search that looked into passwords
    // would give an extra title in rows such as "mail".
    QJsonArray entries{
        entry(QStringLiteral("Mail"), QStringLiteral("alice@example.org"),
              QStringLiteral("https://mail.example.org"), QStringLiteral("work account"),
              QStringLiteral("bank-hunter2")),
        entry(QStringLiteral("Bank"), QStringLiteral("Bob"), QStringLiteral("https://bank.test"),
              QStringLiteral("PIN in the safe"), QStringLiteral("mail-secret")),
        entry(QStringLiteral("Forum user: list"), QStringLiteral("Carol"), QString(), QString(),
              QStringLiteral("forum")),
    };
    // A member of another type is read as empty, as the entry reads it.
    QJsonObject odd = entry(QStringLiteral("Odd"), QString(), QString(), QString(), QStringLiteral("x"));
    // Replaces the empty url that entry() put there. If the number were turned into text, "url:42"
    // would find this entry.
    odd.insert(QStringLiteral("url"), 42);
    entries.append(odd);
    return EntryStore::fromJsonArray(entries);
}

} // namespace

// Qt Test calls matches_data() first, then matches() once for each row it added.
class TestEntrySearch : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
};

void TestEntrySearch::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("titles");

    // Titles stand in the order of the fixture, because matches() compares the lists with their
    // order.
    const QStringList all{"Mail", "Bank", "Forum user: list", "Odd"};
    QTest::newRow("plain text: the title only") << "mail" << QStringList{"Mail"};
    QTest::newRow("plain text is one piece") << "forum user" << QStringList{"Forum user: list"};
    // No title has a blank after "Bank", so this row would match if the text were trimmed first.
    QTest::newRow("plain text keeps its blanks") << "bank " << QStringList{};
    QTest::newRow("never the password") << "hunter2" << QStringList{};
    QTest::newRow("user: a field by name") << "user:alice" << QStringList{"Mail"};
    QTest::newRow("name and text in any case") << "USER:bOB" << QStringList{"Bank"};
    QTest::newRow("url:") << "url:.test" << QStringList{"Bank"};
    QTest::newRow("notes:") << "notes:safe" << QStringList{"Bank"};
    QTest::newRow("every word must match") << "url:example notes:work" << QStringList{"Mail"};
    QTest::newRow("one word fails, no match") << "url:example notes:safe" << QStringList{};
    // Mail and Bank both have an https url; the title word leaves just Bank.
    QTest::newRow("a plain word beside a field is a title word") << "bank url:https" << QStringList{"Bank"};
    // With no text after the colon the field rules nothing out, not even Odd, whose user is empty.
    QTest::newRow("a field named with nothing yet") << "user:" << all;
    // Forum's url is empty and Odd's is a number, so both drop out as soon as one letter is asked
    // for.
    QTest::newRow("an empty field matches nothing") << "url:h" << QStringList{"Mail", "Bank"};
    QTest::newRow("a member of another type reads as empty") << "url:42" << QStringList{};
    QTest::newRow("no field called password") << "password:hunter2" << QStringList{};
    // The title holds "forum" and "list" but not "forum list" in one piece, so the row passes only
    // if the two words are looked for apart.
    QTest::newRow("a field word splits the rest into words")
        << "user: forum list" << QStringList{"Forum user: list"};
    QTest::newRow("nothing asked") << "" << all;
}

void TestEntrySearch::matches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, titles);

    const EntryStore store = fixture();
    const EntrySearch search(text);
    QStringList matched;
    for (qsizetype i = 0; i < store.size(); ++i) {
        if (search.matches(store.record(i)))
            matched << store.text(i, EntryStore::Field::Title);
    }
    QCOMPARE(matched, titles);
}

// Makes a main() without a GUI. The moc include after it is needed because the Q_OBJECT class is
// declared in this source.
QTEST_GUILESS_MAIN(TestEntrySearch)
#include "tst_entrysearch.moc"

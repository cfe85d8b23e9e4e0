/*
 * Turns the typed search text into a list of field and lower-case text pairs once, then tests
 * records against it. The constructor picks between one title term for the whole text and one term
 * per word, depending on whether a word begins with a field prefix.
 */
#include "vault/entrysearch.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace {

struct FieldPrefix
{
    QLatin1String prefix;
    EntryRecord::Field field;
};

const std::array<FieldPrefix, 3> fieldPrefixes{{
    {QLatin1String("user:"), EntryRecord::Field::User},
    {QLatin1String("url:"), EntryRecord::Field::Url},
    {QLatin1String("notes:"), EntryRecord::Field::Notes},
}};

std::optional<FieldPrefix> prefixOf(const QString& word)
{
    for (const FieldPrefix& named : fieldPrefixes) {
        if (word.startsWith(named.prefix, Qt::CaseInsensitive))
            return named;
    }
    return std::nullopt;
}

} // namespace

EntrySearch::EntrySearch(const QString& text)
{
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    bool namesAField = false;
    for (const QString& word : words)
        namesAField = namesAField || prefixOf(word).has_value();

    if (!namesAField) {
        // The text goes in untrimmed, so inner and outer spaces have to occur in the title too.
        if (!text.isEmpty())
            m_terms.push_back({EntryRecord::Field::Title, text.toLower()});
        return;
    }
    for (const QString& word : words) {
        const std::optional<FieldPrefix> named = prefixOf(word);
        // "url:git" loses the 4 characters of its prefix and leaves "git" to look for in the URL.
        const QString wanted = named ? word.mid(named->prefix.size()) : word;
        // A field named with nothing after it yet asks nothing of it.
        if (!wanted.isEmpty())
            m_terms.push_back({named ? named->field : EntryRecord::Field::Title, wanted.toLower()});
    }
}

bool EntrySearch::matches(const EntryRecord& entry) const
{
    // With no terms the loop does not run and the entry matches. Terms are never empty, so a field
    // that is missing fails its term.
    for (const Term& term : m_terms) {
        if (!entry.entryText(term.field).toLower().contains(term.text))
            return false;
    }
    return true;
}

QString EntrySearch::help()
{
    return QCoreApplication::translate(
        "EntrySearch", "Searches the titles. Start a word with user:, url: or notes: to search that field; "
                       "then every word must match.");
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/entrysearch.h"

#include "vault/secretwipe.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Parses the text of a search field into terms once, when the object is made, and then tests entry
// records against those terms. If no word carries a known prefix, the whole text becomes a single
// title term; otherwise each word gives at most one term, and an entry has to satisfy them all.
// The wanted text is lowered while parsing, so that a test lowers just the entry's side. The tag
// path check and the help text stand apart from the terms and need no search object.
enum class Prefix { User, Url, Notes, Tag, Field };

struct NamedPrefix
{
    QLatin1String text;
    Prefix prefix;
};

const std::array<NamedPrefix, 5> prefixes{{
    {QLatin1String("user:"), Prefix::User},
    {QLatin1String("url:"), Prefix::Url},
    {QLatin1String("notes:"), Prefix::Notes},
    {QLatin1String("tag:"), Prefix::Tag},
    {QLatin1String("field:"), Prefix::Field},
}};

// The case of the prefix is ignored, so "URL:shop" counts as "url:shop". No prefix in the table
// begins another one, so the order of the table does not matter.
std::optional<NamedPrefix> prefixOf(const QString& word)
{
    for (const NamedPrefix& named : prefixes) {
        if (word.startsWith(named.text, Qt::CaseInsensitive))
            return named;
    }
    return std::nullopt;
}

// The constructor handles Tag and Field before it calls this, as neither is one of the record's
// text members.
EntryRecord::Field memberOf(Prefix prefix)
{
    switch (prefix) {
    case Prefix::User:
        return EntryRecord::Field::User;
    case Prefix::Url:
        return EntryRecord::Field::Url;
    case Prefix::Notes:
        return EntryRecord::Field::Notes;
    case Prefix::Tag:
    case Prefix::Field:
        break;
    }
    return EntryRecord::Field::Title;
}

} // namespace

EntrySearch::EntrySearch(const QString& text)
{
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const bool namesAField = std::any_of(words.begin(), words.end(),
                                         [](const QString& word) { return prefixOf(word).has_value(); });

    // The untouched text is used here, not the words, so "my bank" needs that space in the title
    // and a lone space is a term too.
    if (!namesAField) {
        if (!text.isEmpty())
            m_terms.push_back({Kind::Member, EntryRecord::Field::Title, {}, text.toLower()});
        return;
    }
    for (const QString& word : words) {
        const std::optional<NamedPrefix> named = prefixOf(word);
        const QString wanted = named ? word.mid(named->text.size()) : word;
        // A prefix with nothing after it yet asks nothing.
        if (wanted.isEmpty())
            continue;
        if (!named) {
            m_terms.push_back({Kind::Member, EntryRecord::Field::Title, {}, wanted.toLower()});
        } else if (named->prefix == Prefix::Tag) {
            m_terms.push_back({Kind::Tag, {}, {}, wanted.toLower()});
        } else if (named->prefix == Prefix::Field) {
            // The first equals sign divides name from value, so "field:key=a=b" asks for "a=b" in
            // the field "key".
            const qsizetype equals = wanted.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? wanted : wanted.left(equals);
            const QString value = equals < 0 ? QString() : wanted.mid(equals + 1);
            // "field:=x" names no field; it asks nothing until it does.
            if (name.isEmpty())
                continue;
            // With no value, as in "field:PIN=", this asks only whether the field exists. The name
            // keeps its case because termMatches compares it case-insensitively.
            m_terms.push_back(
                {value.isEmpty() ? Kind::FieldName : Kind::FieldValue, {}, name, value.toLower()});
        } else {
            m_terms.push_back({Kind::Member, memberOf(named->prefix), {}, wanted.toLower()});
        }
    }
}

bool EntrySearch::termMatches(const Term& term, const EntryRecord& entry)
{
    switch (term.kind) {
    case Kind::Member:
        // A member the entry lacks reads as empty text, which cannot contain a term's text, as
        // that is never empty.
        return entry.entryText(term.member).toLower().contains(term.text);
    case Kind::Tag: {
        const QStringList tags = entry.entryTags();
        return std::any_of(tags.begin(), tags.end(),
                           [&term](const QString& tag) { return tag.toLower().contains(term.text); });
    }
    case Kind::FieldName:
    case Kind::FieldValue: {
        // Field names compare without regard to case, as the editor keeps
        // them unique that way. A protected value is a secret like the
        // password: its name can be asked for, never its value.
        QList<CustomField> fields = entry.entryFields();
        const bool found = std::any_of(fields.begin(), fields.end(), [&term](const CustomField& field) {
            if (field.name.compare(term.name, Qt::CaseInsensitive) != 0)
                return false;
            return term.kind == Kind::FieldName ||
                   (!field.isProtected && field.value.toLower().contains(term.text));
        });
        // The copies the record gave of protected values go, as a password's do.
        for (CustomField& field : fields) {
            // The test above may stop at the first hit, so the wipe goes over the whole list and
            // not just the fields compared.
            if (field.isProtected)
                wipeSecret(field.value);
        }
        return found;
    }
    }
    return false;
}

bool EntrySearch::matches(const EntryRecord& entry) const
{
    // With no terms this is true, which is how an empty search shows every entry.
    return std::all_of(m_terms.begin(), m_terms.end(),
                       [&entry](const Term& term) { return termMatches(term, entry); });
}

bool EntrySearch::isTaggedUnder(const QStringList& tags, const QString& path)
{
    return std::any_of(tags.begin(), tags.end(), [&path](const QString& tag) {
        // A longer tag must go on with a slash. The size test comes first, so at() is reached only
        // when the tag has a character there. Unlike the search terms, this respects case.
        return tag.startsWith(path) && (tag.size() == path.size() || tag.at(path.size()) == QLatin1Char('/'));
    });
}

QString EntrySearch::help()
{
    return QCoreApplication::translate(
        "EntrySearch",
        "Searches the titles. Start a word with user:, url: or notes: to search that field, with tag: to "
        "search the tags, with field:NAME for entries that have the custom field NAME, or with "
        "field:NAME=TEXT to search its value (never a protected one); then every word must match.");
}

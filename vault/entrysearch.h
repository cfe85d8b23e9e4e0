// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entrystore.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the search field asks of an entry. Plain text is looked for in the
// title as one piece, ignoring case. Once a word names what to search
// ("user:", "url:", "notes:", "tag:", "field:"), the text is taken word by
// word and every word must match: a named member must contain the rest of
// its word, a tag word asks for a tag that contains its text, a field word
// for a custom field of that name ("field:NAME") or with a value that
// contains the text ("field:NAME=TEXT"); any other word must be in the
// title. The password and the values of protected fields are never
// searched.
class EntrySearch
{
public:
    explicit EntrySearch(const QString& text);

    // Nothing asked: every entry matches.
    bool isEmpty() const { return m_terms.empty(); }
    bool matches(const EntryRecord& entry) const;

    // Whether one of the tags is `path` or lies under it ("Work/Servers"
    // lies under "Work", "Workshop" does not).
    static bool isTaggedUnder(const QStringList& tags, const QString& path);

    // The search field's tool tip: how to ask for a field.
    static QString help();

private:
    enum class Kind { Member, Tag, FieldName, FieldValue };
    struct Term
    {
        Kind kind = Kind::Member;
        EntryRecord::Field member = EntryRecord::Field::Title;
        QString name; // the custom field's name, for the field kinds
        QString text; // lower case
    };
    static bool termMatches(const Term& term, const EntryRecord& entry);

    std::vector<Term> m_terms;
};

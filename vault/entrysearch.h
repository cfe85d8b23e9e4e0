#pragma once

#include "vault/entrystore.h"

#include <QString>

#include <vector>

// What the search field asks of an entry. Plain text is looked for in the
// title as one piece, ignoring case. Once a word names a field ("user:",
// "url:", "notes:"), the text is taken word by word and every word must
// match: a named field must contain the rest of its word, any other word
// must be in the title. The password is never searched.
class EntrySearch
{
public:
    explicit EntrySearch(const QString& text);

    // Nothing asked: every entry matches.
    bool isEmpty() const { return m_terms.empty(); }
    bool matches(const EntryRecord& entry) const;

    // The search field's tool tip: how to ask for a field.
    static QString help();

private:
    struct Term
    {
        EntryRecord::Field field;
        QString text; // lower case
    };
    std::vector<Term> m_terms;
};

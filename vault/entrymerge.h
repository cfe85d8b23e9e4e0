// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entrystore.h"

#include <array>
#include <vector>

// The versions of the entries of one list. A version is an entry's ID
// together with its whole content; it is held as a SHA-256 digest of the
// entry, so no entry text is kept and the versions of a vault may outlive its
// unlocked state. A list may hold one version more than once; the versions
// are counted.
class EntryVersions
{
public:
    using Digest = std::array<unsigned char, 32>;

    EntryVersions() = default;
    explicit EntryVersions(const EntryStore& entries);

    // The digest of one entry, over its record's block and its other
    // members in key order, every key and value fed with its type and
    // length, so that no two different entries read alike. Numbers count by
    // value (1 and 1.0 are one version).
    static std::vector<Digest> digestsOf(const EntryStore& entries);

    // How many entries of the list have this version.
    qsizetype count(const Digest& version) const;
    qsizetype size() const { return static_cast<qsizetype>(m_sorted.size()); }
    bool isEmpty() const { return m_sorted.empty(); }

    bool operator==(const EntryVersions& other) const { return m_sorted == other.m_sorted; }
    bool operator!=(const EntryVersions& other) const { return !(*this == other); }

private:
    explicit EntryVersions(std::vector<Digest> digests);
    friend EntryStore mergeEntries(const EntryVersions&, const EntryStore&, const EntryStore&,
                                   EntryVersions*);

    std::vector<Digest> m_sorted;
};

// Three-way merge of two entry lists that both started from the list whose
// versions are `base`. Every entry either side added is kept, every entry
// either side removed is gone; an edit (an entry replaced by one with a new ID
// or new content) therefore wins over the side that left the entry alone,
// and an entry both sides changed differently is kept in both versions. With
// an empty base the result is the union. The entries of `mine` come first, in
// their order, then what only `theirs` added, in theirs' order.
//
// Versions count: one both sides still hold once is kept once; of one held
// several times, the side that changed its number wins, and when both changed
// it the same way (both added, or both removed) the larger change is taken
// once rather than twice.
EntryStore mergeEntries(const EntryVersions& base, const EntryStore& mine, const EntryStore& theirs);
// The same, giving the versions of the result as well.
EntryStore mergeEntries(const EntryVersions& base, const EntryStore& mine, const EntryStore& theirs,
                        EntryVersions* mergedVersions);

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/entrymerge.h"

#include "vault/secretwipe.h"

#include <QJsonObject>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace {

using Digest = EntryVersions::Digest;

// Writes the canonical form of entries into one reused buffer and hashes it.
// The buffer holds entry text, passwords included, so it is wiped at the end.
class VersionHasher
{
public:
    // The algorithm and context are obtained once and serve every entry hashed by this object.
    // Either may be null after a failure, which digestOf checks for.
    VersionHasher() : m_sha256(EVP_MD_fetch(nullptr, "SHA256", nullptr)), m_context(EVP_MD_CTX_new())
    {
        m_buffer.reserve(1024);
    }
    ~VersionHasher()
    {
        wipeSecret(m_buffer);
        // Both OpenSSL free functions accept null, so a failed constructor call needs no special
        // case.
        EVP_MD_CTX_free(m_context);
        EVP_MD_free(m_sha256);
    }
    VersionHasher(const VersionHasher&) = delete;
    VersionHasher& operator=(const VersionHasher&) = delete;

    Digest digestOf(const EntryRecord& entry)
    {
        // Rewinding reuses the allocation. Bytes of a longer earlier entry may remain past m_used,
        // but just m_used bytes are fed to the hash.
        m_used = 0;
        if (const QJsonValue* nonObject = entry.nonObject()) {
            append(*nonObject);
        } else {
            const QByteArrayView block = entry.canonicalBytes();
            // append() never writes the tag 'r', so an ordinary entry cannot produce the same
            // bytes as a list element that is not an object.
            appendTag('r');
            appendCount(block.size());
            std::memcpy(reserve(block.size()), block.data(), static_cast<size_t>(block.size()));
            if (const QJsonObject* others = entry.otherMembers())
                append(QJsonValue(*others));
        }
        Digest digest{};
        unsigned int length = 0;
        // A digest that could not be made is all zero: every such entry then
        // counts as one version, which keeps it rather than dropping it.
        if (m_sha256 && m_context && EVP_DigestInit_ex2(m_context, m_sha256, nullptr) == 1 &&
            EVP_DigestUpdate(m_context, m_buffer.constData(), static_cast<size_t>(m_used)) == 1)
            EVP_DigestFinal_ex(m_context, digest.data(), &length);
        return digest;
    }

private:
    // Room for `size` more bytes; a buffer that has to grow is wiped first.
    char* reserve(qsizetype size)
    {
        if (m_used + size > m_buffer.size()) {
            // Growth at least doubles the buffer: with 100 bytes, 90 of them used, a request for
            // 40 gives max(200, 130) = 200. The old buffer must be wiped before the assignment
            // lets go of it. Pointers returned earlier are invalid after this.
            QByteArray larger(std::max(2 * m_buffer.size(), m_used + size), Qt::Uninitialized);
            std::memcpy(larger.data(), m_buffer.constData(), static_cast<size_t>(m_used));
            wipeSecret(m_buffer);
            m_buffer = std::move(larger);
        }
        char* room = m_buffer.data() + m_used;
        m_used += size;
        return room;
    }

    void appendTag(char tag) { *reserve(1) = tag; }

    void appendCount(qsizetype count)
    {
        // A fixed 64-bit width keeps the field the same size whatever qsizetype is. The bytes are
        // in the machine's own order.
        const auto value = static_cast<std::uint64_t>(count);
        std::memcpy(reserve(sizeof value), &value, sizeof value);
    }

    void appendText(const QString& text)
    {
        // The leading length, in UTF-16 units, keeps neighbouring texts apart: "ab" then "c" and
        // "a" then "bc" would otherwise give the same bytes.
        appendCount(text.size());
        const qsizetype bytes = text.size() * 2;
        std::memcpy(reserve(bytes), text.utf16(), static_cast<size_t>(bytes));
    }

    void append(const QJsonValue& value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
            appendTag('n');
            break;
        case QJsonValue::Bool:
            appendTag(value.toBool() ? 't' : 'f');
            break;
        case QJsonValue::Double: {
            appendTag('d');
            // A written and read again number may come back as an integer.
            double number = value.toDouble();
            if (number == 0)
                number = 0; // -0 is written as 0
            std::memcpy(reserve(sizeof number), &number, sizeof number);
            break;
        }
        case QJsonValue::String: {
            appendTag('s');
            appendText(value.toString());
            break;
        }
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            appendTag('a');
            appendCount(array.size());
            for (const QJsonValue& element : array)
                append(element);
            break;
        }
        case QJsonValue::Object: {
            // A QJsonObject keeps its members sorted by key.
            const QJsonObject object = value.toObject();
            appendTag('o');
            appendCount(object.size());
            for (auto member = object.begin(); member != object.end(); ++member) {
                appendText(member.key());
                append(member.value());
            }
            break;
        }
        case QJsonValue::Undefined:
            appendTag('u');
            break;
        }
    }

    EVP_MD* m_sha256;
    EVP_MD_CTX* m_context;
    QByteArray m_buffer;
    qsizetype m_used = 0;
};

// A version with the place of its entry in the list; sorted by version,
// and among equal versions by place.
struct PlacedDigest
{
    Digest digest;
    std::uint32_t place;
};

bool operator<(const PlacedDigest& a, const PlacedDigest& b)
{
    const int order = std::memcmp(a.digest.data(), b.digest.data(), a.digest.size());
    return order < 0 || (order == 0 && a.place < b.place);
}

// Runs work(begin, end) over [0, count) on a few threads when the list is
// large enough to be worth them.
void inParallel(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work)
{
    constexpr qsizetype leastPerThread = 4096;
    const qsizetype threads =
        std::min<qsizetype>(std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 8),
                            std::max<qsizetype>(1, count / leastPerThread));
    if (threads <= 1) {
        work(0, count);
        return;
    }
    const qsizetype chunk = (count + threads - 1) / threads;
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(work, t * chunk, std::min(count, (t + 1) * chunk));
    work(0, std::min(count, chunk));
    for (std::thread& helper : helpers)
        helper.join();
}

// The versions of a list with their places, sorted.
std::vector<PlacedDigest> placedDigestsOf(const EntryStore& entries)
{
    std::vector<PlacedDigest> placed(static_cast<std::size_t>(entries.size()));
    inParallel(entries.size(), [&](qsizetype begin, qsizetype end) {
        VersionHasher hasher;
        for (qsizetype i = begin; i < end; ++i)
            placed[static_cast<std::size_t>(i)] = {hasher.digestOf(entries.record(i)),
                                                   static_cast<std::uint32_t>(i)};
    });
    std::sort(placed.begin(), placed.end());
    return placed;
}

bool sameDigest(const Digest& a, const Digest& b)
{
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

bool digestBefore(const Digest& a, const Digest& b)
{
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

// The end of the run of `version` that starts at `from`.
template <typename Iterator, typename DigestOf>
Iterator endOfRun(Iterator from, Iterator end, const Digest& version, DigestOf digestOf)
{
    while (from != end && sameDigest(digestOf(*from), version))
        ++from;
    return from;
}

// How many times a version held `base` times before is held after one side
// made it `mine` and the other `theirs`.
qsizetype mergedCount(qsizetype base, qsizetype mine, qsizetype theirs)
{
    // A side that still has the base count made no change, so the other side's number stands, zero
    // included.
    if (mine == base)
        return theirs;
    if (theirs == base)
        return mine;
    // Both sides added: base 1, mine 3, theirs 2 gives 3, not 4, since the additions are taken to
    // be the same ones.
    if (mine > base && theirs > base)
        return std::max(mine, theirs);
    if (mine < base && theirs < base)
        return std::min(mine, theirs);
    // Here one side added and the other removed, so both changes apply: base 2, mine 3, theirs 1
    // gives 2. The result cannot be negative, because one of the two counts is above base.
    return mine + theirs - base;
}

} // namespace

std::vector<Digest> EntryVersions::digestsOf(const EntryStore& entries)
{
    std::vector<Digest> digests(static_cast<std::size_t>(entries.size()));
    inParallel(entries.size(), [&](qsizetype begin, qsizetype end) {
        VersionHasher hasher;
        for (qsizetype i = begin; i < end; ++i)
            digests[static_cast<std::size_t>(i)] = hasher.digestOf(entries.record(i));
    });
    return digests;
}

// Sorting allows the binary search in count() and makes operator== ignore the order of the
// entries.
EntryVersions::EntryVersions(std::vector<Digest> digests) : m_sorted(std::move(digests))
{
    std::sort(m_sorted.begin(), m_sorted.end());
}

EntryVersions::EntryVersions(const EntryStore& entries) : EntryVersions(digestsOf(entries)) {}

qsizetype EntryVersions::count(const Digest& version) const
{
    const auto range = std::equal_range(m_sorted.begin(), m_sorted.end(), version);
    return static_cast<qsizetype>(range.second - range.first);
}

EntryStore mergeEntries(const EntryVersions& base, const EntryStore& mine, const EntryStore& theirs)
{
    return mergeEntries(base, mine, theirs, nullptr);
}

EntryStore mergeEntries(const EntryVersions& base, const EntryStore& mine, const EntryStore& theirs,
                        EntryVersions* mergedVersions)
{
    // Both sides are hashed once, each on a few threads, and sorted; one walk
    // over the three sorted lists then finds, per version, how many the
    // result holds and which of the entries they are.
    std::vector<PlacedDigest> mineSorted;
    std::vector<PlacedDigest> theirsSorted;
    {
        std::thread theirsSide([&] { theirsSorted = placedDigestsOf(theirs); });
        mineSorted = placedDigestsOf(mine);
        theirsSide.join();
    }
    std::vector<unsigned char> takeMine(static_cast<std::size_t>(mine.size()));
    std::vector<unsigned char> takeTheirs(static_cast<std::size_t>(theirs.size()));
    qsizetype total = 0;
    // Entries taken from theirs whose version mine holds too: theirs may
    // hold mine's very record (a reader that shared it), which the result
    // then gets a copy of, so that no two of its entries are one record.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> alsoMine;

    const auto digestOf = [](const PlacedDigest& placed) -> const Digest& { return placed.digest; };
    const auto& baseSorted = base.m_sorted;
    auto baseAt = baseSorted.begin();
    auto mineAt = mineSorted.begin();
    auto theirsAt = theirsSorted.begin();
    while (mineAt != mineSorted.end() || theirsAt != theirsSorted.end()) {
        const Digest& version =
            theirsAt == theirsSorted.end() ||
                    (mineAt != mineSorted.end() && digestBefore(mineAt->digest, theirsAt->digest))
                ? mineAt->digest
                : theirsAt->digest;
        baseAt = std::lower_bound(baseAt, baseSorted.end(), version);
        const auto baseEnd =
            endOfRun(baseAt, baseSorted.end(), version, [](const Digest& d) -> const Digest& { return d; });
        const auto mineEnd = endOfRun(mineAt, mineSorted.end(), version, digestOf);
        const auto theirsEnd = endOfRun(theirsAt, theirsSorted.end(), version, digestOf);
        const qsizetype inMine = mineEnd - mineAt;
        const qsizetype merged = mergedCount(baseEnd - baseAt, inMine, theirsEnd - theirsAt);
        // The first of the version's entries on each side are the ones kept.
        const qsizetype fromMine = std::min(inMine, merged);
        for (qsizetype i = 0; i < fromMine; ++i)
            takeMine[mineAt[i].place] = 1;
        for (qsizetype i = 0; i < merged - fromMine; ++i) {
            takeTheirs[theirsAt[i].place] = 1;
            if (inMine > 0)
                alsoMine.push_back({theirsAt[i].place, mineAt->place});
        }
        total += merged;
        baseAt = baseEnd;
        mineAt = mineEnd;
        theirsAt = theirsEnd;
    }

    EntryStore result;
    result.reserve(total);
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (takeMine[static_cast<std::size_t>(i)])
            result.append(mine.recordPointer(i));
    }
    std::sort(alsoMine.begin(), alsoMine.end());
    auto alsoMineAt = alsoMine.begin();
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        if (!takeTheirs[static_cast<std::size_t>(i)])
            continue;
        const EntryRecordPointer& record = theirs.recordPointer(i);
        if (alsoMineAt != alsoMine.end() && alsoMineAt->first == i) {
            const bool shared = record == mine.recordPointer(alsoMineAt->second);
            ++alsoMineAt;
            if (shared) {
                EntryStore copy;
                copy.append(theirs.value(i));
                result.append(copy.recordPointer(0));
                continue;
            }
        }
        result.append(record);
    }
    if (mergedVersions) {
        // The kept versions of both sides, already in order.
        std::vector<Digest> kept;
        kept.reserve(static_cast<std::size_t>(total));
        mineAt = mineSorted.begin();
        theirsAt = theirsSorted.begin();
        const auto skipDropped = [](auto& at, const std::vector<PlacedDigest>& sorted,
                                    const std::vector<unsigned char>& take) {
            while (at != sorted.end() && !take[at->place])
                ++at;
        };
        for (;;) {
            skipDropped(mineAt, mineSorted, takeMine);
            skipDropped(theirsAt, theirsSorted, takeTheirs);
            if (mineAt == mineSorted.end() && theirsAt == theirsSorted.end())
                break;
            const bool fromMineNext =
                theirsAt == theirsSorted.end() ||
                (mineAt != mineSorted.end() && !digestBefore(theirsAt->digest, mineAt->digest));
            kept.push_back(fromMineNext ? (mineAt++)->digest : (theirsAt++)->digest);
        }
        mergedVersions->m_sorted = std::move(kept);
    }
    return result;
}

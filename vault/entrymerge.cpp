/*
 * Merges two edited copies of an entry list against the versions of their common starting point.
 * Each entry is serialised into an unambiguous byte form and hashed, and from then on the merge
 * works on digests and how often each occurs. For every digest a count is settled from the three
 * sides, then mine and theirs are walked in order, taking entries until that count is used up. The
 * digest vectors run parallel to the stores, which ties a digest back to its record.
 */
#include "vault/entrymerge.h"

#include "vault/secretwipe.h"

#include <QJsonObject>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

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

struct DigestHash
{
    std::size_t operator()(const Digest& digest) const
    {
        // SHA-256 output is evenly spread, so its leading bytes serve as the hash without more
        // mixing. memcpy avoids an unaligned read.
        std::size_t value;
        std::memcpy(&value, digest.data(), sizeof value);
        return value;
    }
};

using DigestCounts = std::unordered_map<Digest, qsizetype, DigestHash>;

DigestCounts countsOf(const std::vector<Digest>& digests)
{
    DigestCounts counts;
    counts.reserve(digests.size());
    for (const Digest& digest : digests)
        ++counts[digest];
    return counts;
}

qsizetype countIn(const DigestCounts& counts, const Digest& digest)
{
    const auto found = counts.find(digest);
    return found == counts.end() ? 0 : found->second;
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
    std::vector<Digest> digests;
    digests.reserve(static_cast<std::size_t>(entries.size()));
    VersionHasher hasher;
    for (qsizetype i = 0; i < entries.size(); ++i)
        digests.push_back(hasher.digestOf(entries.record(i)));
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
    const std::vector<Digest> mineDigests = EntryVersions::digestsOf(mine);
    const std::vector<Digest> theirsDigests = EntryVersions::digestsOf(theirs);
    const DigestCounts mineCounts = countsOf(mineDigests);
    const DigestCounts theirsCounts = countsOf(theirsDigests);

    // Per version: how many the result holds, and how many of them are
    // still to be taken from mine and from theirs.
    DigestCounts fromMine;
    DigestCounts fromTheirs;
    // Runs once per version. The numbers it stores are counted down by the loops below, so
    // computing them again would bring back entries already taken.
    const auto plan = [&](const Digest& version) {
        if (fromMine.count(version))
            return;
        const qsizetype inMine = countIn(mineCounts, version);
        const qsizetype merged = mergedCount(base.count(version), inMine, countIn(theirsCounts, version));
        // Mine supplies as many as it can and theirs the rest: one in mine and a merged count of 2
        // take one from each. Theirs holds enough, because a merged count above mine's never
        // exceeds theirs.
        fromMine[version] = std::min(inMine, merged);
        fromTheirs[version] = merged - std::min(inMine, merged);
    };

    EntryStore merged;
    std::vector<Digest> kept;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const Digest& version = mineDigests[static_cast<std::size_t>(i)];
        plan(version);
        qsizetype& left = fromMine[version];
        if (left > 0) {
            --left;
            merged.append(mine.recordPointer(i));
            kept.push_back(version);
        }
    }
    // Versions absent from mine are planned here for the first time. If mine edited A into B and
    // theirs still has A, then A has base 1, mine 0, theirs 1 and merges to 0, so the old A is
    // skipped.
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const Digest& version = theirsDigests[static_cast<std::size_t>(i)];
        plan(version);
        qsizetype& left = fromTheirs[version];
        if (left > 0) {
            --left;
            merged.append(theirs.recordPointer(i));
            kept.push_back(version);
        }
    }
    // kept gained one digest per appended entry, so the result need not be hashed again.
    if (mergedVersions)
        *mergedVersions = EntryVersions(std::move(kept));
    return merged;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/largebuffer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

namespace platform {

namespace {

// The kernel backs a range with a large page only where one fits whole and
// aligned; the mapping is made that much larger so its start can be moved up
// to a boundary.
constexpr std::size_t largePage = LargeBuffer::alignment;

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// The writable private mappings of no file, as [start, end), in address
// order.
Ranges anonymousMappings()
{
    Ranges ranges;
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return ranges;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        std::uintmax_t start = 0;
        std::uintmax_t end = 0;
        char permissions[5] = {};
        std::uintmax_t inode = 1;
        int pathAt = 0;
        if (std::sscanf(line, "%jx-%jx %4s %*x %*x:%*x %ju %n", &start, &end, permissions, &inode, &pathAt) <
            4)
            continue;
        const bool named = line[pathAt] != '\n' && line[pathAt] != '\0';
        if (inode == 0 && !named && std::strcmp(permissions, "rw-p") == 0)
            ranges.emplace_back(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        // A line longer than the buffer (a long path) is skipped whole.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, maps)) {
        }
    }
    std::fclose(maps);
    return ranges;
}

void adviseLargePages(std::size_t start, std::size_t end)
{
    if (end - start >= largePage)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

NewMappingsInLargePages::NewMappingsInLargePages() : m_before(anonymousMappings()) {}

// A new mapping may have been merged with a neighbour that existed before;
// only the part outside every earlier range is advised.
NewMappingsInLargePages::~NewMappingsInLargePages()
{
    auto earlier = m_before.cbegin();
    for (const auto& [start, end] : anonymousMappings()) {
        std::size_t from = start;
        while (earlier != m_before.cend() && earlier->second <= from)
            ++earlier;
        for (auto old = earlier; old != m_before.cend() && old->first < end; ++old) {
            if (old->first > from)
                adviseLargePages(from, old->first);
            from = std::max(from, old->second);
        }
        if (from < end)
            adviseLargePages(from, end);
    }
}

LargeBuffer::LargeBuffer(std::size_t size)
{
    if (size == 0)
        return;
    const std::size_t mappingSize = size + largePage;
    void* mapping = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + largePage - 1) & ~(std::uintptr_t(largePage) - 1);
    // Both are advice: without them the buffer works the same.
    ::madvise(mapping, mappingSize, MADV_HUGEPAGE);
    ::madvise(mapping, mappingSize, MADV_DONTDUMP);
    m_mapping = mapping;
    m_mappingSize = mappingSize;
    m_data = reinterpret_cast<char*>(aligned);
    m_size = size;
}

void LargeBuffer::release()
{
    if (!m_mapping)
        return;
    ::explicit_bzero(m_data, m_size);
    ::munmap(m_mapping, m_mappingSize);
    m_mapping = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_mappingSize = 0;
}

} // namespace platform

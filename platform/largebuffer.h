// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

// Room for a vault's whole text or file, taken from the system rather than
// the heap: it is mapped in large pages where the system offers them (a
// fresh page costs a fault, and a vault of 100,000 entries spans thousands
// of small ones), kept out of core dumps, and wiped before it goes back.
// Qt-free.
class LargeBuffer
{
public:
    // data() is a multiple of this, one large page, on every system: a user
    // that puts a header at the start of each buffer finds it from any
    // address inside (the record arena's chunks).
    static constexpr std::size_t alignment = 2 * 1024 * 1024;

    LargeBuffer() = default;
    // Empty (data() null) when the system has no room.
    explicit LargeBuffer(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Takes the pages of bytes [from, to) from the system now, so that
    // whatever fills them afterwards (a read of a large file) only copies
    // instead of waiting for each fresh page to be cleared; a caller may
    // touch parts on several threads at once. Writes zero bytes: for a part
    // not yet filled.
    void touchPages(std::size_t from, std::size_t to);

private:
    void release();

    char* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
};

// While one exists, the memory the heap maps anew (a library's large
// buffers, which the program cannot allocate itself) is backed by large
// pages where it is first touched. For a parser's index of a whole vault
// text: of its size only a part is used, but that part spans thousands of
// small pages that would each cost a fault. Mappings that existed before are
// left as they are.
class NewMappingsInLargePages
{
public:
    NewMappingsInLargePages();
    ~NewMappingsInLargePages();
    NewMappingsInLargePages(const NewMappingsInLargePages&) = delete;
    NewMappingsInLargePages& operator=(const NewMappingsInLargePages&) = delete;

private:
    std::vector<std::pair<std::size_t, std::size_t>> m_before;
};

} // namespace platform

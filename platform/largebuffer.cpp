// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/largebuffer.h"

#include <algorithm>
#include <utility>

namespace platform {

LargeBuffer::~LargeBuffer()
{
    release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapping(std::exchange(other.m_mapping, nullptr)), m_mappingSize(std::exchange(other.m_mappingSize, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        // Goes first, since overwriting m_mapping would leak the old mapping with its contents
        // unwiped.
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
    }
    return *this;
}

void LargeBuffer::touchPages(std::size_t from, std::size_t to)
{
    // The smallest page any system maps; a large page is touched many times,
    // which costs nothing after the first.
    constexpr std::size_t page = 4096;
    to = std::min(to, m_size);
    for (std::size_t at = from; m_data && at < to; at += page)
        m_data[at] = 0;
}

} // namespace platform

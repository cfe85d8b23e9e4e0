#include "platform/largebuffer.h"

#include <algorithm>
#include <thread>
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
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
    }
    return *this;
}

void LargeBuffer::touchPages(unsigned threads)
{
    // The smallest page any system maps; a large page is touched many times,
    // which costs nothing after the first.
    constexpr std::size_t page = 4096;
    const auto touch = [this](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += page)
            m_data[at] = 0;
    };
    if (!m_data)
        return;
    threads = std::max(1u, threads);
    // Slices of whole large pages, so that no two threads touch one.
    const std::size_t slice = (m_size / threads + alignment - 1) / alignment * alignment;
    std::vector<std::thread> helpers;
    for (std::size_t from = slice; slice > 0 && from < m_size; from += slice)
        helpers.emplace_back(touch, from, std::min(m_size, from + slice));
    touch(0, std::min(m_size, slice > 0 ? slice : m_size));
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace platform

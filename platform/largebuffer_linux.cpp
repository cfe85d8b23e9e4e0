#include "platform/largebuffer.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace platform {

namespace {

// The kernel backs a range with a large page only where one fits whole and
// aligned; the mapping is made that much larger so its start can be moved up
// to a boundary.
constexpr std::size_t largePage = 2 * 1024 * 1024;

} // namespace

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

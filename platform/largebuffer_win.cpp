#include "platform/largebuffer.h"

#include <windows.h>

namespace platform {

// Large pages need a privilege ordinary users lack; the buffer is committed
// memory of its own, wiped before it is released.
LargeBuffer::LargeBuffer(std::size_t size)
{
    if (size == 0)
        return;
    void* mapping = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapping)
        return;
    m_mapping = mapping;
    m_mappingSize = size;
    m_data = static_cast<char*>(mapping);
    m_size = size;
}

void LargeBuffer::release()
{
    if (!m_mapping)
        return;
    ::SecureZeroMemory(m_data, m_size);
    ::VirtualFree(m_mapping, 0, MEM_RELEASE);
    m_mapping = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_mappingSize = 0;
}

// Large pages need a privilege ordinary users lack.
NewMappingsInLargePages::NewMappingsInLargePages() = default;
NewMappingsInLargePages::~NewMappingsInLargePages() = default;

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/largebuffer.h"

#include <windows.h>

#include <cstdint>

namespace platform {

namespace {

// Windows hands out address space at 64 KiB boundaries, so a buffer is not
// aligned to LargeBuffer::alignment by itself. The range is reserved that
// much larger and only the aligned part is committed: the slack costs
// address space, never memory, and goes with the reservation.
constexpr std::size_t alignment = LargeBuffer::alignment;

} // namespace

// Large pages need a privilege ordinary users lack; the buffer is committed
// memory of its own, wiped before it is released.
LargeBuffer::LargeBuffer(std::size_t size)
{
    if (size == 0 || size > SIZE_MAX - alignment)
        return;
    const std::size_t reservedSize = size + alignment;
    void* reserved = ::VirtualAlloc(nullptr, reservedSize, MEM_RESERVE, PAGE_NOACCESS);
    if (!reserved)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    // Committed at page granularity: exactly the pages the buffer spans.
    if (!::VirtualAlloc(reinterpret_cast<void*>(aligned), size, MEM_COMMIT, PAGE_READWRITE)) {
        ::VirtualFree(reserved, 0, MEM_RELEASE);
        return;
    }
    m_mapping = reserved;
    m_mappingSize = reservedSize;
    m_data = reinterpret_cast<char*>(aligned);
    m_size = size;
}

void LargeBuffer::release()
{
    if (!m_mapping)
        return;
    ::SecureZeroMemory(m_data, m_size);
    // The whole reservation, committed part and slack alike.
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

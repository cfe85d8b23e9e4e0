// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/securememory.h"

#include <windows.h>

#include <dpapi.h>

namespace platform {

// Keeps secrets in zero-filled fixed global memory, where the handle is the pointer itself. The
// owner encrypts a block in place between uses and decrypts it before reading, passing the same
// size both times; release wipes it first.
void* allocateSecretMemory(std::size_t size)
{
    if (size == 0)
        return nullptr;
    return ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
}

void freeSecretMemory(void* block, std::size_t size)
{
    if (!block)
        return;
    ::SecureZeroMemory(block, size);
    ::GlobalFree(block);
}

bool protectMemory(void* block, std::size_t size)
{
    // The API takes whole cipher blocks and a DWORD size, hence both limits.
    if (!block || size == 0 || size % CRYPTPROTECTMEMORY_BLOCK_SIZE != 0 || size > MAXDWORD)
        return false;
    return ::CryptProtectMemory(block, static_cast<DWORD>(size), CRYPTPROTECTMEMORY_SAME_PROCESS) != FALSE;
}

bool unprotectMemory(void* block, std::size_t size)
{
    if (!block || size == 0 || size % CRYPTPROTECTMEMORY_BLOCK_SIZE != 0 || size > MAXDWORD)
        return false;
    return ::CryptUnprotectMemory(block, static_cast<DWORD>(size), CRYPTPROTECTMEMORY_SAME_PROCESS) != FALSE;
}

} // namespace platform

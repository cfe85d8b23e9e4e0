// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Memory for secrets such as the master passphrase. Qt-free.
//
// A block comes zero-filled from memory that is never swapped out and never
// written to a core dump, and is zeroed again before it is released. Between
// uses its owner keeps it encrypted in place, so that its clear text exists
// only for the few statements that need it.
namespace platform {

// Sizes handed to protectMemory and unprotectMemory are multiples of this.
constexpr std::size_t protectionBlockSize = 16;

// nullptr when no memory can be had.
void* allocateSecretMemory(std::size_t size);

// Zeroes the whole block and releases it. Accepts nullptr.
void freeSecretMemory(void* block, std::size_t size);

// Encrypts a block from allocateSecretMemory in place, so that only this
// process can restore it. False on failure; the block is then unchanged.
bool protectMemory(void* block, std::size_t size);

// Restores the clear text of a protected block in place. False on failure.
bool unprotectMemory(void* block, std::size_t size);

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heapscrub.h"

#include <malloc.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// glibc keeps up to seven freed blocks of each of its 64 smallest sizes per
// thread (requests up to 1032 bytes, in steps of 16) and hands them out
// again without overwriting them on free. Twice the default count leaves
// room for a tuned allocator.
constexpr std::size_t cachedSizes = 64;
constexpr std::size_t cachedPerSize = 14;
constexpr std::size_t smallestRequest = 24;
constexpr std::size_t sizeStep = 16;

constexpr int fillByte = 0xa5;

// glibc fills freed and new blocks from one setting, so a pause turns off
// both until the last pause ends.
std::mutex pauseMutex;
bool scrubbing = false;
int pauses = 0;

} // namespace

void scrubFreedMemory()
{
    // Every freed block is filled with this byte (and every new one with its
    // complement, so nothing can rely on fresh memory holding old contents).
    const std::lock_guard<std::mutex> lock(pauseMutex);
    scrubbing = true;
    if (pauses == 0)
        ::mallopt(M_PERTURB, fillByte);
    // A fixed threshold stops the allocator from raising it after each large
    // free: a vault's text or entry array is then always mapped on its own and
    // unmapped when freed, instead of staying in a heap that only grows.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void releaseFreedMemory()
{
    // Taking the cached blocks out of the cache is the only way to reach
    // them; each is wiped and freed again.
    std::array<void*, cachedPerSize> blocks{};
    for (std::size_t bin = 0; bin < cachedSizes; ++bin) {
        const std::size_t request = smallestRequest + bin * sizeStep;
        for (void*& block : blocks) {
            block = std::malloc(request);
            if (block)
                ::explicit_bzero(block, ::malloc_usable_size(block));
        }
        for (void*& block : blocks) {
            std::free(block);
            block = nullptr;
        }
    }
    ::malloc_trim(0);
}

FillPaused::FillPaused()
{
    const std::lock_guard<std::mutex> lock(pauseMutex);
    if (pauses++ == 0 && scrubbing)
        ::mallopt(M_PERTURB, 0);
}

FillPaused::~FillPaused()
{
    const std::lock_guard<std::mutex> lock(pauseMutex);
    if (--pauses == 0 && scrubbing)
        ::mallopt(M_PERTURB, fillByte);
}

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/recordarena.h"

#include "platform/largebuffer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace RecordArena {

namespace {

// One large page; chunks are aligned to it, so the chunk of a block is found
// from the block's address.
constexpr std::size_t chunkSize = 2 * 1024 * 1024;
static_assert(platform::LargeBuffer::alignment % chunkSize == 0,
              "a chunk is found by masking a block's address");
constexpr std::size_t alignment = 16;
constexpr std::size_t largestBlock = chunkSize / 8;

// Sits at the start of each chunk, ahead of its blocks. Blocks are cut off one after another at
// `used`, and freed space is not handed out again; the chunk goes as a whole once liveBlocks falls
// to 0.
struct ChunkHeader
{
    platform::LargeBuffer* mapping;
    std::size_t used;
    std::size_t liveBlocks;
};
constexpr std::size_t headerSize = (sizeof(ChunkHeader) + alignment - 1) & ~(alignment - 1);

// Guards `current`, `ready` and the counts in the chunk headers.
std::mutex mutex;
ChunkHeader* current = nullptr;
// Chunks taken from the system ahead of need (see Prepared), none in use.
std::vector<ChunkHeader*> ready;

ChunkHeader* chunkOf(void* block)
{
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(block) & ~(chunkSize - 1));
}

void unmap(ChunkHeader* chunk)
{
    // The mapping wipes the chunk before it goes.
    delete chunk->mapping;
}

ChunkHeader* newChunk(bool touched = false)
{
    auto mapping = std::make_unique<platform::LargeBuffer>(chunkSize);
    if (!mapping->data() || reinterpret_cast<std::uintptr_t>(mapping->data()) % chunkSize != 0)
        return nullptr;
    if (touched)
        mapping->touchPages(0, chunkSize);
    auto* chunk = new (mapping->data()) ChunkHeader{mapping.get(), headerSize, 0};
    // From here the chunk owns its mapping through the header, and unmap() is what frees it.
    mapping.release();
    return chunk;
}

} // namespace

void* allocate(std::size_t size)
{
    // Rounded up to keep the next block aligned: 20 bytes take 32.
    size = (size + alignment - 1) & ~(alignment - 1);
    if (size > largestBlock)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!current || current->used + size > chunkSize) {
        ChunkHeader* fresh = nullptr;
        if (!ready.empty()) {
            fresh = ready.back();
            ready.pop_back();
        } else {
            fresh = newChunk();
        }
        if (!fresh)
            return nullptr;
        if (current && current->liveBlocks == 0)
            unmap(current);
        // A full chunk that still has live blocks is simply let go of here; the release of its
        // last block unmaps it.
        current = fresh;
    }
    void* block = reinterpret_cast<char*>(current) + current->used;
    current->used += size;
    ++current->liveBlocks;
    return block;
}

void release(void* block)
{
    const std::lock_guard<std::mutex> lock(mutex);
    ChunkHeader* chunk = chunkOf(block);
    if (--chunk->liveBlocks > 0)
        return;
    // Otherwise the next allocate() would write into memory that is gone.
    if (chunk == current)
        current = nullptr;
    unmap(chunk);
}

Prepared::Prepared(std::size_t bytes)
{
    // Whole chunks only, rounded down: 5 MiB prepares two, 1 MiB none.
    const std::size_t chunks = bytes / chunkSize;
    if (chunks == 0)
        return;
    const std::size_t threads = std::min<std::size_t>(2, chunks);
    for (std::size_t t = 0; t < threads; ++t) {
        const std::size_t share = chunks / threads + (t < chunks % threads ? 1 : 0);
        m_threads.emplace_back([this, share] {
            for (std::size_t k = 0; k < share && !m_stop.load(std::memory_order_relaxed); ++k) {
                // Made and touched outside the lock, so allocate() does not wait for the slow
                // part.
                ChunkHeader* chunk = newChunk(true);
                if (!chunk)
                    return;
                const std::lock_guard<std::mutex> lock(mutex);
                ready.push_back(chunk);
            }
        });
    }
}

Prepared::~Prepared()
{
    // The threads are joined before the lock is taken, as they need it to hand over a chunk and
    // would otherwise never end.
    m_stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
    if (m_threads.empty())
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    // Only chunks not yet taken are unmapped; those allocate() took live on with their blocks.
    for (ChunkHeader* chunk : ready)
        unmap(chunk);
    ready.clear();
}

} // namespace RecordArena

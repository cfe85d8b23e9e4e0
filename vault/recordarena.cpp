#include "vault/recordarena.h"

#include "platform/largebuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace RecordArena {

namespace {

// One large page; chunks are aligned to it, so the chunk of a block is found
// from the block's address.
constexpr std::size_t chunkSize = 2 * 1024 * 1024;
static_assert(platform::LargeBuffer::alignment % chunkSize == 0,
              "a chunk is found by masking a block's address");
constexpr std::size_t alignment = 16;
constexpr std::size_t largestBlock = chunkSize / 8;

struct ChunkHeader
{
    platform::LargeBuffer* mapping;
    std::size_t used;
    std::size_t liveBlocks;
};
constexpr std::size_t headerSize = (sizeof(ChunkHeader) + alignment - 1) & ~(alignment - 1);

std::mutex mutex;
ChunkHeader* current = nullptr;

ChunkHeader* chunkOf(void* block)
{
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(block) & ~(chunkSize - 1));
}

void unmap(ChunkHeader* chunk)
{
    // The mapping wipes the chunk before it goes.
    delete chunk->mapping;
}

ChunkHeader* newChunk()
{
    auto mapping = std::make_unique<platform::LargeBuffer>(chunkSize);
    if (!mapping->data() || reinterpret_cast<std::uintptr_t>(mapping->data()) % chunkSize != 0)
        return nullptr;
    auto* chunk = new (mapping->data()) ChunkHeader{mapping.get(), headerSize, 0};
    mapping.release();
    return chunk;
}

} // namespace

void* allocate(std::size_t size)
{
    size = (size + alignment - 1) & ~(alignment - 1);
    if (size > largestBlock)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!current || current->used + size > chunkSize) {
        ChunkHeader* fresh = newChunk();
        if (!fresh)
            return nullptr;
        if (current && current->liveBlocks == 0)
            unmap(current);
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
    if (chunk == current)
        current = nullptr;
    unmap(chunk);
}

} // namespace RecordArena

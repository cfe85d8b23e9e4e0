#pragma once

#include <cstddef>

// Memory for the entry records of every store, in chunks of large pages
// instead of one small heap block each: a vault of 100,000 entries then costs
// a few page faults instead of thousands. Blocks are handed out one after the
// other; a chunk goes back to the system, wiped, once its last block is
// released, so a locked vault leaves none behind. Thread-safe.
namespace RecordArena {

// A block of `size` bytes aligned to 16; null for a size the chunks do not
// take (the caller then uses the heap).
void* allocate(std::size_t size);
// Gives back a block that allocate() gave.
void release(void* block);

} // namespace RecordArena

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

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

// While one lives, about `bytes` of chunks are taken from the system (and
// their pages cleared by it) on two threads of its own, for the blocks of a
// store about to be built: its builder then finds them ready instead of
// waiting for each fresh page. Those not used by its end go back.
class Prepared
{
public:
    explicit Prepared(std::size_t bytes);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace RecordArena

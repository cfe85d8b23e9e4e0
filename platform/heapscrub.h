#pragma once

// Keeps what the program frees from lingering in its memory: a secret that
// passed through a buffer the program does not wipe itself (a parser's
// copy, a widget's internal text) is gone once that buffer is freed. Qt-free.
namespace platform {

// Call first thing at start-up, before anything is allocated that matters:
// from then on the heap overwrites every block it takes back, and large
// buffers get pages of their own that go back to the system when freed.
void scrubFreedMemory();

// Hands the free memory of the heap back to the system, and overwrites the
// small blocks the calling thread's allocator keeps aside for reuse (they are
// not overwritten on free). Call from the thread that freed a large amount of
// secret data, after the freeing (after a lock).
void releaseFreedMemory();

} // namespace platform

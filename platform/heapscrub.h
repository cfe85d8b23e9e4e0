// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

// While one exists, new blocks are not filled. For allocating large buffers
// that hold nothing the allocator must clear (a parser's index of a text, of
// which only a part is ever used): the fill would touch every page of them.
// Blocks freed meanwhile are not overwritten either, so a pause is meant to
// cover such an allocation and nothing else.
class FillPaused
{
public:
    FillPaused();
    ~FillPaused();
    FillPaused(const FillPaused&) = delete;
    FillPaused& operator=(const FillPaused&) = delete;
};

} // namespace platform

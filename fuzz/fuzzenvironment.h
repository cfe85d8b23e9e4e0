// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target shares: a broken promise of the code under test is
// reported like a crash. The targets call the vault and sync layers only,
// which touch no settings, no files and no display.

#include <cstdio>
#include <cstdlib>

namespace fuzzenv {

inline void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "quillmarte fuzz: invariant broken: %s\n", what);
    std::abort();
}

} // namespace fuzzenv

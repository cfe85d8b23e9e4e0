// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace ForeignImport {

// At most this many threads share one piece of work.
inline qsizetype parallelThreads()
{
    return std::clamp<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 1, 8);
}

// Runs `work` over [0, count) on a few threads at once, each taking one
// stretch of at least `perThread` items; a small count stays on this thread.
inline void inParallel(qsizetype count, const std::function<void(qsizetype begin, qsizetype end)>& work,
                       qsizetype perThread = 1000)
{
    const qsizetype threads =
        std::clamp<qsizetype>(parallelThreads(), 1, std::max<qsizetype>(count / perThread, 1));
    const qsizetype step = (count + threads - 1) / threads;
    std::vector<std::thread> running;
    for (qsizetype begin = step; begin < count; begin += step)
        running.emplace_back(work, begin, std::min(count, begin + step));
    work(0, std::min(count, step));
    for (std::thread& each : running)
        each.join();
}

} // namespace ForeignImport

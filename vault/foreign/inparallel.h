#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace ForeignImport {

// Runs `work` over [0, count) on a few threads at once, each taking one
// stretch of at least a thousand items; a small count stays on this thread.
inline void inParallel(qsizetype count, const std::function<void(qsizetype begin, qsizetype end)>& work)
{
    constexpr qsizetype perThread = 1000;
    const qsizetype threads =
        std::clamp<qsizetype>(std::min<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 8), 1,
                              std::max<qsizetype>(count / perThread, 1));
    const qsizetype step = (count + threads - 1) / threads;
    std::vector<std::thread> running;
    for (qsizetype begin = step; begin < count; begin += step)
        running.emplace_back(work, begin, std::min(count, begin + step));
    work(0, std::min(count, step));
    for (std::thread& each : running)
        each.join();
}

} // namespace ForeignImport

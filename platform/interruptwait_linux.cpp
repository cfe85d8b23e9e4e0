// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/interruptwait.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// The write end of the pipe the handler reports a signal on. A handler runs
// on whichever thread the signal reaches, so the wait hears of it also when
// that is not the waiting one.
std::atomic<int> signalPipe{-1};

void reportSignal(int number)
{
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(number);
        // Nothing to do when the pipe is full: one byte is enough.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

std::int64_t monotonicMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int watchedCount = int(sizeof watchedSignals / sizeof watchedSignals[0]);

} // namespace

WaitEnd waitUnlessInterrupted(std::int64_t milliseconds)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without a pipe the wait still happens; a signal then does what it
        // always does.
        timespec rest{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
        while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
        }
        return WaitEnd::TimedOut;
    }
    signalPipe = fds[1];
    struct sigaction previous[watchedCount];
    struct sigaction action
    {
    };
    action.sa_handler = reportSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < watchedCount; ++i)
        ::sigaction(watchedSignals[i], &action, &previous[i]);

    WaitEnd end = WaitEnd::TimedOut;
    const std::int64_t deadline = monotonicMilliseconds() + milliseconds;
    for (;;) {
        const std::int64_t left = deadline - monotonicMilliseconds();
        if (left <= 0)
            break;
        pollfd ready{fds[0], POLLIN, 0};
        // poll() takes an int: a long wait goes in pieces of about a day.
        const int result = ::poll(&ready, 1, int(left < 86400000 ? left : 86400000));
        if (result < 0 && errno != EINTR)
            break;
        if (result > 0) {
            char byte = 0;
            if (::read(fds[0], &byte, 1) == 1) {
                end = byte == SIGINT ? WaitEnd::Interrupted : WaitEnd::Terminated;
                break;
            }
        }
    }

    for (int i = 0; i < watchedCount; ++i)
        ::sigaction(watchedSignals[i], &previous[i], nullptr);
    signalPipe = -1;
    ::close(fds[0]);
    ::close(fds[1]);
    return end;
}

} // namespace platform

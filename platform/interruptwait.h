// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A wait the user may cut short, for a program that must tidy up before it
// ends (such as emptying the clipboard it filled). Qt-free.
namespace platform {

enum class WaitEnd {
    TimedOut,
    Interrupted, // Ctrl+C (SIGINT)
    Terminated,  // asked to end: SIGTERM, or the terminal went away (SIGHUP)
};

// Sleeps for `milliseconds` unless the user interrupts or the program is
// asked to end first. During the wait those signals end only the wait, not
// the program; before and after it they do what they did before.
WaitEnd waitUnlessInterrupted(std::int64_t milliseconds);

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

// The operating system's on-screen keyboard, started as a program of its own
// that types into whichever window has the keyboard focus.
namespace platform {

class OnScreenKeyboard
{
public:
    virtual ~OnScreenKeyboard() = default;

    // False when this system has no on-screen keyboard to offer.
    virtual bool isAvailable() const = 0;

    // Starts the keyboard detached and returns at once; a failed start is not
    // reported, the keyboard is a convenience.
    virtual void launch() = 0;
};

// The keyboard of the system the program runs on.
std::unique_ptr<OnScreenKeyboard> systemOnScreenKeyboard();

} // namespace platform

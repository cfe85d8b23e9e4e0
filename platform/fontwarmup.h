// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

// The first window with text waits for the system's font configuration to
// be read (on Linux, fontconfig parses its files and maps its caches, some
// milliseconds). Started at the top of main, that reading runs beside the
// rest of the start-up; Qt then finds it done. Reads nothing but the
// system's font setup.
namespace platform {

// Starts the reading on a thread of its own; the end of the object waits for
// it. Does nothing where the system needs no such step.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    struct Reading;
    std::unique_ptr<Reading> m_reading;
};

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Marks on the way from the process's start to its first dialog, for the
// start-up bench. When QUILLMARTE_STARTUP_TRACE names a file, each mark
// appends a line "<name> <CLOCK_MONOTONIC nanoseconds>" to it; without it a
// mark costs one test of a flag. Nothing but the names of the phases is
// written.
namespace StartupTrace {

void mark(const char* name);

// Marks `name` once, at the first paint of the widget's window after it is
// shown.
void markFirstPaint(QWidget* widget, const char* name);

} // namespace StartupTrace

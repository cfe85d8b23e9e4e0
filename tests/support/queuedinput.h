// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

class QWindow;

// A key press and release as the window system hands them to Qt: queued, and
// delivered by whatever event loop runs next, subject to its flags (a loop
// that excludes user input leaves them waiting). QTest's own key clicks are
// delivered at once, which no real keyboard does.
void queueKeyClick(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers);

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Puts a top-level window in front of the user: restored when minimised (for
// the main window that starts the usual unlock), raised and activated. A
// modal dialog open over it, such as the unlock dialog, is brought forward as
// well, since it is where the keyboard has to go.
void bringForward(QWidget& window);

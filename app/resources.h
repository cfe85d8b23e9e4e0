// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the compiled-in icons and style sheet. The resources live in a
// static library, so the program and the tests call this once at start-up.
void initResources();

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the process's memory, and the secrets in it, away from other
// processes of the user and out of core files. Qt-free.
namespace platform {

// Call once at start-up after the desktop services that identify the program
// by its process (the theme read) have answered.
void hardenProcess();

} // namespace platform

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A helper program that must not outlive the one that started it, such as a
// tool serving a secret on the clipboard: should the parent be killed
// outright, with no chance to end it, the helper ends too. Qt-free.
namespace platform {

// The process's own ID, to pass to bindToParent() in the child.
long currentProcessId();

// Called in a new child process before it runs its program (between fork and
// exec, so only async-signal-safe calls): the child is ended when the process
// `parentId` ends. It also leaves the terminal's group of processes, so that
// Ctrl+C reaches only the parent, which ends the child when it is done with
// it. Does nothing where the system has no such binding.
void bindToParent(long parentId);

} // namespace platform

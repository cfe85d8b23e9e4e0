// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QDialog;
class QWidget;

// The dialogs that show what is in the vault, or take what goes into it,
// close when the vault locks, before the lock's save: a dialog marks itself
// when it is built, and the one that runs it may add what keeps the user's
// work. A lock closes the marked dialogs that are open under the window,
// innermost first, so that an editor opened from a report is settled before
// the report.
namespace LockClose {

// `wipe` runs after the caller's keep step and before the dialog is
// rejected: it empties the fields that held secrets.
void mark(QDialog* dialog, std::function<void()> wipe = {});
// What the caller does with the dialog's contents when a lock closes it (it
// then sees the dialog rejected). Only for a marked dialog.
void keepAtLock(QDialog* dialog, std::function<void()> keep);
// Closes every open marked dialog under `window`; the number closed.
int closeAll(QWidget* window);

} // namespace LockClose

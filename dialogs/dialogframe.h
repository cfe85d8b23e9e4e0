// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QDialog;
class QLineEdit;
class QWidget;

namespace DialogFrame {

// Leaves the dialog's title bar without a close button: its buttons are
// the only ways out.
void removeCloseButton(QDialog* dialog);

// In the dark look a line edit's text colour follows whether it holds text.
void styleField(QLineEdit* field);

// Names the clear buttons of the line edits in `window`, which Qt adds
// without a name a screen reader could say.
void nameClearButtons(QWidget* window);

// What a screen reader says for an entry whose title is empty, in the entry
// list and in the duplicate report, where the title alone names a row.
QString untitledEntryName();

} // namespace DialogFrame

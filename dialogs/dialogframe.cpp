// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialogframe.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

namespace DialogFrame {

// Call it before the dialog is shown, since changing a window's flags hides it.
void removeCloseButton(QDialog* dialog)
{
    // The close button has a hint of its own on X11; on Windows it goes with
    // the system menu.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowFlags(dialog->windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
}

void styleField(QLineEdit* field)
{
    // The sheet follows the text at the time of the call, so a caller styles the field again after
    // its text changes.
    static const QString filled = QStringLiteral("QLineEdit[text = \"\"]{ color:#E0E1E3; }");
    static const QString empty = QStringLiteral("QLineEdit[text = \"\"]{ color:gray; }");
    field->setStyleSheet(field->text().isEmpty() ? empty : filled);
}

void nameClearButtons(QWidget* window)
{
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (!field->isClearButtonEnabled())
            continue;
        for (QToolButton* button : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            button->setAccessibleName(QCoreApplication::translate("DialogFrame", "Clear field"));
    }
}

QString untitledEntryName()
{
    return QCoreApplication::translate("DialogFrame", "Entry without a title");
}

} // namespace DialogFrame

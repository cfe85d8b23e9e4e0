#include "dialogs/dialogframe.h"

#include <QDialog>
#include <QLineEdit>

namespace DialogFrame {

void removeCloseButton(QDialog* dialog)
{
    // The close button has a hint of its own on X11; on Windows it goes with
    // the system menu.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowFlags(dialog->windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
}

void styleField(QLineEdit* field)
{
    static const QString filled = QStringLiteral("QLineEdit[text = \"\"]{ color:#E0E1E3; }");
    static const QString empty = QStringLiteral("QLineEdit[text = \"\"]{ color:gray; }");
    field->setStyleSheet(field->text().isEmpty() ? empty : filled);
}

} // namespace DialogFrame

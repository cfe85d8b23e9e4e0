/*
 * Acts on the window first and on an open modal dialog last, so the dialog ends on top.
 */
#include "app/bringforward.h"

#include <QApplication>
#include <QWidget>

void bringForward(QWidget& window)
{
    // Clears this one flag only, so a maximised window comes back maximised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != &window) {
        dialog->raise();
        dialog->activateWindow();
    }
}

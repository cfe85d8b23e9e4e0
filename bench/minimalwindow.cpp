// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up times: the least a Qt Widgets program does to put
// one window on screen. startupbench starts it and the real program in turn
// and times both the same way, from the outside.
//
// The window has the size of the master passphrase dialog, so both paint about
// the same number of pixels. With --text it also shows one line of text, and
// so pays for setting up the fonts, as every window with text does.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Startup baseline"));
    window.resize(402, 238);
    if (application.arguments().contains(QStringLiteral("--text"))) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Enter the master passphrase"), &window));
    }
    window.show();
    return application.exec();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/darkstylesheet.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QTextStream>
#include <QtDebug>

bool DarkStyleSheet::apply(QApplication& application, const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        qWarning("Unable to set dark stylesheet, file not found.");
        return false;
    }
    if (!file.open(QFile::ReadOnly | QFile::Text))
        return false;
    QTextStream stream(&file);
    application.setStyleSheet(stream.readAll());
    file.close();
    // A style sheet cannot colour the links of rich text (the About box's
    // licence link); they take the palette's, which is dark blue by default
    // and unreadable on the dark background.
    QPalette palette = application.palette();
    palette.setColor(QPalette::Link, linkColour);
    palette.setColor(QPalette::LinkVisited, linkColour);
    application.setPalette(palette);
    return true;
}

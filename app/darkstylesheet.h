// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace DarkStyleSheet {

// The theme's focus and highlight colour, readable on its background.
inline const QColor linkColour{0x25, 0x9A, 0xE9};

inline const QString resourcePath = QStringLiteral(":/quillmarte/darktheme/style.css");

// Sets the dark style sheet on the application. Without the resource the
// program keeps its default look and says so in the debug log.
bool apply(QApplication& application, const QString& path = resourcePath);

} // namespace DarkStyleSheet

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own images, all PNG files among its resources. Read with the
// format named: an image read without one first asks each image plugin
// installed on the system whether it knows the file, which loads every one of
// them, and the first window would wait for that.
namespace PngImage {

QPixmap pixmap(const QString& path);

// The image at path, and for a screen with more pixels per point its
// "@2x"-style sibling where there is one, as QIcon's own file loading picks.
QIcon icon(const QString& path);

} // namespace PngImage

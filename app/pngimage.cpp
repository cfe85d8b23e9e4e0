// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pngimage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <cmath>

namespace PngImage {

// Both functions read their files through pixmap(), which gives a null pixmap when the read fails.
QPixmap pixmap(const QString& path)
{
    QImageReader reader(path, "png");
    // Qt's own PNG reader, without asking the plugins first.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImageReader(&reader);
}

QIcon icon(const QString& path)
{
    QIcon icon;
    const QPixmap base = pixmap(path);
    // An unreadable base gives a null icon, even where a larger sibling exists.
    if (base.isNull())
        return icon;
    icon.addPixmap(base);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString stem = path.endsWith(QStringLiteral(".png")) ? path.chopped(4) : path;
    // Starts at the ratio rounded up and stops at the first file found: a ratio of 2.5 tries
    // "@3x", then "@2x". At 1.0 the loop does not run.
    for (int scale = static_cast<int>(std::ceil(ratio)); scale >= 2; --scale) {
        const QString larger = QStringLiteral("%1@%2x.png").arg(stem).arg(scale);
        if (QFile::exists(larger)) {
            icon.addPixmap(pixmap(larger));
            break;
        }
    }
    return icon;
}

} // namespace PngImage

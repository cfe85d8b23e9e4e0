// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appstyle.h"

#include "app/pngimage.h"

// Swaps in the bundled picture for SP_LineEditClearButton alone, whatever the option and widget; a
// request for another icon goes on to the wrapped style.
QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                             const QWidget* widget) const
{
    if (standardIcon == SP_LineEditClearButton)
        return PngImage::icon(QStringLiteral(":/quillmarte/icons/clear.png"));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

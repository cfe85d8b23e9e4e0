// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/systemtheme.h"

#include <QSettings>
#include <QVariant>

namespace platform {

// Reads the user's AppsUseLightTheme registry value and reports dark only for the number 0; a
// missing value defaults to 1, and one that is not a number also means light.
bool systemPrefersDarkTheme()
{
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    bool isNumber = false;
    const int appsUseLightTheme = personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt(&isNumber);
    return isNumber && appsUseLightTheme == 0;
}

} // namespace platform

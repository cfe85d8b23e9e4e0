// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QCoreApplication;

namespace AppIdentity {

inline const QString organisationName = QStringLiteral("Orvendahl");
inline const QString organisationDomain = QStringLiteral("orvendahl.org");
inline const QString applicationName = QStringLiteral("Quillmarte");
// The version and the desktop id come from the build (project() and
// QUILLMARTE_APP_ID in CMakeLists.txt), which also names the installed
// desktop entry, icons and metadata after the id.
extern const QString applicationVersion;
// The desktop entry's name without ".desktop": docks match the window to the
// entry by it (the Wayland app id).
extern const QString desktopFileName;
// The product's web page (project() in CMakeLists.txt), which the installed
// metadata names as well.
extern const QString homepage;

// Names the application; the settings store is addressed by these names, so
// this runs before any QSettings is made.
void apply();

} // namespace AppIdentity

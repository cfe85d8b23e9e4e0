#pragma once

#include <QString>

class QCoreApplication;

namespace AppIdentity {

inline const QString organisationName = QStringLiteral("Orvendahl");
inline const QString organisationDomain = QStringLiteral("orvendahl.org");
inline const QString applicationName = QStringLiteral("Quillmarte");
inline const QString applicationVersion = QStringLiteral("1.1");

// Names the application; the settings store is addressed by these names, so
// this runs before any QSettings is made.
void apply();

} // namespace AppIdentity

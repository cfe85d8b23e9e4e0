// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/appidentity.h"

#include <QCoreApplication>

// Defines the identity strings that come from build macros, and gives Qt the organisation,
// application name and version.
const QString AppIdentity::applicationVersion = QStringLiteral(QUILLMARTE_VERSION);
const QString AppIdentity::desktopFileName = QStringLiteral(QUILLMARTE_APP_ID);
const QString AppIdentity::homepage = QStringLiteral(QUILLMARTE_HOMEPAGE);

// Call it from main() or later: static objects in other files may be built before the version
// string is.
void AppIdentity::apply()
{
    QCoreApplication::setOrganizationName(organisationName);
    QCoreApplication::setOrganizationDomain(organisationDomain);
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setApplicationVersion(applicationVersion);
}

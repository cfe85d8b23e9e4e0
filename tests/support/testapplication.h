// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/resources.h"
#include "vault/appidentity.h"

#include <QStandardPaths>

// Readies a test process the way start-up readies the program: its identity
// and resources, with the standard locations (and so the settings) moved to
// the test folders.
inline void prepareTestApplication()
{
    QStandardPaths::setTestModeEnabled(true);
    AppIdentity::apply();
    initResources();
}

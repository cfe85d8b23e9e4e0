// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionlocksource.h"

#include <QObject>

// Windows tells the window itself (WM_WTSSESSION_CHANGE), and the native event
// filter acts on that; there is nothing to listen to here.
namespace platform {

SessionLockSource::SessionLockSource(QObject* parent) : QObject(parent) {}

SessionLockSource::SessionLockSource(const QDBusConnection&, const QDBusConnection&, QObject* parent)
    : QObject(parent)
{
}

SessionLockSource::~SessionLockSource() = default;

} // namespace platform

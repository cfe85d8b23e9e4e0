// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deferredsettingswrite.h"

#include <QEvent>
#include <QSettings>

DeferredSettingsWrite::DeferredSettingsWrite(QSettings* settings) : QObject(settings), m_settings(settings)
{
    settings->installEventFilter(this);
}

void DeferredSettingsWrite::flush()
{
    m_settings->removeEventFilter(this);
    // Also clears the request held back, so the next change asks again.
    m_settings->sync();
}

bool DeferredSettingsWrite::eventFilter(QObject* watched, QEvent* event)
{
    // The request QSettings posts to itself to write its changes.
    return watched == m_settings && event->type() == QEvent::UpdateRequest;
}

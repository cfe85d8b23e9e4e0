// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSettings;

// Holds back the write of a settings object's changes until flush() or the
// object's end. QSettings saves its file (locked, and synced to the disk)
// from the event loop right after the first change; at start-up that save
// would come before the first dialog is on screen. Changes stay visible to
// every settings object of the process while they wait.
class DeferredSettingsWrite : public QObject
{
public:
    // Owned by the settings object, which writes what is pending when it ends.
    explicit DeferredSettingsWrite(QSettings* settings);

    // Writes what is pending; later changes are written as usual.
    void flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSettings* m_settings;
};

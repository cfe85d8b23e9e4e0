// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSettings;

// Puts secrets on the system clipboard with the hints that keep clipboard
// managers and the system's clipboard history from recording them, and,
// when the user asked for it ("ClipboardClearSeconds" above 0), takes them
// off again: that many seconds later, and at lock and exit. It clears only
// what it put there itself: once anything else has replaced it, the
// clipboard is the user's.
class SecretClipboard final : public QObject
{
public:
    SecretClipboard(const QSettings* settings, QObject* parent);

    void put(const QString& text);
    // At lock and exit: clears the clipboard if a delay is set and the
    // clipboard still holds what this put there.
    void takeBack();

    bool holdsWhatItPut() const;

private:
    int clearDelaySeconds() const;
    void clearIfItHoldsWhatItPut();

    const QSettings* m_settings;
    QPointer<QMimeData> m_placed; // deleted by the clipboard once replaced
    QTimer m_clearTimer;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>

class LockState;
class QSettings;
class QTimer;
class QWidget;

// Minimises the main window, which locks the vault, when the user has given
// the application no input for the whole interval. Installed on the
// application object, it sees every event and restarts its countdown on each
// key, pointer, touch, tablet, shortcut or context-menu event; it never
// consumes an event.
class IdleFilter : public QObject
{
    Q_OBJECT

public:
    // `interval` in milliseconds; the countdown starts at once.
    IdleFilter(QObject* parent, int interval);
    ~IdleFilter() override;

    // "LockInterval" (minutes) in milliseconds; absent, not a number, zero or
    // negative gives the default of 5 minutes.
    static int intervalFromSettings(const QSettings& settings);

    // Whether an event of this type is input from the user.
    static bool isUserInput(QEvent::Type type);

    void setMainWindow(QWidget* window);
    void setLockState(LockState* lockState);

    int interval() const;
    // Applies to the running countdown at once.
    void setInterval(int interval);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void Timeout();

private:
    QTimer* m_timer;
    int m_interval;
    QWidget* m_window = nullptr;
    LockState* m_lockState = nullptr;
};

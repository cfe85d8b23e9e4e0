// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// A short bar and "about N bits" under a password field: how hard the typed
// password would be to guess. It only shows; it never stops a save.
class StrengthMeter final : public QWidget
{
    Q_OBJECT

public:
    explicit StrengthMeter(QWidget* parent = nullptr);

    // The bar is full from this many bits on.
    static constexpr int fullBarBits = 128;

public slots:
    // Takes the field's text on every change; nothing of it is kept.
    void setPassword(const QString& password);

private:
    QProgressBar* m_bar;
    QLabel* m_label;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/strengthmeter.h"

#include "vault/passwordstrength.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

// Turns a password into a coloured bar and a short text with its estimated bits. Each call of
// setPassword() gets one estimate from PasswordStrength and derives everything from it: the bar's
// length and text from the bits, its colour from the band, and the spoken description from both.
// The two helpers here map a band to a style sheet and to words, and the widget keeps no state
// beyond its bar and label.
QString barStyle(PasswordStrength::Band band)
{
    const char* colour = "#c0392b";
    if (band == PasswordStrength::Band::Fair)
        colour = "#d4a017";
    else if (band == PasswordStrength::Band::Strong)
        colour = "#2e8b57";
    // The dark look's bars are taller than this one; its sizes are undone here.
    return QStringLiteral("QProgressBar { border: 1px solid gray; border-radius: 2px; min-height: 0px; "
                          "max-height: 8px; padding: 0px; }"
                          "QProgressBar::chunk { background-color: %1; }")
        .arg(QLatin1String(colour));
}

// Weak leaves the switch for the last return, which also covers a value outside the listed bands.
// The translation context is named by hand because a free function has no tr() of its own.
QString bandText(PasswordStrength::Band band, int bits)
{
    switch (band) {
    case PasswordStrength::Band::Weak:
        break;
    case PasswordStrength::Band::Fair:
        return QCoreApplication::translate("StrengthMeter", "Fair, about %1 bits").arg(bits);
    case PasswordStrength::Band::Strong:
        return QCoreApplication::translate("StrengthMeter", "Strong, about %1 bits").arg(bits);
    }
    return QCoreApplication::translate("StrengthMeter", "Weak, about %1 bits").arg(bits);
}

} // namespace

StrengthMeter::StrengthMeter(QWidget* parent)
    : QWidget(parent), m_bar(new QProgressBar(this)), m_label(new QLabel(this))
{
    m_bar->setObjectName(QStringLiteral("strengthBar"));
    m_label->setObjectName(QStringLiteral("strengthLabel"));
    m_bar->setRange(0, fullBarBits);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(120, 8);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setAccessibleName(tr("Password strength"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
    layout->addStretch();
    // Gives the empty meter its colour and blank texts from the start. It must follow setRange(),
    // as the value is set within that range.
    setPassword(QString());
}

void StrengthMeter::setPassword(const QString& password)
{
    const PasswordStrength::Estimate estimate = PasswordStrength::estimate(password);
    // QProgressBar ignores a value above its maximum, so 140 bits would leave the old length
    // standing; capped, they fill the bar at 128, while the label still says 140.
    m_bar->setValue(qMin(estimate.bits, fullBarBits));
    const QString style = barStyle(estimate.band);
    // Setting a style sheet makes Qt restyle the widget, so it is done only when the band's colour
    // changes, not on every keystroke.
    if (m_bar->styleSheet() != style)
        m_bar->setStyleSheet(style);
    m_label->setText(password.isEmpty() ? QString() : tr("about %1 bits").arg(estimate.bits));
    // The bar's colour says weak, fair or strong; a screen reader says it in words.
    m_bar->setAccessibleDescription(password.isEmpty() ? QString() : bandText(estimate.band, estimate.bits));
}

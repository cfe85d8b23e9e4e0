// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/passwordstrength.h"

#include "vault/secretwipe.h"

#include <QCoreApplication>

#include <zxcvbn.h>

#include <cmath>

namespace PasswordStrength {

// Rates a password by handing its UTF-8 bytes to zxcvbn, rounding the entropy down to whole bits
// and placing these in a band; the weak band is what calls for the user's confirmation.
Band bandFor(int bits)
{
    if (bits >= strongBits)
        return Band::Strong;
    if (bits >= fairBits)
        return Band::Fair;
    return Band::Weak;
}

Estimate estimate(const QString& password)
{
    if (password.isEmpty())
        return {};
    // Not const, because the guard wipes this copy on leaving.
    QByteArray utf8 = password.toUtf8();
    const SecretGuard<QByteArray> wiped(utf8);
    const double entropy = ZxcvbnMatch(utf8.constData(), nullptr, nullptr);
    Estimate result;
    // Rounding comes before the band is chosen, so 69.9 bits show as 69 and count as fair.
    result.bits = entropy > 0 ? static_cast<int>(std::floor(entropy)) : 0;
    result.band = bandFor(result.bits);
    return result;
}

bool needsConfirmation(const Estimate& estimate)
{
    return estimate.band == Band::Weak;
}

QString weakPassphraseQuestion(const Estimate& estimate)
{
    return QCoreApplication::translate("PasswordStrength",
                                       "This passphrase is weak: about %1 bits. Use it anyway?")
        .arg(estimate.bits);
}

} // namespace PasswordStrength

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How hard a password would be to guess, estimated by zxcvbn from the
// patterns, words and dates in it.
namespace PasswordStrength {

enum class Band { Weak, Fair, Strong };

// Lowest estimates of the upper bands, in bits.
constexpr int fairBits = 40;
constexpr int strongBits = 70;

struct Estimate
{
    int bits = 0; // log2 of the guesses needed, rounded down
    Band band = Band::Weak;
};

Band bandFor(int bits);
Estimate estimate(const QString& password);

// A new master passphrase estimated in the weak band is used only after an
// explicit yes; this is the question, naming the estimate.
bool needsConfirmation(const Estimate& estimate);
QString weakPassphraseQuestion(const Estimate& estimate);

} // namespace PasswordStrength

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/passwordgenerator.h"

#include <QString>

// Generator options as the tests write them: the chosen classes as letters,
// U upper case, L lower case, D digits, S symbols.
inline GeneratorOptions characterOptions(int length, const QString& classes, bool noLookAlikes = false,
                                         bool everyClass = false)
{
    GeneratorOptions options;
    options.length = length;
    options.upperCase = classes.contains(QLatin1Char('U'));
    options.lowerCase = classes.contains(QLatin1Char('L'));
    options.digits = classes.contains(QLatin1Char('D'));
    options.symbols = classes.contains(QLatin1Char('S'));
    options.excludeLookAlikes = noLookAlikes;
    options.everyClass = everyClass;
    return options;
}

inline GeneratorOptions passphraseOptions(int words, const QString& separator)
{
    GeneratorOptions options;
    options.passphrase = true;
    options.wordCount = words;
    options.separator = separator;
    return options;
}

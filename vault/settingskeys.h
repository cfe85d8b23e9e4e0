// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every key of the per-user settings store, with the defaults its readers pass.
namespace SettingsKeys {

inline const QString DatafileLocation = QStringLiteral("DatafileLocation");
inline const QString Profiles = QStringLiteral("Profiles");
inline const QString Geometry = QStringLiteral("geometry");
inline const QString DarkThemeEnabled = QStringLiteral("DarkThemeEnabled");
inline const QString LockInterval = QStringLiteral("LockInterval");
inline const QString PasswordLength = QStringLiteral("PasswordLength");
inline const QString ClipboardClearSeconds = QStringLiteral("ClipboardClearSeconds");
// How Generate Password makes its passwords; the length is PasswordLength.
inline const QString PasswordUpperCase = QStringLiteral("PasswordUpperCase");
inline const QString PasswordLowerCase = QStringLiteral("PasswordLowerCase");
inline const QString PasswordDigits = QStringLiteral("PasswordDigits");
inline const QString PasswordSymbols = QStringLiteral("PasswordSymbols");
inline const QString PasswordNoLookAlikes = QStringLiteral("PasswordNoLookAlikes");
inline const QString PasswordEveryClass = QStringLiteral("PasswordEveryClass");
inline const QString GeneratePassphrase = QStringLiteral("GeneratePassphrase");
inline const QString PassphraseWords = QStringLiteral("PassphraseWords");
inline const QString PassphraseSeparator = QStringLiteral("PassphraseSeparator");
inline const QString PassphraseWordList = QStringLiteral("PassphraseWordList");
inline const QString SSHenabled = QStringLiteral("SSHenabled");
inline const QString SSHport = QStringLiteral("SSHport");
inline const QString SSHserver = QStringLiteral("SSHserver");
inline const QString SSHuser = QStringLiteral("SSHuser");
// Whether the window serves the browser extension; off unless turned on.
inline const QString BrowserIntegrationEnabled = QStringLiteral("BrowserIntegrationEnabled");

constexpr int DefaultLockIntervalMinutes = 5;
constexpr int DefaultPasswordLength = 26;
constexpr int DefaultClipboardClearSeconds = 0; // never
constexpr int DefaultPassphraseWords = 6;
inline const QString DefaultPassphraseSeparator = QStringLiteral("-");
// The EFF long word list (CC BY 3.0 US) as Debian's diceware package installs it.
inline const QString DefaultPassphraseWordList =
    QStringLiteral("/usr/lib/python3/dist-packages/diceware/wordlists/wordlist_en_eff.txt");
constexpr int DefaultSshPort = 22; // as the preferences dialog reads it; the SSH client reads 0
constexpr int MillisecondsPerMinute = 60000;

} // namespace SettingsKeys

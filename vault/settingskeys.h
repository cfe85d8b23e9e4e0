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
inline const QString SSHenabled = QStringLiteral("SSHenabled");
inline const QString SSHport = QStringLiteral("SSHport");
inline const QString SSHserver = QStringLiteral("SSHserver");
inline const QString SSHuser = QStringLiteral("SSHuser");

constexpr int DefaultLockIntervalMinutes = 5;
constexpr int DefaultPasswordLength = 26;
constexpr int DefaultClipboardClearSeconds = 0; // never
constexpr int DefaultSshPort = 22;              // as the preferences dialog reads it; the SSH client reads 0
constexpr int MillisecondsPerMinute = 60000;

} // namespace SettingsKeys

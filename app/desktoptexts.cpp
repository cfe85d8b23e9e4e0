// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the desktop entry and of the AppStream metadata
// (resources/linux/), here so that lupdate puts them into the translations.
// The program never shows them: the build reads their translations from the
// .ts files into the installed desktop entry and metadata, and stops when a
// text there is missing from this list.

#include <QtGlobal>

namespace {

[[maybe_unused]] const char* const desktopTexts[] = {
    // The desktop entry.
    QT_TRANSLATE_NOOP("DesktopEntry", "Password Manager"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Keep passwords in a vault encrypted under a master passphrase"),
    QT_TRANSLATE_NOOP("DesktopEntry", "password;passphrase;vault;login;credentials;one-time code;TOTP;"),
    // The metadata software centres show.
    QT_TRANSLATE_NOOP("DesktopEntry", "Keep passwords in an encrypted vault"),
    QT_TRANSLATE_NOOP(
        "DesktopEntry",
        "Quillmarte keeps user names, passwords, web addresses, notes and one-time code secrets "
        "in one vault file, encrypted with AES-256-GCM under a key derived from your master "
        "passphrase. The vault locks when the window is minimised, after an idle time and when "
        "the desktop session locks."),
    QT_TRANSLATE_NOOP("DesktopEntry",
                      "Search by title, user name or address, and pin the entries you use most"),
    QT_TRANSLATE_NOOP("DesktopEntry",
                      "Copy a user name, a password or the current one-time code; the clipboard "
                      "can be cleared after a set time"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Make passwords of random characters or passphrases of words"),
    QT_TRANSLATE_NOOP("DesktopEntry", "See which passwords several entries share"),
    QT_TRANSLATE_NOOP("DesktopEntry",
                      "Keep several vaults as profiles, and keep a vault in step with your own SSH server"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Export all entries to a JSON file and import them again"),
    QT_TRANSLATE_NOOP("DesktopEntry",
                      "Import from KeePass, Bitwarden, 1Password and pass, and fill logins in "
                      "the browser"),
    QT_TRANSLATE_NOOP(
        "DesktopEntry",
        "The command-line program quillmarte-cli reads and changes the same vaults from scripts "
        "and terminals."),
    QT_TRANSLATE_NOOP("DesktopEntry", "The entry list"),
    QT_TRANSLATE_NOOP("DesktopEntry", "The entry list in the dark look"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Editing an entry"),
};

} // namespace

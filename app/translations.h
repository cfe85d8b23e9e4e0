// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;
class QLocale;

// Installs in `application` the program's translation for `locale`, from its
// resources, and Qt's own one (the standard buttons and dialogs) from Qt's
// translations folder. Translations it installed before are removed first, so
// a locale without a translation (English, "C") gives the program's own texts.
// A language neither has is no error: the texts stay English.
void installTranslations(QCoreApplication& application, const QLocale& locale);

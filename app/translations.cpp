// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Marks the translators this installs, so that a later call finds them.
const char* const installedMark = "quillmarteTranslator";

void install(QCoreApplication& application, const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&application);
    translator->setObjectName(QLatin1String(installedMark));
    // Tries the names of the locale's languages, the longer ones first, such as quillmarte_de_DE
    // and then quillmarte_de. A translator that finds no file is deleted at once, so only
    // installed ones carry the mark.
    if (translator->load(locale, name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void installTranslations(QCoreApplication& application, const QLocale& locale)
{
    // The search returns a list of its own, so deleting the children in the loop does not disturb
    // it. Direct children are enough because install() makes the application the parent.
    const QList<QTranslator*> earlier =
        application.findChildren<QTranslator*>(QLatin1String(installedMark), Qt::FindDirectChildrenOnly);
    for (QTranslator* translator : earlier) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    install(application, locale, QStringLiteral("qtbase"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt asks the translator installed last first, so for a text both hold, the program's own wins
    // over Qt's.
    install(application, locale, QStringLiteral("quillmarte"), QStringLiteral(":/i18n"));
}

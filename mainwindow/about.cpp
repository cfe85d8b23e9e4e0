// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/aboutdialog.h"
#include "mainwindow/quillmarte.h"
#include "vault/appidentity.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

void Quillmarte::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

void Quillmarte::openHomepage()
{
    openUrl(QUrl(AppIdentity::homepage, QUrl::TolerantMode));
}

// Without a browser the desktop hands the address to nobody; the user is
// told, and sees the address to open it another way.
void Quillmarte::openUrl(const QUrl& target)
{
    const bool opened = urlOpener ? urlOpener(target) : QDesktopServices::openUrl(target);
    if (!opened)
        QMessageBox::warning(
            this, QStringLiteral("Quillmarte"),
            tr("No browser could be started to open this address:\n%1").arg(target.toDisplayString()),
            QMessageBox::Ok);
}

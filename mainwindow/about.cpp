#include "dialogs/aboutdialog.h"
#include "mainwindow/quillmarte.h"

#include <QDesktopServices>
#include <QUrl>

void Quillmarte::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

void Quillmarte::openHomepage()
{
    const QUrl target(AboutDialog::homepage(), QUrl::TolerantMode);
    if (urlOpener)
        urlOpener(target);
    else
        QDesktopServices::openUrl(target);
}

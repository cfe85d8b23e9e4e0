#include "app/appidentity.h"
#include "app/appstyle.h"
#include "app/darkstylesheet.h"
#include "app/resources.h"
#include "mainwindow/quillmarte.h"
#include "platform/processhardening.h"
#include "platform/systemtheme.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    initResources();
    application.setStyle(new AppStyle);
    AppIdentity::apply();

    const bool darkTheme = platform::systemPrefersDarkTheme();
    // After the theme read: the desktop portal identifies its callers through
    // their process entry, which a non-dumpable process no longer lends it.
    platform::hardenProcess();

    Quillmarte window(darkTheme);
    application.installEventFilter(&window);

    if (darkTheme)
        DarkStyleSheet::apply(application);

    window.show();
    return application.exec();
}

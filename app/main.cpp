#include "app/appidentity.h"
#include "app/appstyle.h"
#include "app/darkstylesheet.h"
#include "app/idlefilter.h"
#include "app/nativeeventfilter.h"
#include "app/resources.h"
#include "mainwindow/quillmarte.h"
#include "platform/processhardening.h"
#include "platform/sessionlocksource.h"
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

    auto* idleFilter =
        new IdleFilter(&application, IdleFilter::intervalFromSettings(*window.settingsObject()));
    idleFilter->setMainWindow(&window);
    window.setIdleFilter(idleFilter);
    application.installEventFilter(idleFilter);
    application.installEventFilter(&window);

    MyNativeEventFilter nativeEventFilter(window.lockStatePointer(), &window);
    application.installNativeEventFilter(&nativeEventFilter);
    // Where the session lock is announced on a bus rather than to the window.
    platform::SessionLockSource sessionLockSource;
    QObject::connect(&sessionLockSource, &platform::SessionLockSource::sessionLocked, &window,
                     [&nativeEventFilter] { nativeEventFilter.onSessionLocked(); });

    if (darkTheme)
        DarkStyleSheet::apply(application);

    window.show();
    return application.exec();
}

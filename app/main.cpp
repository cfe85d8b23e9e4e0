// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appstyle.h"
#include "app/bringforward.h"
#include "app/commandline.h"
#include "app/darkstylesheet.h"
#include "app/deferredsettingswrite.h"
#include "app/idlefilter.h"
#include "app/nativeeventfilter.h"
#include "app/resources.h"
#include "app/singleinstance.h"
#include "app/startuptrace.h"
#include "app/translations.h"
#include "dialogs/addnewentry.h"
#include "mainwindow/quillmarte.h"
#include "platform/fontwarmup.h"
#include "platform/heapscrub.h"
#include "platform/processhardening.h"
#include "platform/sessionlocksource.h"
#include "platform/systemtheme.h"
#include "vault/appidentity.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QLocale>
#include <QTimer>

#include <future>

namespace {
constexpr int sessionLockSourceDelayMs = 500;
constexpr int settingsWriteDelayMs = 500;
} // namespace

int main(int argc, char* argv[])
{
    // Before anything is allocated, so that every freed block is overwritten.
    platform::scrubFreedMemory();
    StartupTrace::mark("main");
    // Answered without a display, and without asking a running copy anything.
    if (const std::optional<int> answered = CommandLine::answerBeforeStart(argc, argv))
        return *answered;
    // Beside the application's own set-up: the first window with text waits
    // for it otherwise.
    const platform::FontWarmUp fonts;
    QApplication application(argc, argv);
    StartupTrace::mark("application");
    // The first image read asks every image plugin installed whether it knows
    // the file, which loads them all; loaded beside the rest of the start-up,
    // the window does not wait for them. Qt hands each plugin to the main
    // thread as it loads; the wait at the end of main comes before the
    // application is destroyed.
    const std::future<void> imagePlugins =
        std::async(std::launch::async, [] { QImageReader::supportedImageFormats(); });
    // The font database lists the system's fonts and the fallbacks of the
    // default family once per process, under its own lock: a first text
    // measured here leaves the window's first line edit only its own font
    // engine to load.
    const std::future<void> fontDatabase =
        std::async(std::launch::async, [] { QFontMetrics(QGuiApplication::font()).height(); });
    installTranslations(application, QLocale::system());
    StartupTrace::mark("translations");
    if (const std::optional<int> refused = CommandLine::refuseUnknown(QApplication::arguments()))
        return *refused;
    // The desktop's dark preference comes over the session bus, which takes
    // a connection and a round trip: it is asked beside the rest of the
    // start-up and waited for only where the window needs it.
    std::future<bool> darkThemeAnswer = std::async(std::launch::async, platform::systemPrefersDarkTheme);
    // Docks and task bars find the desktop entry, and with it the icon, by this name.
    QGuiApplication::setDesktopFileName(AppIdentity::desktopFileName);
    // A second start only brings the running window forward.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::AnotherRuns)
        return 0;
    StartupTrace::mark("single-instance");
    // Only this copy of the program opens attachments: any copy of one still
    // there was left by a run that did not end cleanly.
    AddNewEntry::removeLeftoverCopies();
    initResources();
    application.setStyle(new AppStyle);
    AppIdentity::apply();
    StartupTrace::mark("resources+style");

    const bool darkTheme = darkThemeAnswer.get();
    StartupTrace::mark("dark-mode");
    // After the theme read: the desktop portal identifies its callers through
    // their process entry, which a non-dumpable process no longer lends it.
    platform::hardenProcess();

    Quillmarte window(darkTheme);
    StartupTrace::mark("window");
    // What the window stored while it was built reaches the disk once the
    // first dialog is up, not before it.
    auto* settingsWrite = new DeferredSettingsWrite(window.settingsObject());
    QTimer::singleShot(settingsWriteDelayMs, settingsWrite, &DeferredSettingsWrite::flush);

    auto* idleFilter =
        new IdleFilter(&application, IdleFilter::intervalFromSettings(*window.settingsObject()));
    idleFilter->setMainWindow(&window);
    window.setIdleFilter(idleFilter);
    application.installEventFilter(idleFilter);
    application.installEventFilter(&window);

    MyNativeEventFilter nativeEventFilter(window.lockStatePointer(), &window);
    application.installNativeEventFilter(&nativeEventFilter);

    if (darkTheme)
        DarkStyleSheet::apply(application);

    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window] { bringForward(window); });

    StartupTrace::markFirstPaint(&window, "window-painted");
    window.show();
    StartupTrace::mark("window-shown");
    // Where the session lock is announced on a bus rather than to the window.
    // Connecting to the buses waits on their daemons, so the source starts
    // once the first dialog is up. The vault stays locked until the user has
    // typed the passphrase, and locking a locked vault does nothing anyway.
    QTimer::singleShot(sessionLockSourceDelayMs, &window, [&window, &nativeEventFilter] {
        auto* sessionLockSource = new platform::SessionLockSource(&window);
        QObject::connect(sessionLockSource, &platform::SessionLockSource::sessionLocked, &window,
                         [&nativeEventFilter] { nativeEventFilter.onSessionLocked(); });
    });
    return application.exec();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame and its unlock and lock cycle, driven on the
// offscreen platform: the passphrase dialogs and message boxes are answered
// by PassphraseAnswerer, and every vault is checked on disk with Database.

#include "app/darkstylesheet.h"
#include "app/resources.h"
#include "dialogs/aboutdialog.h"
#include "mainwindow/quillmarte.h"
#include "support/fullfilesystem.h"
#include "support/modalanswerer.h"
#include "support/passphraseanswerer.h"
#include "support/refusedfiles.h"
#include "support/tempvaultfolder.h"
#include "support/testapplication.h"
#include "support/writedenied.h"
#include "sync/syncstate.h"
#include "sync/vaultsession.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using Press = PassphraseAnswerer::Press;
using Answer = PassphraseAnswerer::Answer;

namespace {

// The passphrase of most vaults written here. Tests make a wrong one by appending a single
// character, so a comparison that ignored the tail would be caught.
const QString passphrase = QStringLiteral("correct horse battery");
// Shown by the window after an unlock and also after a lock, so the text alone does not tell which
// of the two happened.
const QString ready = QStringLiteral("Ready");

// Result of QCoreApplication::exec() when the guard had to end the loop.
constexpr int loopTimedOut = 2;

// The result points into the string's own buffer, so it is valid only while `text` lives and stays
// unchanged. The callers use it within a single call. The cast is between two 16-bit code unit
// types.
const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Builds an entry in the form that the vault and the entry store return, so that whole documents
// can be compared as text. The key spelling matters, including the capitals of "ID", while the
// order written here does not, because QJsonObject keeps its keys sorted. The url and notes are
// left empty.
QJsonObject entry(const QString& title, const QString& user, const QString& password, bool pinned,
                  const QString& id)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("user"), user},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("url"), QString()},
                       {QStringLiteral("notes"), QString()},
                       {QStringLiteral("pinned"), pinned},
                       {QStringLiteral("ID"), id}};
}

// One entry is pinned and one is not, and the second password is outside ASCII, so a round trip
// through the vault also exercises the flag and the text encoding. The IDs are fixed because the
// comparisons include them.
QJsonArray sampleEntries()
{
    return QJsonArray{entry(QStringLiteral("Mail"), QStringLiteral("anna"), QStringLiteral("s3cret"), true,
                            QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000001}")),
                      entry(QStringLiteral("Bank"), QStringLiteral("anna.k"), QStringLiteral("üñï©ødé"),
                            false, QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000002}"))};
}

// Goes through Database without a window, so a test can prepare a vault before the window under
// test exists. A failed save comes back as false, which callers check before they go on.
bool writeVault(const QString& location, const QString& secret, const QJsonArray& entries)
{
    Database database;
    database.replaceFromDocument(QJsonDocument(entries));
    return static_cast<bool>(database.save(utf16Of(secret), location, false));
}

// Entries as compact JSON, so that a failed comparison shows them.
QByteArray json(const QJsonArray& entries)
{
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

// Starts with a parenthesis, which no JSON array does, so it can never equal the result of a vault
// that opened, not even the "[]" of an empty one.
const QByteArray doesNotOpen = QByteArrayLiteral("(the vault does not open)");

// The entries of the vault at `location` as JSON, or doesNotOpen.
QByteArray readVault(const QString& location, const QString& secret)
{
    // A fresh Database each time, so that the result comes from the file on disk and not from
    // anything the window still holds in memory.
    Database database;
    if (!database.load(utf16Of(secret), location))
        return doesNotOpen;
    return json(database.entries().toJsonArray());
}

// The location has to be in the settings before the constructor runs, as that is where the window
// finds it. The window is returned unshown: no passphrase is asked for until a test shows it,
// which leaves time to set up a PassphraseAnswerer.
std::unique_ptr<Quillmarte> makeWindow(const QString& location, bool darkTheme = false)
{
    QSettings().setValue(SettingsKeys::DatafileLocation, location);
    return std::make_unique<Quillmarte>(darkTheme);
}

// Runs `trigger` and the unlock it starts; both unlock routes end by showing
// "Ready", so the status bar is cleared first and then watched.
bool runUnlock(Quillmarte& window, const std::function<void()>& trigger)
{
    // A lock also ends with "Ready". Without the clearing, the wait after a lock and restore would
    // succeed at once on the old message, before the unlock had done anything.
    window.statusBar()->clearMessage();
    trigger();
    // Processes events for up to 15 seconds and gives false if the message never comes. True does
    // not prove that the vault is open: unlockSaysWhyItAsksAgain gets true with the window still
    // locked, so callers check the lock state themselves.
    return QTest::qWaitFor([&window] { return window.statusBar()->currentMessage() == ready; }, 15000);
}

// The answers must be queued beforehand, because showing the window opens the passphrase dialog.
bool showAndUnlock(Quillmarte& window)
{
    return runUnlock(window, [&window] { window.show(); });
}

// Runs the application's event loop, starting with `start`; returns exec()'s
// result, which is 0 when the application was asked to quit.
int runApplication(const std::function<void()>& start)
{
    // Ends the loop after 20 seconds with a result other than 0, so that a dialog which fails to
    // quit the application gives a failed comparison rather than a hanging test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(loopTimedOut); });
    guard.start(20000);
    // Runs `start` from inside the loop. A quit requested before exec() is running would have no
    // effect, and the loop would then go on until the guard ends it.
    QTimer::singleShot(0, qApp, start);
    return QCoreApplication::exec();
}

// Renders at one size, one pixel ratio and one format, so that two icons can be compared pixel by
// pixel with ==, whatever the screen's scale. An icon that cannot be loaded gives a null image.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The sum of the pixels' lightness weighted by their opacity: what the eye
// sees of an icon on a dark background.
double brightness(const QImage& image)
{
    // An opaque white pixel adds 1, a half transparent white one about 0.5, and a black or fully
    // transparent one 0. The sum grows with the area, so only images of the same size can be
    // compared by it.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            sum += pixel.lightnessF() * pixel.alphaF();
        }
    }
    return sum;
}

// The part of the message that is the same for each cause. failedSaveKeepsEntries appends a line
// break and the system's reason. The location stands in it exactly as given, with its trailing
// slash.
QString encryptionFailedText(const QString& location)
{
    return QStringLiteral("Encryption failed.\nDo you have permission to write into the data location:\n") +
           location + QStringLiteral(" ?");
}

// The ways in which minimiseLocks brings about a lock.
enum class Minimise { Normal, FromMaximised, EncryptAction };
// What stops the save in failedSaveKeepsEntries. The system reports EACCES for the first and
// ENOSPC for the second, and the expected message is built from that.
enum class Fault { WriteDenied, DiskFull };
// How the user tries to leave after a failed save: by minimising, by closing and answering No to
// the question, or by closing and letting the window go with the entry unsaved.
enum class Ending { MinimiseAndShow, CloseAndStay, CloseAndQuit };

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A short write counts as failure, as the number of bytes accepted
// must match the number given.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The mask drops the file type and keeps the permission bits together with set-user-ID,
// set-group-ID and sticky: a folder's 040700 becomes 0700. A path that stat() cannot reach gives
// -1, which matches no mode, so a comparison with it fails.
int modeOf(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

} // namespace

// Lets the enums pass through the QVariants of Qt Test's data tables. The macro has to stand at
// global scope, outside the unnamed namespace that holds the enums.
Q_DECLARE_METATYPE(Minimise)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(PassphraseAnswerer::Press)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls a slot whose name ends in _data first, to fill the table, and then runs the
    // slot without that ending once for each row.
    void construction_data();
    void construction();
    void toolBarIcons_data();
    void toolBarIcons();
    void menusHaveMnemonics();
    void aboutNamesLicences_data();
    void aboutNamesLicences();

    void aboutLinkReadableInDarkLook();

    void firstStartCentresWindowAndDialogs();
    void firstStartWritesVaultAtClose();
    void wrongPassphraseAsksAgain();
    void minimiseLocks_data();
    void minimiseLocks();
    void restoreAsksAgain();
    void failedSaveKeepsEntries_data();
    void failedSaveKeepsEntries();
    void unlockSaysWhyItAsksAgain_data();
    void unlockSaysWhyItAsksAgain();
    void openingLocationTidiesIt();
    void changeMasterPassphrase_data();
    void changeMasterPassphrase();
    void profileChosenAtUnlock();
    void closeWhileLockedSavesNothing();

    void dialogEndsApplication_data();
    void dialogEndsApplication();
    void uncreatableLocationEndsApplication();
};

void TestMainWindow::initTestCase()
{
    prepareTestApplication();
}

// Runs before each test function and again before each data row. With the settings emptied, a
// location, profile list or geometry stored by one run cannot reach the next, so a test has to
// store what it needs itself.
void TestMainWindow::init()
{
    QSettings().clear();
}

void TestMainWindow::cleanup()
{
    // A quit asked for in one test must not close the windows of the next.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}

void TestMainWindow::construction_data()
{
    QTest::addColumn<bool>("darkTheme");
    QTest::addColumn<QVariant>("storedProfiles"); // invalid: no "Profiles" key
    QTest::addColumn<bool>("profilesWritten");

    QTest::newRow("light, no profiles") << false << QVariant() << true;
    QTest::newRow("dark, no profiles") << true << QVariant() << true;
    // A key that exists counts as set even when its list is empty. Only a missing key makes the
    // constructor register the current location as a profile.
    QTest::newRow("profiles present but empty") << false << QVariant(QStringList()) << false;
    // A folder that exists: the menu rebuild drops registered folders that have gone.
    QTest::newRow("profiles present")
        << true << QVariant(QStringList{QDir::tempPath() + QLatin1Char('/')}) << false;
}

void TestMainWindow::construction()
{
    QFETCH(bool, darkTheme);
    QFETCH(QVariant, storedProfiles);
    QFETCH(bool, profilesWritten);

    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    QSettings settings;
    // Stores the opposite of what the constructor is given, so that finding `darkTheme` afterwards
    // proves that the constructor wrote it.
    settings.setValue(SettingsKeys::DarkThemeEnabled, !darkTheme);
    if (storedProfiles.isValid())
        settings.setValue(SettingsKeys::Profiles, storedProfiles);

    const auto window = makeWindow(folder.location(), darkTheme);
    const Ui::QuillmarteClass* form = window->form();

    QSettings* written = window->settingsObject();
    QCOMPARE(written->value(SettingsKeys::DarkThemeEnabled).toBool(), darkTheme);
    // Checked apart from the value, because a missing key also reads as an empty list and would
    // pass for the row with the empty profile list.
    QVERIFY(written->contains(SettingsKeys::Profiles));
    const QStringList expectedProfiles =
        profilesWritten ? QStringList{folder.location()} : storedProfiles.toStringList();
    QCOMPARE(written->value(SettingsKeys::Profiles).toStringList(), expectedProfiles);

    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmarte - ") + folder.location());
    QCOMPARE(window->currentDataLocation(), folder.location());
    QVERIFY(window->lockStatePointer()->isLocked());
    QVERIFY(window->entryStore().entries().isEmpty());
    // These act on an entry, and a locked window has none to act on.
    for (const QAction* action : {form->actionDelete, form->actionCopyPassword, form->actionCopyUsername,
                                  form->actionOpen_in_Browser, form->actionEdit, form->actionClone})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(form->actionEncrypt->isEnabled());
    QVERIFY(form->actionChange_Master_Passphrase->isEnabled());
    // Constructing the window leaves the folder empty: a vault is not written before there is a
    // passphrase for it.
    QVERIFY(folder.fileNames().isEmpty());
}

// Alt and a letter opens each menu, and a letter picks each command in it:
// every title and command has a mnemonic no neighbour shares. The profile
// commands are folder paths and have none.
void TestMainWindow::menusHaveMnemonics()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const auto window = makeWindow(folder.location());
    const Ui::QuillmarteClass* form = window->form();

    QStringList titleKeys;
    for (const QAction* menuAction : form->menuBar->actions()) {
        // For a title such as "&File" this is Alt+F, and for a text without a marked letter it is
        // empty. Comparing the key rather than the text makes the case of the letter irrelevant.
        const QKeySequence key = QKeySequence::mnemonic(menuAction->text());
        QVERIFY2(!key.isEmpty(), qPrintable(menuAction->text()));
        QVERIFY2(!titleKeys.contains(key.toString()), qPrintable(menuAction->text()));
        titleKeys << key.toString();

        // Comes after the checks on the title, so the menu of profiles still needs a mnemonic of
        // its own.
        if (menuAction->menu() == form->menuProfiles)
            continue;
        // A new list for each menu: the same letter may pick a command in two different menus, but
        // not two commands in one.
        QStringList commandKeys;
        for (const QAction* action : menuAction->menu()->actions()) {
            if (action->isSeparator())
                continue;
            const QKeySequence commandKey = QKeySequence::mnemonic(action->text());
            QVERIFY2(!commandKey.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!commandKeys.contains(commandKey.toString()), qPrintable(action->text()));
            commandKeys << commandKey.toString();
        }
    }
    // Keeps the loop from passing on a menu bar that has lost a menu, or that is empty and was
    // never looped over.
    QCOMPARE(titleKeys.size(), 5);
}

void TestMainWindow::aboutNamesLicences_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("licence");
    // The library's name serves both as the row's tag, by which a failure is reported, and as the
    // name looked up in the text.
    const auto row = [](const char* name, const char* licence) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(licence);
    };
    row("Qt", "LGPL-3.0");
    row("OpenSSL", "Apache-2.0");
    row("libssh", "LGPL-2.1-or-later");
    row("simdjson", "Apache-2.0");
    row("zxcvbn-c", "MIT");
    row("libqrencode", "LGPL-2.1-or-later");
    row("libsodium", "ISC");
    row("libzip", "BSD-3-Clause");
    row("libxml2", "MIT");
    row("GPGME", "LGPL-2.1-or-later");
    row("Libgcrypt", "LGPL-2.1-or-later");
    row("Argon2", "CC0-1.0 or Apache-2.0");
    row("zlib", "Zlib");
    row("libdeflate", "MIT");
}

// Help > About says under which licence the program comes and names every
// library it links with that library's own licence, each on a line of its
// own, and the word list's authors and licence.
void TestMainWindow::aboutNamesLicences()
{
    QFETCH(QString, name);
    QFETCH(QString, licence);
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const auto window = makeWindow(folder.location());

    QString text;
    QString title;
    // The dialog is modal, so trigger() returns only after it has closed. Its text and title
    // therefore have to be read from in here. Both strings are declared before the answerer, so
    // they outlive the function that refers to them. Without a "licences" field the text stays
    // empty and the checks below fail.
    ModalAnswerer answerer([&](QWidget* modal) {
        if (const auto* licences = modal->findChild<QTextBrowser*>(QStringLiteral("licences")))
            text = licences->toPlainText();
        title = modal->windowTitle();
        modal->close();
    });
    window->form()->actionAbout->trigger();
    QCOMPARE(title, QStringLiteral("About Quillmarte"));

    QVERIFY2(text.contains(QStringLiteral("GNU General Public License")), qPrintable(text));
    QVERIFY2(text.contains(
                 QStringLiteral("either version 3 of the License, or (at your option) any later version")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Electronic Frontier Foundation")) &&
                 text.contains(QStringLiteral("CC BY 3.0 US")),
             qPrintable(text));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The space and the dash after the name are part of the match, so that "Qt" is not found in a
    // line about a library whose name merely begins with those letters.
    const auto named = std::find_if(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.trimmed().startsWith(name + QStringLiteral(" \u2014"));
    });
    QVERIFY2(named != lines.cend(), qPrintable(name));
    QVERIFY2(named->trimmed().endsWith(QStringLiteral("\u2014 ") + licence), qPrintable(*named));
}

// The licence's link in the About box stands out from the text field's
// background in the dark look as in the light one (WCAG's 4.5:1 for text).
void TestMainWindow::aboutLinkReadableInDarkLook()
{
    // Relative luminance, from 0 for black to 1 for white. Each channel is first converted from
    // its gamma-encoded value to linear light, and then weighted by how strongly the eye responds
    // to it.
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    // The dark look applies to the whole application and would carry over into later tests. Both
    // parts of the old look are kept here, and the scope guard puts them back even when a check
    // returns early.
    const QString styleSheet = qApp->styleSheet();
    const QPalette palette = qApp->palette();
    QVERIFY(DarkStyleSheet::apply(*qApp));
    const auto restore = qScopeGuard([&] {
        qApp->setStyleSheet(styleSheet);
        qApp->setPalette(palette);
    });
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const auto window = makeWindow(folder.location());
    // Stays 0 when the dialog has no "licences" field, and then fails the check at the end.
    double ratio = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* licences = modal->findChild<QTextBrowser*>(QStringLiteral("licences"))) {
            const QImage shot = licences->viewport()->grab().toImage();
            const QColor link = licences->palette().color(QPalette::Link);
            // The background as drawn, under the style sheet.
            const QColor base = shot.pixelColor(shot.width() - 2, shot.height() - 2);
            // The formula needs the lighter colour on top, and in the dark look that is normally
            // the link. Luminances of 0.5 and 0.01 give 0.55 / 0.06, about 9.2, which passes; 0.2
            // and 0.01 give 0.25 / 0.06, about 4.2, which does not.
            const double lighter = std::max(luminance(link), luminance(base));
            const double darker = std::min(luminance(link), luminance(base));
            ratio = (lighter + 0.05) / (darker + 0.05);
        }
        modal->close();
    });
    window->form()->actionAbout->trigger();
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

void TestMainWindow::toolBarIcons_data()
{
    QTest::addColumn<bool>("darkTheme");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Delete has no dark variant and keeps its light icon in dark mode.
void TestMainWindow::toolBarIcons()
{
    QFETCH(bool, darkTheme);

    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const auto window = makeWindow(folder.location(), darkTheme);
    const Ui::QuillmarteClass* form = window->form();

    // Pairs each action with its image file. An action without a dark variant is expected to show
    // the light image in both themes.
    const struct
    {
        const QAction* action;
        const char* file;
        bool hasDarkVariant;
    } icons[] = {{form->actionNew, "new.png", true},
                 {form->actionEdit, "edit.png", true},
                 {form->actionClone, "clone.png", true},
                 {form->actionCopyPassword, "password-copy.png", true},
                 {form->actionCopyUsername, "username-copy.png", true},
                 {form->actionEncrypt, "protect.png", true},
                 {form->actionDelete, "delete.png", false}};

    for (const auto& icon : icons) {
        const QString name = QString::fromLatin1(icon.file);
        const QImage light = iconImage(QIcon(QStringLiteral(":/quillmarte/icons/") + name));
        QVERIFY2(!light.isNull(), icon.file);
        QImage expected = light;
        if (icon.hasDarkVariant) {
            const QImage dark = iconImage(QIcon(QStringLiteral(":/quillmarte/icons/dark/") + name));
            // If the two variants looked the same, the comparison below could not tell which of
            // them the action uses.
            QVERIFY2(!dark.isNull() && dark != light, icon.file);
            if (darkTheme)
                expected = dark;
        }
        // A QIcon does not reliably tell which file it came from, so the rendered pixels are
        // compared.
        QVERIFY2(iconImage(icon.action->icon()) == expected, qPrintable(icon.action->objectName()));
        // On the dark tool bar a disabled icon must look dimmer than an
        // enabled one, never brighter.
        if (darkTheme) {
            // Rendered here rather than with iconImage, which gives the normal mode. The disabled
            // icon has to stay below 60 percent of the enabled one's brightness: with 200 for the
            // enabled icon, 119 passes and 120 fails.
            const QImage disabled = icon.action->icon().pixmap(QSize(24, 24), QIcon::Disabled).toImage();
            QVERIFY2(brightness(disabled) < brightness(iconImage(icon.action->icon())) * 0.6,
                     qPrintable(icon.action->objectName()));
        }
    }
    // The window's own icon is set beside the tool bar's.
    QCOMPARE(iconImage(window->windowIcon()),
             iconImage(QIcon(QStringLiteral(":/quillmarte/icons/quillmarte.png"))));
}

void TestMainWindow::firstStartCentresWindowAndDialogs()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const auto window = makeWindow(folder.location());
    QPoint dialogCentre;
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    PassphraseAnswerer::Answer answer;
    answer.passphrase = passphrase;
    // Runs while the dialog is on screen. By the time showAndUnlock returns the dialog is gone and
    // its position can no longer be read.
    answer.whenShown = [&dialogCentre] {
        dialogCentre = QApplication::activeModalWidget()->frameGeometry().center();
    };
    answerer.enqueue(answer);

    QVERIFY(showAndUnlock(*window));

    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // The Manhattan length adds the horizontal and vertical distances: 15 across and 20 down make
    // 35 and pass, 25 and 20 make 45 and fail. The slack leaves room for rounding and window
    // frames.
    QVERIFY2((window->frameGeometry().center() - screenCentre).manhattanLength() < 40,
             qPrintable(QStringLiteral("window at %1,%2").arg(window->x()).arg(window->y())));
    QVERIFY2(
        (dialogCentre - window->frameGeometry().center()).manhattanLength() < 40,
        qPrintable(QStringLiteral("dialog centred at %1,%2").arg(dialogCentre.x()).arg(dialogCentre.y())));
}

void TestMainWindow::firstStartWritesVaultAtClose()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);

    QVERIFY(showAndUnlock(*window));

    QCOMPARE(answerer.seen().size(), 1);
    const PassphraseAnswerer::Seen dialog = answerer.seen().first();
    QVERIFY(!dialog.messageBox);
    // With no vault in the folder the dialog sets a new passphrase: it asks for it twice and may
    // be cancelled. For an existing vault wrongPassphraseAsksAgain expects the reverse of both.
    QVERIFY(dialog.againVisible);
    QVERIFY(dialog.cancelEnabled);
    QVERIFY(!dialog.endedByFixture);
    QVERIFY(!window->lockStatePointer()->isLocked());
    QVERIFY(window->entryStore().entries().isEmpty());
    // The unlock alone creates no file. The vault first appears when the window closes.
    QVERIFY(folder.fileNames().isEmpty());

    QSettings* settings = window->settingsObject();
    // makeWindow stored this key, so it is removed first. Finding it again after the close shows
    // that closing wrote it, as does the geometry, which must not be there yet.
    settings->remove(SettingsKeys::DatafileLocation);
    QVERIFY(!settings->contains(SettingsKeys::Geometry));
    window->close();

    QCOMPARE(folder.fileNames(), QStringList{Database::vaultFileName()});
    // An empty vault is still a real, encrypted file that opens with the passphrase just chosen.
    QCOMPARE(readVault(folder.location(), passphrase), json(QJsonArray()));
    QVERIFY(window->lockStatePointer()->isLocked());
    QVERIFY(!settings->value(SettingsKeys::Geometry).toByteArray().isEmpty());
    QCOMPARE(settings->value(SettingsKeys::DatafileLocation).toString(), folder.location());
    QVERIFY(answerer.messages().isEmpty());
}

void TestMainWindow::wrongPassphraseAsksAgain()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    // Differs from the right one by a trailing space only, so the test also fails if the
    // passphrase is trimmed on its way to the vault.
    answerer.enqueue(passphrase + QLatin1Char(' '));
    answerer.enqueue(passphrase);

    QVERIFY(showAndUnlock(*window));

    QCOMPARE(answerer.seen().size(), 2); // no message box between the two dialogs
    for (const PassphraseAnswerer::Seen& dialog : answerer.seen()) {
        QVERIFY(!dialog.messageBox);
        QVERIFY(!dialog.againVisible);
        QVERIFY(!dialog.cancelEnabled);
        QVERIFY(dialog.exitEnabled);
        QVERIFY(!dialog.endedByFixture);
    }
    QVERIFY(!window->lockStatePointer()->isLocked());
    QCOMPARE(json(window->entryStore().entries().toJsonArray()), json(sampleEntries()));
    QCOMPARE(window->statusBar()->currentMessage(), ready);
}

void TestMainWindow::minimiseLocks_data()
{
    QTest::addColumn<Minimise>("how");
    QTest::newRow("minimise") << Minimise::Normal;
    QTest::newRow("minimise while maximised") << Minimise::FromMaximised;
    QTest::newRow("Encrypt action") << Minimise::EncryptAction;
}

// An entry added in memory after the unlock shows that the lock saved what
// was in memory, not just left the old file.
void TestMainWindow::minimiseLocks()
{
    QFETCH(Minimise, how);

    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(showAndUnlock(*window));
    QVERIFY(!window->lockStatePointer()->isLocked());

    const QJsonObject added = entry(QStringLiteral("Forum"), QStringLiteral("ak"), QStringLiteral("pw"),
                                    false, QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000003}"));
    // Must carry the same values as `added`, including the ID, because the saved vault is later
    // compared with the expected entries as text.
    window->entryStore().addEntry(QStringLiteral("Forum"), QStringLiteral("ak"), QStringLiteral("pw"),
                                  QString(), QString(), false, added.value(QStringLiteral("ID")).toString());
    QJsonArray expected = sampleEntries();
    expected.append(added);

    switch (how) {
    case Minimise::Normal:
        window->showMinimized();
        break;
    case Minimise::FromMaximised:
        // Maximising changes the window state too, and must not lock.
        window->showMaximized();
        QVERIFY(!window->lockStatePointer()->isLocked());
        window->showMinimized();
        // The window is now minimised and maximised at once. Code that compared the whole state
        // with Qt::WindowMinimized, instead of testing that flag, would miss this minimise and
        // leave the vault open.
        QVERIFY(window->windowState().testFlag(Qt::WindowMaximized));
        break;
    case Minimise::EncryptAction:
        // The action is expected to minimise the window as well as lock it, so the same checks
        // hold for each of the three ways.
        window->form()->actionEncrypt->trigger();
        break;
    }

    QVERIFY(window->isMinimized());
    QVERIFY(window->lockStatePointer()->isLocked());
    // The lock has to save before it empties the store. In the other order the vault on disk would
    // end up without entries.
    QVERIFY(window->entryStore().entries().isEmpty());
    QCOMPARE(window->statusBar()->currentMessage(), ready);
    QCOMPARE(readVault(folder.location(), passphrase), json(expected));
    QVERIFY(answerer.messages().isEmpty());
}

// The minimise button still works on the main window while the unlock dialog
// waits; that minimise finds the vault locked and must not write it (every
// save makes new bytes, so the file would change).
void TestMainWindow::restoreAsksAgain()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(showAndUnlock(*window));
    window->showMinimized();
    QVERIFY(window->lockStatePointer()->isLocked());
    // Taken after the lock has saved, as the state that the second minimise must leave untouched.
    const QByteArray lockedVault = folder.vaultBytes();
    QVERIFY(!lockedVault.isEmpty());
    // The window system confirms the minimise later; a restore that came
    // before the confirmation would be undone by it.
    QTest::qWait(50);

    bool lockedWhileAsking = false;
    QByteArray vaultAfterSecondMinimise;
    // The fields are the passphrase to type, the profile to choose, here none, the buttons to
    // press, and a function to run while the dialog is shown. That function only records what it
    // sees; the checks follow once the dialog has closed.
    Answer minimiseThenAnswer{passphrase, {}, {Press::Ok}, [&] {
                                  window->showMinimized();
                                  lockedWhileAsking = window->lockStatePointer()->isLocked();
                                  vaultAfterSecondMinimise = folder.vaultBytes();
                              }};
    answerer.enqueue(minimiseThenAnswer);

    // Restoring a minimised window brings a spontaneous show event.
    QVERIFY(runUnlock(*window, [&window] { window->showNormal(); }));

    // One dialog for the first unlock and one for the restore. The minimise in between must not
    // have brought up a third.
    QCOMPARE(answerer.seen().size(), 2);
    const PassphraseAnswerer::Seen dialog = answerer.seen().last();
    QVERIFY(!dialog.messageBox);
    QVERIFY(!dialog.againVisible);
    QVERIFY(dialog.exitEnabled);
    QVERIFY(!dialog.endedByFixture);
    QVERIFY(lockedWhileAsking);
    QVERIFY(vaultAfterSecondMinimise == lockedVault);
    QVERIFY(!window->lockStatePointer()->isLocked());
    QCOMPARE(json(window->entryStore().entries().toJsonArray()), json(sampleEntries()));
}

void TestMainWindow::failedSaveKeepsEntries_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Ending>("ending");

    QTest::newRow("write denied: minimise, show again") << Fault::WriteDenied << Ending::MinimiseAndShow;
    QTest::newRow("write denied: close, stay") << Fault::WriteDenied << Ending::CloseAndStay;
    QTest::newRow("write denied: close, quit anyway") << Fault::WriteDenied << Ending::CloseAndQuit;
    QTest::newRow("disk full: minimise, show again") << Fault::DiskFull << Ending::MinimiseAndShow;
    QTest::newRow("disk full: close, stay") << Fault::DiskFull << Ending::CloseAndStay;
}

// An entry added while the vault cannot be written lives only in memory: no
// lock, show or close may drop it unasked, and once the fault is gone the
// next lock or close stores it.
void TestMainWindow::failedSaveKeepsEntries()
{
    QFETCH(Fault, fault);
    QFETCH(Ending, ending);

    TempVaultFolder folder;
    // Declared before the window and so destroyed after it, which keeps the small file system in
    // place for as long as the window may use it. `denied`, declared later, goes first, so write
    // access is back before the window is destroyed, even when a check returns early.
    std::optional<FullFilesystem> disk;
    if (fault == Fault::DiskFull) {
        disk.emplace();
        if (!disk->isValid())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk->errorString()));
    }
    const QString location = disk ? disk->location() : folder.location();
    // The window is expected to show the system's own wording, which depends on the locale, so it
    // is asked for here and not written out.
    const QString reason = QString::fromLocal8Bit(std::strerror(fault == Fault::DiskFull ? ENOSPC : EACCES));
    const QString failureText = encryptionFailedText(location) + QLatin1Char('\n') + reason;
    QVERIFY(writeVault(location, passphrase, sampleEntries()));
    const QByteArray oldVault = fileBytes(Database::vaultFilePath(location));

    const auto window = makeWindow(location);
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    // Set for the one ending that needs a No. With the answerer's usual answer the close goes
    // through, which is what CloseAndQuit relies on.
    if (ending == Ending::CloseAndStay)
        answerer.answerBoxesWith(QMessageBox::No);
    QVERIFY(showAndUnlock(*window));
    // Has pending settings written before the fault sets in.
    window->settingsObject()->sync();

    std::optional<WriteDenied> denied;
    if (fault == Fault::WriteDenied) {
        denied.emplace(location);
        // A process that may write whatever the permissions say would see no failure at all, and
        // the rest of the test would then check nothing.
        QVERIFY2(denied->isEffective(), qPrintable(denied->errorString()));
    } else {
        QVERIFY(disk->fill());
    }
    // Serves both faults: resetting an empty optional does nothing, and there is a disk to drain
    // only for DiskFull.
    const auto liftFault = [&] {
        denied.reset();
        if (disk)
            disk->drain();
    };

    // Creating an entry saves at once. That save fails and brings up the first message, but the
    // entry stays in the store.
    window->createEntry(QStringLiteral("Forum"), QStringLiteral("ak"), QStringLiteral("pw"), QString(), false,
                        QString());
    const QJsonArray withNewEntry = window->entryStore().entries().toJsonArray();
    QCOMPARE(withNewEntry.size(), sampleEntries().size() + 1);
    QCOMPARE(answerer.messages(), QStringList{failureText});

    if (ending == Ending::MinimiseAndShow) {
        window->showMinimized();
        QTest::qWait(50); // the window system's answers to the minimise and the restore
        // A lock that could not save must not hide the window, so the window is expected to have
        // restored itself.
        QVERIFY(!window->isMinimized());
        // A show event, as a restore from the task bar brings, may not ask
        // for the vault and load the file over the entries.
        window->hide();
        window->show();
        QTest::qWait(50);
    } else {
        window->close();
    }
    // One message from createEntry and one from the minimise or close. The hide and show add none.
    QCOMPARE(answerer.messages(), (QStringList{failureText, failureText}));
    // The only passphrase dialog is that of the first unlock. A second one would mean that the
    // window had treated the vault as locked.
    QCOMPARE(answerer.dialogs().size(), 1);
    if (ending == Ending::CloseAndQuit) {
        QVERIFY(!window->isVisible());
    } else {
        QVERIFY(window->isVisible());
        QVERIFY(!window->lockStatePointer()->isLocked());
        QCOMPARE(json(window->entryStore().entries().toJsonArray()), json(withNewEntry));
        // The visible list has to hold on to the entries as well as the store does.
        QCOMPARE(window->form()->listWidget->count(), withNewEntry.size());
    }

    liftFault();
    // The failed saves must have left the old vault as it was, byte for byte, and the next check
    // shows that no partly written temporary file stayed beside it.
    QVERIFY(fileBytes(Database::vaultFilePath(location)) == oldVault);
    QCOMPARE(QDir(location).entryList(QDir::Files | QDir::Hidden), QStringList{Database::vaultFileName()});
    // Here the user has agreed to lose the new entry, so the old vault is the right outcome and
    // nothing is left to store.
    if (ending == Ending::CloseAndQuit)
        return;
    if (ending == Ending::MinimiseAndShow) {
        window->showMinimized();
        QVERIFY(window->lockStatePointer()->isLocked());
    } else {
        window->close();
        QVERIFY(!window->isVisible());
    }
    QCOMPARE(readVault(location, passphrase), json(withNewEntry));
    // Still the two messages from before: the save after the fault was lifted brought up none.
    QCOMPARE(answerer.messages().size(), 2);
}

void TestMainWindow::unlockSaysWhyItAsksAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("rightPassphrase");
    QTest::addColumn<QString>("message"); // empty: the vault opens

    const QString wrongOrDamaged = QStringLiteral("Wrong passphrase, or the vault file is damaged.");
    const QString tooShort = QStringLiteral("The vault file is damaged (too short).");
    // Gives 18 rows: for each of the two passphrases one intact vault, four flipped bytes, and
    // four files that are cut, empty, a FIFO or too large. A flipped byte and a wrong passphrase
    // share one message, since decryption cannot tell them apart. The other four kinds are
    // expected to name the file's fault whichever passphrase is typed.
    for (const bool right : {true, false}) {
        const char* const which = right ? "right passphrase" : "wrong passphrase";
        QTest::addRow("intact, %s", which) << QString() << right << (right ? QString() : wrongOrDamaged);
        for (const char* region : {"IV", "salt", "tag", "ciphertext"})
            QTest::addRow("byte flipped in %s, %s", region, which) << region << right << wrongOrDamaged;
        QTest::addRow("cut to 50 bytes, %s", which) << "short" << right << tooShort;
        QTest::addRow("empty, %s", which) << "empty" << right << tooShort;
        QTest::addRow("FIFO, %s", which) << "FIFO" << right << "entries.qmt is not a regular file.";
        QTest::addRow("sparse 513 MiB, %s", which)
            << "huge" << right << "entries.qmt is larger than 512 MiB.";
    }
}

// After a failed load the dialog comes back with the reason; the first one
// shows none.
void TestMainWindow::unlockSaysWhyItAsksAgain()
{
    QFETCH(QString, damage);
    QFETCH(bool, rightPassphrase);
    QFETCH(QString, message);

    TempVaultFolder folder;
    QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    QByteArray bytes = folder.vaultBytes();
    // A byte offset inside each named region of the saved file. The sample vault has to be longer
    // than 150 bytes for the last of them to exist. The cut to 50 bytes ends between the salt's
    // offset and the tag's.
    const QHash<QString, int> regionStart{{QStringLiteral("IV"), 5},
                                          {QStringLiteral("salt"), 40},
                                          {QStringLiteral("tag"), 80},
                                          {QStringLiteral("ciphertext"), 150}};
    QString error;
    if (regionStart.contains(damage)) {
        // Flipping one bit with exclusive or always changes the byte, whatever it was: 0x41
        // becomes 0x51. Writing a fixed value could happen to match the old one.
        bytes[regionStart.value(damage)] = static_cast<char>(bytes[regionStart.value(damage)] ^ 0x10);
        QVERIFY(writeFile(folder.vaultPath(), bytes));
    } else if (damage == QLatin1String("short")) {
        QVERIFY(writeFile(folder.vaultPath(), bytes.left(50)));
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(writeFile(folder.vaultPath(), QByteArray()));
    } else if (!damage.isEmpty()) {
        // The regular vault has to make way first, because the FIFO or the sparse file takes its
        // name.
        QVERIFY(QFile::remove(folder.vaultPath()));
        const RefusedFile kind =
            damage == QLatin1String("FIFO") ? RefusedFile::Fifo : RefusedFile::SparseOverLimit;
        QVERIFY2(makeRefusedFile(kind, folder.vaultPath(), &error), qPrintable(error));
    }
    const QFileInfo before(folder.vaultPath());

    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(rightPassphrase ? passphrase : passphrase + QLatin1Char('!'));
    QVERIFY(showAndUnlock(*window)); // the second dialog, unanswered, is ended

    const QList<PassphraseAnswerer::Seen> dialogs = answerer.dialogs();
    QVERIFY(answerer.messages().isEmpty());
    QCOMPARE(dialogs.first().message, QString());
    // Only the intact vault with the right passphrase gets here. It opens at the first dialog, and
    // the checks for a refusal below do not apply.
    if (message.isEmpty()) {
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(!window->lockStatePointer()->isLocked());
        return;
    }
    // The first dialog took the passphrase, and the second is the one that brings the reason.
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(dialogs.last().message, message);
    QVERIFY(window->lockStatePointer()->isLocked());
    QVERIFY(window->entryStore().entries().isEmpty());
    const QFileInfo after(folder.vaultPath());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.lastModified(), before.lastModified());
}

void TestMainWindow::openingLocationTidiesIt()
{
    TempVaultFolder root;
    const QString existing = root.location() + QStringLiteral("existing/");
    const QString created = root.location() + QStringLiteral("new/parent/");
    QVERIFY(QDir().mkdir(existing));
    // This is mode 0705, an unusual one, so that finding it unchanged later shows that opening an
    // existing folder leaves its permissions alone.
    QVERIFY(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther));
    QVERIFY(writeVault(existing, passphrase, sampleEntries()));
    // Near misses for a temporary file's name: "bak" has three characters after the last dot and
    // "Ab3dE9x" has seven. Only "Ab3dE9", with six, is expected to be removed.
    const QStringList others{QStringLiteral("entries.qmt.bak"), QStringLiteral("entries.qmt.Ab3dE9x")};
    for (const QString& name : others + QStringList{QStringLiteral("entries.qmt.Ab3dE9")})
        QVERIFY(writeFile(existing + name, "left"));

    // A vault whose save was killed midway: only the temporary file goes.
    const auto window = makeWindow(existing);
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(showAndUnlock(*window));
    QStringList expected = others + QStringList{Database::vaultFileName()};
    // entryList returns the names sorted, so the expected list has to be in the same order.
    expected.sort();
    QCOMPARE(QDir(existing).entryList(QDir::Files | QDir::Hidden), expected);
    QCOMPARE(modeOf(existing), 0705);

    // A location that has to be made: each folder made is the owner's alone.
    window->openDataLocation(created);
    QCOMPARE(window->currentDataLocation(), created);
    // The missing parent is checked as well as the location itself, because both are made in the
    // same step.
    QCOMPARE(modeOf(root.location() + QStringLiteral("new")), 0700);
    QCOMPARE(modeOf(created), 0700);
    QCOMPARE(modeOf(existing), 0705);
}

void TestMainWindow::changeMasterPassphrase_data()
{
    QTest::addColumn<QString>("current"); // typed into the first dialog
    QTest::addColumn<QList<Press>>("currentPresses");
    QTest::addColumn<Press>("press"); // in the dialog for the new one, when it comes
    QTest::addColumn<bool>("changed");
    const QList<Press> ok{Press::Ok};
    QTest::newRow("accepted") << passphrase << ok << Press::Ok << true;
    QTest::newRow("cancelled") << passphrase << ok << Press::Cancel << false;
    // In the rows that end at the first dialog, the value for the second one is never used.
    QTest::newRow("cancelled at the current one")
        << passphrase << QList<Press>{Press::Cancel} << Press::Ok << false;
    // OK leaves the dialog open on a wrong one; only Cancel then ends it.
    QTest::newRow("wrong current one") << QStringLiteral("correct horse battery!")
                                       << QList<Press>{Press::Ok, Press::Cancel} << Press::Ok << false;
}

// The passphrase in use is asked for first: without it no new one is set.
void TestMainWindow::changeMasterPassphrase()
{
    QFETCH(QString, current);
    QFETCH(QList<Press>, currentPresses);
    QFETCH(Press, press);
    QFETCH(bool, changed);

    const QString newPassphrase = QStringLiteral("tr0ub4dor & 3");
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    // The state a sync last agreed on, which has to follow the passphrase.
    const QString agreed = SyncState::agreedCopyPath(folder.vaultPath());
    // Written with the passphrase in use, so that the last checks can show whether it was
    // encrypted again with the new one or left as it was.
    QVERIFY(Database::writeCopy(EntryStore::fromJsonArray(sampleEntries()), utf16Of(passphrase), agreed));
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(showAndUnlock(*window));

    // The dialog for the new passphrase comes only after the right one was typed and accepted with
    // OK. The "wrong current one" row fails the first half of this, and "cancelled at the current
    // one" fails the second.
    const bool reachesNew = current == passphrase && currentPresses == QList<Press>{Press::Ok};
    answerer.enqueue(Answer{current, {}, currentPresses, {}});
    // Queued in every row. When the first dialog ends the attempt, this answer is simply left
    // over.
    answerer.enqueue(Answer{newPassphrase, {}, {press}, {}});
    window->changeMasterPassphrase();

    // The first dialog is that of the unlock, the second asks for the current passphrase, and the
    // third, when it comes, asks for the new one.
    QCOMPARE(answerer.seen().size(), reachesNew ? 3 : 2);
    const PassphraseAnswerer::Seen asked = answerer.seen().at(1);
    QVERIFY(!asked.againVisible);
    QVERIFY(!asked.exitEnabled);
    QVERIFY(asked.cancelEnabled);
    // The question concerns the vault that is open, so no other profile may be chosen in it.
    QVERIFY(!asked.profilesEnabled);
    QVERIFY(!asked.endedByFixture);
    // Holds one value for each press, telling whether the dialog was still open afterwards. For
    // the wrong passphrase there are two, and only the Cancel at the end has to close the dialog.
    QCOMPARE(asked.openAfterPress.size(), currentPresses.size());
    QCOMPARE(asked.openAfterPress.last(), false);
    if (reachesNew) {
        const PassphraseAnswerer::Seen dialog = answerer.seen().last();
        QVERIFY(dialog.againVisible);
        QVERIFY(!dialog.exitEnabled);
        QVERIFY(dialog.cancelEnabled);
        QVERIFY(!dialog.endedByFixture);
    }
    QVERIFY(!window->lockStatePointer()->isLocked());

    // Closing saves and locks, so the file read next carries the passphrase that the window ended
    // up with.
    window->close();
    const QString opens = changed ? newPassphrase : passphrase;
    const QString wrongOne = changed ? passphrase : newPassphrase;
    QCOMPARE(readVault(folder.location(), opens), json(sampleEntries()));
    // Trying the other passphrase as well shows that the change replaced the old one, or, when
    // cancelled, that the new one never took effect.
    QCOMPARE(readVault(folder.location(), wrongOne), doesNotOpen);
    QFile agreedFile(agreed);
    QVERIFY(agreedFile.open(QIODevice::ReadOnly));
    const QByteArray agreedBytes = agreedFile.readAll();
    // The agreed copy has to open with the same passphrase as the vault in each row, whether that
    // is the new one or the old.
    QVERIFY(Database().loadFromFileBytes(agreedBytes, utf16Of(opens)));
    QVERIFY(!Database().loadFromFileBytes(agreedBytes, utf16Of(wrongOne)));
}

// The chosen profile becomes the data location before its vault is tried, so
// after a wrong passphrase the next dialog already belongs to it.
void TestMainWindow::profileChosenAtUnlock()
{
    TempVaultFolder first;
    TempVaultFolder second;
    QVERIFY(first.isValid() && second.isValid());
    const QString secondPassphrase = QStringLiteral("second profile passphrase");
    const QJsonArray secondEntries{entry(QStringLiteral("Work"), QStringLiteral("a.k"),
                                         QStringLiteral("w0rk"), false,
                                         QStringLiteral("{0c7e5d4a-2222-4a2b-9c3d-000000000001}"))};
    QVERIFY(writeVault(first.location(), passphrase, sampleEntries()));
    QVERIFY(writeVault(second.location(), secondPassphrase, secondEntries));
    // Kept to show at the end that the first vault was not saved again, although its passphrase
    // was typed and the window started there.
    const QByteArray firstVault = first.vaultBytes();
    QSettings().setValue(SettingsKeys::Profiles, QStringList{first.location(), second.location()});

    const auto window = makeWindow(first.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(Answer{passphrase, second.location(), {Press::Ok}, {}}); // right for the first only
    answerer.enqueue(secondPassphrase);

    QVERIFY(showAndUnlock(*window));

    const QList<PassphraseAnswerer::Seen> dialogs = answerer.dialogs();
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(dialogs[0].profiles, (QStringList{first.location(), second.location()}));
    QCOMPARE(dialogs[0].dataLocation, first.location());
    QCOMPARE(dialogs[1].dataLocation, second.location());
    QCOMPARE(dialogs[1].windowTitle, QStringLiteral("Quillmarte - ") + second.location());
    // The location in use moves to the front of the list. In the first dialog the list still had
    // the order in which it was stored.
    QCOMPARE(dialogs[1].profiles.first(), second.location());
    QVERIFY(answerer.messages().isEmpty());

    QVERIFY(!window->lockStatePointer()->isLocked());
    QCOMPARE(window->currentDataLocation(), second.location());
    QCOMPARE(json(window->entryStore().entries().toJsonArray()), json(secondEntries));
    QVERIFY(first.vaultBytes() == firstVault);
}

void TestMainWindow::closeWhileLockedSavesNothing()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(passphrase);
    QVERIFY(showAndUnlock(*window));
    window->showMinimized();
    QVERIFY(window->lockStatePointer()->isLocked());
    // The vault as the lock left it. As a further save would give other bytes, an equal file after
    // the close means that nothing was saved.
    const QByteArray lockedVault = folder.vaultBytes();

    QSettings* settings = window->settingsObject();
    // The keys are removed so that finding them afterwards shows that the close wrote them. The
    // settings are stored even when there is no open vault to save.
    settings->remove(SettingsKeys::Geometry);
    settings->remove(SettingsKeys::DatafileLocation);
    window->close();

    QVERIFY(folder.vaultBytes() == lockedVault);
    QVERIFY(!settings->value(SettingsKeys::Geometry).toByteArray().isEmpty());
    QCOMPARE(settings->value(SettingsKeys::DatafileLocation).toString(), folder.location());
    QVERIFY(answerer.messages().isEmpty());
}

void TestMainWindow::dialogEndsApplication_data()
{
    QTest::addColumn<bool>("vaultExists");
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QList<bool>>("openAfterPress");

    // The two lists run in parallel, one result for each press: Escape, Cancel and a close request
    // leave the dialog open, and Exit ends it. A new vault's dialog, in the other row, ends with
    // Cancel.
    QTest::newRow("unlock: only Exit ends it")
        << true << QList<Press>{Press::Escape, Press::Cancel, Press::CloseRequest, Press::Exit}
        << QList<bool>{true, true, true, false};
    QTest::newRow("new vault: Cancel") << false << QList<Press>{Press::Cancel} << QList<bool>{false};
}

void TestMainWindow::dialogEndsApplication()
{
    QFETCH(bool, vaultExists);
    QFETCH(QList<Press>, presses);
    QFETCH(QList<bool>, openAfterPress);

    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    if (vaultExists)
        QVERIFY(writeVault(folder.location(), passphrase, sampleEntries()));
    const QByteArray oldVault = folder.vaultBytes();
    const auto window = makeWindow(folder.location());
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(Answer{passphrase, {}, presses, {}});
    // Created before the loop starts, so that it counts the quit. More than one would mean that
    // the application was asked to end twice.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);

    const int result = runApplication([&window] { window->show(); });

    // A result of loopTimedOut means that the dialog closed without ending the application, or did
    // not close at all.
    QCOMPARE(result, 0);
    QCOMPARE(quitting.count(), 1);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().openAfterPress, openAfterPress);
    QVERIFY(!answerer.seen().first().endedByFixture);
    QVERIFY(!window->isVisible());
    QVERIFY(folder.vaultBytes() == oldVault);
    // Cancelling the dialog for a new vault must not leave a file behind, and leaving an existing
    // vault by Exit must not add one.
    QCOMPARE(folder.fileNames().size(), vaultExists ? 1 : 0);
}

void TestMainWindow::uncreatableLocationEndsApplication()
{
    TempVaultFolder folder;
    QVERIFY(folder.isValid());
    // A regular file stands where the path needs a folder, so the location cannot be created
    // whatever rights the user has.
    QFile file(folder.location() + QStringLiteral("a-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString location = file.fileName() + QStringLiteral("/vault/");
    const auto window = makeWindow(location);
    // No answer is queued, because no passphrase dialog is expected, only the message box.
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);

    const int result = runApplication([&window] { window->show(); });

    QCOMPARE(result, 0);
    QCOMPARE(quitting.count(), 1);
    // Exactly one window was seen and it was the message box: the failure ends the application
    // before a passphrase is asked for.
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(answerer.seen().first().messageBox);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Quillmarte"));
    QCOMPARE(answerer.seen().first().text,
             QStringLiteral("Unable to create path ") + location + QStringLiteral(".\n Abort."));
    QVERIFY(window->lockStatePointer()->isLocked());
}

// Creates the QApplication that widgets need and runs the slots in the order of their declaration.
// As the class is declared in a source file and not in a header, moc's output for it has to be
// included below.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

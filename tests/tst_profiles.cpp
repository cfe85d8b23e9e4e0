// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Profiles menu of the main window: how it is built from "Profiles" and
// the folders on disk, and the switch that its actions start.

#include "app/resources.h"
#include "dialogs/preferencesdialog.h"
#include "mainwindow/quillmarte.h"
#include "support/passphraseanswerer.h"
#include "support/privatebus.h"
#include "support/tempvaultfolder.h"
#include "support/writedenied.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>

namespace {

// Starts windows on prepared profile lists and folders and compares the menu, its check mark and
// the stored list with tables, then moves a window between two vaults by different routes. Short
// folder names in the tables become real paths through Folders, go into QSettings and are read by
// the window when it is built. Results are read from the window and, for saved vaults, by opening
// the file again with a fresh Database. The tests share the default settings store, which init
// empties, and a home folder of their own that initTestCase must set up before a default location
// is asked for.
const QString passphrase = QStringLiteral("correct horse battery");
// Used for the second vault in the row where the passphrase already in use must fail, so that a
// second unlock dialog is needed.
const QString otherPassphrase = QStringLiteral("another one entirely");

// Folders named in the tables live under one temporary root; the empty name
// stands for the default data location in the documents folder.
class Folders
{
public:
    bool isValid() const { return m_root.isValid(); }

    // Worked out anew on each call, so it follows the HOME that initTestCase sets. A value kept
    // from before that would point into the real documents folder.
    static QString defaultLocation()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               QStringLiteral("/Quillmarte/");
    }

    // "A" becomes <root>/A/ and the empty name the default location. Both end in a slash, the form
    // in which locations are stored and shown in the menu.
    QString path(const QString& name) const
    {
        return name.isEmpty() ? defaultLocation() : m_root.location() + name + QLatin1Char('/');
    }

    // Keeps order and repeats: A, B, A gives three paths. The rows about double entries depend on
    // that.
    QStringList paths(const QStringList& names) const
    {
        QStringList result;
        for (const QString& name : names)
            result << path(name);
        return result;
    }

    // Creates missing parents as well, and also succeeds when the folder is already there.
    bool create(const QString& name) const { return QDir().mkpath(path(name)); }
    bool exists(const QString& name) const { return QFileInfo(path(name)).isDir(); }

private:
    TempVaultFolder m_root;
};

QStringList menuTexts(const Quillmarte& window)
{
    QStringList texts;
    for (const QAction* action : window.form()->menuProfiles->actions())
        texts << action->text();
    return texts;
}

// Finds the first action whose text equals the path exactly, letter case and trailing slash
// included. Null means that the menu has no such entry, which the callers use as a result or check
// before triggering.
QAction* profileAction(const Quillmarte& window, const QString& path)
{
    for (QAction* action : window.form()->menuProfiles->actions()) {
        if (action->text() == path)
            return action;
    }
    return nullptr;
}

// A vault document with one entry. The password is made from the title ("Mail" gets "pw of Mail"),
// so content from the wrong vault differs in two fields although the ID is the same.
QJsonArray entries(const QString& title)
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("title"), title},
                    {QStringLiteral("user"), QStringLiteral("anna")},
                    {QStringLiteral("password"), QStringLiteral("pw of ") + title},
                    {QStringLiteral("url"), QString()},
                    {QStringLiteral("notes"), QString()},
                    {QStringLiteral("pinned"), false},
                    {QStringLiteral("ID"), QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000001}")}}};
}

// Points into the string's own zero-terminated buffer without copying it. The string must
// therefore outlive the use of the pointer, as the callers' parameters do.
const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The document replaces the database's content, so the file holds exactly `content`. The cast
// makes the result of save() a plain bool for QVERIFY.
bool writeVault(const QString& location, const QString& secret, const QJsonArray& content)
{
    Database database;
    database.replaceFromDocument(QJsonDocument(content));
    return static_cast<bool>(database.save(utf16Of(secret), location, false));
}

// QJsonObject keeps its keys sorted, so equal content gives equal text whatever order the fields
// were added in, and a failed comparison prints readable JSON.
QByteArray json(const QJsonArray& content)
{
    return QJsonDocument(content).toJson(QJsonDocument::Compact);
}

// Opens the file with a Database of its own, so the result shows what is on disk and not what the
// window holds in memory. The text returned on failure is no JSON, so it cannot be taken for an
// empty vault, which would give [].
QByteArray readVault(const QString& location, const QString& secret)
{
    Database database;
    if (!database.load(utf16Of(secret), location))
        return QByteArrayLiteral("(the vault does not open)");
    return json(database.entries().toJsonArray());
}

// "A B A" as the list of names A, B, A.
QStringList names(const char* spaced)
{
    // An empty string would give a list with one empty name, which means the default location.
    // Rows that need an empty list use `none` or QStringList() instead.
    return QString::fromLatin1(spaced).split(QLatin1Char(' '));
}

// The first three say what the second folder holds when it is chosen. CurrentProfile chooses the
// first folder again and leaves the second without a vault.
enum class Target { SamePassphrase, OtherPassphrase, NoVault, CurrentProfile };

// The ways by which the window can be told to change its profile, and last a menu choice whose
// switch is made to fail.
enum class Switch {
    MenuAction,
    UnlockDialogChoice,
    PreferencesRegistered,
    PreferencesNewFolder,
    MenuActionAbandoned
};

// Every profile action is checkable and belongs to one exclusive group.
bool menuIsOneExclusiveGroup(const Quillmarte& window)
{
    const QList<QAction*> actions = window.form()->menuProfiles->actions();
    // The first action's group is the yardstick for the others. An empty menu has no group and
    // passes, which the row with nothing registered needs.
    const QActionGroup* group = actions.isEmpty() ? nullptr : actions.first()->actionGroup();
    for (const QAction* action : actions) {
        if (!action->isCheckable() || action->isSeparator() || action->actionGroup() != group)
            return false;
    }
    return !group || group->exclusionPolicy() == QActionGroup::ExclusionPolicy::Exclusive;
}

// Gives a list and not one path, so that two marks or none at all show up in the comparison.
QStringList checkedPaths(const Quillmarte& window)
{
    QStringList paths;
    for (const QAction* action : window.form()->menuProfiles->actions()) {
        if (action->isChecked())
            paths << action->text();
    }
    return paths;
}

// Runs the Preferences command with `folder` chosen as the data location.
void switchInPreferences(Quillmarte& window, const QString& folder)
{
    // The folder is captured by value and handed over without its trailing slash, the way a folder
    // chooser gives it.
    PreferencesDialog::setFolderChooser([folder](QWidget*, const QString&) { return folder.chopped(1); });
    QTimer timer;
    timer.setInterval(20);
    // Runs inside the dialog's own event loop. The folder button is clicked before OK so that the
    // new location is in place when OK takes the values over.
    QObject::connect(&timer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QToolButton*>(QStringLiteral("toolButton"))->click();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
        if (ok->isEnabled())
            ok->click();
        else
            dialog->reject();
    });
    timer.start();
    window.showPreferences();
    // This class has no cleanup slot, so the chooser is taken away here, before it can reach a
    // later row.
    PreferencesDialog::setFolderChooser({});
}

} // namespace

// Enum columns travel through QVariant, so addColumn and QFETCH need both types registered. The
// macro specialises a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Switch)

class TestProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void rebuild_data();
    void rebuild();
    void menuChoiceSwitches_data();
    void menuChoiceSwitches();
    void checkedProfileFollowsSwitch_data();
    void checkedProfileFollowsSwitch();

private:
    // The documents folder that the default data location lies in belongs
    // to a home of the test's own, also when it is run by hand.
    QTemporaryDir m_home;
    // Empty until initTestCase, because the values come from m_home once that is known to be
    // valid. Both variables are declared after m_home and so are destroyed before the folder is
    // removed.
    std::optional<ScopedEnvironmentVariable> m_homeVariable;
    std::optional<ScopedEnvironmentVariable> m_configVariable;
};

void TestProfiles::initTestCase()
{
    QVERIFY(m_home.isValid());
    // On Linux the documents folder is derived from HOME and from the user directories file below
    // XDG_CONFIG_HOME, so both have to point into the temporary home.
    m_homeVariable.emplace("HOME", QFile::encodeName(m_home.path()));
    m_configVariable.emplace("XDG_CONFIG_HOME",
                             QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    // Test mode moves the settings and data locations but not the documents folder, which is why
    // the variables above are needed as well.
    QStandardPaths::setTestModeEnabled(true);
    // Stops the whole run if the redirection did not work, before a window creates its default
    // folder in somebody's real documents.
    QVERIFY(Folders::defaultLocation().startsWith(m_home.path()));
    AppIdentity::apply();
    initResources();
}

void TestProfiles::init()
{
    QSettings().clear();
}

// "menu" is what the user sees, "kept" what remains in the settings. They differ where a path is
// stored twice, because the menu shows it once while the stored list keeps the repeat.
void TestProfiles::rebuild_data()
{
    QTest::addColumn<QVariant>("stored");      // names; invalid: no "Profiles" key
    QTest::addColumn<QStringList>("existing"); // folders there before the start
    QTest::addColumn<QString>("current");      // "DatafileLocation"; empty: not stored
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("kept");

    const QStringList none;
    // The invalid variant means that the key is missing. The window then takes the default
    // location, creates it and registers it, so both lists hold one empty name.
    QTest::newRow("first start") << QVariant() << none << QString() << QStringList{QString()}
                                 << QStringList{QString()};
    QTest::newRow("all folders there")
        << QVariant(names("A B")) << names("A B") << QStringLiteral("A") << names("A B") << names("A B");
    QTest::newRow("vanished folder dropped")
        << QVariant(names("A B C")) << names("A C") << QStringLiteral("A") << names("A C") << names("A C");
    // A is missing on disk like a vanished profile, but it is the current location: the window
    // creates it at the start, and so it keeps its entry.
    QTest::newRow("current folder created again")
        << QVariant(names("A B")) << names("B") << QStringLiteral("A") << names("A B") << names("A B");
    QTest::newRow("listed twice: one entry")
        << QVariant(names("A B A")) << names("A B") << QStringLiteral("A") << names("A B") << names("A B A");
    // Both mentions of the missing B have to go; removing just the first would leave A C B in the
    // settings.
    QTest::newRow("vanished and listed twice")
        << QVariant(names("A B C B")) << names("A C") << QStringLiteral("A") << names("A C") << names("A C");
    // These two rows need a file system that tells Work and work apart. In the second one, a
    // comparison that ignored case would keep the vanished entry or drop the existing one with it.
    QTest::newRow("letter case differs: two profiles")
        << QVariant(names("Work work")) << names("Work work") << QStringLiteral("Work") << names("Work work")
        << names("Work work");
    QTest::newRow("letter case differs: only the vanished one dropped")
        << QVariant(names("work Work")) << names("Work") << QStringLiteral("Work") << names("Work")
        << names("Work");
    // An empty stored list is not the same as a missing key: the current folder is not added by
    // itself, so the menu stays empty and nothing is checked.
    QTest::newRow("nothing registered")
        << QVariant(QStringList()) << names("A") << QStringLiteral("A") << none << none;
}

void TestProfiles::rebuild()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, existing);
    QFETCH(QString, current);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, kept);

    Folders folders;
    QVERIFY(folders.isValid());
    for (const QString& name : existing)
        QVERIFY(folders.create(name));
    // QSettings objects for the same store see each other's changes within a process, so this one
    // can prepare values for the window and later read what it wrote.
    QSettings settings;
    if (stored.isValid())
        settings.setValue(SettingsKeys::Profiles, folders.paths(stored.toStringList()));
    if (!current.isEmpty())
        settings.setValue(SettingsKeys::DatafileLocation, folders.path(current));

    // The constructor already builds the menu. The window is not shown in this test, and no
    // passphrase is queued for it.
    Quillmarte window(false);

    QCOMPARE(window.currentDataLocation(), folders.path(current));
    QCOMPARE(menuTexts(window), folders.paths(menu));
    QCOMPARE(settings.value(SettingsKeys::Profiles).toStringList(), folders.paths(kept));
    QVERIFY(menuIsOneExclusiveGroup(window));
    // In the first-start row the current name and the menu's one name are both empty, so the
    // default location is expected to be checked. With nothing registered no path can be.
    QCOMPARE(checkedPaths(window),
             menu.contains(current) ? QStringList{folders.path(current)} : QStringList());
    // After the start a folder must exist exactly if it was there before or is the current one. A
    // vanished profile must not be created again merely by being listed.
    const QStringList named = stored.toStringList() << current;
    for (const QString& name : named)
        QVERIFY2(folders.exists(name) == (existing.contains(name) || name == current), qPrintable(name));

    // A folder deleted while the program runs keeps its entry until the next
    // rebuild, which starts from an empty menu.
    if (!menu.isEmpty() && menu.last() != current) {
        const QString last = menu.last();
        QVERIFY(QDir(folders.path(last)).removeRecursively());
        QVERIFY(profileAction(window, folders.path(last)));
        // All mentions go, from both lists. For A B A with B deleted, the menu becomes A and the
        // stored list A A, so the repeat of A still survives the second rebuild.
        menu.removeAll(last);
        kept.removeAll(last);
    }
    window.rebuildProfilesMenu();
    QCOMPARE(menuTexts(window), folders.paths(menu));
    QCOMPARE(settings.value(SettingsKeys::Profiles).toStringList(), folders.paths(kept));
}

void TestProfiles::menuChoiceSwitches_data()
{
    QTest::addColumn<Target>("target");

    QTest::newRow("vault with the same passphrase: no dialog") << Target::SamePassphrase;
    QTest::newRow("vault with another passphrase: asked for it") << Target::OtherPassphrase;
    QTest::newRow("folder without a vault") << Target::NoVault;
    QTest::newRow("the current profile: switched all the same") << Target::CurrentProfile;
}

// The first folder has a vault in every row; the second gets one according to the target. The row
// for the current profile runs the same steps with the first folder as its destination.
void TestProfiles::menuChoiceSwitches()
{
    QFETCH(Target, target);

    Folders folders;
    QVERIFY(folders.isValid());
    const QString first = folders.path(QStringLiteral("first"));
    const QString second = folders.path(QStringLiteral("second"));
    QVERIFY(folders.create(QStringLiteral("first")) && folders.create(QStringLiteral("second")));
    QVERIFY(writeVault(first, passphrase, entries(QStringLiteral("Mail"))));
    if (target == Target::SamePassphrase)
        QVERIFY(writeVault(second, passphrase, entries(QStringLiteral("Bank"))));
    if (target == Target::OtherPassphrase)
        QVERIFY(writeVault(second, otherPassphrase, entries(QStringLiteral("Bank"))));
    const QStringList profiles{first, second};
    QSettings settings;
    settings.setValue(SettingsKeys::Profiles, profiles);
    settings.setValue(SettingsKeys::DatafileLocation, first);

    Quillmarte window(false);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    answerer.enqueue(passphrase);
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); },
                            15000));
    QVERIFY(!window.lockStatePointer()->isLocked());
    // Not saved yet: the switch saves it.
    window.entryStore().addEntry(QStringLiteral("Added"), QString(), QString(), QString(), QString(), false,
                                 QStringLiteral("{0c7e5d4a-1111-4a2b-9c3d-000000000099}"));
    // Taken after the unsaved entry was added, so it holds Mail and Added. The first vault's file
    // must contain both after the switch.
    const QJsonArray firstEntries = window.entryStore().entries().toJsonArray();
    // Queued after the first unlock, so it can be used only by a dialog that the switch itself
    // opens.
    if (target == Target::OtherPassphrase)
        answerer.enqueue(otherPassphrase);

    const QString destination = target == Target::CurrentProfile ? first : second;
    QAction* action = profileAction(window, destination);
    QVERIFY(action);
    // The checks follow without waiting, so the switch, including a second unlock dialog, must be
    // finished when trigger() returns.
    action->trigger();

    const QList<PassphraseAnswerer::Seen> dialogs = answerer.dialogs();
    // The unlock at the start counts as one dialog. Only the vault under another passphrase adds a
    // second; the other rows must manage with the passphrase already given.
    QCOMPARE(dialogs.size(), target == Target::OtherPassphrase ? 2 : 1);
    if (target == Target::OtherPassphrase) {
        QCOMPARE(dialogs.last().dataLocation, second);
        QVERIFY(!dialogs.last().endedByFixture);
    }
    QVERIFY(answerer.messages().isEmpty());

    QCOMPARE(window.currentDataLocation(), destination);
    QCOMPARE(settings.value(SettingsKeys::DatafileLocation).toString(), destination);
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillmarte - ") + destination);
    QVERIFY(!window.lockStatePointer()->isLocked());
    // A cursor override left behind would keep the busy pointer on the whole application after the
    // switch.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(menuTexts(window), profiles);
    QCOMPARE(checkedPaths(window), QStringList{destination});

    // Holds for each target: the vault being left is saved under its own passphrase, also when the
    // switch leads back to the same folder.
    QCOMPARE(readVault(first, passphrase), json(firstEntries));
    switch (target) {
    case Target::SamePassphrase:
    case Target::OtherPassphrase:
        QCOMPARE(json(window.entryStore().entries().toJsonArray()), json(entries(QStringLiteral("Bank"))));
        break;
    // Moving to a folder without a vault gives an empty list but writes no file there.
    case Target::NoVault:
        QVERIFY(window.entryStore().entries().isEmpty());
        QVERIFY(!QFileInfo::exists(Database::vaultFilePath(second)));
        break;
    // Choosing the current profile again must not lose the entry that was unsaved when the action
    // was triggered.
    case Target::CurrentProfile:
        QCOMPARE(json(window.entryStore().entries().toJsonArray()), json(firstEntries));
        break;
    }
}

void TestProfiles::checkedProfileFollowsSwitch_data()
{
    QTest::addColumn<Switch>("how");
    QTest::addColumn<bool>("switched"); // false: the first profile stays current

    QTest::newRow("menu action") << Switch::MenuAction << true;
    QTest::newRow("unlock dialog's profile choice") << Switch::UnlockDialogChoice << true;
    QTest::newRow("Preferences, registered profile") << Switch::PreferencesRegistered << true;
    QTest::newRow("Preferences, new folder") << Switch::PreferencesNewFolder << true;
    QTest::newRow("menu action, switch abandoned") << Switch::MenuActionAbandoned << false;
}

// The mark stays on the current profile, however the switch came and also
// when it failed after the chosen action had checked itself.
void TestProfiles::checkedProfileFollowsSwitch()
{
    QFETCH(Switch, how);
    QFETCH(bool, switched);

    Folders folders;
    QVERIFY(folders.isValid());
    const QString first = folders.path(QStringLiteral("first"));
    const QString second = folders.path(QStringLiteral("second"));
    QVERIFY(folders.create(QStringLiteral("first")) && folders.create(QStringLiteral("second")));
    QVERIFY(writeVault(first, passphrase, entries(QStringLiteral("Mail"))));
    QVERIFY(writeVault(second, passphrase, entries(QStringLiteral("Bank"))));
    QSettings settings;
    // For the new-folder route the second folder exists on disk with its vault but is not
    // registered. The menu must nevertheless list both at the end, so the switch has to add it.
    settings.setValue(SettingsKeys::Profiles,
                      how == Switch::PreferencesNewFolder ? QStringList{first} : QStringList{first, second});
    settings.setValue(SettingsKeys::DatafileLocation, first);

    Quillmarte window(false);
    PassphraseAnswerer answerer(&window, window.settingsObject());
    PassphraseAnswerer::Answer answer{passphrase, {}, {PassphraseAnswerer::Press::Ok}, {}};
    // Here the profile changes within the first unlock dialog. By the time "Ready" appears the
    // window is already on the second folder, so the check of the starting mark is left out and
    // the switch below has nothing to do.
    if (how == Switch::UnlockDialogChoice)
        answer.profile = second;
    answerer.enqueue(answer);
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return window.statusBar()->currentMessage() == QLatin1String("Ready"); },
                            15000));
    QVERIFY(!window.lockStatePointer()->isLocked());
    if (how != Switch::UnlockDialogChoice)
        QCOMPARE(checkedPaths(window), QStringList{first});

    switch (how) {
    case Switch::MenuAction:
        profileAction(window, second)->trigger();
        break;
    case Switch::UnlockDialogChoice:
        break;
    case Switch::PreferencesRegistered:
    case Switch::PreferencesNewFolder:
        switchInPreferences(window, second);
        break;
    // The braces end the life of `denied` before the checks shared by all routes.
    case Switch::MenuActionAbandoned: {
        // The open vault cannot be saved, so the switch stops before it moves.
        WriteDenied denied(first);
        // If the folder could still be written, the save would succeed and the switch would go
        // through, so the row would no longer test a failed one.
        QVERIFY2(denied.isEffective(), qPrintable(denied.errorString()));
        profileAction(window, second)->trigger();
        // Exactly one message: the failure is reported once, and nothing had been reported before
        // it.
        QCOMPARE(answerer.messages().size(), 1);
        break;
    }
    }

    // After the abandoned switch the expectation falls back to the first profile, for the location
    // as well as for the mark.
    const QString current = switched ? second : first;
    QCOMPARE(window.currentDataLocation(), current);
    QCOMPARE(menuTexts(window), (QStringList{first, second}));
    QVERIFY(menuIsOneExclusiveGroup(window));
    // Comparing the whole list catches a mark left on the old profile as well as one that has
    // disappeared.
    QCOMPARE(checkedPaths(window), QStringList{current});
}

QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"

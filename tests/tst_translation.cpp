// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/translations.h"
#include "dialogs/addnewentry.h"
#include "dialogs/preferencesdialog.h"
#include "mainwindow/quillmarte.h"
#include "support/childrun.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "vault/foreign/foreignimport.h"
#include "vault/totp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Started with this argument the test program is the child that shows the
// window in the language of its environment and prints the menu titles.
const char* const printMenusArgument = "--print-menus";

// Reads the menu bar's top-level actions in display order. The in-process check and the child
// process both use it, so their lists compare in the same form.
QStringList menuTitles(const QMainWindow& window)
{
    QStringList titles;
    // Without the mnemonic markers, which each language places for itself.
    for (const QAction* menu : window.menuBar()->actions())
        titles << QString(menu->text()).remove(QLatin1Char('&'));
    return titles;
}

// The child's half of systemLanguageFromEnvironment. It makes its own QApplication, reads the
// titles as soon as the window is constructed and returns without running an event loop.
int printMenus(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Installed before the window is built, so that texts translated during its construction
    // already find the language.
    installTranslations(application, QLocale::system());
    prepareTestApplication();
    const Quillmarte window(false);
    // Newlines go only between titles, with none after the last, because the parent splits the
    // output at each newline and compares the whole list.
    std::fputs(qPrintable(menuTitles(window).join(QLatin1Char('\n'))), stdout);
    return 0;
}

// Two entries, so that the status bar has to show the plural form of the count, "2 entries" or "2
// Einträge".
QJsonArray twoEntries()
{
    return {QJsonObject{{QStringLiteral("title"), QStringLiteral("Mail")},
                        {QStringLiteral("password"), QStringLiteral("m41l-secret")}},
            QJsonObject{{QStringLiteral("title"), QStringLiteral("Bank")},
                        {QStringLiteral("password"), QStringLiteral("b4nk-secret")}}};
}

// Compared as whole lists, so the number and order of the menus count as well as their words. The
// titles stand here without mnemonic markers, as menuTitles returns them.
const QStringList germanMenus = {QStringLiteral("Datei"), QStringLiteral("Profile"),
                                 QStringLiteral("Eintrag"), QStringLiteral("Schutz"),
                                 QStringLiteral("Hilfe")};
const QStringList englishMenus = {QStringLiteral("File"), QStringLiteral("Profiles"), QStringLiteral("Entry"),
                                  QStringLiteral("Protection"), QStringLiteral("Help")};

} // namespace

// QTest runs each test slot once per row of the matching _data slot. QFETCH finds a column by the
// variable's name and type, so both must agree with the addColumn call.
class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowFollowsLocale_data();
    void windowFollowsLocale();
    void systemLanguageFromEnvironment_data();
    void systemLanguageFromEnvironment();
    void importMessagesFollowLocale_data();
    void importMessagesFollowLocale();
    void preferencesFitLabels_data();
    void preferencesFitLabels();
};

void TestTranslation::initTestCase()
{
    prepareTestApplication();
}

// The next test starts from the program's own texts again.
void TestTranslation::cleanup()
{
    // QTest calls this after each data row, even when a check ended the test early.
    // importMessagesFollowLocale depends on it, since it expects English before it installs a
    // language.
    installTranslations(*qApp, QLocale::c());
}

void TestTranslation::windowFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QString>("copyPassword");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("entryCount");
    QTest::addColumn<QString>("editButton");
    QTest::addColumn<QString>("cancelButton");
    QTest::addColumn<QString>("vaultMessage");

    // Cancel comes from Qt's own translation, the rest from the program's.
    QTest::newRow("German") << "de_DE" << germanMenus << "Passwort kopieren"
                            << "Tippen zum Suchen"
                            << "2 Einträge"
                            << "Bearbeiten"
                            << "Abbrechen"
                            << "Ein Einmalcode muss 6, 7 oder 8 Ziffern haben.";
    QTest::newRow("C") << "C" << englishMenus << "Copy Password"
                       << "Type to search"
                       << "2 entries"
                       << "Edit"
                       << "Cancel"
                       << "A one-time code must have 6, 7 or 8 digits.";
    // A language without a translation of the program gets its English texts.
    QTest::newRow("Finnish") << "fi_FI" << englishMenus << "Copy Password"
                             << "Type to search"
                             << "2 entries"
                             << "Edit"
                             << "Peru"
                             << "A one-time code must have 6, 7 or 8 digits.";
}

// The window unlocks (its fixture waits for the translated "Ready") and shows
// the menus, an action, the search field, the entry count, the editor's
// buttons and a reason the vault layer gives in the language installed.
void TestTranslation::windowFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, menus);
    QFETCH(QString, copyPassword);
    QFETCH(QString, search);
    QFETCH(QString, entryCount);
    QFETCH(QString, editButton);
    QFETCH(QString, cancelButton);
    QFETCH(QString, vaultMessage);

    // The language goes in before the fixture builds its window, since unlocking waits for a
    // status text in that language.
    installTranslations(*qApp, QLocale(locale));
    WindowOverVault fixture(twoEntries(), QStringLiteral("passphrase"));
    QVERIFY(fixture.unlock());
    Quillmarte& window = *fixture.window;

    QCOMPARE(menuTitles(window), menus);
    QAction* copy = window.findChild<QAction*>(QStringLiteral("actionCopyPassword"));
    QVERIFY(copy);
    QCOMPARE(QString(copy->text()).remove(QLatin1Char('&')), copyPassword);
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("lineEditSearch"))->placeholderText(), search);
    // The labels are searched together, so the test does not depend on which one holds the count.
    // The match is on the whole trimmed text: "12 entries" would not pass for "2 entries".
    QStringList statusTexts;
    for (const QLabel* label : window.statusBar()->findChildren<QLabel*>())
        statusTexts << label->text().trimmed();
    QVERIFY2(statusTexts.contains(entryCount), qPrintable(statusTexts.join(QLatin1Char('|'))));

    // The editor is a child of the window but lives on the stack. Declared after the fixture, it
    // is destroyed first; in the other order the window would delete it as its child.
    AddNewEntry editor(AddNewEntry::tr("Edit Entry"), true, QJsonObject(), nullptr, &window);
    const auto* buttons = editor.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    // The button in the Save role is expected to carry the editor's own word, "Edit" or
    // "Bearbeiten". Cancel keeps Qt's standard label, which is why the Finnish row expects "Peru"
    // beside otherwise English texts.
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->text(), editButton);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancelButton);

    QCOMPARE(Totp::faultText(Totp::Fault::BadDigits), vaultMessage);
}

void TestTranslation::systemLanguageFromEnvironment_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("menus");

    QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << germanMenus;
    QTest::newRow("C") << "C" << englishMenus;
}

// The program takes its language from the system locale, which Qt reads
// from LANG when nothing overrides it.
void TestTranslation::systemLanguageFromEnvironment()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, menus);

    // The child starts from a copy of this process's environment, so whatever else it needs to run
    // is kept and only the language and platform settings change.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These take precedence over LANG. With LC_ALL=C left in place, for example, the German row
    // would get English menus.
    for (const char* overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QLatin1String(overriding));
    environment.insert(QStringLiteral("LANG"), lang);
    // Lets the child build its window without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    // The child is this same executable; the argument makes main call printMenus instead of
    // running the tests.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QLatin1String(printMenusArgument)});
    child.setProcessEnvironment(environment);
    const ChildOutcome outcome = runToEnd(child);

    // Checked before the output, so that a crash or failed start is reported as such and not as a
    // wrong list of menus.
    QVERIFY2(outcome.exited && outcome.exitCode == 0, qPrintable(describe(outcome)));
    // "Datei\nProfile\nEintrag\nSchutz\nHilfe" splits into the five expected items. Anything more
    // on standard output, even a final newline, would add an item or change one and fail the
    // comparison.
    QCOMPARE(QString::fromUtf8(outcome.output).split(QLatin1Char('\n')), menus);
}

// The readers of other managers' files translate their messages under the
// context the translation file keeps them in.
void TestTranslation::importMessagesFollowLocale_data()
{
    using Format = ForeignImport::Format;
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");

    // Well-formed XML with a foreign root element, so the reader must reject it for what it is and
    // not for its syntax.
    QTest::newRow("KeePass XML") << QByteArray("<Other/>") << Format::KeePassXml
                                 << "The file is not a KeePass XML document"
                                 << "Die Datei ist kein KeePass-XML-Dokument";
    // Here the root is right but the elements are never closed. The expected texts are only
    // beginnings, because the test uses startsWith; what follows "at line" is left open.
    QTest::newRow("KeePass XML, malformed")
        << QByteArray("<KeePassFile><Root>") << Format::KeePassXml << "The KeePass XML is malformed at line"
        << "Das KeePass-XML ist in Zeile";
    QTest::newRow("CSV") << QByteArray("title,username,password,url,notes,group\n\"open")
                         << Format::KeePassXcCsv << "Line 2: a quoted field is not closed."
                         << "Zeile 2";
}

void TestTranslation::importMessagesFollowLocale()
{
    QFETCH(QByteArray, content);
    QFETCH(ForeignImport::Format, format);
    QFETCH(QString, english);
    QFETCH(QString, german);

    // The same content is read before and after the language is installed, which shows that the
    // message is translated when the file is read.
    QVERIFY2(ForeignImport::read(content, format).error.startsWith(english),
             qPrintable(ForeignImport::read(content, format).error));
    installTranslations(*qApp, QLocale(QStringLiteral("de_DE")));
    const QString translated = ForeignImport::read(content, format).error;
    QVERIFY2(translated.startsWith(german), qPrintable(translated));
}

void TestTranslation::preferencesFitLabels_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("sameWidthAsEnglish");

    QTest::newRow("C") << "C" << true;
    QTest::newRow("German") << "de_DE" << false;
}

// Preferences places its fields at fixed places; longer labels must neither
// be cut nor squeeze the fields until a folder path no longer shows.
void TestTranslation::preferencesFitLabels()
{
    QFETCH(QString, locale);
    QFETCH(bool, sameWidthAsEnglish);
    constexpr int englishWidth = 422;
    constexpr int usableFieldWidth = 150;

    installTranslations(*qApp, QLocale(locale));
    // Declaration order matters: the dialog goes first, then the settings it points to, and last
    // the folder that holds their file. The new folder also means that no stored values affect the
    // dialog.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    PreferencesDialog dialog(&settings);
    dialog.show();
    // Sizes are measured only once the window is on screen, since a widget's layout is not final
    // before it is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A label at least as wide as its size hint shows its full text. The name serves as the
    // failure message, telling which label was cut.
    for (const char* name : {"label", "label_2", "label_3", "labelClipboardSeconds"}) {
        const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        QVERIFY(label);
        QVERIFY2(label->width() >= label->sizeHint().width(), name);
    }
    // A lookup that finds no widget of that type and name puts a null in the list; the loop checks
    // for it before reading the width.
    const QList<const QWidget*> fields = {
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEditDataLocation")),
        dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxPasswordLength")),
        dialog.findChild<QSpinBox*>(QStringLiteral("spinBox_LockInterval")),
        dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxClipboardSeconds"))};
    for (const QWidget* field : fields) {
        QVERIFY(field);
        QVERIFY2(field->width() >= usableFieldWidth, qPrintable(field->objectName()));
    }
    // Compares two truth values. The C row needs a width of exactly 422. The German row needs any
    // other width: at 500, 500 == 422 is false, as its column says, while a dialog still 422 wide
    // fails.
    QCOMPARE(dialog.width() == englishWidth, sameWidthAsEnglish);
}

int main(int argc, char* argv[])
{
    // Decided before a QApplication exists, because printMenus creates its own and a process may
    // have only one. Other arguments go on to QTest, so its usual options still work.
    if (argc == 2 && qstrcmp(argv[1], printMenusArgument) == 0)
        return printMenus(argc, argv);
    QApplication application(argc, argv);
    TestTranslation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"

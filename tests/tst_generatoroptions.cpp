// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/generatoroptionsdialog.h"
#include "support/dialogdriver.h"
#include "support/generatoroptions.h"
#include "vault/settingskeys.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Works the generator options dialog with simulated clicks and key presses, then checks what it
// stored in a settings file and what a second dialog shows. Form looks up the widgets and enter()
// fills them from a GeneratorOptions value, mostly in a callback that execWith() runs while the
// dialog is open. The test functions share one temporary folder, one word list and one settings
// object; initTestCase() makes them and init() empties the settings before each data row.
// Declaring the metatype lets GeneratorOptions be a column of the data tables.
Q_DECLARE_METATYPE(GeneratorOptions)

namespace {

// The form's widgets, found by their object names.
struct Form
{
    // findChild() returns null when no child has both the name and the type, so a renamed widget
    // does not fail here. Check complete() before using any pointer. The buttons have no lookup by
    // name; they come from the button box, hence the null guards.
    explicit Form(QWidget& dialog)
        : characters(dialog.findChild<QRadioButton*>(QStringLiteral("radioButtonCharacters"))),
          passphrase(dialog.findChild<QRadioButton*>(QStringLiteral("radioButtonPassphrase"))),
          length(dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxLength"))),
          upper(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxUpperCase"))),
          lower(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxLowerCase"))),
          digits(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxDigits"))),
          symbols(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxSymbols"))),
          noLookAlikes(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxNoLookAlikes"))),
          everyClass(dialog.findChild<QCheckBox*>(QStringLiteral("checkBoxEveryClass"))),
          words(dialog.findChild<QSpinBox*>(QStringLiteral("spinBoxWords"))),
          separator(dialog.findChild<QLineEdit*>(QStringLiteral("lineEditSeparator"))),
          wordList(dialog.findChild<QLabel*>(QStringLiteral("labelWordList"))),
          problem(dialog.findChild<QLabel*>(QStringLiteral("labelProblem"))),
          buttons(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))),
          ok(buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr),
          cancel(buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr)
    {
    }

    // The button box is not tested by itself: without it ok and cancel are null as well, so the
    // result is false anyway.
    bool complete() const
    {
        return characters && passphrase && length && upper && lower && digits && symbols && noLookAlikes &&
               everyClass && words && separator && wordList && problem && ok && cancel;
    }

    // Sets the fields the way a user would: by clicking and typing.
    void enter(const GeneratorOptions& options) const
    {
        // The mode comes first, then only that mode's fields are filled. The click lands 8 pixels
        // from the left edge, near the indicator, because the centre of a stretched radio button
        // can lie outside the part that reacts. Clicking the one already checked leaves it
        // checked.
        QTest::mouseClick(options.passphrase ? passphrase : characters, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, characters->height() / 2));
        // A click toggles, so a box is clicked only when its state differs from the wanted one.
        // This lets enter() be called again on a form that is already filled.
        const auto setBox = [](QCheckBox* box, bool checked) {
            if (box->isChecked() != checked)
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        };
        if (!options.passphrase) {
            // Selecting first makes the typed digits replace the number; otherwise they would be
            // inserted into the one already shown.
            length->selectAll();
            QTest::keyClicks(length, QString::number(options.length));
            setBox(upper, options.upperCase);
            setBox(lower, options.lowerCase);
            setBox(digits, options.digits);
            setBox(symbols, options.symbols);
            setBox(noLookAlikes, options.excludeLookAlikes);
            setBox(everyClass, options.everyClass);
        } else {
            words->selectAll();
            QTest::keyClicks(words, QString::number(options.wordCount));
            separator->selectAll();
            // An empty separator types no keys at all, so the old text has to be deleted
            // explicitly. Without this the row with no separator would keep whatever the field
            // held before.
            QTest::keyClick(separator, Qt::Key_Backspace);
            QTest::keyClicks(separator, options.separator);
        }
    }

    QRadioButton* characters;
    QRadioButton* passphrase;
    QSpinBox* length;
    QCheckBox* upper;
    QCheckBox* lower;
    QCheckBox* digits;
    QCheckBox* symbols;
    QCheckBox* noLookAlikes;
    QCheckBox* everyClass;
    QSpinBox* words;
    QLineEdit* separator;
    QLabel* wordList;
    QLabel* problem;
    // Must stay declared before ok and cancel: members are initialised in the order of
    // declaration, and both are taken from this one.
    QDialogButtonBox* buttons;
    QPushButton* ok;
    QPushButton* cancel;
};

} // namespace

class TestGeneratorOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void okStoresAndReopeningShows_data();
    void okStoresAndReopeningShows();
    void cancelKeepsStoredChoices();
    void impossibleChoicesRefused_data();
    void impossibleChoicesRefused();
    void unusableWordList_data();
    void unusableWordList();

private:
    QString listPath() const { return m_root.filePath(QStringLiteral("words.txt")); }

    // Removes the folder when destroyed. It is declared before m_settings so that the settings
    // object goes first and can still write its file into an existing folder.
    QTemporaryDir m_root;
    std::unique_ptr<QSettings> m_settings;
};

void TestGeneratorOptions::initTestCase()
{
    // Sends the standard locations to test folders, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    m_settings =
        std::make_unique<QSettings>(m_root.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QFile list(listPath());
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Two lines of number, tab and word are enough for the dialog to offer passphrases, which the
    // passphrase rows rely on. The file is closed when the function returns, before any dialog
    // reads it.
    list.write("11111\tabacus\n11112\tabdomen\n");
}

void TestGeneratorOptions::init()
{
    // The tests for cancelled and refused choices expect no keys at all afterwards, so nothing
    // from an earlier row may remain.
    m_settings->clear();
}

void TestGeneratorOptions::okStoresAndReopeningShows_data()
{
    QTest::addColumn<GeneratorOptions>("options");
    QTest::newRow("lower case and digits, 14") << characterOptions(14, QStringLiteral("LD"));
    // Four classes in four characters is the shortest length at which one of each still fits; the
    // row with 3 characters in the refused choices is the other side of that limit.
    QTest::newRow("every class without look-alikes, 4")
        << characterOptions(4, QStringLiteral("ULDS"), true, true);
    QTest::newRow("symbols only, 500") << characterOptions(500, QStringLiteral("S"));
    QTest::newRow("passphrase of 8 words with dots") << passphraseOptions(8, ".");
    QTest::newRow("passphrase of 3 words without separator") << passphraseOptions(3, "");
}

// What OK stores is read back by the next dialog, and by Generate Password.
void TestGeneratorOptions::okStoresAndReopeningShows()
{
    QFETCH(GeneratorOptions, options);

    {
        GeneratorOptionsDialog dialog(m_settings.get(), listPath());
        const Form form(dialog);
        QVERIFY(form.complete());
        // The callback runs while the dialog is open. By default a failing check inside it returns
        // from the lambda only, and the comparison of the result below still runs.
        const int result = execWith(dialog, [&] {
            form.enter(options);
            QVERIFY2(form.ok->isEnabled(), qPrintable(form.problem->text()));
            QTest::mouseClick(form.ok, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
    }

    const GeneratorOptions stored = GeneratorOptions::fromSettings(*m_settings);
    QCOMPARE(stored.passphrase, options.passphrase);
    // Only the fields of the chosen mode are compared, since enter() left the others as the form
    // had them.
    if (options.passphrase) {
        QCOMPARE(stored.wordCount, options.wordCount);
        QCOMPARE(stored.separator, options.separator);
    } else {
        QCOMPARE(stored.length, options.length);
        // Read by its key too: going through fromSettings() alone would not notice a key that
        // changed for writing and reading alike.
        QCOMPARE(m_settings->value(SettingsKeys::PasswordLength).toInt(), options.length);
        QCOMPARE(stored.upperCase, options.upperCase);
        QCOMPARE(stored.lowerCase, options.lowerCase);
        QCOMPARE(stored.digits, options.digits);
        QCOMPARE(stored.symbols, options.symbols);
        QCOMPARE(stored.excludeLookAlikes, options.excludeLookAlikes);
        QCOMPARE(stored.everyClass, options.everyClass);
    }

    GeneratorOptionsDialog reopened(m_settings.get(), listPath());
    // This dialog is never shown; its fields are read straight after construction. They are
    // compared with what was stored, not with what was entered, so the fields of the mode not
    // chosen are covered as well.
    const GeneratorOptions shown = reopened.options();
    QCOMPARE(shown.passphrase, stored.passphrase);
    QCOMPARE(shown.length, stored.length);
    QCOMPARE(shown.classCount(), stored.classCount());
    QCOMPARE(shown.excludeLookAlikes, stored.excludeLookAlikes);
    QCOMPARE(shown.everyClass, stored.everyClass);
    QCOMPARE(shown.wordCount, stored.wordCount);
    QCOMPARE(shown.separator, stored.separator);
}

// Cancel and Escape leave the stored choices; with nothing stored the form
// shows what Generate Password gives without options.
void TestGeneratorOptions::cancelKeepsStoredChoices()
{
    // Two rounds: the first presses Escape, and 0 stands for a click on Cancel.
    for (int key : {int(Qt::Key_Escape), 0}) {
        // init() runs once for the whole function, not for each round, so the loop clears the
        // settings itself.
        m_settings->clear();
        GeneratorOptionsDialog dialog(m_settings.get(), listPath());
        const Form form(dialog);
        QVERIFY(form.complete());
        QVERIFY(form.characters->isChecked());
        QCOMPARE(form.length->value(), SettingsKeys::DefaultPasswordLength);
        QVERIFY(form.upper->isChecked() && form.lower->isChecked() && form.digits->isChecked() &&
                form.symbols->isChecked());
        QVERIFY(!form.noLookAlikes->isChecked() && !form.everyClass->isChecked());
        // The dialog is not shown yet, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the label would appear along with the dialog.
        QVERIFY(!form.problem->isVisibleTo(&dialog));

        const int result = execWith(dialog, [&] {
            // These choices differ from the defaults and nothing is stored, so if rejecting saved
            // anything, allKeys() would show it.
            form.enter(passphraseOptions(9, "+"));
            if (key)
                QTest::keyClick(&dialog, Qt::Key(key));
            else
                QTest::mouseClick(form.cancel, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(m_settings->allKeys().isEmpty());
    }
}

void TestGeneratorOptions::impossibleChoicesRefused_data()
{
    QTest::addColumn<GeneratorOptions>("options");
    QTest::addColumn<QString>("message");

    QTest::newRow("no class") << characterOptions(20, QString()) << "Choose at least one kind of character.";
    // Four classes cannot each appear in 3 characters, nor two in 1 character. The first row fails
    // earlier, with no class to draw from.
    QTest::newRow("every class in 3 characters")
        << characterOptions(3, QStringLiteral("ULDS"), false, true)
        << "The length must be at least the number of kinds of character chosen.";
    QTest::newRow("two classes in 1 character") << characterOptions(1, QStringLiteral("LD"), true, true)
                                                << "The length must be at least the number of kinds of "
                                                   "character chosen.";
}

// OK stays disabled, and Enter does nothing, while the choices can make no
// password; the line under the form says why and goes once they can.
void TestGeneratorOptions::impossibleChoicesRefused()
{
    QFETCH(GeneratorOptions, options);
    QFETCH(QString, message);

    GeneratorOptionsDialog dialog(m_settings.get(), listPath());
    const Form form(dialog);
    QVERIFY(form.complete());
    const int result = execWith(dialog, [&] {
        // The checks have to run while the dialog is open, because isVisible() is false for the
        // children of a hidden window.
        form.enter(options);
        QVERIFY(!form.ok->isEnabled());
        QVERIFY(form.problem->isVisible());
        QCOMPARE(form.problem->text(), message);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());

        // Corrects the choices in the same dialog: one class in 8 characters is possible, so the
        // message has to go and OK has to come back. Escape then ends the dialog without storing,
        // which the last two checks rely on.
        form.enter(characterOptions(8, QStringLiteral("U")));
        QVERIFY(form.ok->isEnabled());
        QVERIFY(!form.problem->isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(m_settings->allKeys().isEmpty());
}

void TestGeneratorOptions::unusableWordList_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("no words") << QByteArray("\n   \n");
}

// Without a usable list a passphrase cannot be chosen, and the dialog says
// why; a stored choice of passphrase shows as characters.
void TestGeneratorOptions::unusableWordList()
{
    QFETCH(QByteArray, content);

    // A file of its own, so that words.txt stays usable for the other tests.
    const QString path = m_root.filePath(QStringLiteral("unusable.txt"));
    // Clears away what an earlier row wrote. The result is ignored, as the file may not exist.
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A passphrase is stored on purpose, so that showing characters below is the dialog's decision
    // and not just the default.
    passphraseOptions(5, "-").store(*m_settings);

    GeneratorOptionsDialog dialog(m_settings.get(), path);
    const Form form(dialog);
    QVERIFY(form.complete());
    // Nothing is entered here, so the dialog is shown without a modal loop; the label can only
    // count as visible once its window is shown.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!form.passphrase->isEnabled());
    QVERIFY(form.characters->isChecked());
    QVERIFY(form.wordList->isVisible());
    QVERIFY2(form.wordList->text().startsWith(QStringLiteral("The word list ")),
             qPrintable(form.wordList->text()));
    QVERIFY(form.wordList->text().contains(path));
    QVERIFY(form.ok->isEnabled());
}

// Makes a QApplication, which widgets need, and runs the private slots with their data rows.
QTEST_MAIN(TestGeneratorOptions)
#include "tst_generatoroptions.moc"

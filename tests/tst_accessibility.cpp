// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/aboutdialog.h"
#include "dialogs/addnewentry.h"
#include "dialogs/browserassociatedialog.h"
#include "dialogs/duplicatedialog.h"
#include "dialogs/foreignimportdialog.h"
#include "dialogs/generatoroptionsdialog.h"
#include "dialogs/hostkeyquestion.h"
#include "dialogs/masterpassworddialog.h"
#include "dialogs/preferencesdialog.h"
#include "dialogs/qrcodedialog.h"
#include "mainwindow/quillmarte.h"
#include "support/modalanswerer.h"
#include "support/testapplication.h"
#include "support/windowovervault.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/entry.h"
#include "vault/settingskeys.h"
#include "vault/wordlist.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Encrypts the vault that WindowOverVault builds and unlocks it again; the leak test searches for
// the two secrets below, not for this.
const QString passphrase = QStringLiteral("correct horse");
// Typed into or stored in the field under test; nothing else holds it.
const QString secret = QStringLiteral("Kx7-quill-secret-42");
// The same characters stand inside otpUri, and the QR code row searches the tree for them. Change
// both together, or that row looks for text that could not be there and passes for nothing.
const QString otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
const QString otpUri = QStringLiteral("otpauth://totp/Bank:alice?secret=JBFHX9CSUMMI2IFV&issuer=Bank");

using Visit = std::function<void(QWidget* window)>;
// Opens one window or dialog as the program shows it, hands it to `visit`
// while it is up, and closes it; false when it did not come up.
using Opener = std::function<bool(const Visit& visit)>;

QJsonObject entry(const QString& title, const QString& password, bool pinned = false)
{
    Entry made;
    made.id = Entry::newId();
    made.title = title;
    made.user = title.toLower() + QStringLiteral("@example.org");
    made.password = password;
    made.url = QStringLiteral("https://") + title.toLower() + QStringLiteral(".example.org");
    made.pinned = pinned;
    return made.toJson();
}

// Four entries: the first is pinned and has a one-time code, the other three share one password so
// that the duplicate report has a group to show. The delete question row counts on there being
// four, and the edit row on the code being in the first.
QJsonArray sampleEntries()
{
    QJsonObject bank = entry(QStringLiteral("Bank"), QStringLiteral("b4nk-pass"), true);
    // The helper returns JSON, so it goes through an Entry and back to gain the one-time code.
    Entry withCode = Entry::fromJson(bank);
    withCode.setOtp(otpUri);
    // An imported entry may lack a title; its row still needs a name.
    return {withCode.toJson(), entry(QStringLiteral("Mail"), QStringLiteral("shared-pass")),
            entry(QStringLiteral("Shop"), QStringLiteral("shared-pass")),
            entry(QString(), QStringLiteral("shared-pass"))};
}

// The roles the walk meets; those a user operates, or must be told about,
// need a name.
struct RoleInfo
{
    QAccessible::Role role;
    const char* name;
    // When false, the role is listed only so that paths and the dump can print it by name.
    bool needsName;
};

// A role missing here is printed by number and is never asked for a name, so a control of a new
// kind passes unnoticed until its role is added.
const RoleInfo roles[] = {
    {QAccessible::PushButton, "PushButton", true},
    {QAccessible::CheckBox, "CheckBox", true},
    {QAccessible::RadioButton, "RadioButton", true},
    {QAccessible::ComboBox, "ComboBox", true},
    {QAccessible::SpinBox, "SpinBox", true},
    {QAccessible::EditableText, "EditableText", true},
    {QAccessible::List, "List", true},
    {QAccessible::ListItem, "ListItem", true},
    {QAccessible::Table, "Table", true},
    {QAccessible::Cell, "Cell", true},
    {QAccessible::Slider, "Slider", true},
    {QAccessible::ButtonMenu, "ButtonMenu", true},
    {QAccessible::ButtonDropDown, "ButtonDropDown", true},
    {QAccessible::PageTab, "PageTab", true},
    {QAccessible::MenuItem, "MenuItem", true},
    {QAccessible::ProgressBar, "ProgressBar", true},
    {QAccessible::Graphic, "Graphic", true},
    {QAccessible::ToolBar, "ToolBar", false},
    {QAccessible::MenuBar, "MenuBar", false},
    {QAccessible::StatusBar, "StatusBar", false},
    {QAccessible::StaticText, "StaticText", false},
    {QAccessible::Grouping, "Grouping", false},
    {QAccessible::Dialog, "Dialog", false},
    {QAccessible::Window, "Window", false},
    {QAccessible::ScrollBar, "ScrollBar", false},
};

// Gives a null pointer for a role that is not in the table; roleName and needsName each turn that
// into their own default.
const RoleInfo* infoOf(QAccessible::Role role)
{
    for (const RoleInfo& info : roles) {
        if (info.role == role)
            return &info;
    }
    return nullptr;
}

QString roleName(QAccessible::Role role)
{
    // An unlisted role with the number 70 comes out as "Role70", enough to look it up and add it
    // to the table.
    const RoleInfo* info = infoOf(role);
    return info ? QLatin1String(info->name) : QStringLiteral("Role%1").arg(int(role));
}

bool needsName(QAccessible::Role role)
{
    const RoleInfo* info = infoOf(role);
    return info && info->needsName;
}

// One part of a path: the role, then the object name or, without one, the position among its
// siblings. A button named okButton gives "PushButton(okButton)", a nameless third list item
// "ListItem(2)".
QString step(QAccessibleInterface* node, int index)
{
    QString label = node->object() ? node->object()->objectName() : QString();
    if (label.isEmpty())
        label = QString::number(index);
    return roleName(node->role()) + QLatin1Char('(') + label + QLatin1Char(')');
}

// Every node under `root`, depth first, with the path of roles and object
// names that leads to it.
void forEachNode(QAccessibleInterface* root, const QString& path,
                 const std::function<void(QAccessibleInterface*, const QString&, int depth)>& use,
                 int depth = 0)
{
    // The node comes before its children, which lets the dump print an indented outline. The root
    // is used unchecked, so it must not be null.
    use(root, path, depth);
    for (int index = 0; index < root->childCount(); ++index) {
        QAccessibleInterface* child = root->child(index);
        // A child may come back null although childCount counted it; it is skipped, and its
        // siblings keep their own index in the path.
        if (child)
            forEachNode(child, path + QLatin1Char('/') + step(child, index), use, depth + 1);
    }
}

// Qt keeps the interface in its own cache: callers must not delete it, nor use it after the window
// is gone.
QAccessibleInterface* treeOf(QWidget* window)
{
    return QAccessible::queryAccessibleInterface(window);
}

// With QUILLMARTE_A11Y_TREE set, the tree as a screen reader gets it.
void dump(QWidget* window)
{
    // Only the presence of the variable counts, so setting it to an empty value also turns the
    // dump on.
    if (!qEnvironmentVariableIsSet("QUILLMARTE_A11Y_TREE"))
        return;
    forEachNode(treeOf(window), step(treeOf(window), 0),
                [](QAccessibleInterface* node, const QString&, int depth) {
                    // Two spaces for each level, so a node three levels below the window starts at
                    // column six.
                    QString line = QString(depth * 2, QLatin1Char(' ')) + roleName(node->role()) +
                                   QStringLiteral(" \"") + node->text(QAccessible::Name) + QLatin1Char('"');
                    const QString description = node->text(QAccessible::Description);
                    if (!description.isEmpty())
                        line += QStringLiteral(" [") + description + QLatin1Char(']');
                    const QString value = node->text(QAccessible::Value);
                    if (!value.isEmpty())
                        line += QStringLiteral(" = ") + value;
                    if (node->state().invisible)
                        line += QStringLiteral(" (hidden)");
                    qDebug().noquote() << line;
                });
}

// Both lists hold paths as step builds them, ready to be joined into the failure message.
struct Findings
{
    QStringList unnamed;
    QStringList undescribed;
};

// Gathers every offence in one pass instead of stopping at the first, so one run shows all there
// is to name. Missing names count for hidden nodes too, missing descriptions only for visible
// ones.
Findings walk(QWidget* window)
{
    Findings found;
    QAccessibleInterface* root = treeOf(window);
    forEachNode(root, step(root, 0), [&found](QAccessibleInterface* node, const QString& path, int) {
        const QString name = node->text(QAccessible::Name).trimmed();
        // A message box's icon repeats what its alert role and its text say;
        // Qt leaves it without a name in every box.
        const bool boxIcon =
            node->object() && node->object()->objectName() == QLatin1String("qt_msgboxex_icon_label");
        if (needsName(node->role()) && name.isEmpty() && !boxIcon)
            found.unnamed << path;
        // An icon-only tool button: the description tells what it does,
        // beyond repeating the name.
        QAccessibleInterface* parent = node->parent();
        // Only direct children of a tool bar are looked at; a button nested in another widget on
        // the bar is held to the name rule alone.
        if (parent && parent->role() == QAccessible::ToolBar && node->role() == QAccessible::PushButton &&
            !node->state().invisible) {
            const QString description = node->text(QAccessible::Description).trimmed();
            // Case is ignored: a button named "Copy" and described as "copy" still counts as
            // undescribed.
            if (description.isEmpty() || description.compare(name, Qt::CaseInsensitive) == 0)
                found.undescribed << path;
        }
    });
    return found;
}

// Every text the tree offers about every node, each with its node's path.
QStringList everythingSaid(QWidget* window)
{
    QStringList said;
    QAccessibleInterface* root = treeOf(window);
    forEachNode(root, step(root, 0), [&said](QAccessibleInterface* node, const QString& path, int) {
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                       QAccessible::Help, QAccessible::Accelerator})
            said << path + QStringLiteral(": ") + node->text(kind);
        // A text field can be read through this interface as well as through its value, and by
        // several calls. Each is asked separately, since hiding the text from one does not hide it
        // from the others.
        if (QAccessibleTextInterface* text = node->textInterface()) {
            const int length = text->characterCount();
            said << path + QStringLiteral(" text: ") + text->text(0, length);
            // Asking an empty text about lines only makes Qt warn.
            if (length > 0) {
                // The two calls below must have somewhere to write the bounds of the line; the
                // bounds themselves are not used.
                int start = 0;
                int end = 0;
                said << path + QStringLiteral(" line: ") +
                            text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
                said << path + QStringLiteral(" before end: ") +
                            text->textBeforeOffset(length, QAccessible::LineBoundary, &start, &end);
            }
        }
        // Sliders, spin boxes and progress bars give their number here; nodes without a value have
        // no such interface.
        if (QAccessibleValueInterface* value = node->valueInterface())
            said << path + QStringLiteral(" value: ") + value->currentValue().toString();
    });
    return said;
}

// The visit runs only once the window is really on screen. A false result means it never was, and
// then the visit has not run at all.
bool showAndVisit(QWidget& window, const Visit& visit)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    visit(&window);
    window.hide();
    return true;
}

// Null when there is no child of that name and type. Most callers use the result directly, so a
// renamed widget in a form must be renamed here too.
template <typename Field> Field* field(QWidget* window, const char* name)
{
    return window->findChild<Field*>(QLatin1String(name));
}

// The window lives only as long as this call, so `use` must take what it needs from it before
// returning. A failed unlock gives false without calling `use`.
bool unlockedWindow(const QJsonArray& entries, const std::function<bool(WindowOverVault&)>& use)
{
    WindowOverVault fixture(entries, passphrase);
    if (!fixture.unlock())
        return false;
    return use(fixture);
}

// The main window with the first row selected, as after a click on it.
bool mainWindowWithSelection(const QJsonArray& entries, const Visit& visit)
{
    return unlockedWindow(entries, [&visit](WindowOverVault& fixture) {
        fixture.list()->setCurrentRow(0);
        visit(fixture.window.get());
        return true;
    });
}

// Three of the four combinations are used: false, false is the unlock dialog, true, false asks for
// a new vault's passphrase, and true, true changes an existing one.
bool passphraseDialog(bool newPassphrase, bool change, const Visit& visit)
{
    QSettings settings;
    MasterPasswordDialog dialog(QDir::tempPath() + QLatin1Char('/'), &settings, newPassphrase,
                                !newPassphrase);
    if (!newPassphrase)
        dialog.setClosable(false);
    if (change)
        dialog.disableExit();
    // The result is kept so that the dialog is made closable again before it is destroyed, whether
    // or not it came up.
    const bool shown = showAndVisit(dialog, visit);
    dialog.setClosable(true);
    return shown;
}

// Callers that add an entry pass an empty object as `stored`; in edit mode it is the entry to be
// shown.
bool entryEditor(bool editMode, const QJsonObject& stored, const Visit& visit)
{
    QSettings settings;
    AddNewEntry editor(editMode ? QStringLiteral("Edit Entry") : QStringLiteral("Add New Entry"), editMode,
                       stored, &settings);
    return showAndVisit(editor, visit);
}

bool duplicateReport(const QJsonArray& entries, const Visit& visit)
{
    // Declared before the report, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the store outlives the dialog.
    Database database;
    database.replaceFromDocument(QJsonDocument(entries));
    QSettings settings;
    DuplicateDialog report(nullptr, &database, &settings);
    return showAndVisit(report, visit);
}

// With a KeePass database's format chosen, so that its password and key
// file fields are shown too.
bool foreignImport(const Visit& visit)
{
    // Declared first so that the folder and the file in it are removed only after the dialog that
    // was given the path has been destroyed.
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/export.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("name,url,username,password\na,https://a,u,p\n") < 0)
        return false;
    file.close();
    Database database;
    ForeignImportDialog dialog(path, database);
    auto* format = dialog.findChild<QComboBox*>(QStringLiteral("comboFormat"));
    // The entry is found by the format stored with it, not by its position, so reordering the
    // combo box does not matter.
    format->setCurrentIndex(format->findData(int(ForeignImport::Format::Kdbx)));
    return showAndVisit(dialog, visit);
}

bool qrCode(const Visit& visit)
{
    QrCodeDialog dialog(otpUri, QStringLiteral("Bank:alice"), nullptr);
    return showAndVisit(dialog, visit);
}

// The box is visited while it is up, then cancelled.
ModalAnswerer::Answer visitThenCancel(const Visit& visit, bool& visited)
{
    // Both references are kept inside the returned function, so `visit` and `visited` must outlive
    // the answerer that calls it. Modal windows other than message boxes are left alone.
    return [&visit, &visited](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || visited)
            return;
        // Set before the visit, so that a further call while the visit is running returns at the
        // check above.
        visited = true;
        visit(box);
        // The box must have a Cancel button, and pressing it is what lets the blocked caller go
        // on.
        box->button(QMessageBox::Cancel)->click();
    };
}

// Filled by everyControlIsNamed row by row and printed once at the end.
QStringList windowsWalked;

} // namespace

// QTest stores the openers of the data tables as QVariants and needs the type declared for that.
// The macro has to stand at global scope, hence after the namespace.
Q_DECLARE_METATYPE(Opener)

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void secretsStayOutOfTheTree_data();
    void secretsStayOutOfTheTree();
};

void TestAccessibility::initTestCase()
{
    prepareTestApplication();
}

void TestAccessibility::init()
{
    // Runs before every data row, so what one row stores, such as the SSH switch of the
    // preferences row, does not reach the next.
    QSettings().clear();
}

void TestAccessibility::cleanupTestCase()
{
    qInfo().noquote() << "Windows and dialogs walked:\n  " + windowsWalked.join(QStringLiteral("\n  "));
}

void TestAccessibility::everyControlIsNamed_data()
{
    QTest::addColumn<Opener>("open");

    // The fixture first unlocks the vault; minimising the window then locks it, and the wait makes
    // sure that the tree is read in the locked state.
    QTest::newRow("main window, locked") << Opener([](const Visit& visit) {
        return unlockedWindow(sampleEntries(), [&visit](WindowOverVault& fixture) {
            Quillmarte* window = fixture.window.get();
            window->showMinimized();
            if (!QTest::qWaitFor([window] { return window->lockStatePointer()->isLocked(); }))
                return false;
            visit(window);
            return true;
        });
    });
    QTest::newRow("main window, unlocked, entry selected")
        << Opener([](const Visit& visit) { return mainWindowWithSelection(sampleEntries(), visit); });
    QTest::newRow("passphrase dialog, unlock")
        << Opener([](const Visit& visit) { return passphraseDialog(false, false, visit); });
    QTest::newRow("passphrase dialog, new vault")
        << Opener([](const Visit& visit) { return passphraseDialog(true, false, visit); });
    QTest::newRow("passphrase dialog, change")
        << Opener([](const Visit& visit) { return passphraseDialog(true, true, visit); });
    QTest::newRow("entry editor, add")
        << Opener([](const Visit& visit) { return entryEditor(false, QJsonObject(), visit); });
    QTest::newRow("entry editor, edit with one-time code") << Opener(
        [](const Visit& visit) { return entryEditor(true, sampleEntries().at(0).toObject(), visit); });
    QTest::newRow("password options") << Opener([](const Visit& visit) {
        QSettings settings;
        GeneratorOptionsDialog dialog(&settings, WordList::pathFrom(&settings));
        return showAndVisit(dialog, visit);
    });
    QTest::newRow("preferences") << Opener([](const Visit& visit) {
        QSettings settings;
        // Stored before the dialog is built on the same settings.
        settings.setValue(SettingsKeys::SSHenabled, true);
        PreferencesDialog dialog(&settings);
        return showAndVisit(dialog, visit);
    });
    QTest::newRow("duplicate report")
        << Opener([](const Visit& visit) { return duplicateReport(sampleEntries(), visit); });
    QTest::newRow("import from another manager")
        << Opener([](const Visit& visit) { return foreignImport(visit); });
    QTest::newRow("about") << Opener([](const Visit& visit) {
        AboutDialog dialog;
        return showAndVisit(dialog, visit);
    });
    QTest::newRow("QR code") << Opener([](const Visit& visit) { return qrCode(visit); });
    QTest::newRow("browser connection question") << Opener([](const Visit& visit) {
        BrowserAssociateDialog dialog(QStringLiteral("Firefox"));
        return showAndVisit(dialog, visit);
    });
    QTest::newRow("host key question") << Opener([](const Visit& visit) {
        bool visited = false;
        // Must exist before the question is asked, because that call does not return until the box
        // has been answered.
        ModalAnswerer answerer(visitThenCancel(visit, visited));
        const bool trusted = hostKeyQuestion(nullptr)(QStringLiteral("SHA256:a11yTestFingerprint"));
        // The row holds only if a box really came up and its cancellation was taken as a refusal
        // of the key.
        return visited && !trusted;
    });
    QTest::newRow("message box: delete question") << Opener([](const Visit& visit) {
        return unlockedWindow(sampleEntries(), [&visit](WindowOverVault& fixture) {
            fixture.list()->setCurrentRow(1);
            bool visited = false;
            ModalAnswerer answerer(visitThenCancel(visit, visited));
            fixture.window->form()->actionDelete->trigger();
            // The count is that of sampleEntries: still four rows means that Cancel deleted
            // nothing.
            return visited && fixture.list()->count() == 4;
        });
    });
}

void TestAccessibility::everyControlIsNamed()
{
    QFETCH(Opener, open);

    // Collected outside the lambda, since the window and its tree are gone by the time `open`
    // returns.
    Findings found;
    bool visited = false;
    QVERIFY(open([&](QWidget* window) {
        visited = true;
        dump(window);
        found = walk(window);
    }));
    // An opener that returned true without a visit would leave the findings empty and the row
    // would pass for nothing.
    QVERIFY(visited);
    // Noted before the checks below, so a window with offences is listed as walked too.
    windowsWalked << QString::fromLatin1(QTest::currentDataTag());
    QVERIFY2(found.unnamed.isEmpty(),
             qPrintable("without a name:\n" + found.unnamed.join(QLatin1Char('\n'))));
    QVERIFY2(found.undescribed.isEmpty(), qPrintable("tool bar buttons without a description:\n" +
                                                     found.undescribed.join(QLatin1Char('\n'))));
}

void TestAccessibility::secretsStayOutOfTheTree_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<bool>("shownOnScreen"); // then the field's value is the secret, as on screen

    const auto typedInto = [](bool newPassphrase, std::initializer_list<const char*> fields) {
        // Copied because the array behind an initializer list is gone once typedInto returns,
        // while the opener runs much later. The pointers themselves are to string literals, which
        // stay.
        const std::vector<const char*> names(fields);
        return Opener([newPassphrase, names](const Visit& visit) {
            return passphraseDialog(newPassphrase, false, [&](QWidget* dialog) {
                // Real key events, so the field goes through the same handling as when a user
                // types.
                for (const char* name : names)
                    QTest::keyClicks(field<QLineEdit>(dialog, name), secret);
                visit(dialog);
            });
        });
    };
    QTest::newRow("unlock passphrase typed")
        << typedInto(false, {"lineEditMasterPassphrase"}) << secret << false;
    QTest::newRow("new passphrase typed twice")
        << typedInto(true, {"lineEditMasterPassphrase", "lineEditMasterPassphraseAgain"}) << secret << false;

    // With `typed`, an empty editor in add mode gets the secret by key presses; without it, the
    // editor opens in edit mode on an entry that already holds it.
    const auto editorPassword = [](bool typed, bool show) {
        return Opener([typed, show](const Visit& visit) {
            const QJsonObject stored = entry(QStringLiteral("Bank"), secret);
            return entryEditor(!typed, typed ? QJsonObject() : stored, [&](QWidget* editor) {
                if (typed)
                    QTest::keyClicks(field<QLineEdit>(editor, "lineEdit_Password"), secret);
                // Set in both directions, so the row does not depend on the state in which the
                // editor opens.
                field<QCheckBox>(editor, "checkBoxShowPassword")->setChecked(show);
                visit(editor);
            });
        });
    };
    QTest::newRow("entry editor, password typed") << editorPassword(true, false) << secret << false;
    QTest::newRow("entry editor, stored password") << editorPassword(false, false) << secret << false;
    QTest::newRow("entry editor, password shown") << editorPassword(false, true) << secret << true;

    QTest::newRow("main window, entry selected") << Opener([](const Visit& visit) {
        return mainWindowWithSelection({entry(QStringLiteral("Bank"), secret, true)}, visit);
    }) << secret << false;
    QTest::newRow("duplicate report") << Opener([](const Visit& visit) {
        // Both entries have the secret as their password, which makes them duplicates and brings
        // them into the report.
        return duplicateReport({entry(QStringLiteral("Bank"), secret), entry(QStringLiteral("Mail"), secret)},
                               visit);
    }) << secret << false;
    // Searches for the bare one-time code secret, so any text that quotes the whole address is
    // caught as well.
    QTest::newRow("QR code of a one-time code")
        << Opener([](const Visit& visit) { return qrCode(visit); }) << otpSecret << false;
}

void TestAccessibility::secretsStayOutOfTheTree()
{
    QFETCH(Opener, open);
    QFETCH(QString, hidden);
    QFETCH(bool, shownOnScreen);

    QStringList said;
    // Stays false when the window has no such password field; it is only read for the row that
    // shows the password.
    bool valueIsSecret = false;
    QVERIFY(open([&](QWidget* window) {
        said = everythingSaid(window);
        // Compared here: the field's text is wiped in place when the dialog goes.
        if (auto* password = field<QLineEdit>(window, "lineEdit_Password"))
            valueIsSecret = treeOf(password)->text(QAccessible::Value) == hidden;
    }));
    // Without this, a tree that was never read would count as one that gives nothing away.
    QVERIFY(!said.isEmpty());

    // Keeps each line that contains the secret anywhere, with case respected; a value of mask
    // characters does not match.
    const QStringList telling = said.filter(hidden);
    if (shownOnScreen) {
        // The counterpart of the other rows: the password shown on screen must also be given to a
        // screen reader. The rest of the tree is not judged in this row.
        QVERIFY(valueIsSecret);
        return;
    }
    QVERIFY2(telling.isEmpty(), qPrintable("the secret is given by:\n" + telling.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

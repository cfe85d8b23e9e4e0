// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/addnewentry.h"

#include "dialogs/dialogframe.h"
#include "dialogs/generatoroptionsdialog.h"
#include "dialogs/lockclose.h"
#include "dialogs/qrcodedialog.h"
#include "platform/privatefolder.h"
#include "ui_addnewentry.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"
#include "vault/totp.h"
#include "vault/wordlist.h"

#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStringListModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// A protected value in the table, of no telling length.
const QString maskedValue = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// A time as the user reads it: local, with its seconds and zone.
QString timeShown(const QDateTime& time)
{
    const QLocale locale;
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::LongFormat);
}

// Writes `data` to a file only the user may read, also over a file that
// was there with wider permissions. Empty on success, else why not.
QString writeOwnerOnly(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) ||
        !file.setPermissions(ownerOnly) || file.write(data) != data.size() || !file.flush())
        return file.errorString();
    return {};
}

// Overwrites a temporary copy before it goes, so that its bytes do not stay
// behind in the file system's free blocks any longer than they must.
void overwriteAndRemove(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        const QByteArray zeros(int(std::min<qint64>(file.size(), 1 << 20)), '\0');
        for (qint64 left = file.size(); left > 0 && !zeros.isEmpty(); left -= zeros.size())
            file.write(zeros.constData(), std::min<qint64>(left, zeros.size()));
        file.close();
    }
    QFile::remove(path);
}

// A folder for the copies of opened attachments that no other user can
// reach: in the session's runtime folder when it has one, else the user's
// own folder in the temporary folder. Empty when none is private.
QString openedCopiesFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool runtimeUsable =
        !runtime.isEmpty() && platform::checkPrivateFolder(QFile::encodeName(runtime).toStdString()) ==
                                  platform::PrivateFolderRefusal::None;
    const QString folder = runtimeUsable ? QDir(runtime).filePath(QStringLiteral("quillmarte-attachments"))
                                         : QDir(QDir::tempPath())
                                               .filePath(QStringLiteral("quillmarte-attachments-") +
                                                         QString::fromStdString(platform::currentUserId()));
    const platform::PrivateFolderRefusal refusal =
        platform::makePrivateFolder(QFile::encodeName(folder).toStdString());
    return refusal == platform::PrivateFolderRefusal::None ? folder : QString();
}

void wipeEntry(Entry& entry)
{
    wipeSecret(entry.user);
    wipeSecret(entry.password);
    wipeSecret(entry.notes);
}

} // namespace

AddNewEntry::AddNewEntry(const QString& windowTitle, bool editMode, const QJsonObject& entry,
                         QSettings* settings, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::AddNewEntryClass>()), settings(settings)
{
    ui->setupUi(this);
    // A line edit cuts its text at 32767 characters by default, and the next
    // save would store the cut value; the vault sets no such limit.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->setMaxLength(std::numeric_limits<int>::max());
    // The user name is half of a credential, and notes often hold the rest.
    secretFields.add(ui->lineEdit_Username);
    secretFields.add(ui->lineEdit_Password);
    secretFields.add(ui->plainTextEditNotes);
    secretFields.add(ui->lineEdit_Otp);
    secretFields.add(ui->lineEdit_FieldValue);

    DialogFrame::removeCloseButton(this);
    DialogFrame::nameClearButtons(this);
    setFixedSize(size());
    setWindowTitle(windowTitle);

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->lineEdit_Otp, &QLineEdit::textChanged, this, &AddNewEntry::OtpFieldChanged);
    connect(ui->buttonShowQrCode, &QPushButton::clicked, this, &AddNewEntry::ShowQrCode);
    otpTimer = new QTimer(this);
    otpTimer->setInterval(1000);
    connect(otpTimer, &QTimer::timeout, this, &AddNewEntry::updateOtpCode);
    otpTimer->start();
    connect(ui->buttonGeneratorOptions, &QPushButton::clicked, this, &AddNewEntry::ChooseGeneratorOptions);
    connect(ui->lineEdit_Password, &QLineEdit::textChanged, ui->strengthMeter, &StrengthMeter::setPassword);

    // The button box orders its buttons by platform; the form's tab order
    // ends with the tab bar, Save, then Cancel, wherever they stand. The
    // title stays the first control, where the focus starts.
    QPushButton* save = ui->buttonBox->button(QDialogButtonBox::Save);
    ui->tabWidget->setFocusProxy(nullptr); // else the first in the chain, before the title
    ui->tabWidget->setFocusPolicy(Qt::NoFocus);
    setTabOrder(ui->buttonRestoreVersion, ui->tabWidget->tabBar());
    setTabOrder(ui->tabWidget->tabBar(), save);
    setTabOrder(save, ui->buttonBox->button(QDialogButtonBox::Cancel));

    const Entry shown = editMode ? Entry::fromJson(entry) : Entry();
    if (editMode) {
        source = entry;
        ui->buttonBox->button(QDialogButtonBox::Save)->setText(tr("Edit"));
        ui->lineEdit_Title->setText(shown.title);
        ui->lineEdit_Username->setText(shown.user);
        ui->lineEdit_Password->setText(shown.password);
        ui->lineEdit_Url->setText(shown.url);
        ui->plainTextEditNotes->setPlainText(shown.notes);
        ui->checkBoxPinned->setChecked(shown.pinned);
        ui->checkBoxNeverInBrowser->setChecked(shown.neverInBrowser());
        storedOtp = shown.otp();
        ui->lineEdit_Otp->setText(storedOtp);
    }
    setUpTags(shown);
    setUpFields(shown);
    setUpAttachments(shown);
    setUpHistory(shown);
    setUpKeys();

    // What the entry held is not a change; every edit from here on is.
    const auto changed = [this] { userChanged = true; };
    for (QLineEdit* field : {ui->lineEdit_Title, ui->lineEdit_Username, ui->lineEdit_Password,
                             ui->lineEdit_Url, ui->lineEdit_Otp, ui->lineEdit_Tags})
        connect(field, &QLineEdit::textChanged, this, changed);
    connect(ui->plainTextEditNotes, &QPlainTextEdit::textChanged, this, changed);
    connect(ui->checkBoxPinned, &QCheckBox::toggled, this, changed);
    connect(ui->checkBoxNeverInBrowser, &QCheckBox::toggled, this, changed);
    LockClose::mark(this, [this] {
        secretFields.wipe();
        wipeHeld(true);
    });
    // A quit while the editor is up leaves no copy behind.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AddNewEntry::removeOpenedCopies);

    ValidateFields();
    updateOtpCode();
}

AddNewEntry::~AddNewEntry() = default;

bool AddNewEntry::canSave() const
{
    return ui->buttonBox->button(QDialogButtonBox::Save)->isEnabled() && !otpRefused() &&
           refusedField(nullptr) < 0;
}

QString AddNewEntry::GetTitle() const
{
    return ui->lineEdit_Title->text();
}

QString AddNewEntry::GetUsername() const
{
    return ui->lineEdit_Username->text();
}

QString AddNewEntry::GetPassword() const
{
    return ui->lineEdit_Password->text();
}

QString AddNewEntry::GetUrl() const
{
    return ui->lineEdit_Url->text();
}

QString AddNewEntry::GetNotes() const
{
    return ui->plainTextEditNotes->toPlainText();
}

bool AddNewEntry::GetPinned() const
{
    return ui->checkBoxPinned->isChecked();
}

QString AddNewEntry::GetOtp() const
{
    return ui->lineEdit_Otp->text();
}

Entry AddNewEntry::edited(Entry entry) const
{
    entry.title = GetTitle();
    entry.user = GetUsername();
    entry.password = GetPassword();
    entry.url = GetUrl();
    entry.notes = GetNotes();
    entry.pinned = GetPinned();
    // A member another writer stored in another shape stays as it is unless
    // the user turned the box.
    if (ui->checkBoxNeverInBrowser->isChecked() != entry.neverInBrowser())
        entry.setNeverInBrowser(ui->checkBoxNeverInBrowser->isChecked());
    if (otpChanged())
        entry.setOtp(GetOtp().trimmed());
    // Tags, fields and attachments the user left alone stay as stored, also
    // in a shape this version does not show.
    if (ui->lineEdit_Tags->text() != shownTags)
        entry.setTags(typedTags());
    if (fieldsChanged)
        entry.setFields(fieldRows);
    if (attachmentsChanged)
        entry.setAttachments(attachmentRows);
    return entry;
}

void AddNewEntry::setClock(Clock source)
{
    clock = std::move(source);
    updateOtpCode();
}

// A stored value the user did not touch goes back as it was, also one this
// version cannot read, so that editing another field never loses it.
void AddNewEntry::accept()
{
    if (otpRefused()) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"), Totp::faultText(Totp::parse(GetOtp()).fault),
                             QMessageBox::Ok);
        ui->lineEdit_Otp->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString problem;
    if (const int row = refusedField(&problem); row >= 0) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"), problem, QMessageBox::Ok);
        ui->tabWidget->setCurrentWidget(ui->tabFields);
        showFields(row);
        ui->lineEdit_FieldName->setFocus(Qt::OtherFocusReason);
        ui->lineEdit_FieldName->selectAll();
        return;
    }
    QDialog::accept();
}

void AddNewEntry::done(int result)
{
    removeOpenedCopies();
    QDialog::done(result);
}

void AddNewEntry::setRandomSource(PasswordGenerator::RandomSource source)
{
    randomSource = std::move(source);
}

// With no options stored this is the fixed alphabet at "PasswordLength".
void AddNewEntry::GenerateNewPassword()
{
    const GeneratorOptions options =
        settings ? GeneratorOptions::fromSettings(*settings) : GeneratorOptions();
    WordList words;
    if (options.passphrase) {
        words = WordList::read(WordList::pathFrom(settings));
        if (!words.isUsable()) {
            QMessageBox::critical(this, QStringLiteral("Quillmarte"), words.reason(), QMessageBox::Ok);
            return;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PasswordGenerator generator(randomSource);
    PasswordGenerator::Failure failure = PasswordGenerator::Failure::None;
    const QString password = generator.generate(options, words.words(), &failure);
    QApplication::restoreOverrideCursor();
    // A length out of range just leaves the field empty. Any other failure
    // keeps the password the field held: Save does not ask for one, so an
    // emptied field would be stored over it.
    if (failure != PasswordGenerator::Failure::None &&
        failure != PasswordGenerator::Failure::LengthOutOfRange) {
        QMessageBox::critical(this, QStringLiteral("Quillmarte"), PasswordGenerator::failureText(failure),
                              QMessageBox::Ok);
        return;
    }
    ui->lineEdit_Password->setText(password);
}

void AddNewEntry::ChooseGeneratorOptions()
{
    GeneratorOptionsDialog dialog(settings, WordList::pathFrom(settings), this);
    dialog.exec();
}

void AddNewEntry::UserFieldChanged()
{
    ValidateFields();
}

void AddNewEntry::TitleFieldChanged()
{
    ValidateFields();
}

void AddNewEntry::PasswordFieldChanged()
{
    ValidateFields();
}

// A password in the clear is shown in a fixed-width font, where 0 and O, or l
// and 1, do not look alike; the masked field keeps the form's font.
void AddNewEntry::ShowPassword()
{
    const bool shown = ui->checkBoxShowPassword->isChecked();
    ui->lineEdit_Password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    ui->lineEdit_Password->setFont(shown ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont());
}

void AddNewEntry::UrlFieldChanged()
{
    ValidateFields();
}

void AddNewEntry::OtpFieldChanged()
{
    ValidateFields();
    updateOtpCode();
}

// A bare secret carries no label; the entry's title names it on the phone.
void AddNewEntry::ShowQrCode()
{
    Totp::Parsed parsed = Totp::parse(GetOtp());
    if (!parsed)
        return;
    if (parsed.parameters.label.isEmpty())
        parsed.parameters.label = GetTitle();
    QString uri = Totp::uri(parsed.parameters);
    wipeSecret(parsed.parameters.secret);
    {
        QrCodeDialog dialog(uri, parsed.parameters.label, this);
        wipeSecret(uri);
        dialog.exec();
    }
}

// Shows the code of this moment and how long it lasts, or why there is none.
void AddNewEntry::updateOtpCode()
{
    Totp::Parsed parsed = Totp::parse(GetOtp());
    const bool valid = bool(parsed);
    QString code;
    QString left;
    if (valid) {
        const qint64 time = now();
        code = Totp::code(parsed.parameters, time);
        left = tr("%1 s").arg(Totp::secondsLeft(parsed.parameters, time));
        wipeSecret(parsed.parameters.secret);
    } else if (parsed.fault != Totp::Fault::Empty) {
        code = Totp::faultText(parsed.fault);
    }
    ui->labelOtpCode->setText(code);
    ui->labelOtpSecondsLeft->setText(left);
    ui->buttonShowQrCode->setEnabled(valid);
}

bool AddNewEntry::otpChanged() const
{
    return GetOtp() != storedOtp;
}

bool AddNewEntry::otpRefused() const
{
    if (!otpChanged())
        return false;
    Totp::Parsed parsed = Totp::parse(GetOtp());
    const bool refused = !parsed && parsed.fault != Totp::Fault::Empty;
    wipeSecret(parsed.parameters.secret);
    return refused;
}

qint64 AddNewEntry::now() const
{
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

// Only the title names a row, so only the title is required: entries without
// a user name or a password come from imports and other writers, and must
// stay editable. A title of blanks names nothing, like an empty one.
void AddNewEntry::ValidateFields()
{
    ui->buttonBox->button(QDialogButtonBox::Save)
        ->setEnabled(!ui->lineEdit_Title->text().trimmed().isEmpty());
    UpdateFieldStyles();
}

void AddNewEntry::UpdateFieldStyles()
{
    if (!settings || !settings->value(SettingsKeys::DarkThemeEnabled, false).toBool())
        return;
    for (QLineEdit* field : {ui->lineEdit_Title, ui->lineEdit_Username, ui->lineEdit_Password,
                             ui->lineEdit_Url, ui->lineEdit_Otp})
        DialogFrame::styleField(field);
}

void AddNewEntry::markChanged()
{
    userChanged = true;
}

void AddNewEntry::setKnownTags(const QStringList& tags)
{
    QStringList sorted = tags;
    sorted.sort(Qt::CaseInsensitive);
    sorted.removeDuplicates();
    static_cast<QStringListModel*>(tagCompleter->model())->setStringList(sorted);
}

void AddNewEntry::setSecretCopier(SecretCopier copier)
{
    secretCopier = std::move(copier);
    showFieldDetail();
}

void AddNewEntry::setFileChooser(FileChooser chooser)
{
    fileChooser = std::move(chooser);
}

void AddNewEntry::setFileOpener(FileOpener opener)
{
    fileOpener = std::move(opener);
}

// Tags

void AddNewEntry::setUpTags(const Entry& shown)
{
    shownTags = shown.tags().join(QStringLiteral(", "));
    ui->lineEdit_Tags->setText(shownTags);
    // The completer offers a tag for the part after the last comma, and
    // puts it in that part's place, not over the whole line.
    tagCompleter = new QCompleter(new QStringListModel(this), this);
    tagCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    tagCompleter->setFilterMode(Qt::MatchContains);
    tagCompleter->setWidget(ui->lineEdit_Tags);
    connect(ui->lineEdit_Tags, &QLineEdit::textEdited, this, &AddNewEntry::completeTag);
    connect(tagCompleter, qOverload<const QString&>(&QCompleter::activated), this,
            &AddNewEntry::takeCompletion);
}

void AddNewEntry::completeTag()
{
    const QString typed = ui->lineEdit_Tags->text().left(ui->lineEdit_Tags->cursorPosition());
    const QString part = typed.mid(typed.lastIndexOf(QLatin1Char(',')) + 1).trimmed();
    if (part.isEmpty()) {
        tagCompleter->popup()->hide();
        return;
    }
    tagCompleter->setCompletionPrefix(part);
    if (tagCompleter->completionCount() > 0)
        tagCompleter->complete();
    else
        tagCompleter->popup()->hide();
}

void AddNewEntry::takeCompletion(const QString& tag)
{
    const QString text = ui->lineEdit_Tags->text();
    const int cursor = ui->lineEdit_Tags->cursorPosition();
    const int start = int(text.left(cursor).lastIndexOf(QLatin1Char(','))) + 1;
    int end = int(text.indexOf(QLatin1Char(','), cursor));
    if (end < 0)
        end = int(text.size());
    const QString before = text.left(start);
    const QString placed = (start > 0 ? QStringLiteral(" ") : QString()) + tag;
    ui->lineEdit_Tags->setText(before + placed + text.mid(end));
    ui->lineEdit_Tags->setCursorPosition(int(before.size() + placed.size()));
}

QStringList AddNewEntry::typedTags() const
{
    return ui->lineEdit_Tags->text().split(QLatin1Char(','));
}

// Custom fields

void AddNewEntry::setUpFields(const Entry& shown)
{
    fieldRows = shown.fields();
    QHeaderView* header = ui->tableFields->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    connect(ui->tableFields, &QTableWidget::currentCellChanged, this, &AddNewEntry::showFieldDetail);
    connect(ui->buttonAddField, &QPushButton::clicked, this, &AddNewEntry::addField);
    connect(ui->buttonRemoveField, &QPushButton::clicked, this, &AddNewEntry::removeField);
    connect(ui->buttonFieldUp, &QPushButton::clicked, this, [this] { moveField(-1); });
    connect(ui->buttonFieldDown, &QPushButton::clicked, this, [this] { moveField(1); });
    connect(ui->lineEdit_FieldName, &QLineEdit::textEdited, this, &AddNewEntry::fieldNameEdited);
    connect(ui->lineEdit_FieldValue, &QLineEdit::textEdited, this, &AddNewEntry::fieldValueEdited);
    connect(ui->checkBoxFieldProtected, &QCheckBox::clicked, this, &AddNewEntry::fieldProtectedToggled);
    connect(ui->checkBoxShowFieldValue, &QCheckBox::toggled, this, &AddNewEntry::showFieldValueToggled);
    connect(ui->buttonCopyFieldValue, &QPushButton::clicked, this, &AddNewEntry::copyFieldValue);
    ui->lineEdit_FieldName->setMaxLength(std::numeric_limits<int>::max());
    ui->lineEdit_FieldValue->setMaxLength(std::numeric_limits<int>::max());
    showFields(fieldRows.isEmpty() ? -1 : 0);
}

// Refills the table from the rows and makes `current` the current one.
void AddNewEntry::showFields(int current)
{
    QTableWidget* table = ui->tableFields;
    {
        const QSignalBlocker quiet(table);
        table->setRowCount(int(fieldRows.size()));
        for (int row = 0; row < fieldRows.size(); ++row) {
            const CustomField& field = fieldRows.at(row);
            table->setItem(row, 0, new QTableWidgetItem(field.name));
            table->setItem(row, 1, new QTableWidgetItem(field.isProtected ? maskedValue : field.value));
            table->setItem(row, 2, new QTableWidgetItem(field.isProtected ? tr("Yes") : tr("No")));
        }
        if (current >= 0 && current < fieldRows.size())
            table->setCurrentCell(current, 0);
        else
            table->setCurrentCell(-1, -1);
    }
    showFieldDetail();
}

void AddNewEntry::showFieldDetail()
{
    const int row = currentField();
    const bool has = row >= 0;
    const CustomField field = has ? fieldRows.at(row) : CustomField();
    ui->lineEdit_FieldName->setText(field.name);
    ui->lineEdit_FieldValue->setText(field.value);
    ui->checkBoxFieldProtected->setChecked(field.isProtected);
    ui->checkBoxShowFieldValue->setChecked(false);
    showFieldValueToggled();
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->lineEdit_FieldName), static_cast<QWidget*>(ui->lineEdit_FieldValue),
          static_cast<QWidget*>(ui->checkBoxShowFieldValue)})
        widget->setEnabled(has);
    ui->checkBoxFieldProtected->setEnabled(has && !readOnly);
    ui->buttonCopyFieldValue->setEnabled(has && secretCopier);
    ui->buttonAddField->setEnabled(!readOnly);
    ui->buttonRemoveField->setEnabled(has && !readOnly);
    ui->buttonFieldUp->setEnabled(has && !readOnly && row > 0);
    ui->buttonFieldDown->setEnabled(has && !readOnly && row + 1 < fieldRows.size());
}

int AddNewEntry::currentField() const
{
    const int row = ui->tableFields->currentRow();
    return row >= 0 && row < fieldRows.size() ? row : -1;
}

void AddNewEntry::addField()
{
    QStringList names;
    for (const CustomField& field : std::as_const(fieldRows))
        names.append(field.name);
    QString name;
    for (int number = int(fieldRows.size()) + 1;; ++number) {
        name = tr("Field %1").arg(number);
        if (Entry::fieldNameProblem(name, names).isEmpty())
            break;
    }
    fieldRows.append({name, QString(), false});
    fieldsChanged = true;
    markChanged();
    showFields(int(fieldRows.size()) - 1);
    ui->lineEdit_FieldName->setFocus(Qt::OtherFocusReason);
    ui->lineEdit_FieldName->selectAll();
}

void AddNewEntry::removeField()
{
    const int row = currentField();
    if (row < 0 || readOnly)
        return;
    wipeSecret(fieldRows[row].value);
    fieldRows.removeAt(row);
    fieldsChanged = true;
    markChanged();
    showFields(std::min(row, int(fieldRows.size()) - 1));
    if (!ui->buttonRemoveField->isEnabled())
        ui->buttonAddField->setFocus(Qt::OtherFocusReason);
}

void AddNewEntry::moveField(int by)
{
    const int row = currentField();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= fieldRows.size() || readOnly)
        return;
    fieldRows.swapItemsAt(row, to);
    fieldsChanged = true;
    markChanged();
    showFields(to);
}

void AddNewEntry::fieldNameEdited(const QString& name)
{
    const int row = currentField();
    if (row < 0)
        return;
    fieldRows[row].name = name;
    ui->tableFields->item(row, 0)->setText(name);
    fieldsChanged = true;
    markChanged();
}

void AddNewEntry::fieldValueEdited(const QString& value)
{
    const int row = currentField();
    if (row < 0)
        return;
    fieldRows[row].value = value;
    if (!fieldRows.at(row).isProtected)
        ui->tableFields->item(row, 1)->setText(value);
    fieldsChanged = true;
    markChanged();
}

void AddNewEntry::fieldProtectedToggled(bool isProtected)
{
    const int row = currentField();
    if (row < 0)
        return;
    fieldRows[row].isProtected = isProtected;
    ui->tableFields->item(row, 1)->setText(isProtected ? maskedValue : fieldRows.at(row).value);
    ui->tableFields->item(row, 2)->setText(isProtected ? tr("Yes") : tr("No"));
    showFieldValueToggled();
    fieldsChanged = true;
    markChanged();
}

// A protected value is masked like the password until the user shows it.
void AddNewEntry::showFieldValueToggled()
{
    const bool masked = ui->checkBoxFieldProtected->isChecked() && !ui->checkBoxShowFieldValue->isChecked();
    ui->lineEdit_FieldValue->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void AddNewEntry::copyFieldValue()
{
    const int row = currentField();
    if (row >= 0 && secretCopier)
        secretCopier(fieldRows.at(row).value);
}

// Each name is checked against the names before it, so that of two alike
// the later one is refused. Only names the user changed are checked: a
// stored set of fields goes back as it came.
int AddNewEntry::refusedField(QString* problem) const
{
    if (!fieldsChanged)
        return -1;
    QStringList before;
    for (int row = 0; row < fieldRows.size(); ++row) {
        const QString found = Entry::fieldNameProblem(fieldRows.at(row).name, before);
        if (!found.isEmpty()) {
            if (problem)
                *problem = found;
            return row;
        }
        before.append(fieldRows.at(row).name);
    }
    return -1;
}

// Attachments

void AddNewEntry::setUpAttachments(const Entry& shown)
{
    attachmentRows = shown.attachments();
    QHeaderView* header = ui->tableAttachments->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(ui->tableAttachments, &QTableWidget::currentCellChanged, this,
            &AddNewEntry::showAttachmentButtons);
    connect(ui->buttonAddAttachment, &QPushButton::clicked, this, &AddNewEntry::addAttachment);
    connect(ui->buttonSaveAttachment, &QPushButton::clicked, this, &AddNewEntry::saveAttachment);
    connect(ui->buttonOpenAttachment, &QPushButton::clicked, this, &AddNewEntry::openAttachment);
    connect(ui->buttonRemoveAttachment, &QPushButton::clicked, this, &AddNewEntry::removeAttachment);
    connect(ui->tableAttachments, &QTableWidget::cellActivated, this, &AddNewEntry::openAttachment);
    showAttachments(attachmentRows.isEmpty() ? -1 : 0);
}

// Refills the table from the rows and makes `current` the current one.
void AddNewEntry::showAttachments(int current)
{
    QTableWidget* table = ui->tableAttachments;
    {
        const QSignalBlocker quiet(table);
        table->setRowCount(int(attachmentRows.size()));
        for (int row = 0; row < attachmentRows.size(); ++row) {
            const Attachment& attachment = attachmentRows.at(row);
            table->setItem(row, 0, new QTableWidgetItem(attachment.name));
            table->setItem(row, 1,
                           new QTableWidgetItem(QLocale().formattedDataSize(attachment.data.size(), 1,
                                                                            QLocale::DataSizeIecFormat)));
        }
        if (current >= 0 && current < attachmentRows.size())
            table->setCurrentCell(current, 0);
        else
            table->setCurrentCell(-1, -1);
    }
    showAttachmentButtons();
}

void AddNewEntry::showAttachmentButtons()
{
    const bool has = currentAttachment() >= 0;
    ui->buttonAddAttachment->setEnabled(!readOnly);
    ui->buttonSaveAttachment->setEnabled(has);
    ui->buttonOpenAttachment->setEnabled(has);
    ui->buttonRemoveAttachment->setEnabled(has && !readOnly);
}

int AddNewEntry::currentAttachment() const
{
    const int row = ui->tableAttachments->currentRow();
    return row >= 0 && row < attachmentRows.size() ? row : -1;
}

// The size is checked before the file is read, so that a file far too
// large is never taken into memory.
void AddNewEntry::addAttachment()
{
    if (readOnly)
        return;
    const QString path = fileChooser ? fileChooser(this, FileChoice::Open, QString())
                                     : QFileDialog::getOpenFileName(this, tr("Add Attachment"));
    if (path.isEmpty())
        return;
    qint64 others = 0;
    for (const Attachment& attachment : std::as_const(attachmentRows))
        others += attachment.data.size();
    QFile file(path);
    QString problem = Entry::attachmentSizeProblem(QFileInfo(path).size(), others);
    QByteArray data;
    if (problem.isEmpty()) {
        if (!file.open(QIODevice::ReadOnly)) {
            problem = tr("The file \"%1\" cannot be read: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        } else {
            // A file that grew since it was measured is measured again.
            data = file.read(Entry::attachmentLimit + 1);
            problem = Entry::attachmentSizeProblem(data.size(), others);
        }
    }
    if (!problem.isEmpty()) {
        wipeSecret(data);
        QMessageBox::warning(this, QStringLiteral("Quillmarte"), problem, QMessageBox::Ok);
        return;
    }
    attachmentRows.append({QFileInfo(path).fileName(), data});
    attachmentsChanged = true;
    markChanged();
    showAttachments(int(attachmentRows.size()) - 1);
}

void AddNewEntry::saveAttachment()
{
    const int row = currentAttachment();
    if (row < 0)
        return;
    const Attachment& attachment = attachmentRows.at(row);
    const QString path = fileChooser
                             ? fileChooser(this, FileChoice::Save, attachment.name)
                             : QFileDialog::getSaveFileName(this, tr("Save Attachment As"), attachment.name);
    if (path.isEmpty())
        return;
    const QString failure = writeOwnerOnly(path, attachmentRows.at(row).data);
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"),
                             tr("The attachment could not be saved to \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), failure),
                             QMessageBox::Ok);
    }
}

// The desktop's program needs a file: the copy lies in a folder of its own
// inside a folder only the user can reach, and goes when the editor closes.
void AddNewEntry::openAttachment()
{
    const int row = currentAttachment();
    if (row < 0)
        return;
    const Attachment& attachment = attachmentRows.at(row);
    const QString parent = openedCopiesFolder();
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("open-XXXXXX")));
    QString failure;
    QString path;
    if (parent.isEmpty() || !folder->isValid()) {
        failure = tr("There is no folder that only you can reach.");
    } else {
        QString name = QFileInfo(attachment.name).fileName();
        if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
            name = QStringLiteral("attachment");
        path = folder->filePath(name);
        failure = writeOwnerOnly(path, attachment.data);
    }
    if (!failure.isEmpty()) {
        QMessageBox::warning(
            this, QStringLiteral("Quillmarte"),
            tr("The attachment \"%1\" could not be opened: %2").arg(attachment.name, failure),
            QMessageBox::Ok);
        return;
    }
    openedCopies.push_back(std::move(folder));
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = fileOpener ? fileOpener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        QMessageBox::warning(this, QStringLiteral("Quillmarte"),
                             tr("No program opened the attachment \"%1\".").arg(attachment.name),
                             QMessageBox::Ok);
    }
}

void AddNewEntry::removeAttachment()
{
    const int row = currentAttachment();
    if (row < 0 || readOnly)
        return;
    wipeSecret(attachmentRows[row].data);
    attachmentRows.removeAt(row);
    attachmentsChanged = true;
    markChanged();
    showAttachments(std::min(row, int(attachmentRows.size()) - 1));
    if (!ui->buttonRemoveAttachment->isEnabled())
        ui->buttonAddAttachment->setFocus(Qt::OtherFocusReason);
}

namespace {

void removeCopiesIn(const QString& path)
{
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        overwriteAndRemove(dir.filePath(name));
    QDir(path).removeRecursively();
}

} // namespace

void AddNewEntry::removeOpenedCopies()
{
    for (const std::unique_ptr<QTemporaryDir>& folder : openedCopies) {
        removeCopiesIn(folder->path());
        folder->remove();
    }
    openedCopies.clear();
}

void AddNewEntry::removeLeftoverCopies()
{
    const QString parent = openedCopiesFolder();
    if (parent.isEmpty())
        return;
    const QDir dir(parent);
    for (const QString& name : dir.entryList({QStringLiteral("open-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        removeCopiesIn(dir.filePath(name));
}

// History and times

void AddNewEntry::setUpHistory(const Entry& shown)
{
    const std::pair<QLabel*, QDateTime> times[] = {{ui->labelCreated, shown.created()},
                                                   {ui->labelModified, shown.modified()}};
    for (const auto& [label, time] : times)
        label->setText(time.isValid() ? timeShown(time) : QString());
    ui->labelCreatedCaption->setVisible(shown.created().isValid());
    ui->labelCreated->setVisible(shown.created().isValid());
    ui->labelModifiedCaption->setVisible(shown.modified().isValid());
    ui->labelModified->setVisible(shown.modified().isValid());

    // Newest first: the version the user most likely wants back.
    QList<Entry> all = versions();
    for (qsizetype index = all.size() - 1; index >= 0; --index) {
        const Entry& version = all.at(index);
        const QString time =
            version.modified().isValid() ? timeShown(version.modified()) : tr("Time unknown");
        const QString title = version.title.isEmpty() ? DialogFrame::untitledEntryName() : version.title;
        auto* item = new QListWidgetItem(tr("%1 \u2013 %2").arg(time, title), ui->listHistory);
        item->setData(Qt::UserRole, int(index));
    }
    for (Entry& version : all)
        wipeEntry(version);
    if (ui->listHistory->count() > 0)
        ui->listHistory->setCurrentRow(0);
    const auto follow = [this] {
        const bool has = currentVersion() >= 0;
        ui->buttonShowVersion->setEnabled(has);
        ui->buttonRestoreVersion->setEnabled(has && !readOnly);
    };
    connect(ui->listHistory, &QListWidget::currentRowChanged, this, follow);
    follow();
    connect(ui->buttonShowVersion, &QPushButton::clicked, this, &AddNewEntry::showVersion);
    connect(ui->buttonRestoreVersion, &QPushButton::clicked, this, &AddNewEntry::restoreVersion);
    connect(ui->listHistory, &QListWidget::itemActivated, this, &AddNewEntry::showVersion);
}

QList<Entry> AddNewEntry::versions() const
{
    return Entry::fromJson(source).history();
}

int AddNewEntry::currentVersion() const
{
    const QListWidgetItem* item = ui->listHistory->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void AddNewEntry::showVersion()
{
    const int index = currentVersion();
    QList<Entry> all = versions();
    if (index < 0 || index >= all.size())
        return;
    const Entry& version = all.at(index);
    const QString time = version.modified().isValid() ? timeShown(version.modified()) : tr("Time unknown");
    {
        AddNewEntry view(tr("Earlier Version of %1").arg(time), true, version.toJson(), settings, this);
        view.makeReadOnly();
        view.setSecretCopier(secretCopier);
        view.setFileChooser(fileChooser);
        view.setFileOpener(fileOpener);
        view.exec();
    }
    for (Entry& each : all)
        wipeEntry(each);
}

void AddNewEntry::restoreVersion()
{
    const int index = currentVersion();
    QList<Entry> all = versions();
    if (index < 0 || index >= all.size() || readOnly)
        return;
    takeVersion(all.at(index));
    // The chosen version's strings are the form's now, wiped with it.
    for (qsizetype other = 0; other < all.size(); ++other) {
        if (other != index)
            wipeEntry(all[other]);
    }
    ui->tabWidget->setCurrentWidget(ui->formLayoutWidget);
    ui->lineEdit_Title->setFocus(Qt::OtherFocusReason);
}

// The form takes the version's values; what the version lacks, the form
// empties (but for the files), so that saving gives the version back.
void AddNewEntry::takeVersion(const Entry& version)
{
    ui->lineEdit_Title->setText(version.title);
    ui->lineEdit_Username->setText(version.user);
    ui->lineEdit_Password->setText(version.password);
    ui->lineEdit_Url->setText(version.url);
    ui->plainTextEditNotes->setPlainText(version.notes);
    ui->checkBoxPinned->setChecked(version.pinned);
    ui->checkBoxNeverInBrowser->setChecked(version.neverInBrowser());
    ui->lineEdit_Otp->setText(version.otp());
    ui->lineEdit_Tags->setText(version.tags().join(QStringLiteral(", ")));
    if (ui->lineEdit_Tags->text() == shownTags && !version.otherMembers.contains(Entry::tagsKey()))
        shownTags = QStringLiteral("\n"); // no text matches: the tags go as the version had them
    for (CustomField& field : fieldRows)
        wipeSecret(field.value);
    fieldRows = version.fields();
    fieldsChanged = true;
    showFields(fieldRows.isEmpty() ? -1 : 0);
    // Versions are kept without their files, so the entry's attachments stay
    // as they are, unless a version another writer kept has files of its own.
    if (version.otherMembers.contains(Entry::attachmentsKey())) {
        for (Attachment& attachment : attachmentRows)
            wipeSecret(attachment.data);
        attachmentRows = version.attachments();
        attachmentsChanged = true;
        showAttachments(attachmentRows.isEmpty() ? -1 : 0);
    }
    markChanged();
}

// An earlier version is shown in the same form, which takes no changes.
void AddNewEntry::makeReadOnly()
{
    readOnly = true;
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->setReadOnly(true);
    ui->plainTextEditNotes->setReadOnly(true);
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->checkBoxPinned), static_cast<QWidget*>(ui->checkBoxNeverInBrowser),
          static_cast<QWidget*>(ui->buttonGeneratePassword),
          static_cast<QWidget*>(ui->buttonGeneratorOptions)})
        widget->setEnabled(false);
    ui->tabWidget->removeTab(ui->tabWidget->indexOf(ui->tabHistory));
    ui->buttonBox->button(QDialogButtonBox::Save)->hide();
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Close"));
    showFieldDetail();
    showAttachmentButtons();
}

// Keys

void AddNewEntry::setUpKeys()
{
    const auto turn = [this](int by) {
        const int count = ui->tabWidget->count();
        ui->tabWidget->setCurrentIndex((ui->tabWidget->currentIndex() + by + count) % count);
    };
    const std::pair<QKeySequence, int> turns[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [keys, by] : turns) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [turn, by = by] { turn(by); });
    }
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &AddNewEntry::focusIntoPage);
    for (auto [table, remove] : {std::pair{ui->tableFields, &AddNewEntry::removeField},
                                 std::pair{ui->tableAttachments, &AddNewEntry::removeAttachment}}) {
        auto* shortcut = new QShortcut(QKeySequence::Delete, table);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, remove);
    }
}

// A page turned while the focus was on the page before (by Ctrl+Tab or a
// tab's mnemonic) takes the focus to its first control; on the tab bar
// the focus stays, so that the arrows go on turning.
void AddNewEntry::focusIntoPage()
{
    QWidget* page = ui->tabWidget->currentWidget();
    QWidget* focus = QApplication::focusWidget();
    if (!page || focus == ui->tabWidget->tabBar() || (focus && page->isAncestorOf(focus)))
        return;
    for (QWidget* next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(page) &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void AddNewEntry::wipeHeld(bool showing)
{
    for (CustomField& field : fieldRows)
        wipeSecret(field.value);
    fieldRows.clear();
    for (Attachment& attachment : attachmentRows)
        wipeSecret(attachment.data);
    attachmentRows.clear();
    source = QJsonObject();
    removeOpenedCopies();
    // While the dialog goes its tables may be half gone; at a lock they
    // are emptied with the rows.
    if (!showing)
        return;
    showFields(-1);
    showAttachments(-1);
    ui->listHistory->clear();
}

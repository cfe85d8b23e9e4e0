#include "dialogs/addnewentry.h"

#include "dialogs/dialogframe.h"
#include "dialogs/generatoroptionsdialog.h"
#include "dialogs/lockclose.h"
#include "dialogs/qrcodedialog.h"
#include "ui_addnewentry.h"
#include "vault/secretwipe.h"
#include "vault/settingskeys.h"
#include "vault/totp.h"
#include "vault/wordlist.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <limits>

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
    // ends with Save, then Cancel, wherever they stand.
    QPushButton* save = ui->buttonBox->button(QDialogButtonBox::Save);
    setTabOrder(ui->checkBoxPinned, save);
    setTabOrder(save, ui->buttonBox->button(QDialogButtonBox::Cancel));

    if (editMode) {
        const Entry shown = Entry::fromJson(entry);
        ui->buttonBox->button(QDialogButtonBox::Save)->setText(tr("Edit"));
        ui->lineEdit_Title->setText(shown.title);
        ui->lineEdit_Username->setText(shown.user);
        ui->lineEdit_Password->setText(shown.password);
        ui->lineEdit_Url->setText(shown.url);
        ui->plainTextEditNotes->setPlainText(shown.notes);
        ui->checkBoxPinned->setChecked(shown.pinned);
        storedOtp = shown.otp();
        ui->lineEdit_Otp->setText(storedOtp);
    }

    // What the entry held is not a change; every edit from here on is.
    const auto changed = [this] { userChanged = true; };
    for (QLineEdit* field : {ui->lineEdit_Title, ui->lineEdit_Username, ui->lineEdit_Password,
                             ui->lineEdit_Url, ui->lineEdit_Otp})
        connect(field, &QLineEdit::textChanged, this, changed);
    connect(ui->plainTextEditNotes, &QPlainTextEdit::textChanged, this, changed);
    connect(ui->checkBoxPinned, &QCheckBox::toggled, this, changed);
    LockClose::mark(this, [this] { secretFields.wipe(); });

    ValidateFields();
    updateOtpCode();
}

AddNewEntry::~AddNewEntry() = default;

bool AddNewEntry::canSave() const
{
    return ui->buttonBox->button(QDialogButtonBox::Save)->isEnabled() && !otpRefused();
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
    if (otpChanged())
        entry.setOtp(GetOtp().trimmed());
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
    QDialog::accept();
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

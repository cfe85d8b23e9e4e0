#include "dialogs/masterpassworddialog.h"

#include "app/settingskeys.h"
#include "platform/onscreenkeyboard.h"
#include "ui_masterpassworddialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QStringList>

namespace {

const QString filledFieldStyle = QStringLiteral("QLineEdit[text = \"\"]{ color:#E0E1E3; }");
const QString emptyFieldStyle = QStringLiteral("QLineEdit[text = \"\"]{ color:gray; }");

} // namespace

MasterPasswordDialog::MasterPasswordDialog(const QString& dataLocation, QSettings* settings,
                                           bool newPassphraseMode, bool lockCancel, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogMasterPassword>()), settings(settings),
      newPassphraseMode(newPassphraseMode)
{
    ui->setupUi(this);
    fitHeaderText();

    // The close button has a hint of its own on X11; on Windows it goes with
    // the system menu.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowFlags(windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
    setFixedSize(size());

    connect(ui->lineEditMasterPassphrase, &QLineEdit::textChanged, this,
            &MasterPasswordDialog::PassphraseFieldChanged);

    if (newPassphraseMode) {
        connect(ui->lineEditMasterPassphraseAgain, &QLineEdit::textChanged, this,
                &MasterPasswordDialog::PassphraseFieldChanged);
        ui->comboBoxProfiles->insertItem(0, dataLocation);
        ui->comboBoxProfiles->setEnabled(false);
    } else {
        ui->lineEditMasterPassphraseAgain->hide();
        ui->label_MasterPassphraseAgain->hide();
        fillProfiles(dataLocation);
    }

    if (lockCancel)
        ui->cancelButton->setEnabled(false);

    closable = true;
    ui->pushButtonExit->setEnabled(true);

    PassphraseFieldChanged();
    // Typing starts in the passphrase field, not in the profile list that
    // leads the tab order.
    ui->lineEditMasterPassphrase->setFocus();

    setOnScreenKeyboard(platform::systemOnScreenKeyboard());
}

MasterPasswordDialog::~MasterPasswordDialog() = default;

// The header strip has a fixed width; with a wider desktop font its two bold
// lines would be cut, so the font steps down until they fit beside the icon.
void MasterPasswordDialog::fitHeaderText()
{
    // Measured with the application's style sheet in force, as it will be shown.
    ui->label->ensurePolished();
    ui->label_4->ensurePolished();
    QLayout* strip = ui->verticalLayoutWidget_2->layout();
    strip->activate();
    // A font set directly would be overridden by an application style sheet;
    // one set through the label's own sheet holds under both looks.
    qreal pointSize = ui->label->font().pointSizeF();
    while (ui->label->width() < ui->label->sizeHint().width() && pointSize > 6.0) {
        pointSize -= 0.5;
        ui->label->setStyleSheet(QStringLiteral("QLabel { font-size: %1pt; }").arg(pointSize));
        strip->invalidate();
        strip->activate();
    }
}

// The current location comes first; registered profiles follow in their
// stored order, each once, and only while their folder exists. Locations are
// compared as typed, so paths differing in letter case are different profiles.
void MasterPasswordDialog::fillProfiles(const QString& dataLocation)
{
    ui->comboBoxProfiles->insertItem(0, dataLocation);
    const QStringList profiles =
        settings ? settings->value(SettingsKeys::Profiles).toStringList() : QStringList();
    for (const QString& path : profiles) {
        if (!QFileInfo(path).isDir())
            continue;
        if (ui->comboBoxProfiles->findText(path, Qt::MatchFixedString | Qt::MatchCaseSensitive) != -1)
            continue;
        ui->comboBoxProfiles->insertItem(ui->comboBoxProfiles->count(), path);
    }
}

QString MasterPasswordDialog::passphrase() const
{
    return ui->lineEditMasterPassphrase->text();
}

QString MasterPasswordDialog::selectedProfile() const
{
    return ui->comboBoxProfiles->currentText();
}

void MasterPasswordDialog::disableExit()
{
    ui->pushButtonExit->setEnabled(false);
}

void MasterPasswordDialog::setClosable(bool closable)
{
    this->closable = closable;
}

void MasterPasswordDialog::setOnScreenKeyboard(std::unique_ptr<platform::OnScreenKeyboard> keyboard)
{
    onScreenKeyboard = std::move(keyboard);
    ui->pushButtonVirtualKeyboard->setVisible(onScreenKeyboard && onScreenKeyboard->isAvailable());
}

void MasterPasswordDialog::keyPressEvent(QKeyEvent* event)
{
    if (!closable && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MasterPasswordDialog::accept()
{
    QDialog::accept();
}

// Cancel, Escape and every close request end up here.
void MasterPasswordDialog::reject()
{
    if (!closable)
        return;
    QDialog::reject();
}

void MasterPasswordDialog::PassphraseFieldChanged()
{
    const QString typed = ui->lineEditMasterPassphrase->text();
    if (newPassphraseMode)
        ui->okButton->setEnabled(!typed.isEmpty() && typed == ui->lineEditMasterPassphraseAgain->text());
    else
        ui->okButton->setEnabled(!typed.isEmpty());

    if (settings && settings->value(SettingsKeys::DarkThemeEnabled, false).toBool()) {
        for (QLineEdit* field : {ui->lineEditMasterPassphrase, ui->lineEditMasterPassphraseAgain})
            field->setStyleSheet(field->text().isEmpty() ? emptyFieldStyle : filledFieldStyle);
    }
}

// Quitting closes the dialog through reject(), which must let it go now.
void MasterPasswordDialog::exitQuillmarte()
{
    closable = true;
    QCoreApplication::quit();
}

void MasterPasswordDialog::showVirtualKeyboard()
{
    if (onScreenKeyboard)
        onScreenKeyboard->launch();
}

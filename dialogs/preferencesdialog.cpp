// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/preferencesdialog.h"

#include "dialogs/dialogframe.h"
#include "dialogs/hostkeyquestion.h"
#include "sync/sshsync.h"
#include "ui_preferencesdialog.h"
#include "vault/database.h"
#include "vault/datalocation.h"
#include "vault/settingskeys.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {

// The narrowest the fields beside the labels may become, wide enough for a
// few folders of the data location.
constexpr int minimumFieldWidth = 160;

// Holds the replacement folder chooser in a static made on first use, which all dialogs share. It
// is returned by reference so that setFolderChooser() can assign to it, and chooseFolder() looks
// at it on each call, so a change also reaches a dialog that is already open.
PreferencesDialog::FolderChooser& folderChooser()
{
    static PreferencesDialog::FolderChooser chooser;
    return chooser;
}

// Returns the chosen folder, or an empty string when the user cancels, which selectDataPath()
// takes as "keep the old path".
QString chooseFolder(QWidget* parent, const QString& startFolder)
{
    if (folderChooser())
        return folderChooser()(parent, startFolder);
    return QFileDialog::getExistingDirectory(parent, PreferencesDialog::tr("Choose Folder"), startFolder,
                                             QFileDialog::ShowDirsOnly);
}

// Shared by all dialogs in the same way as folderChooser(). The three functions below each test
// only their own member, so a writer that sets just one of them leaves the other two steps to
// BrowserManifests.
PreferencesDialog::ManifestWriter& manifestWriter()
{
    static PreferencesDialog::ManifestWriter writer;
    return writer;
}

QList<BrowserManifests::Conflict> manifestConflicts()
{
    if (manifestWriter().conflicts)
        return manifestWriter().conflicts();
    return BrowserManifests::conflicts(BrowserManifests::proxyProgramPath());
}

bool writeManifests(bool replaceOthers, QString* reason)
{
    if (manifestWriter().install)
        return manifestWriter().install(replaceOthers, reason);
    return BrowserManifests::install(BrowserManifests::proxyProgramPath(), replaceOthers, reason);
}

void eraseManifests()
{
    if (manifestWriter().remove)
        manifestWriter().remove();
    else
        BrowserManifests::remove(BrowserManifests::proxyProgramPath());
}

} // namespace

// Fills the form from the stored settings, with a default for each number that is not stored yet.
// A stored number outside a spin box's range is clamped by the box, and accept() then writes the
// clamped value back.
PreferencesDialog::PreferencesDialog(QSettings* settings, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PreferencesDialog>()), settings(settings)
{
    ui->setupUi(this);
    // The server fields stand in a form, so that the labels of every language
    // fit beside their fields.
    auto* serverForm = new QFormLayout(ui->groupBoxSSH);
    // A widget added without a field spans both columns of the form.
    serverForm->addRow(ui->label_7);
    serverForm->addRow(ui->label_4, ui->lineEditSSHuser);
    serverForm->addRow(ui->label_6, ui->spinBoxSSHport);
    serverForm->addRow(ui->label_5, ui->lineEditSSHserver);
    makeRoomForLabels();

    DialogFrame::removeCloseButton(this);

    ui->lineEditDataLocation->setText(DataLocation::current(*settings));
    ui->spinBox_LockInterval->setValue(
        settings->value(SettingsKeys::LockInterval, SettingsKeys::DefaultLockIntervalMinutes).toInt());
    ui->spinBoxPasswordLength->setValue(
        settings->value(SettingsKeys::PasswordLength, SettingsKeys::DefaultPasswordLength).toInt());
    ui->spinBoxClipboardSeconds->setValue(
        settings->value(SettingsKeys::ClipboardClearSeconds, SettingsKeys::DefaultClipboardClearSeconds)
            .toInt());
    ui->groupBoxSSH->setChecked(settings->value(SettingsKeys::SSHenabled, false).toBool());
    // With synchronisation on, OK starts disabled; validateSshFields() enables it when it finds
    // both the server and the user filled in.
    if (ui->groupBoxSSH->isChecked())
        ui->okButton->setEnabled(false);
    ui->spinBoxSSHport->setValue(
        settings->value(SettingsKeys::SSHport, SettingsKeys::DefaultSshPort).toInt());
    ui->checkBoxBrowserIntegration->setChecked(
        settings->value(SettingsKeys::BrowserIntegrationEnabled, false).toBool());
    ui->lineEditSSHserver->setText(settings->value(SettingsKeys::SSHserver).toString());
    ui->lineEditSSHuser->setText(settings->value(SettingsKeys::SSHuser).toString());

    // Comes after makeRoomForLabels(), so that the widened size is the one fixed; a resize made
    // after this could no longer make the dialog wider.
    setFixedSize(size());
}

// Defined here because the header only declares the Ui class, and the unique_ptr needs the
// complete type to delete it.
PreferencesDialog::~PreferencesDialog() = default;

// The form has fixed places sized for the English labels. Where a language's
// labels are longer, the dialog grows by what they need, so the fields keep
// their width; the English form stays as it is.
void PreferencesDialog::makeRoomForLabels()
{
    int labelsWidth = 0;
    for (const QLabel* label : {ui->label, ui->label_2, ui->label_3, ui->labelClipboardSeconds})
        labelsWidth = std::max(labelsWidth, label->sizeHint().width());
    // A layout can report a negative spacing when it has no single value of its own; that counts
    // as 0.
    const int spacing = std::max(0, ui->formLayout->horizontalSpacing());
    // With a widest label of 200, a spacing of 6 and a form 340 wide, the need is 200 + 6 + 160 =
    // 366, so extra is 26. A form of 366 or wider gives 0 and nothing moves.
    const int extra = std::max(0, labelsWidth + spacing + minimumFieldWidth - ui->formLayoutWidget->width());
    if (extra == 0)
        return;
    // These blocks keep their left edge and grow, while those in the next loop shift by the same
    // amount, so the gaps between them stay as designed.
    for (QWidget* widened :
         {ui->formLayoutWidget, ui->verticalLayoutWidget_2, ui->verticalLayoutWidgetBrowser})
        widened->resize(widened->width() + extra, widened->height());
    for (QWidget* moved : {ui->verticalLayoutWidget, ui->layoutWidget})
        moved->move(moved->x() + extra, moved->y());
    resize(width() + extra, height());
}

QString PreferencesDialog::dataLocation() const
{
    return ui->lineEditDataLocation->text();
}

int PreferencesDialog::lockIntervalMs() const
{
    // Reads the box and not the setting, so it gives the value shown even before accept() has
    // stored it. The setting itself holds the minutes as entered.
    return ui->spinBox_LockInterval->value() * SettingsKeys::MillisecondsPerMinute;
}

void PreferencesDialog::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void PreferencesDialog::setManifestWriter(ManifestWriter writer)
{
    manifestWriter() = std::move(writer);
}

QString PreferencesDialog::replaceOtherProgramQuestion(const QString& program)
{
    return tr("The browser is set to use %1 for this extension. Let Quillmarte serve it instead?")
        .arg(program);
}

// A program named by several browsers' manifests is asked about once. The
// others' manifests are replaced only when the user lets every one go.
bool PreferencesDialog::installManifests()
{
    // Conflicts naming programs A, A and B lead to two questions, one for A and one for B.
    QStringList programs;
    for (const BrowserManifests::Conflict& conflict : manifestConflicts())
        if (!programs.contains(conflict.program))
            programs.append(conflict.program);
    // Starts true only when there is something to replace; a single answer other than Yes turns it
    // off for all the programs. The loop still asks about the rest after a No.
    bool replaceOthers = !programs.isEmpty();
    for (const QString& program : std::as_const(programs)) {
        QMessageBox question(this);
        question.setIcon(QMessageBox::Question);
        question.setWindowTitle(QStringLiteral("Quillmarte"));
        question.setText(replaceOtherProgramQuestion(QDir::toNativeSeparators(program)));
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        question.setDefaultButton(QMessageBox::No);
        if (question.exec() != QMessageBox::Yes)
            replaceOthers = false;
    }
    QString reason;
    // Runs even when the user refused, with replaceOthers false. A refusal is therefore no failure
    // by itself: only the writer's result decides what is returned.
    if (writeManifests(replaceOthers, &reason))
        return true;
    QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                          tr("Browser integration could not be turned on.") + QLatin1Char('\n') + reason,
                          QMessageBox::Ok);
    return false;
}

void PreferencesDialog::validateSshFields()
{
    // OK is available when synchronisation is off, or when server and user are both filled in. A
    // server with an empty user keeps it disabled.
    const bool enabled = !ui->groupBoxSSH->isChecked() ||
                         (!ui->lineEditSSHserver->text().isEmpty() && !ui->lineEditSSHuser->text().isEmpty());
    ui->okButton->setEnabled(enabled);
}

void PreferencesDialog::sshUserFieldChanged()
{
    validateSshFields();
}

void PreferencesDialog::sshServerFieldChanged()
{
    validateSshFields();
}

void PreferencesDialog::sshGroupBoxToggled()
{
    if (ui->groupBoxSSH->isChecked())
        validateSshFields();
    else
        ui->okButton->setEnabled(true);
}

void PreferencesDialog::selectDataPath()
{
    const QString folder = chooseFolder(this, ui->lineEditDataLocation->text());
    // The chosen folder gets a closing slash, so "/home/me/vault" is stored as "/home/me/vault/".
    // accept() compares paths as plain text, so the spelling decides whether a profile counts as
    // known.
    if (!folder.isEmpty())
        ui->lineEditDataLocation->setText(folder + QLatin1Char('/'));
}

// Creates the folder first: if that fails, the dialog stays open and no setting has been touched.
// Then it registers a new profile, stores the fields, and brings the browser manifests into line
// before closing.
void PreferencesDialog::accept()
{
    const QString path = ui->lineEditDataLocation->text();
    if (!makeDataFolder(path)) {
        QMessageBox::critical(this, QStringLiteral("Quillmarte"),
                              tr("Unable to create path %1.\n Abort.").arg(path));
        return;
    }

    QStringList profiles = settings->value(SettingsKeys::Profiles).toStringList();
    // Only a path missing from the list sets one of the two flags, never both; for a known profile
    // they stay false. The caller reads them through newLocalProfile() and remoteProfileFound().
    if (!profiles.contains(path, Qt::CaseSensitive)) {
        profiles.append(path);
        settings->setValue(SettingsKeys::Profiles, profiles);
        // The check runs with the server settings stored before this dialog.
        if (SshSync::enabledIn(*settings)) {
            SshSync sync(settings, hostKeyQuestion(this));
            if (sync.remoteFileExists(Database::vaultFilePath(path)))
                m_remoteProfileFound = true;
            else
                m_newLocalProfile = true;
        } else {
            m_newLocalProfile = true;
        }
    }

    // These writes must stay below the remote check, which would otherwise run against the server
    // just typed in.
    settings->setValue(SettingsKeys::DatafileLocation, path);
    settings->setValue(SettingsKeys::LockInterval, ui->spinBox_LockInterval->value());
    settings->setValue(SettingsKeys::PasswordLength, ui->spinBoxPasswordLength->value());
    settings->setValue(SettingsKeys::ClipboardClearSeconds, ui->spinBoxClipboardSeconds->value());
    settings->setValue(SettingsKeys::SSHuser, ui->lineEditSSHuser->text());
    settings->setValue(SettingsKeys::SSHport, ui->spinBoxSSHport->value());
    settings->setValue(SettingsKeys::SSHserver, ui->lineEditSSHserver->text());
    settings->setValue(SettingsKeys::SSHenabled, ui->groupBoxSSH->isChecked());

    // The manifests change only when the setting does; one that could not
    // be written leaves the integration off.
    const bool wasServing = settings->value(SettingsKeys::BrowserIntegrationEnabled, false).toBool();
    bool serving = ui->checkBoxBrowserIntegration->isChecked();
    // installManifests() runs only on a change from off to on. If it fails, the box is unticked
    // and "off" is stored, but the other settings stay saved and the dialog still closes as
    // accepted. When the setting is unchanged, neither branch runs.
    if (serving && !wasServing && !installManifests()) {
        serving = false;
        ui->checkBoxBrowserIntegration->setChecked(false);
    } else if (!serving && wasServing) {
        eraseManifests();
    }
    settings->setValue(SettingsKeys::BrowserIntegrationEnabled, serving);

    QDialog::accept();
}

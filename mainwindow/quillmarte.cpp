#include "mainwindow/quillmarte.h"

#include "app/settingskeys.h"
#include "platform/sessionnotification.h"
#include "ui_quillmarte.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString defaultDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillmarte/");
}

} // namespace

Quillmarte::Quillmarte(bool darkTheme, QWidget* parent) : QMainWindow(parent), ui(new Ui::QuillmarteClass)
{
    ui->setupUi(this);

    if (darkTheme) {
        ui->actionNew->setIcon(QIcon(QStringLiteral(":/quillmarte/icons/dark/new.png")));
        ui->actionEdit->setIcon(QIcon(QStringLiteral(":/quillmarte/icons/dark/edit.png")));
        ui->actionClone->setIcon(QIcon(QStringLiteral(":/quillmarte/icons/dark/clone.png")));
        ui->actionCopyPassword->setIcon(QIcon(QStringLiteral(":/quillmarte/icons/dark/password-copy.png")));
        ui->actionCopyUsername->setIcon(QIcon(QStringLiteral(":/quillmarte/icons/dark/username-copy.png")));
        ui->actionEncrypt->setIcon(QIcon(QStringLiteral(":/quillmarte/icons/dark/protect.png")));
    }
    settings.setValue(SettingsKeys::DarkThemeEnabled, darkTheme);

    ui->lineEditSearch->setPlaceholderText(QStringLiteral("Type to search"));
    restoreGeometry(settings.value(SettingsKeys::Geometry).toByteArray());

    dataLocation = settings.value(SettingsKeys::DatafileLocation, defaultDataLocation()).toString();
    if (!settings.contains(SettingsKeys::Profiles))
        settings.setValue(SettingsKeys::Profiles, QStringList{dataLocation});

    entryCountLabel = new QLabel;
    setWindowTitle(QStringLiteral("Quillmarte - ") + dataLocation);
    statusBar()->addPermanentWidget(entryCountLabel, 0);
    ui->listWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    rebuildProfilesMenu();

    connect(ui->listWidget, &QListWidget::itemDoubleClicked, this, &Quillmarte::listItemDoubleClicked);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &Quillmarte::listItemClicked);
    connect(ui->listWidget, &QListWidget::itemSelectionChanged, this, &Quillmarte::listItemSelectionChanged);
    connect(ui->listWidget, &QListWidget::customContextMenuRequested, this, &Quillmarte::showContextMenu);

    for (QAction* action : {ui->actionDelete, ui->actionCopyPassword, ui->actionCopyUsername,
                            ui->actionOpen_in_Browser, ui->actionEdit, ui->actionClone})
        action->setEnabled(false);

    platform::registerSessionNotification(winId());
    lockState.setLocked(true);
}

Quillmarte::~Quillmarte()
{
    delete entryCountLabel;
    platform::unregisterSessionNotification(winId());
}

void Quillmarte::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, &Quillmarte::PostActivate);
}

void Quillmarte::closeEvent(QCloseEvent* event)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (const char16_t* passphrase = unprotectPassphrase())
        lockVault(passphrase);
    else
        protectPassphrase();
    settings.setValue(SettingsKeys::Geometry, saveGeometry());
    settings.setValue(SettingsKeys::DatafileLocation, dataLocation);
    QApplication::restoreOverrideCursor();
    QMainWindow::closeEvent(event);
}

void Quillmarte::exitQuillmarte()
{
    close();
}

bool Quillmarte::eventFilter(QObject* watched, QEvent* event)
{
    return QMainWindow::eventFilter(watched, event);
}

// Entry, profile and dialog commands arrive with their own features.
void Quillmarte::addNewEntry() {}
void Quillmarte::listItemDoubleClicked(QListWidgetItem*) {}
void Quillmarte::listItemClicked(QListWidgetItem*) {}
void Quillmarte::deleteSelectedItem() {}
void Quillmarte::listItemSelectionChanged() {}
void Quillmarte::copyUsername() {}
void Quillmarte::copyPassword() {}
void Quillmarte::openInBrowser() {}
void Quillmarte::showPreferences() {}
void Quillmarte::editEntry() {}
void Quillmarte::cloneEntry() {}
void Quillmarte::showContextMenu(const QPoint&) {}
void Quillmarte::searchChanged() {}
void Quillmarte::exportEntries() {}
void Quillmarte::importEntries() {}
void Quillmarte::findDuplicates() {}
void Quillmarte::showAbout() {}
void Quillmarte::openHomepage() {}
void Quillmarte::changeProfile(QString) {}
void Quillmarte::rebuildProfilesMenu() {}
void Quillmarte::populateEntryList() {}

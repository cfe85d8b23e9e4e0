// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/quillmarte.h"

#include "app/idlefilter.h"
#include "app/pngimage.h"
#include "browser/browserserver.h"
#include "dialogs/dialogframe.h"
#include "mainwindow/browserbridge.h"
#include "mainwindow/entrylistkeys.h"
#include "mainwindow/secretclipboard.h"
#include "mainwindow/serversync.h"
#include "mainwindow/tagtree.h"
#include "platform/sessionnotification.h"
#include "ui_quillmarte.h"
#include "vault/datalocation.h"
#include "vault/entrysearch.h"
#include "vault/settingskeys.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The style greys a disabled icon by desaturating and lightening it, which
// on a dark tool bar makes it look brighter than an enabled one; in the dark
// look every tool-bar icon is dimmed instead.
QIcon withDimmedDisabled(QIcon icon)
{
    // Adds a disabled variant for each size the icon has; an icon without sizes comes back
    // unchanged.
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap normal = icon.pixmap(size);
        QPixmap dimmed(normal.size());
        // size() counts device pixels, so the copy needs the same ratio to be covered exactly: 64
        // pixels at ratio 2 are drawn as 32 units. A new pixmap has undefined content, hence the
        // transparent fill before painting.
        dimmed.setDevicePixelRatio(normal.devicePixelRatio());
        dimmed.fill(Qt::transparent);
        QPainter painter(&dimmed);
        // Scales the alpha of what is drawn: 200 becomes 70.
        painter.setOpacity(0.35);
        painter.drawPixmap(0, 0, normal);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(dimmed, QIcon::Disabled);
    }
    return icon;
}

} // namespace

Quillmarte::Quillmarte(bool darkTheme, QWidget* parent) : QMainWindow(parent), ui(new Ui::QuillmarteClass)
{
    ui->setupUi(this);

    // Set here rather than in the form, which would have Qt guess each file's
    // format (see PngImage).
    setWindowIcon(PngImage::icon(QStringLiteral(":/quillmarte/icons/quillmarte.png")));
    const QString iconFolder =
        darkTheme ? QStringLiteral(":/quillmarte/icons/dark/") : QStringLiteral(":/quillmarte/icons/");
    const struct
    {
        QAction* action;
        QString name;
    } actionIcons[] = {
        {ui->actionNew, QStringLiteral("new")},
        {ui->actionEdit, QStringLiteral("edit")},
        {ui->actionClone, QStringLiteral("clone")},
        {ui->actionCopyPassword, QStringLiteral("password-copy")},
        {ui->actionCopyUsername, QStringLiteral("username-copy")},
        {ui->actionEncrypt, QStringLiteral("protect")},
    };
    for (const auto& entry : actionIcons) {
        const QIcon icon = PngImage::icon(iconFolder + entry.name + QStringLiteral(".png"));
        entry.action->setIcon(darkTheme ? withDimmedDisabled(icon) : icon);
    }
    // Delete keeps its light icon, which is red and reads well on dark.
    const QIcon deleteIcon = PngImage::icon(QStringLiteral(":/quillmarte/icons/delete.png"));
    ui->actionDelete->setIcon(darkTheme ? withDimmedDisabled(deleteIcon) : deleteIcon);
    settings.setValue(SettingsKeys::DarkThemeEnabled, darkTheme);

    // The tool bar shows icons only: a screen reader says each button's name
    // and, asked for more, what it does.
    const struct
    {
        QAction* action;
        QString name;
        QString description;
    } toolBarButtons[] = {
        {ui->actionNew, tr("New entry"), tr("Opens the editor for a new entry")},
        {ui->actionEdit, tr("Edit entry"), tr("Opens the selected entry in the editor")},
        {ui->actionClone, tr("Clone entry"), tr("Adds a copy of the selected entry")},
        {ui->actionDelete, tr("Delete entry"), tr("Deletes the selected entry after asking")},
        {ui->actionCopyPassword, tr("Copy password"),
         tr("Copies the password of the selected entry to the clipboard")},
        {ui->actionCopyUsername, tr("Copy username"),
         tr("Copies the username of the selected entry to the clipboard")},
        {ui->actionEncrypt, tr("Encrypt and lock"),
         tr("Saves the entries, locks the vault and minimises the window")},
    };
    for (const auto& button : toolBarButtons) {
        QWidget* widget = ui->mainToolBar->widgetForAction(button.action);
        widget->setAccessibleName(button.name);
        widget->setAccessibleDescription(button.description);
    }
    // Shown when the window is too narrow for every button.
    if (auto* more = ui->mainToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More tool bar buttons"));
    DialogFrame::nameClearButtons(this);

    ui->lineEditSearch->setPlaceholderText(tr("Type to search"));
    ui->lineEditSearch->setToolTip(EntrySearch::help());
    // Without a stored place the window opens in the middle of the screen,
    // placed by the program, so that the dialogs centred on it are placed
    // before any window manager has moved it.
    if (!restoreGeometry(settings.value(SettingsKeys::Geometry).toByteArray()))
        move(screen()->availableGeometry().center() - rect().center());

    vault.setDataLocation(DataLocation::current(settings));
    if (!settings.contains(SettingsKeys::Profiles))
        settings.setValue(SettingsKeys::Profiles, QStringList{vault.dataLocation()});

    secretClipboard = new SecretClipboard(&settings, this);
    entryCountLabel = new QLabel;
    setWindowTitle(QStringLiteral("Quillmarte - ") + vault.dataLocation());
    statusBar()->addPermanentWidget(entryCountLabel, 0);
    ui->listWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    profileGroup = new QActionGroup(this);
    rebuildProfilesMenu();

    connect(ui->listWidget, &QListWidget::itemDoubleClicked, this, &Quillmarte::listItemDoubleClicked);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &Quillmarte::listItemClicked);
    connect(ui->listWidget, &QListWidget::itemSelectionChanged, this, &Quillmarte::listItemSelectionChanged);
    connect(ui->listWidget, &QListWidget::customContextMenuRequested, this, &Quillmarte::showContextMenu);

    auto* keys = new EntryListKeys(ui->lineEditSearch, ui->listWidget, this);
    connect(keys, &EntryListKeys::openRequested, this, &Quillmarte::editEntry);
    connect(keys, &EntryListKeys::copyRequested, this, &Quillmarte::copyPassword);
    keys->takeShortcut(ui->actionCopyUsername, [this] { copyUsername(); });
    keys->takeShortcut(ui->actionCopyTOTP, [this] { copyTotp(); });
    connect(ui->actionCopyTOTP, &QAction::triggered, this, &Quillmarte::copyTotp);

    tagTree = new TagTree(ui->treeTags, ui->lineEditSearch, ui->listWidget, this);
    connect(tagTree, &TagTree::chosenTagChanged, this, &Quillmarte::searchChanged);
    // A wider window widens the list; the tags keep their width.
    ui->splitterEntries->setStretchFactor(0, 0);
    ui->splitterEntries->setStretchFactor(1, 1);

    for (QAction* action : {ui->actionDelete, ui->actionCopyPassword, ui->actionCopyUsername,
                            ui->actionOpen_in_Browser, ui->actionEdit, ui->actionClone, ui->actionCopyTOTP})
        action->setEnabled(false);

    serverSync = std::make_unique<ServerSync>(this, statusBar(), &settings);
    serverSync->setLockAction(ui->actionEncrypt);

    browserBridge = std::make_unique<BrowserBridge>(*this);
    m_browserServer = std::make_unique<BrowserServer>(*browserBridge);

    platform::registerSessionNotification(winId());
    lockState.setLocked(true);
    updateVaultActions();
}

Quillmarte::~Quillmarte()
{
    m_browserServer->stop();
    delete entryCountLabel;
    platform::unregisterSessionNotification(winId());
}

void Quillmarte::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The browsers are served once the window is up, never before it shows;
    // the unlock dialog's own loop starts it.
    if (!browserStartQueued) {
        browserStartQueued = true;
        QTimer::singleShot(0, this, &Quillmarte::applyBrowserIntegration);
    }
    QTimer::singleShot(0, this, &Quillmarte::PostActivate);
}

void Quillmarte::applyBrowserIntegration()
{
    const bool wanted = settings.value(SettingsKeys::BrowserIntegrationEnabled, false).toBool();
    if (!wanted) {
        m_browserServer->stop();
        return;
    }
    if (m_browserServer->isRunning())
        return;
    QString reason;
    if (!m_browserServer->start(&reason))
        statusBar()->showMessage(tr("Browsers cannot be served: %1").arg(reason));
    else if (!lockState.isLocked())
        m_browserServer->notifyUnlocked();
}

void Quillmarte::closeEvent(QCloseEvent* event)
{
    // The close's own save and upload wait for the transfer under way.
    if (serverSync->running()) {
        serverSync->cancel();
        serverSync->whenIdle(this, [this] { close(); });
        event->ignore();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!lockAtClose()) {
        QApplication::restoreOverrideCursor();
        event->ignore();
        return;
    }
    secretClipboard->takeBack();
    settings.setValue(SettingsKeys::Geometry, saveGeometry());
    settings.setValue(SettingsKeys::DatafileLocation, vault.dataLocation());
    QApplication::restoreOverrideCursor();
    QMainWindow::closeEvent(event);
}

void Quillmarte::exitQuillmarte()
{
    // Leaving goes through closeEvent() as well, so it can be put off or refused in the same way.
    close();
}

void Quillmarte::setIdleFilter(IdleFilter* filter)
{
    // The filter must not be null and keeps company with this window's own lock state by address,
    // so it must not use that state once the window is gone.
    idleFilter = filter;
    filter->setLockState(&lockState);
}

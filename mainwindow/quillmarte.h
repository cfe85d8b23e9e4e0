// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/vaultsession.h"
#include "vault/database.h"
#include "vault/lockstate.h"

#include <QMainWindow>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

class AddNewEntry;
class BrowserBridge;
class BrowserServer;
class CustomListWidgetItem;
class IdleFilter;
class SecretClipboard;
class ServerSync;
class TagTree;
class QActionGroup;
class QDateTime;
class QLabel;
class QListWidgetItem;
class QUrl;

namespace Ui {
class QuillmarteClass;
}

// The application's main window: owns the settings, the vault session (the
// entries and the master passphrase in custody) and the lock state, and
// drives the unlock and lock cycle from its window events.
class Quillmarte : public QMainWindow
{
    Q_OBJECT

public:
    explicit Quillmarte(bool darkTheme, QWidget* parent = nullptr);
    ~Quillmarte() override;

    LockState* lockStatePointer() { return &lockState; }
    QSettings* settingsObject() { return &settings; }
    QString currentDataLocation() const { return vault.dataLocation(); }
    Database& entryStore() { return database; }
    VaultSession& vaultSession() { return vault; }
    Ui::QuillmarteClass* form() const { return ui.get(); }

    // Replaces the passphrase in custody; a failure to protect it is shown.
    void setPassphrase(const QString& passphrase);

    // False when the save failed, which the user has been shown.
    bool saveVault();
    // The status text after a save that took in another writer's changes.
    static QString mergedChangesText();
    // False when the save failed: the vault then stays unlocked, with its
    // entries, and a minimised window is restored.
    bool lockVault();
    void openDataLocation(const QString& location);
    void populateEntryList();
    void addEntryItem(const EntryRecordPointer& entry);
    void createEntry(const QString& title, const QString& user, const QString& password, const QString& url,
                     bool pinned, const QString& notes);
    // Stores the entry under a fresh ID, adds its row and saves; false when
    // the save failed. `newId` gets the ID.
    bool createEntry(Entry entry, QString* newId = nullptr);
    // Stores `entry` under a fresh ID in place of the entry `replacedId`
    // names (none when empty), as the editor's Save stores an edit, and
    // saves. false, with the store and the list as they were, when the
    // vault is locked, the entry is gone or the save fails.
    bool storeEntry(Entry entry, const QString& replacedId, QString* newId);
    // Fetches the server's copy of the current location's vault beside it.
    void syncFromServer();
    void rebuildProfilesMenu();
    void addProfileAction(const QString& path);

    // Serves the browser extension while "BrowserIntegrationEnabled" is on;
    // a failure to serve is shown in the status bar.
    void applyBrowserIntegration();
    BrowserServer* browserServer() const { return m_browserServer.get(); }

    // Keeps the idle filter for the preferences and lends it the lock state.
    void setIdleFilter(IdleFilter* filter);

    // What "Open in Browser" and "Homepage..." hand the URL to; it answers
    // whether a browser took it. Empty means the desktop's default handler.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener);

    // Seconds since the Unix epoch, for the one-time codes Copy TOTP makes
    // and the times an added, edited or cloned entry gets; empty means the
    // system's clock.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    QDateTime now() const;

    // What export (save true) and import ask for their file name; empty means
    // the desktop's file dialogs.
    using FileChooser = std::function<QString(bool save)>;
    void setFileChooser(FileChooser chooser);

    // What import does with the bytes of the chosen file: a JSON array
    // replaces the store's entries and refills the list; anything else
    // leaves both as they were and gives false.
    bool importEntriesFromBytes(const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

public slots:
    void addNewEntry();
    void listItemDoubleClicked(QListWidgetItem* item);
    void listItemClicked(QListWidgetItem* item);
    void PostActivate();
    void encryptAndLock();
    void deleteSelectedItem();
    void listItemSelectionChanged();
    void copyUsername();
    void copyPassword();
    void copyTotp();
    void openInBrowser();
    void showPreferences();
    void changeMasterPassphrase();
    void editEntry();
    void cloneEntry();
    void showContextMenu(const QPoint& position);
    void exitQuillmarte();
    void searchChanged();
    void exportEntries();
    void importEntries();
    void importForeign();
    void exportForeign();
    void findDuplicates();
    void showAbout();
    void openHomepage();
    void changeProfile(QString profilePath);

private:
    // Takes every row out of the list, as a lock does, and gives back the
    // memory the list's layout held for them.
    void emptyEntryList();
    void setDataLocation(const QString& location);
    void replaceEntries(const QJsonDocument& imported);
    void updateEntryCount();
    // The commands that need the open vault are enabled while it is.
    void updateVaultActions();
    void showDetails(const CustomListWidgetItem* item);
    void takeKeyboardBackAfter(QObject* hidden);
    void markCurrentProfile();
    Database::SaveResult saveAndLock();
    // A lock closes the editor; what it holds is stored as its Save would
    // store it (over the entry `id`, or as a new one when `id` is empty), or
    // dropped and named after the unlock when Save would refuse it.
    void keepAtLock(AddNewEntry& editor, EntryRecordPointer record);
    void closeVaultDialogs();
    void showDroppedAtLock();
    void showOtherWriters(const Database::SaveResult& saved);
    bool lockAtClose();
    void afterOpen(const VaultSession::Opened& opened);
    void pushToServer(bool vaultOpen);
    void showMergedFromServer();
    void settleServerPassphrase(const QString& why);
    void showEncryptionFailed(const QString& location, const QString& reason);
    void showUnableToCreatePath(const QString& location);
    void openUrl(const QUrl& target);
    void copySecret(const QString& text);
    void prepareEditor(AddNewEntry& editor);
    // The lock state changes only here, so that the browsers hear of it.
    void setVaultLocked(bool locked);

    QSettings settings;
    std::unique_ptr<Ui::QuillmarteClass> ui;
    VaultSession vault;
    Database& database = vault.database();
    IdleFilter* idleFilter = nullptr;
    SecretClipboard* secretClipboard = nullptr;
    TagTree* tagTree = nullptr;
    QLabel* entryCountLabel = nullptr;
    QActionGroup* profileGroup = nullptr;
    LockState lockState;
    bool reportingLockFailure = false;
    std::unique_ptr<ServerSync> serverSync;
    std::unique_ptr<BrowserBridge> browserBridge;
    std::unique_ptr<BrowserServer> m_browserServer; // after the bridge it asks
    bool browserStartQueued = false;
    bool unlocking = false;    // PostActivate is asking for the passphrase
    bool keptAtLock = false;   // a lock stored what an editor held
    QStringList droppedAtLock; // titles of the edits a lock could not store
    UrlOpener urlOpener;
    Clock clock;
    FileChooser fileChooser;
};

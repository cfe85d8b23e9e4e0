// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/browserbridge.h"

#include "app/bringforward.h"
#include "dialogs/browserassociatedialog.h"
#include "dialogs/lockclose.h"
#include "mainwindow/quillmarte.h"
#include "sync/vaultsession.h"
#include "vault/entry.h"
#include "vault/passwordgenerator.h"
#include "vault/secretwipe.h"
#include "vault/wordlist.h"

#include <QCheckBox>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// What a site is called in the questions and the title of a new entry: its
// host, or the address as given when it has none.
QString siteName(const QString& url)
{
    const QString host = QUrl(url, QUrl::TolerantMode).host();
    return host.isEmpty() ? url : host;
}

} // namespace

BrowserBridge::BrowserBridge(Quillmarte& window) : window(window) {}

bool BrowserBridge::isUnlocked() const
{
    return !window.lockStatePointer()->isLocked();
}

VaultSession& BrowserBridge::session()
{
    return window.vaultSession();
}

QString BrowserBridge::siteAccessQuestion(const QString& site, int entryCount)
{
    // English comes from the source text, so the count picks it.
    return (entryCount == 1 ? Quillmarte::tr("%1 asks for the login of %n entry.", nullptr, entryCount)
                            : Quillmarte::tr("%1 asks for the logins of %n entries.", nullptr, entryCount))
        .arg(site);
}

QString BrowserBridge::rememberSiteText()
{
    return Quillmarte::tr("&Remember for this site");
}

QString BrowserBridge::saveLoginQuestion(const QString& site, const QString& existingTitle)
{
    return existingTitle.isEmpty()
               ? Quillmarte::tr("Save the login for %1 from the browser?").arg(site)
               : Quillmarte::tr("Update the entry %1 with the login from the browser?").arg(existingTitle);
}

QString BrowserBridge::askToAssociate(const QString& suggestedName)
{
    if (!isUnlocked())
        return {};
    bringForward(window);
    BrowserAssociateDialog dialog(suggestedName, &window);
    if (dialog.exec() != QDialog::Accepted || !isUnlocked())
        return {};
    return dialog.name();
}

SiteAnswer BrowserBridge::askSiteAccess(const QString& site, int entryCount)
{
    if (!isUnlocked())
        return {};
    bringForward(window);
    QMessageBox question(&window);
    question.setIcon(QMessageBox::Question);
    question.setWindowTitle(QStringLiteral("Quillmarte"));
    question.setText(siteAccessQuestion(site, entryCount));
    QPushButton* allow = question.addButton(Quillmarte::tr("&Allow"), QMessageBox::AcceptRole);
    QPushButton* deny = question.addButton(Quillmarte::tr("&Deny"), QMessageBox::RejectRole);
    question.setDefaultButton(deny);
    question.setEscapeButton(deny);
    auto* remember = new QCheckBox(rememberSiteText());
    question.setCheckBox(remember);
    LockClose::mark(&question);
    question.exec();
    SiteAnswer answer;
    if (!isUnlocked())
        return answer;
    answer.decision = question.clickedButton() == allow ? SiteDecision::Allow : SiteDecision::Deny;
    answer.remember = remember->isChecked();
    return answer;
}

bool BrowserBridge::confirmSaveLogin(const LoginToSave& login, const QString& existingTitle)
{
    if (!isUnlocked())
        return false;
    bringForward(window);
    QMessageBox question(&window);
    question.setIcon(QMessageBox::Question);
    question.setWindowTitle(QStringLiteral("Quillmarte"));
    question.setText(saveLoginQuestion(siteName(login.url), existingTitle));
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::No);
    LockClose::mark(&question);
    return question.exec() == QMessageBox::Yes && isUnlocked();
}

// A new login becomes an entry named after its site; a changed one takes the
// user name and password into the entry, which the window stores as an edit
// under a new ID.
bool BrowserBridge::saveLogin(const LoginToSave& login, QString* newEntryId)
{
    if (!isUnlocked())
        return false;
    const QDateTime now = window.now();
    Entry entry;
    if (login.entryId.isEmpty()) {
        entry.title = siteName(login.url);
        entry.user = login.user;
        entry.password = login.password;
        entry.url = login.url;
        entry = Entry::added(entry, now);
    } else {
        const EntryStore& entries = window.entryStore().entries();
        const qsizetype index = entries.indexOf(login.entryId);
        if (index < 0)
            return false;
        const Entry before = entries.entry(index);
        Entry after = before;
        after.user = login.user;
        after.password = login.password;
        entry = Entry::edited(before, after, now);
        wipeSecret(after.password);
    }
    const bool stored = window.storeEntry(entry, login.entryId, newEntryId);
    wipeSecret(entry.password);
    return stored;
}

QString BrowserBridge::generatePassword()
{
    const GeneratorOptions options = GeneratorOptions::fromSettings(*window.settingsObject());
    WordList words;
    if (options.passphrase) {
        words = WordList::read(WordList::pathFrom(window.settingsObject()));
        if (!words.isUsable())
            return {};
    }
    return PasswordGenerator().generate(options, words.words());
}

// As the window's own Encrypt and Lock: the window goes down, and the next
// time it is shown asks for the passphrase.
void BrowserBridge::lockVault()
{
    if (isUnlocked())
        window.encryptAndLock();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browser/browserhost.h"

#include <QString>

class Quillmarte;

// The window's side of the browser extension: its vault, its questions to
// the user and its own routines for saving and locking. A question is asked
// only while the vault is unlocked, with the window brought forward; while
// it is locked, or when it locks during the question, the answer is no.
class BrowserBridge final : public BrowserHost
{
public:
    explicit BrowserBridge(Quillmarte& window);

    bool isUnlocked() const override;
    VaultSession& session() override;

    QString askToAssociate(const QString& suggestedName) override;
    SiteAnswer askSiteAccess(const QString& site, int entryCount) override;
    bool confirmSaveLogin(const LoginToSave& login, const QString& existingTitle) override;
    bool saveLogin(const LoginToSave& login, QString* newEntryId) override;
    QString generatePassword() override;
    void lockVault() override;

    static QString siteAccessQuestion(const QString& site, int entryCount);
    static QString rememberSiteText();
    // existingTitle empty: a new entry for `site`.
    static QString saveLoginQuestion(const QString& site, const QString& existingTitle);

private:
    Quillmarte& window;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QList>
#include <QString>

class VaultSession;

// An entry as the browser is given it for a page.
struct BrowserLogin
{
    QString entryId;
    QString title;
    QString user;
    QString password;
    QString totpAvailable; // the current one-time code, empty without one
    QList<CustomField> fields;
};

enum class SiteDecision { Allow, Deny };

// The user's answer to a site's first request for its logins.
struct SiteAnswer
{
    SiteDecision decision = SiteDecision::Deny;
    bool remember = false;
};

// A login the browser offers to keep: a new entry, or a change of the entry
// `entryId` names.
struct LoginToSave
{
    QString url;
    QString submitUrl;
    QString user;
    QString password;
    QString entryId; // empty: a new entry
};

// What the browser's server needs of the program that holds the vault: the
// vault itself, its questions to the user and its own routines, so that the
// window's list and saves follow what the browser changes. A question may
// run a nested event loop.
class BrowserHost
{
public:
    virtual ~BrowserHost() = default;

    virtual bool isUnlocked() const = 0;
    // The vault's owner; its entries are read only while isUnlocked().
    virtual VaultSession& session() = 0;

    // The name the user gives a new connection; empty when the user denies it.
    virtual QString askToAssociate(const QString& suggestedName) = 0;
    virtual SiteAnswer askSiteAccess(const QString& site, int entryCount) = 0;
    // existingTitle: the title of the entry a change would replace, else empty.
    virtual bool confirmSaveLogin(const LoginToSave& login, const QString& existingTitle) = 0;
    // Saves through the program's own save routine; false, with nothing
    // changed, when it could not. `newEntryId` gets the ID the entry has now.
    virtual bool saveLogin(const LoginToSave& login, QString* newEntryId) = 0;
    // A password from the program's generator with the user's stored choices.
    virtual QString generatePassword() = 0;
    virtual void lockVault() = 0;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/windowovervault.h"

#include "mainwindow/quillmarte.h"
#include "support/passphraseanswerer.h"
#include "ui_quillmarte.h"
#include "vault/database.h"
#include "vault/settingskeys.h"

#include <QJsonDocument>
#include <QListWidget>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

namespace {

// Writes a real vault file first, then opens main windows on it and reads back both the list and
// the file. The constructor stores the folder in the settings before it creates the window; if
// saving fails, window stays null and unlock() returns false. Both public unlock calls share the
// private one, and vaultOnDisk() loads the file into a fresh Database, so it does not depend on
// what a window holds in memory.
const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

WindowOverVault::WindowOverVault(const QJsonArray& entries, const QString& passphrase)
    : m_passphrase(passphrase)
{
    Database database;
    database.replaceFromDocument(QJsonDocument(entries));
    if (!database.save(utf16Of(m_passphrase), folder.location(), false))
        return;
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.location());
    window = std::make_unique<Quillmarte>(false);
}

// Defined here because unique_ptr needs the complete Quillmarte type to delete the window.
WindowOverVault::~WindowOverVault() = default;

bool WindowOverVault::unlock()
{
    unlocked = window && unlock(window.get());
    return unlocked;
}

std::unique_ptr<Quillmarte> WindowOverVault::unlockAnotherWindow()
{
    if (!window)
        return nullptr;
    auto another = std::make_unique<Quillmarte>(false);
    // A window that did not unlock is destroyed on return.
    return unlock(another.get()) ? std::move(another) : nullptr;
}

bool WindowOverVault::unlock(Quillmarte* target)
{
    // The passphrase is queued before the window is shown, so the answer is ready when it is asked
    // for.
    PassphraseAnswerer answerer(target, target->settingsObject());
    answerer.enqueue(m_passphrase);
    target->show();
    const bool ready = QTest::qWaitFor(
        [target] { return target->statusBar()->currentMessage() == Quillmarte::tr("Ready"); }, 15000);
    if (!ready || target->lockStatePointer()->isLocked())
        return false;
    // Clearing the message keeps a later wait for "Ready" from matching this one.
    target->statusBar()->clearMessage();
    return true;
}

QListWidget* WindowOverVault::list() const
{
    // Needs a window, so unlock() should have succeeded first; titles() depends on the same.
    return window->form()->listWidget;
}

QStringList WindowOverVault::titles() const
{
    QStringList result;
    for (int row = 0; row < list()->count(); ++row)
        result << list()->item(row)->text();
    return result;
}

QJsonArray WindowOverVault::vaultOnDisk() const
{
    Database database;
    if (!database.load(utf16Of(m_passphrase), folder.location()))
        return {QStringLiteral("(the vault does not open)")};
    return database.entries().toJsonArray();
}

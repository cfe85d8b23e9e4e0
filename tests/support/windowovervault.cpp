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

WindowOverVault::~WindowOverVault() = default;

bool WindowOverVault::unlock()
{
    if (!window)
        return false;
    PassphraseAnswerer answerer(window.get(), window->settingsObject());
    answerer.enqueue(m_passphrase);
    window->show();
    unlocked = QTest::qWaitFor(
        [this] { return window->statusBar()->currentMessage() == QLatin1String("Ready"); }, 15000);
    unlocked = unlocked && !window->lockStatePointer()->isLocked();
    if (unlocked)
        window->statusBar()->clearMessage();
    return unlocked;
}

QListWidget* WindowOverVault::list() const
{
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
    return database.entries();
}

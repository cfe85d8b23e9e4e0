// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browsermanifests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace BrowserManifests {
namespace {

// A manifest is a few hundred bytes; a bigger file is no manifest of ours.
constexpr qint64 largestManifest = 64 * 1024;

struct Browser
{
    QString manifestFolder;
    // The folder whose presence says the user has this browser; empty:
    // always written.
    QString profileFolder;
    bool firefox;
};

// Firefox gets its manifest always: it is the browser the extension is
// packaged for, and a profile made after the install finds it there. The
// Chromium browsers get one only once they have their folder, so that none is
// made for a browser the user does not have.
QList<Browser> browsers()
{
    const QDir home(QDir::homePath());
    return {
        {home.filePath(QStringLiteral(".mozilla/native-messaging-hosts")), QString(), true},
        {home.filePath(QStringLiteral(".config/chromium/NativeMessagingHosts")),
         home.filePath(QStringLiteral(".config/chromium")), false},
        {home.filePath(QStringLiteral(".config/google-chrome/NativeMessagingHosts")),
         home.filePath(QStringLiteral(".config/google-chrome")), false},
    };
}

QString manifestIn(const Browser& browser)
{
    return QDir(browser.manifestFolder).filePath(hostName() + QStringLiteral(".json"));
}

QByteArray manifestFor(const QString& proxyPath, bool firefox)
{
    QJsonObject manifest;
    manifest.insert(QStringLiteral("name"), hostName());
    manifest.insert(QStringLiteral("description"),
                    QStringLiteral("Quillmarte's connection to the browser extension"));
    manifest.insert(QStringLiteral("path"), proxyPath);
    manifest.insert(QStringLiteral("type"), QStringLiteral("stdio"));
    if (firefox) {
        manifest.insert(QStringLiteral("allowed_extensions"),
                        QJsonArray{QStringLiteral("keepassxc-browser@keepassxc.org")});
    } else {
        // The extension as the Chrome Web Store and Microsoft's store hand it out.
        manifest.insert(QStringLiteral("allowed_origins"),
                        QJsonArray{QStringLiteral("chrome-extension://oboonakemofpalcgghocfoadofidjkkk/"),
                                   QStringLiteral("chrome-extension://pdffhmdngciaglkoonimfcmckehcpafo/")});
    }
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

enum class Found { Nothing, Ours, Other };

// What the manifest at `path` names. One that cannot be read as a manifest
// counts as another program's: it is never replaced without asking.
Found whatIsAt(const QString& path, const QString& proxyPath, QString* program)
{
    program->clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Found::Nothing;
    // A link was put there by someone else: what it points at is not read,
    // nor written through.
    QFile file(path);
    if (info.isSymLink() || !info.isFile() || info.size() > largestManifest ||
        !file.open(QIODevice::ReadOnly))
        return Found::Other;
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    *program = manifest.value(QStringLiteral("path")).toString();
    if (!program->isEmpty() && QDir::cleanPath(*program) == QDir::cleanPath(proxyPath))
        return Found::Ours;
    return Found::Other;
}

bool write(const QString& path, const QByteArray& contents, QString* reason)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther) &&
                         file.write(contents) == contents.size() && file.commit();
    if (!written && reason)
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return written;
}

} // namespace

QString hostName()
{
    return QStringLiteral("org.keepassxc.keepassxc_browser");
}

QString proxyProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillmarte-proxy"));
}

QList<Conflict> conflicts(const QString& proxyPath)
{
    QList<Conflict> found;
    for (const Browser& browser : browsers()) {
        const QString path = manifestIn(browser);
        QString program;
        if (whatIsAt(path, proxyPath, &program) == Found::Other)
            found.append({path, program});
    }
    return found;
}

bool install(const QString& proxyPath, bool replaceOthers, QString* reason)
{
    if (proxyPath.isEmpty() || QDir::isRelativePath(proxyPath)) {
        if (reason)
            *reason = QStringLiteral("The proxy's path is not absolute: %1").arg(proxyPath);
        return false;
    }
    for (const Browser& browser : browsers()) {
        if (!browser.profileFolder.isEmpty() && !QFileInfo(browser.profileFolder).isDir())
            continue;
        const QString path = manifestIn(browser);
        QString program;
        if (whatIsAt(path, proxyPath, &program) == Found::Other) {
            if (!replaceOthers)
                continue;
            // The link itself goes, then the file is written in its place;
            // anything else but a file stays.
            const QFileInfo info(path);
            if (info.isSymLink() ? !QFile::remove(path) : !info.isFile()) {
                if (reason)
                    *reason = QStringLiteral("%1 cannot be replaced").arg(QDir::toNativeSeparators(path));
                return false;
            }
        }
        if (!QDir().mkpath(browser.manifestFolder)) {
            if (reason)
                *reason =
                    QStringLiteral("%1 cannot be made").arg(QDir::toNativeSeparators(browser.manifestFolder));
            return false;
        }
        if (!write(path, manifestFor(proxyPath, browser.firefox), reason))
            return false;
    }
    return true;
}

void remove(const QString& proxyPath)
{
    for (const Browser& browser : browsers()) {
        const QString path = manifestIn(browser);
        QString program;
        if (whatIsAt(path, proxyPath, &program) == Found::Ours)
            QFile::remove(path);
    }
}

} // namespace BrowserManifests

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/datalocation.h"

#include "vault/settingskeys.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

// Names the folder a vault lives in, stored or default, and creates such a folder, asking for
// owner-only permissions on each level it has to add.
QString DataLocation::defaultLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Quillmarte/");
}

QString DataLocation::current(const QSettings& settings)
{
    return settings.value(SettingsKeys::DatafileLocation, defaultLocation()).toString();
}

bool makeDataFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;

    // The missing folders, outermost first.
    QStringList missing;
    // With a trailing "/" kept, path() of "/a/b/" would give "/a/b", the same folder again, and it
    // would be listed twice.
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // A root is its own parent, so one that does not exist would keep the loop running
        // forever.
        if (parent == current)
            break;
        current = parent;
    }
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& folder : std::as_const(missing)) {
        // Another process may have made it meanwhile; that one is left alone.
        if (!QDir().mkdir(folder, ownerOnly) && !QFileInfo(folder).isDir())
            return false;
    }
    // False, for instance, when the path names an existing file.
    return QFileInfo(path).isDir();
}

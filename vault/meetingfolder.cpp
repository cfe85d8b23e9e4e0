// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/meetingfolder.h"

#include "platform/privatefolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const char* refusalText(platform::PrivateFolderRefusal refusal)
{
    switch (refusal) {
    case platform::PrivateFolderRefusal::None:
        break;
    case platform::PrivateFolderRefusal::CannotCreate:
        return "cannot be made";
    case platform::PrivateFolderRefusal::NotAFolder:
        return "is not a folder";
    case platform::PrivateFolderRefusal::OtherOwner:
        return "belongs to another user";
    case platform::PrivateFolderRefusal::OpenToOthers:
        return "is open to other users";
    }
    return "";
}

// Whether `folder` is the user's alone, made first when `make` is set. A
// refusal of a folder that was there is worth a warning: someone may have
// taken the name to catch or block the user's program.
bool usable(const QString& folder, bool make, bool report)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    const platform::PrivateFolderRefusal refusal =
        make ? platform::makePrivateFolder(path) : platform::checkPrivateFolder(path);
    if (refusal == platform::PrivateFolderRefusal::None)
        return true;
    if (report && (make || refusal != platform::PrivateFolderRefusal::CannotCreate))
        qWarning().noquote() << "Quillmarte: not meeting other starts in" << folder << "- it"
                             << refusalText(refusal);
    return false;
}

} // namespace

QString meetingFolder(bool report)
{
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && usable(runtimeFolder, false, report))
        return runtimeFolder;
    const QString shared =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("quillmarte-") + QString::fromStdString(platform::currentUserId()));
    if (usable(shared, true, report))
        return shared;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString own = QDir(cache).filePath(QStringLiteral("quillmarte"));
        if (usable(own, true, report))
            return own;
    }
    return QString();
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/browsersocket.h"

#include "vault/meetingfolder.h"

#include <QDir>

// Puts a fixed file name in the meeting folder; a missing folder comes back as an empty path,
// which BrowserServer::start() refuses.
QString browserSocketPath()
{
    const QString folder = meetingFolder(false);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quillmarte-browser.socket"));
}

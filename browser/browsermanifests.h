// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// The files that tell a browser which program serves its extension
// ("native messaging host manifests"), one per browser the user has:
// Firefox's, Chromium's and Google Chrome's, in the user's own folders.
namespace BrowserManifests {

// The name the extension asks its browser for.
QString hostName();
// The proxy installed beside the running program.
QString proxyProgramPath();

// A manifest already there that names another program.
struct Conflict
{
    QString manifestPath;
    QString program;
};
QList<Conflict> conflicts(const QString& proxyPath);

// Writes the manifests naming `proxyPath`, which must be absolute: always
// Firefox's, and a Chromium browser's once its folder in ~/.config exists.
// One naming another program, or that is no manifest at all, is replaced only
// with `replaceOthers`, else left as it is (conflicts() lists it). false, with
// the reason, when one could not be written.
bool install(const QString& proxyPath, bool replaceOthers, QString* reason = nullptr);
// Removes the manifests that name `proxyPath`, and only those.
void remove(const QString& proxyPath);

} // namespace BrowserManifests

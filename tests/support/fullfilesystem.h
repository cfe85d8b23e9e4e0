// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs whose free space can be used up, for saves that must meet a
// full disk ("No space left on device"). It is mounted in a mount namespace
// of the calling thread's own, so nothing outside the test sees it and it
// goes away with the process at the latest. Needs CAP_SYS_ADMIN (root);
// otherwise isValid() is false and errorString() says why.
//
// The file work under test must run on the thread that made the fixture.
class FullFilesystem
{
public:
    FullFilesystem();
    ~FullFilesystem();
    FullFilesystem(const FullFilesystem&) = delete;
    FullFilesystem& operator=(const FullFilesystem&) = delete;

    bool isValid() const { return m_mounted; }
    QString errorString() const { return m_error; }

    // An empty data location on the file system, ending in "/".
    QString location() const { return m_mountPoint.path() + QStringLiteral("/vault/"); }

    // Takes every free byte with a filler file; true when a write then fails
    // with "No space left on device". With `freePages`, that many pages of
    // 4 KiB are given back afterwards, so a larger write is cut short.
    bool fill(int freePages = 0);
    // Gives the space back.
    void drain();

private:
    QString fillerPath() const;

    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};

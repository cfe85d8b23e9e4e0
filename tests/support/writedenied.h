// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// Makes a folder unwritable for the calling thread while the object lives,
// and puts everything back on destruction.
//
// As an ordinary user the folder is made read-only (0555). Root writes
// regardless of the mode bits, so as root the folder is given to root with
// mode 0755, its parents are made traversable, and the calling thread's file
// system user and group become 65534: the kernel then takes the DAC override
// capabilities out of the thread's effective set until the ids go back to 0.
// Only file access from the calling thread is affected, so the fixture is
// created and destroyed on the thread that does the file work under test.
class WriteDenied
{
public:
    explicit WriteDenied(const QString& folder);
    ~WriteDenied();
    WriteDenied(const WriteDenied&) = delete;
    WriteDenied& operator=(const WriteDenied&) = delete;

    // True when a file could not be created in the folder after the switch.
    bool isEffective() const { return m_effective; }
    QString errorString() const { return m_error; }

private:
    struct SavedMode
    {
        QByteArray path;
        mode_t mode;
    };

    bool denyAsRoot();
    bool denyAsUser();
    bool probeDenied();
    void restore();

    QByteArray m_folder;
    bool m_asRoot = false;
    bool m_idsSwitched = false;
    bool m_ownerChanged = false;
    uid_t m_previousOwner = 0;
    gid_t m_previousGroup = 0;
    uid_t m_previousFsUid = 0;
    gid_t m_previousFsGid = 0;
    QList<SavedMode> m_savedModes; // the folder first, then any parent that was widened
    bool m_effective = false;
    QString m_error;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/writedenied.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes write access to a folder away from the calling thread and later undoes it. The constructor
// notes the folder's mode and owner, denies access by the root or the ordinary route, and then
// tries to create a file as proof; isEffective() is true only when that attempt is refused.
// Changes are recorded in members along the way, so restore(), called by the destructor, can also
// undo a switch that stopped halfway.
constexpr uid_t unprivilegedUid = 65534;
constexpr gid_t unprivilegedGid = 65534;

QString systemError(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// setfsuid and setfsgid report the previous id, never an error; asking for an
// impossible id changes nothing and tells the current one.
uid_t currentFsUid()
{
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

gid_t currentFsGid()
{
    return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
}

} // namespace

WriteDenied::WriteDenied(const QString& folder)
    : m_folder(QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))),
      m_asRoot(::geteuid() == 0)
{
    struct stat status;
    if (::stat(m_folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        m_error = QStringLiteral("not a folder: ") + folder;
        return;
    }
    // The mask drops the file type and keeps the permission, setgid and sticky bits, so 040755 is
    // saved as 0755.
    m_savedModes.append({m_folder, status.st_mode & 07777});
    m_previousOwner = status.st_uid;
    m_previousGroup = status.st_gid;

    if (!(m_asRoot ? denyAsRoot() : denyAsUser()))
        return;
    m_effective = probeDenied();
}

WriteDenied::~WriteDenied()
{
    restore();
}

bool WriteDenied::denyAsUser()
{
    if (::chmod(m_folder.constData(), 0555) != 0) {
        m_error = systemError("chmod");
        return false;
    }
    return true;
}

bool WriteDenied::denyAsRoot()
{
    // With root as owner and group, the unprivileged ids fall under the "other" bits of 0755,
    // which allow reading and entering but not writing.
    if (m_previousOwner != 0 || m_previousGroup != 0) {
        if (::chown(m_folder.constData(), 0, 0) != 0) {
            m_error = systemError("chown");
            return false;
        }
        m_ownerChanged = true;
    }
    if (::chmod(m_folder.constData(), 0755) != 0) {
        m_error = systemError("chmod");
        return false;
    }

    // The unprivileged ids must reach the folder, or every access would fail
    // for the wrong reason.
    QByteArray parent = m_folder;
    for (;;) {
        const qsizetype slash = parent.lastIndexOf('/');
        if (slash < 0)
            break;
        // For /tmp/a/b this visits /tmp/a, /tmp and finally /, where one character is kept so that
        // the root folder is checked too.
        parent.truncate(slash == 0 ? 1 : slash);
        struct stat status;
        if (::stat(parent.constData(), &status) != 0) {
            m_error = systemError("stat");
            return false;
        }
        if (!(status.st_mode & S_IXOTH)) {
            // Saved before the change, so restore() knows the old mode. Only the search bit for
            // others is added: 0700 becomes 0701.
            m_savedModes.append({parent, status.st_mode & 07777});
            if (::chmod(parent.constData(), (status.st_mode & 07777) | S_IXOTH) != 0) {
                m_error = systemError("chmod");
                return false;
            }
        }
        if (parent == "/")
            break;
    }

    // Modes and owners are changed before this point, because the thread loses the capabilities
    // for that once its file system user is no longer 0.
    m_previousFsGid = static_cast<gid_t>(::setfsgid(unprivilegedGid));
    m_previousFsUid = static_cast<uid_t>(::setfsuid(unprivilegedUid));
    // Set before the check, so that restore() switches the ids back even when the check fails.
    m_idsSwitched = true;
    if (currentFsUid() != unprivilegedUid || currentFsGid() != unprivilegedGid) {
        m_error = QStringLiteral("the file system ids could not be changed");
        return false;
    }
    return true;
}

bool WriteDenied::probeDenied()
{
    const QByteArray probe = m_folder + "/.write-denied-probe";
    // O_EXCL makes a file already of this name fail with EEXIST, which counts as an error below
    // and not as denied access.
    const int descriptor = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
        ::unlink(probe.constData());
        m_error = QStringLiteral("the folder is still writable");
        return false;
    }
    if (errno != EACCES && errno != EPERM) {
        m_error = systemError("probe");
        return false;
    }
    return true;
}

void WriteDenied::restore()
{
    // The ids first: restoring modes and owners needs root's capabilities back.
    if (m_idsSwitched) {
        ::setfsuid(m_previousFsUid);
        ::setfsgid(m_previousFsGid);
        m_idsSwitched = false;
    }
    // A failure only warns, so the remaining modes and the owner are still put back.
    for (const SavedMode& saved : m_savedModes) {
        if (::chmod(saved.path.constData(), saved.mode) != 0)
            qWarning("WriteDenied: %s", qPrintable(systemError("chmod")));
    }
    if (m_ownerChanged && ::chown(m_folder.constData(), m_previousOwner, m_previousGroup) != 0)
        qWarning("WriteDenied: %s", qPrintable(systemError("chown")));
    // With the records cleared, another call would find nothing to undo.
    m_savedModes.clear();
    m_ownerChanged = false;
}

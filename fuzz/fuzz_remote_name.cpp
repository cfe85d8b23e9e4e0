// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Local vault paths, the bytes decoded as UTF-8 and as raw UTF-16, through
// the naming of the vault's copy on the SFTP server. The name is used as one
// file in the login's default directory, handed to libssh as a C string, so
// it must be a single path component on any server and carry no NUL.

#include "fuzz/fuzzenvironment.h"
#include "sync/sshsync.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void checkName(const QString& localPath)
{
    const QString name = SshSync::remoteFileName(localPath);
    fuzzenv::require(name == SshSync::remoteFileName(localPath), "the name differs for the same path");
    fuzzenv::require(name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String("_quillmarte.sync")),
                     "the name lost its dot or its suffix");
    fuzzenv::require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')),
                     "the name holds a path separator");
    fuzzenv::require(!name.contains(QChar(u'\0')), "the name holds a NUL");

    // The copy belongs to the folder, whatever the vault file in it is called.
    const qsizetype slash = localPath.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString sibling = localPath.left(slash + 1) + QStringLiteral("entries.qmt");
        const QString leaf = localPath.mid(slash + 1);
        if (leaf != QLatin1String(".") && leaf != QLatin1String(".."))
            fuzzenv::require(SshSync::remoteFileName(sibling) == name, "the name depends on the file's name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkName(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    checkName(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));
    return 0;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace testsupport {

// A zip archive made in memory of the named members, in their order, each
// compressed with deflate.
QByteArray zipArchive(const QList<std::pair<QString, QByteArray>>& members);

// The archive with the uncompressed size its headers declare for `member`
// set to `size`, in the local and the central header alike: an archive that
// lies about what a member unpacks to.
QByteArray withDeclaredSize(QByteArray archive, const QString& member, quint32 size);

} // namespace testsupport

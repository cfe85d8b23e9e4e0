// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QByteArray>
#include <QList>

namespace ForeignExport {

// The entries as KeePassXC writes its CSV export: every field in double
// quotes with quotes doubled, records ending in LF, the first tag as a group
// under "Root", the one-time code in "TOTP" and the times in ISO form. The
// caller wipes the result.
QByteArray writeKeePassXcCsv(const QList<Entry>& entries);

} // namespace ForeignExport

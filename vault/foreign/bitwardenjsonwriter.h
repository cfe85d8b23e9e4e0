// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QByteArray>
#include <QList>

namespace ForeignExport {

// The entries as Bitwarden's unencrypted JSON export: each a login item, its
// first tag a folder, its custom fields text (0) or hidden (1) fields, its
// URL the login's one URI. The caller wipes the result.
QByteArray writeBitwardenJson(const QList<Entry>& entries);

} // namespace ForeignExport

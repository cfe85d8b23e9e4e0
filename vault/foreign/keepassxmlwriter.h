// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entry.h"

#include <QByteArray>
#include <QList>

namespace ForeignExport {

// The entries as a KeePass 2 XML document, which KeePass and KeePassXC
// import: tags become groups, custom fields strings of their own, the
// one-time code KeePassXC's "otp", history and attachments their elements.
QByteArray writeKeePassXml(const QList<Entry>& entries);

} // namespace ForeignExport

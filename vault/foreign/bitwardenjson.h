// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/foreign/foreignimport.h"

namespace ForeignImport {

// Bitwarden's unencrypted JSON export; an encrypted one is refused with how
// to export it unencrypted.
Result readBitwardenJson(QByteArrayView content);
// Whether the content is a Bitwarden JSON export, encrypted or not.
bool looksLikeBitwardenJson(QByteArrayView content);

} // namespace ForeignImport

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/foreign/foreignimport.h"

namespace ForeignImport {

// 1Password's 1PUX export: a zip archive holding "export.data" (JSON) and
// the items' files.
Result readOnePux(QByteArrayView content);
bool looksLikeOnePux(QByteArrayView content);

} // namespace ForeignImport

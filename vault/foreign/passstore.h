// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/foreign/foreignimport.h"

namespace ForeignImport {

// A pass store: a folder tree of .gpg files, each decrypted through GPGME
// with the user's own agent.
Result readPassStore(const QString& folder);
// Whether the folder holds a pass store (a ".gpg-id" or .gpg files).
bool looksLikePassStore(const QString& folder);

} // namespace ForeignImport

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/foreign/foreignimport.h"

namespace ForeignImport {

// A KeePass database, KDBX 3.1 or 4.x, opened with a password, a key file or
// both; its XML is read by the KeePass XML reader.
Result readKdbx(QByteArrayView content, const Credentials& credentials);
// Whether the content starts with a KeePass database's signature.
bool looksLikeKdbx(QByteArrayView content);

// The most work a database's key derivation may ask for, so that a hostile
// file cannot make the reader allocate or compute without bound. A database
// that asks for more is refused before any key is derived.
struct KdbxLimits
{
    quint64 argon2MemoryBytes = quint64(2) * 1024 * 1024 * 1024;
    quint64 argon2Iterations = 100000;
    quint32 argon2Parallelism = 256;
    quint64 aesRounds = 0xFFFFFFFFu;
};
KdbxLimits kdbxLimits();
// For the fuzzer, which cannot spend seconds on one input's key; the
// defaults come back with a default-constructed KdbxLimits.
void setKdbxLimitsForTesting(const KdbxLimits& limits);

} // namespace ForeignImport

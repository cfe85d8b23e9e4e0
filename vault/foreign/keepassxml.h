// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/foreign/foreignimport.h"

#include <QByteArray>
#include <QList>

namespace ForeignImport {

// Takes off the protection of a database's protected values: each value's
// bytes, base64-decoded, are given in the order they stand in the document
// and are turned into their clear text in place.
class ProtectedValueStream
{
public:
    virtual ~ProtectedValueStream() = default;
    virtual void unprotect(QByteArray& bytes) = 0;
};

// The binaries a KDBX 4 database keeps in its inner header, which its
// entries' attachments name by index.
using BinaryPool = QList<QByteArray>;

// A KeePass 2 XML document: the XML export, or a KDBX database's content
// with its protected values under `stream` and its binaries in `binaries`.
// Group paths (without the root group) become tags; the recycle bin is left
// out and counted.
Result readKeePassXml(QByteArrayView xml, ProtectedValueStream* stream = nullptr,
                      const BinaryPool& binaries = {});
// Whether the content is a KeePass 2 XML document.
bool looksLikeKeePassXml(QByteArrayView content);

} // namespace ForeignImport

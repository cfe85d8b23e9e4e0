#pragma once

#include "vault/foreign/foreignimport.h"

namespace ForeignImport {

// A KeePass database, KDBX 3.1 or 4.x, opened with a password, a key file or
// both; its XML is read by the KeePass XML reader.
Result readKdbx(QByteArrayView content, const Credentials& credentials);
// Whether the content starts with a KeePass database's signature.
bool looksLikeKdbx(QByteArrayView content);

} // namespace ForeignImport

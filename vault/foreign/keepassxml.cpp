#include "vault/foreign/keepassxml.h"

#include <QCoreApplication>

namespace ForeignImport {

Result readKeePassXml(QByteArrayView, ProtectedValueStream*, const BinaryPool&)
{
    Result result;
    result.error = QCoreApplication::translate("ForeignImport", "KeePass XML cannot be read yet.");
    return result;
}

bool looksLikeKeePassXml(QByteArrayView)
{
    return false;
}

} // namespace ForeignImport

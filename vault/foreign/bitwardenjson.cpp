#include "vault/foreign/bitwardenjson.h"

#include <QCoreApplication>

namespace ForeignImport {

Result readBitwardenJson(QByteArrayView)
{
    Result result;
    result.error = QCoreApplication::translate("ForeignImport", "This format cannot be read yet.");
    return result;
}

bool looksLikeBitwardenJson(QByteArrayView)
{
    return false;
}

} // namespace ForeignImport

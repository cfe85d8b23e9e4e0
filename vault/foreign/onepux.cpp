#include "vault/foreign/onepux.h"

#include <QCoreApplication>

namespace ForeignImport {

Result readOnePux(QByteArrayView)
{
    Result result;
    result.error = QCoreApplication::translate("ForeignImport", "1PUX files cannot be read yet.");
    return result;
}

bool looksLikeOnePux(QByteArrayView)
{
    return false;
}

} // namespace ForeignImport

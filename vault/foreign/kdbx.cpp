#include "vault/foreign/kdbx.h"

#include <QCoreApplication>

namespace ForeignImport {

Result readKdbx(QByteArrayView, const Credentials&)
{
    Result result;
    result.error = QCoreApplication::translate("ForeignImport", "KeePass databases cannot be read yet.");
    return result;
}

bool looksLikeKdbx(QByteArrayView)
{
    return false;
}

} // namespace ForeignImport

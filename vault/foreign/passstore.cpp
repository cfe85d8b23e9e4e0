#include "vault/foreign/passstore.h"

#include <QCoreApplication>

namespace ForeignImport {

Result readPassStore(const QString&)
{
    Result result;
    result.error = QCoreApplication::translate("ForeignImport", "pass stores cannot be read yet.");
    return result;
}

bool looksLikePassStore(const QString&)
{
    return false;
}

} // namespace ForeignImport

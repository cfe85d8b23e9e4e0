#include "vault/foreign/keepassxmlwriter.h"

namespace ForeignExport {

QByteArray writeKeePassXml(const QList<Entry>&)
{
    return {};
}

} // namespace ForeignExport

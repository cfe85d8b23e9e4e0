#include "vault/foreign/importadd.h"

#include "vault/database.h"

namespace ImportAdd {

Summary plan(const Database&, const QList<Entry>&)
{
    return {};
}

Summary add(Database&, const QList<Entry>&, const QDateTime&)
{
    return {};
}

} // namespace ImportAdd

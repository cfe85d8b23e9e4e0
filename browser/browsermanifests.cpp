#include "browser/browsermanifests.h"

#include <QCoreApplication>
#include <QDir>

namespace BrowserManifests {

QString hostName()
{
    return QStringLiteral("org.keepassxc.keepassxc_browser");
}

QString proxyProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillmarte-proxy"));
}

QList<Conflict> conflicts(const QString&)
{
    return {};
}

bool install(const QString&, bool, QString* reason)
{
    if (reason)
        *reason = QStringLiteral("not built yet");
    return false;
}

void remove(const QString&) {}

} // namespace BrowserManifests

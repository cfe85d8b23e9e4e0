#include "browser/browserserver.h"

#include "browser/browserhost.h"

struct BrowserServer::Private
{
    explicit Private(BrowserHost& host) : host(host) {}
    BrowserHost& host;
    bool running = false;
};

BrowserServer::BrowserServer(BrowserHost& host, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(host))
{
}

BrowserServer::~BrowserServer() = default;

bool BrowserServer::start(QString* reason)
{
    if (reason)
        *reason = QStringLiteral("not built yet");
    return false;
}

void BrowserServer::stop()
{
    d->running = false;
}

bool BrowserServer::isRunning() const
{
    return d->running;
}

void BrowserServer::notifyLocked() {}

void BrowserServer::notifyUnlocked() {}

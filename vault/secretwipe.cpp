#include "vault/secretwipe.h"

#include <openssl/crypto.h>

void wipeSecret(void* data, std::size_t size)
{
    if (data && size)
        OPENSSL_cleanse(data, size);
}

void wipeSecret(QByteArray& bytes)
{
    if (!bytes.isDetached())
        bytes.detach();
    wipeSecret(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

void wipeSecret(QString& text)
{
    if (!text.isDetached())
        text.detach();
    wipeSecret(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

#pragma once

#include <QByteArray>
#include <QString>

// Overwrites the bytes of a buffer that held secret material and empties it.
// Shared (implicitly copied) buffers are detached first, so the wipe reaches
// the bytes this holder owns without touching a copy someone else still uses.
void wipeSecret(QByteArray& bytes);
void wipeSecret(QString& text);
void wipeSecret(void* data, std::size_t size);

// Holds a secret buffer and wipes it when the scope ends.
template <typename T> class SecretGuard
{
public:
    explicit SecretGuard(T& secret) : m_secret(secret) {}
    ~SecretGuard() { wipeSecret(m_secret); }
    SecretGuard(const SecretGuard&) = delete;
    SecretGuard& operator=(const SecretGuard&) = delete;

private:
    T& m_secret;
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Overwrites the bytes of a buffer that held secret material and empties it.
// The buffer is overwritten where it is, also when other strings share it
// (a field's text shares the field's own buffer): every sharer held the
// secret, and each is left with zeros of the same length.
void wipeSecret(QByteArray& bytes);
void wipeSecret(QString& text);
void wipeSecret(void* data, std::size_t size);

// Whether two buffers of `size` bytes are equal, in a time that does not
// depend on where they differ.
bool secretsEqual(const void* a, const void* b, std::size_t size);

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

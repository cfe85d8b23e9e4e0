// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/secretclipboard.h"

#include "platform/clipboardhints.h"
#include "vault/settingskeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>

SecretClipboard::SecretClipboard(const QSettings* settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    m_clearTimer.setSingleShot(true);
    connect(&m_clearTimer, &QTimer::timeout, this, &SecretClipboard::clearIfItHoldsWhatItPut);
}

int SecretClipboard::clearDelaySeconds() const
{
    return m_settings->value(SettingsKeys::ClipboardClearSeconds, SettingsKeys::DefaultClipboardClearSeconds)
        .toInt();
}

void SecretClipboard::put(const QString& text)
{
    auto* mime = new QMimeData;
    // A copy of its own: the caller may wipe its text (a field of an editor
    // that closes) while the clipboard still offers it.
    mime->setText(QString(text.constData(), text.size()));
    for (const platform::ClipboardHint& hint : platform::secretClipboardHints())
        mime->setData(QString::fromStdString(hint.mimeType),
                      QByteArray(hint.value.data(), static_cast<qsizetype>(hint.value.size())));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    m_placed = mime;

    const int delay = clearDelaySeconds();
    if (delay > 0)
        m_clearTimer.start(delay * 1000);
    else
        m_clearTimer.stop();
}

void SecretClipboard::takeBack()
{
    m_clearTimer.stop();
    // The setting is read afresh, so a delay switched to 0 since the put leaves the clipboard
    // alone.
    if (clearDelaySeconds() > 0)
        clearIfItHoldsWhatItPut();
}

// The clipboard hands back the very object it was given for as long as it
// holds it; whatever replaces it deletes that object.
bool SecretClipboard::holdsWhatItPut() const
{
    return m_placed && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == m_placed.data();
}

void SecretClipboard::clearIfItHoldsWhatItPut()
{
    if (holdsWhatItPut())
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    m_placed.clear();
}

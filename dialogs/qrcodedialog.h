// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

// Shows a one-time code's URI as a QR code, for an authenticator on a phone
// to scan, with the URI's label below it.
class QrCodeDialog : public QDialog
{
    Q_OBJECT

public:
    QrCodeDialog(const QString& uri, const QString& label, QWidget* parent = nullptr);
    ~QrCodeDialog() override;

    // The QR code of `text`, each module `scale` pixels square, with the
    // four-module quiet zone around it; a null image when the text does not
    // fit in a QR code.
    static QImage render(const QString& text, int scale);
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/qrcodedialog.h"

#include "dialogs/dialogframe.h"
#include "dialogs/lockclose.h"
#include "vault/secretwipe.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <qrencode.h>

namespace {

constexpr int quietZone = 4;  // modules of light border scanners need
constexpr int moduleSize = 6; // pixels

} // namespace

QrCodeDialog::QrCodeDialog(const QString& uri, const QString& label, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QrCodeDialog"));
    setWindowTitle(tr("QR Code"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("labelQrImage"));
    image->setAlignment(Qt::AlignCenter);
    const QImage code = render(uri, moduleSize);
    if (code.isNull()) {
        image->setText(tr("The one-time code is too long for a QR code."));
    } else {
        image->setPixmap(QPixmap::fromImage(code));
        // The picture is all a screen reader could offer; the URI it encodes
        // holds the secret and is never given as text.
        image->setAccessibleName(tr("QR code for the one-time code"));
        image->setAccessibleDescription(tr("Scan it with the authenticator app of a phone"));
    }
    layout->addWidget(image);

    auto* caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("labelQrLabel"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    DialogFrame::removeCloseButton(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The picture spells out the secret.
    LockClose::mark(this, [image] { image->clear(); });
}

QrCodeDialog::~QrCodeDialog() = default;

QImage QrCodeDialog::render(const QString& text, int scale)
{
    QByteArray utf8 = text.toUtf8();
    const SecretGuard<QByteArray> textGuard(utf8);
    // Version 0 lets the library pick the smallest symbol that fits; 8-bit mode with case
    // sensitivity on keeps the UTF-8 bytes as they are.
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return QImage();

    const int modules = code->width;
    // The quiet zone counts on both sides: 21 modules at scale 6 give (21 + 8) * 6 = 174 pixels,
    // and module 0 starts at pixel 24.
    const int side = (modules + 2 * quietZone) * scale;
    QImage image(side, side, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // A new QImage has undefined pixels; filling with index 0 makes everything light, the border
    // included, so the loop sets dark modules only.
    image.fill(0);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            // Bit 0 of each module's byte: dark.
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel((x + quietZone) * scale + dx, (y + quietZone) * scale + dy, 1);
        }
    // The modules spell out the secret as much as the text did.
    wipeSecret(code->data, static_cast<std::size_t>(modules) * static_cast<std::size_t>(modules));
    // The library allocated the grid, so its own function releases it, and only after the wipe,
    // which still needs the data.
    QRcode_free(code);
    return image;
}

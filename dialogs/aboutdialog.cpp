// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/aboutdialog.h"

#include "dialogs/dialogframe.h"
#include "ui_aboutdialog.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

// The libraries the programs link, each under the licence its Debian
// package's copyright file gives for the library itself.
struct Notice
{
    const char* name;
    // Escaped for HTML when shown, so it may hold characters such as "&"; `name` and `licence` go
    // into the markup as they stand and must hold none.
    const char* holder;
    const char* licence;
};

// Rows appear in the list in this order, and a new row needs no other change. Strings are read as
// Latin-1, so a UTF-8 accented letter would come out as two wrong characters.
constexpr Notice libraries[] = {
    {"Qt", "The Qt Company Ltd.", "LGPL-3.0"},
    {"OpenSSL", "The OpenSSL Project Authors", "Apache-2.0"},
    {"libssh", "Aris Adamantiadis, Andreas Schneider and others", "LGPL-2.1-or-later"},
    {"simdjson", "Daniel Lemire and others", "Apache-2.0"},
    {"zxcvbn-c", "Tony Evans", "MIT"},
    {"libqrencode", "Kentaro Fukuchi", "LGPL-2.1-or-later"},
    {"libsodium", "Frank Denis", "ISC"},
    {"libzip", "Dieter Baron and Thomas Klausner", "BSD-3-Clause"},
    {"libxml2", "Daniel Veillard", "MIT"},
    {"GPGME", "g10 Code GmbH", "LGPL-2.1-or-later"},
    {"Libgcrypt", "Free Software Foundation, Inc., g10 Code GmbH", "LGPL-2.1-or-later"},
    {"Libgpg-error", "g10 Code GmbH", "LGPL-2.1-or-later"},
    {"Libassuan", "Free Software Foundation, Inc.", "LGPL-2.1-or-later"},
    {"Argon2", "Daniel Dinu, Jean-Philippe Aumasson, Samuel Neves and Dmitry Khovratovich",
     "CC0-1.0 or Apache-2.0"},
    {"zlib", "Jean-loup Gailly and Mark Adler", "Zlib"},
    {"libdeflate", "Eric Biggers", "MIT"},
    {"Fontconfig", "Keith Packard and others", "MIT"},
};

// Builds one HTML string in three steps. A free function has no tr() of its own, so
// AboutDialog::tr() puts its texts in the dialog's translation context.
QString licenceText()
{
    QString html =
        QStringLiteral("<p>%1</p><p><a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">%2</a></p>")
            .arg(AboutDialog::tr("Quillmarte is free software: you can redistribute it and/or "
                                 "modify it under the terms of the GNU General Public License as "
                                 "published by the Free Software Foundation, either version 3 of "
                                 "the License, or (at your option) any later version. It comes "
                                 "with ABSOLUTELY NO WARRANTY."),
                 AboutDialog::tr("GNU General Public License, version 3"));
    // The list opened here is closed by the "</ul>" that starts the last piece, after the loop has
    // added its items.
    html += QStringLiteral("<h4>%1</h4><ul>").arg(AboutDialog::tr("Third-party software"));
    // The zlib row, for example, becomes a bold "zlib", then "Jean-loup Gailly and Mark Adler",
    // then "Zlib", parted by dashes.
    for (const Notice& notice : libraries)
        html += QStringLiteral("<li><b>%1</b> &mdash; %2 &mdash; %3</li>")
                    .arg(QString::fromLatin1(notice.name), QString::fromLatin1(notice.holder).toHtmlEscaped(),
                         QString::fromLatin1(notice.licence));
    html +=
        QStringLiteral("</ul><p>%1</p>")
            .arg(AboutDialog::tr(
                "Passphrases are made of words from the EFF long word list, by the "
                "Electronic Frontier Foundation, under the Creative Commons "
                "Attribution 3.0 United States licence (CC BY 3.0 US), as the diceware package ships it."));
    return html;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Dialog>())
{
    ui->setupUi(this);

    DialogFrame::removeCloseButton(this);
    // Must follow setupUi(), which gives the dialog the size that is frozen here.
    setFixedSize(size());

    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);

    ui->label->setText(tr("Your passwords, kept encrypted."));
    // The form's own label text becomes %1, so this must run once, after setupUi(): a label "Name"
    // with version "1.2" reads "Name Version 1.2".
    ui->labelVersion->setText(
        tr("%1 Version %2").arg(ui->labelVersion->text(), QCoreApplication::applicationVersion()));
    ui->licences->setHtml(licenceText());
}

// Defined here because the header just forward-declares Ui::Dialog, and unique_ptr needs the
// complete type to delete it.
AboutDialog::~AboutDialog() = default;

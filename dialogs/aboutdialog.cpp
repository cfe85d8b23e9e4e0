#include "dialogs/aboutdialog.h"

#include "ui_aboutdialog.h"

#include <QCoreApplication>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Dialog>())
{
    ui->setupUi(this);

    // The close button has a hint of its own on X11; on Windows it goes with
    // the system menu.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowFlags(windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
    setFixedSize(size());

    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);

    ui->label->setText(QStringLiteral("Your passwords, kept encrypted."));
    ui->labelVersion->setText(ui->labelVersion->text() + QStringLiteral(" Version ") +
                              QCoreApplication::applicationVersion());
}

AboutDialog::~AboutDialog() = default;

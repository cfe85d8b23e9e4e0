#pragma once

#include "dialogs/secretfields.h"
#include "vault/entry.h"
#include "vault/passwordgenerator.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class QSettings;
class QTimer;

namespace Ui {
class AddNewEntryClass;
}

// The form in which an entry is typed or changed. It stores nothing: after
// exec() has returned QDialog::Accepted the caller reads the fields through
// the getters and does the storing itself.
class AddNewEntry : public QDialog
{
    Q_OBJECT

public:
    // In edit mode the fields start from the entry's values and Save reads
    // "Edit"; otherwise the entry is ignored and the form starts empty.
    AddNewEntry(const QString& windowTitle, bool editMode, const QJsonObject& entry, QSettings* settings,
                QWidget* parent = nullptr);
    ~AddNewEntry() override;

    QString GetTitle() const;
    QString GetUsername() const;
    QString GetPassword() const;
    QString GetUrl() const;
    QString GetNotes() const;
    bool GetPinned() const;
    // The one-time code's URI or secret as typed.
    QString GetOtp() const;
    // `entry` with the form's values: its ID and the members the form does
    // not show stay as they are. A one-time code the user did not touch
    // stays as stored; an emptied one is removed.
    Entry edited(Entry entry) const;

    // Seconds since the Unix epoch, for the one-time code shown; an empty
    // clock means the system's.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    // Whether the user changed any field since the dialog was built.
    bool changedByUser() const { return userChanged; }
    // Whether Save would store the fields as they are now.
    bool canSave() const;

    // Refuses a one-time code the user typed and that cannot be read, with
    // the reason, and leaves the dialog open.
    void accept() override;

    // Replaces the random source of Generate Password; an empty source means
    // OpenSSL's generator.
    void setRandomSource(PasswordGenerator::RandomSource source);

public slots:
    void GenerateNewPassword();
    void ChooseGeneratorOptions();
    void UserFieldChanged();
    void TitleFieldChanged();
    void PasswordFieldChanged();
    void ShowPassword();
    void UrlFieldChanged();
    void OtpFieldChanged();
    void ShowQrCode();

private:
    void ValidateFields();
    void UpdateFieldStyles();
    void updateOtpCode();
    bool otpChanged() const;
    bool otpRefused() const;
    qint64 now() const;

    std::unique_ptr<Ui::AddNewEntryClass> ui;
    QSettings* settings;
    PasswordGenerator::RandomSource randomSource;
    Clock clock;
    QString storedOtp; // as the entry held it, so that an untouched one is kept
    QTimer* otpTimer = nullptr;
    bool userChanged = false;
    SecretFields secretFields; // after the form: wiped before its fields go
};

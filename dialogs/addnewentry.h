#pragma once

#include "dialogs/secretfields.h"
#include "vault/entry.h"
#include "vault/passwordgenerator.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>

#include <memory>

class QSettings;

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
    // `entry` with the form's values: its ID and the members the form does
    // not show stay as they are.
    Entry edited(Entry entry) const;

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

private:
    void ValidateFields();
    void UpdateFieldStyles();

    std::unique_ptr<Ui::AddNewEntryClass> ui;
    QSettings* settings;
    PasswordGenerator::RandomSource randomSource;
    SecretFields secretFields; // after the form: wiped before its fields go
};

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/secretfields.h"
#include "vault/entry.h"
#include "vault/passwordgenerator.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCompleter;
class QSettings;
class QTemporaryDir;
class QTimer;
class QUrl;

namespace Ui {
class AddNewEntryClass;
}

// The form in which an entry is typed or changed. It stores nothing: after
// exec() has returned QDialog::Accepted the caller reads the fields through
// the getters and does the storing itself. Beside the form it shows the
// entry's custom fields, attachments, times and earlier versions.
class AddNewEntry final : public QDialog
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

    // Removes the copies of opened attachments that a program that did not
    // end cleanly left behind; for the start, when no editor is open.
    static void removeLeftoverCopies();

    // Replaces the random source of Generate Password; an empty source means
    // OpenSSL's generator.
    void setRandomSource(PasswordGenerator::RandomSource source);

    // The tags of the vault, which the tags field completes.
    void setKnownTags(const QStringList& tags);

    // Where a custom field's value goes when the user copies it: the
    // window's path for secrets on the clipboard. Without one there is no
    // Copy.
    using SecretCopier = std::function<void(const QString&)>;
    void setSecretCopier(SecretCopier copier);

    // The file the user picks to add (Open) or to save an attachment to
    // (Save, `name` suggested); empty when the user cancelled. An empty
    // chooser means the system's file dialogs.
    enum class FileChoice { Open, Save };
    using FileChooser = std::function<QString(QWidget* parent, FileChoice choice, const QString& name)>;
    void setFileChooser(FileChooser chooser);
    // Hands an attachment's temporary copy to the desktop's program; an empty
    // opener means QDesktopServices.
    using FileOpener = std::function<bool(const QUrl&)>;
    void setFileOpener(FileOpener opener);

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

protected:
    // Closing in any way removes the attachments' temporary copies.
    void done(int result) override;

private:
    void setUpFields(const Entry& shown);
    void showFields(int current);
    void showFieldDetail();
    void addField();
    void removeField();
    void moveField(int by);
    void fieldNameEdited(const QString& name);
    void fieldValueEdited(const QString& value);
    void fieldProtectedToggled(bool isProtected);
    void showFieldValueToggled();
    void copyFieldValue();
    int currentField() const;
    // The first field whose name cannot stand, and why; -1 when all can.
    int refusedField(QString* problem) const;

    void setUpTags(const Entry& shown);
    void completeTag();
    void takeCompletion(const QString& tag);
    QStringList typedTags() const;

    void setUpAttachments(const Entry& shown);
    void showAttachments(int current);
    void showAttachmentButtons();
    void addAttachment();
    void saveAttachment();
    void openAttachment();
    void removeAttachment();
    int currentAttachment() const;
    void removeOpenedCopies();

    void setUpHistory(const Entry& shown);
    QList<Entry> versions() const;
    int currentVersion() const;
    void showVersion();
    void restoreVersion();
    void takeVersion(const Entry& version);
    void makeReadOnly();
    void focusIntoPage();

    void setUpKeys();
    void markChanged();
    // Overwrites what the dialog holds of secrets beside its fields;
    // `showing` empties the tables that showed them too.
    void wipeHeld(bool showing);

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
    QJsonObject source; // the entry shown, for its earlier versions
    QString shownTags;  // as the form showed them, so that untouched ones are kept
    QList<CustomField> fieldRows;
    bool fieldsChanged = false;
    QList<Attachment> attachmentRows;
    bool attachmentsChanged = false;
    bool readOnly = false; // showing an earlier version
    QCompleter* tagCompleter = nullptr;
    SecretCopier secretCopier;
    FileChooser fileChooser;
    FileOpener fileOpener;
    std::vector<std::unique_ptr<QTemporaryDir>> openedCopies;
    SecretFields secretFields; // after the form: wiped before its fields go
    // Wipes the rows above when the dialog goes, before the form.
    struct HeldWipe
    {
        AddNewEntry* dialog;
        ~HeldWipe() { dialog->wipeHeld(false); }
    } heldWipe{this};
};

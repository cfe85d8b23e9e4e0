// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;

// The fields of a dialog that show or take a secret. Their edits keep no
// undo history of the text, and wipe() overwrites the text in the widgets'
// own buffers before emptying them; the holder wipes them when it goes, so a
// member declared after the form wipes the fields before they are deleted.
class SecretFields
{
public:
    SecretFields() = default;
    ~SecretFields();
    SecretFields(const SecretFields&) = delete;
    SecretFields& operator=(const SecretFields&) = delete;

    void add(QLineEdit* field);
    void add(QPlainTextEdit* field);

    void wipe();

private:
    QList<QPointer<QLineEdit>> m_lines;
    QList<QPointer<QPlainTextEdit>> m_texts;
};

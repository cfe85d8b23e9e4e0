// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/secretfields.h"

#include "platform/heapscrub.h"
#include "vault/secretwipe.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>

SecretFields::~SecretFields()
{
    wipe();
}

void SecretFields::add(QLineEdit* field)
{
    m_lines.append(field);
}

// A text document keeps what was typed in its undo stack, and earlier texts
// in its buffer for as long as undo could need them.
void SecretFields::add(QPlainTextEdit* field)
{
    field->setUndoRedoEnabled(false);
    m_texts.append(field);
}

// The fields' signals stay quiet: the dialog is ending, and its checks of
// what was typed have nothing left to check.
void SecretFields::wipe()
{
    for (const QPointer<QLineEdit>& field : std::as_const(m_lines)) {
        if (!field)
            continue;
        const QSignalBlocker quiet(field.data());
        // The text a line edit hands out shares its own buffer. setText()
        // also drops the undo history, where clear() would add the text to it.
        QString text = field->text();
        wipeSecret(text);
        field->setText(QString());
    }
    // The document's buffer, like a shown line's layout copy, is out of
    // reach: it is freed here, and the heap overwrites what it takes back.
    for (const QPointer<QPlainTextEdit>& field : std::as_const(m_texts)) {
        if (!field)
            continue;
        const QSignalBlocker quiet(field.data());
        field->document()->clear();
    }
    platform::releaseFreedMemory();
}

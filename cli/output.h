// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cli {

inline const QString programName = QStringLiteral("quillmarte-cli");

// Exit statuses of the program; the man page lists them.
enum ExitStatus {
    Done = 0,
    UsageError = 1,
    CannotOpen = 2,  // wrong passphrase, damaged vault, no vault
    NoSuchEntry = 3, // also a title that several entries share
    NotWritten = 4,  // the vault (or an export file) was not written; nothing changed
    NotUploaded = 5, // written locally, but the upload to the server failed
    NoClipboard = 6, // no clipboard tool or display, or the tool failed; nothing copied
};

// Messages go to standard error, prefixed with the program's name.
void printMessage(const QString& text, bool newline = true);
void printError(const QString& text);

// Data goes to standard output.
void printData(QByteArrayView bytes);
void printLine(const QString& text);

// A text of the vault as one line of a terminal: control characters (line
// breaks, tabs, escape sequences), the line and paragraph separators and the
// bidirectional embeddings, overrides and isolates become "?", so a title
// cannot forge lines or columns, reorder what is shown or drive the terminal.
QString oneLine(const QString& text);
// The UTF-8 of oneLine() of the text the entry store decodes from `utf8`,
// byte for byte, appended to `out`: the text is copied as it is, with each
// unsafe character written as "?", and goes through a QString only when it
// is not valid UTF-8.
void appendOneLine(QByteArray& out, QByteArrayView utf8);

// JSON text with the characters that oneLine() turns into "?" and JSON leaves
// as they are (the separators, embeddings, overrides and isolates) written as
// \u escapes: a program reads the same strings, a terminal shows them in
// order.
QByteArray escapedJson(const QByteArray& json);

} // namespace cli

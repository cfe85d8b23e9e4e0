// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// Comma-separated values as RFC 4180 writes them: a field in double quotes
// may hold commas, line breaks and doubled quotes; records end in CRLF or LF.
// A UTF-8 byte order mark at the start is skipped and blank lines are passed
// over. Records are read one at a time, so reading holds no more than the
// record at hand beside the input.
class CsvReader final
{
public:
    // More fields than this in one record is not an export of a password
    // manager, and would cost far more memory than the input it came from.
    static constexpr qsizetype fieldLimit = 256;

    explicit CsvReader(QByteArrayView content);

    // Where a stretch of whole records begins: its offset in the content and
    // its first line.
    struct Start
    {
        qsizetype at = 0;
        qsizetype line = 1;
    };
    // A reader of the records in `content` from `start` on, such as a
    // stretch that split() found; it skips no byte order mark.
    CsvReader(QByteArrayView content, Start start);

    // Reads the next record into `fields`. False at the end of the input and
    // on malformed input, which error() then names.
    bool next(QStringList& fields);
    // The line (from 1) the record last read began on.
    qsizetype line() const { return m_recordLine; }
    // Why the input cannot be read, naming the line; empty when it can.
    QString error() const { return m_error; }

    // Splits the records after the one last read into about `parts`
    // stretches of whole records, each read as this reader would read it,
    // so that the stretches can be read at once. Past a malformed record the
    // rest is one stretch, whose reader then finds the fault. Each stretch
    // ends where the next one starts; the last ends with the content.
    std::vector<Start> split(qsizetype parts) const;

private:
    QByteArrayView m_content;
    qsizetype m_at = 0;
    qsizetype m_line = 1;
    qsizetype m_recordLine = 0;
    QString m_error;

    bool lineBreakAt(qsizetype at) const;
    void skipLineBreak();
    // Reads the next record, keeping its fields in `fields` unless null.
    bool read(QStringList* fields);
};

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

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

    // Reads the next record into `fields`. False at the end of the input and
    // on malformed input, which error() then names.
    bool next(QStringList& fields);
    // The line (from 1) the record last read began on.
    qsizetype line() const { return m_recordLine; }
    // Why the input cannot be read, naming the line; empty when it can.
    QString error() const { return m_error; }

private:
    QByteArrayView m_content;
    qsizetype m_at = 0;
    qsizetype m_line = 1;
    qsizetype m_recordLine = 0;
    QString m_error;

    bool lineBreakAt(qsizetype at) const;
    void skipLineBreak();
};

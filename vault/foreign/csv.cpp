// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/foreign/csv.h"

#include "vault/secretwipe.h"

#include <QCoreApplication>

CsvReader::CsvReader(QByteArrayView content) : m_content(content)
{
    // Left in, the mark would become part of the first field and would hide a quote that opens it.
    if (m_content.startsWith("\xEF\xBB\xBF"))
        m_at = 3;
}

// Taking over the line as well as the offset lets line() and the errors of a stretch name lines of
// the whole content.
CsvReader::CsvReader(QByteArrayView content, Start start)
    : m_content(content), m_at(start.at), m_line(start.line)
{
}

// Also a bounds check: past the end there is no line break. A lone CR counts as one.
bool CsvReader::lineBreakAt(qsizetype at) const
{
    return at < m_content.size() && (m_content[at] == '\n' || m_content[at] == '\r');
}

// Must be called only at a line break, as it reads the byte at m_at unchecked. CRLF is passed as
// one line.
void CsvReader::skipLineBreak()
{
    if (m_content[m_at] == '\r' && m_at + 1 < m_content.size() && m_content[m_at + 1] == '\n')
        ++m_at;
    ++m_at;
    ++m_line;
}

bool CsvReader::next(QStringList& fields)
{
    fields.clear();
    return read(&fields);
}

// Runs a copy of this reader over the records without keeping fields, so this reader's position
// and error stay as they were.
std::vector<CsvReader::Start> CsvReader::split(qsizetype parts) const
{
    std::vector<Start> starts{{m_at, m_line}};
    // The 1 added rounds up and keeps the stretch above 0. With 100 bytes left and 4 parts it is
    // 26, and as each start lies at least 26 bytes after the one before, there are never more than
    // 4.
    const qsizetype stretch = (m_content.size() - m_at) / qMax<qsizetype>(parts, 1) + 1;
    CsvReader skipping(*this);
    qsizetype end = m_at + stretch;
    while (skipping.read(nullptr)) {
        // A record that ends the content starts no further stretch, which would be empty.
        if (skipping.m_at >= end && skipping.m_at < m_content.size()) {
            starts.push_back({skipping.m_at, skipping.m_line});
            end = skipping.m_at + stretch;
        }
    }
    return starts;
}

bool CsvReader::read(QStringList* fields)
{
    qsizetype fieldCount = 0;
    // An error is final: later calls fail too instead of resuming inside the malformed record.
    if (!m_error.isEmpty())
        return false;
    while (lineBreakAt(m_at))
        skipLineBreak();
    if (m_at >= m_content.size())
        return false;

    // Taken after the blank lines are passed, so it names the line the record itself begins on.
    m_recordLine = m_line;
    // The fields of an export hold its passwords.
    QByteArray field;
    const SecretGuard wipeField(field);
    for (;;) {
        // Tested before the field is read, so 256 fields pass and a 257th is refused. The count is
        // kept apart from the list so that split(), which passes null, stops at the same record.
        if (fieldCount == fieldLimit) {
            m_error = QCoreApplication::translate("ForeignImport", "Line %1 has more than %2 fields.")
                          .arg(m_recordLine)
                          .arg(fieldLimit);
            if (fields)
                fields->clear();
            return false;
        }
        field.clear();
        QByteArrayView text;
        if (m_at < m_content.size() && m_content[m_at] == '"') {
            // m_line moves on with line breaks inside the quotes; an unclosed quote is reported
            // where it opened.
            const qsizetype fieldLine = m_line;
            ++m_at;
            for (;;) {
                if (m_at >= m_content.size()) {
                    m_error =
                        QCoreApplication::translate("ForeignImport", "Line %1: a quoted field is not closed.")
                            .arg(fieldLine);
                    if (fields)
                        fields->clear();
                    return false;
                }
                if (m_content[m_at] == '"') {
                    // A doubled quote stands for one: "a""b" yields a"b, put together from the run
                    // a, one quote and the run b.
                    if (m_at + 1 < m_content.size() && m_content[m_at + 1] == '"') {
                        if (fields)
                            field.append('"');
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    break;
                }
                // The text up to the next quote goes in at once.
                const qsizetype quote = m_content.indexOf('"', m_at);
                const qsizetype end = quote < 0 ? m_content.size() : quote;
                const QByteArrayView run = m_content.sliced(m_at, end - m_at);
                for (qsizetype i = 0; i < run.size(); ++i) {
                    // A CR counts only when no LF follows, so that CRLF is counted once, by its
                    // LF.
                    if (run[i] == '\n' || (run[i] == '\r' && !(m_at + i + 1 < m_content.size() &&
                                                               m_content[m_at + i + 1] == '\n')))
                        ++m_line;
                }
                if (fields)
                    field.append(run);
                m_at = end;
            }
            // After the closing quote only a comma, a line break or the end may follow; "a"b is
            // refused.
            if (m_at < m_content.size() && m_content[m_at] != ',' && !lineBreakAt(m_at)) {
                m_error = QCoreApplication::translate("ForeignImport",
                                                      "Line %1: a quoted field is followed by more text.")
                              .arg(m_line);
                if (fields)
                    fields->clear();
                return false;
            }
            text = field;
        } else {
            // Quotes further on in an unquoted field are ordinary text. The field is viewed in
            // place, without a copy.
            const qsizetype start = m_at;
            while (m_at < m_content.size() && m_content[m_at] != ',' && !lineBreakAt(m_at))
                ++m_at;
            text = m_content.sliced(start, m_at - start);
        }
        ++fieldCount;
        if (fields)
            fields->append(QString::fromUtf8(text));
        // A comma always promises another field, so "a," at the end of a record gives two, the
        // second empty.
        if (m_at < m_content.size() && m_content[m_at] == ',') {
            ++m_at;
            continue;
        }
        // Passing the line break now leaves m_at where the next record or blank line starts, which
        // is the offset split() records.
        if (m_at < m_content.size())
            skipLineBreak();
        return true;
    }
}

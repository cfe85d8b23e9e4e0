// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/nativeframe.h"

#include <cstring>

// Cuts a byte stream that arrives in pieces of any size into length-prefixed messages, and builds
// such messages for sending. feed() appends to one buffer and next() moves m_start through it, so
// the caller repeats next() until it stops returning Frame. An oversized length sets m_tooLarge
// for good, and later input is ignored.
void FrameReader::feed(const char* data, std::size_t size)
{
    if (m_tooLarge || size == 0)
        return;
    // What was taken is dropped before the buffer grows, so that it holds at
    // most one frame and what came after it.
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // Waiting until half is taken limits the copying: with 60 of 100 bytes taken, 40 move to
        // the front; with 40 taken, nothing moves.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, static_cast<qsizetype>(size));
}

FrameReader::State FrameReader::next(QByteArray& frame)
{
    if (m_tooLarge)
        return State::TooLarge;
    if (pending() < 4)
        return State::NeedMore;
    quint32 length = 0;
    std::memcpy(&length, m_buffer.constData() + m_start, sizeof length);
    if (length > maximumFrame) {
        m_tooLarge = true;
        m_buffer.clear();
        m_start = 0;
        return State::TooLarge;
    }
    // m_start stays on the length, so the next call reads it again once more bytes are in.
    if (pending() - 4 < static_cast<qsizetype>(length))
        return State::NeedMore;
    frame = m_buffer.mid(m_start + 4, static_cast<qsizetype>(length));
    m_start += 4 + static_cast<qsizetype>(length);
    return State::Frame;
}

QByteArray frameOf(const QByteArray& json)
{
    if (json.size() > static_cast<qsizetype>(FrameReader::maximumFrame))
        return {};
    const quint32 length = static_cast<quint32>(json.size());
    QByteArray frame(sizeof length, Qt::Uninitialized);
    std::memcpy(frame.data(), &length, sizeof length);
    frame.append(json);
    return frame;
}

// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>

// The frames of the browser's native messaging, as the browser writes them
// to a helper program's standard input and reads them from its output: a
// length of four bytes in the machine's own byte order, then that many bytes
// of UTF-8 JSON. The proxy and the window's server speak it alike.
class FrameReader
{
public:
    enum class State {
        NeedMore, // no whole frame yet
        Frame,    // `frame` holds the next one
        TooLarge, // the next frame would exceed maximumFrame; nothing more is read
    };
    static constexpr quint32 maximumFrame = 1024 * 1024;

    void feed(const char* data, std::size_t size);
    State next(QByteArray& frame);
    // Bytes fed and not yet taken as frames.
    qsizetype pending() const { return m_buffer.size() - m_start; }

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;
    bool m_tooLarge = false;
};

// `json` framed for the other side; empty when it exceeds maximumFrame.
QByteArray frameOf(const QByteArray& json);

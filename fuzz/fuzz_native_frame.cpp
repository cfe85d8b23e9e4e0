// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's frames as the proxy and the window's server take them in:
// bytes arriving in pieces of any size. The input's first byte says how many
// piece sizes follow; the rest is the stream, fed in pieces of those sizes
// in turn. Whatever the split, the frames read must be the ones a plain
// reading of the whole stream finds, none above the maximum, and a length
// over it must stop the reader for good.

#include "browser/nativeframe.h"
#include "fuzz/fuzzenvironment.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Reading
{
    QList<QByteArray> frames;
    bool tooLarge = false;
};

// The stream read whole, from the front.
Reading readWhole(const char* data, std::size_t size)
{
    Reading reading;
    std::size_t at = 0;
    while (size - at >= 4) {
        quint32 length = 0;
        std::memcpy(&length, data + at, sizeof length);
        if (length > FrameReader::maximumFrame) {
            reading.tooLarge = true;
            break;
        }
        if (size - at - 4 < length)
            break;
        reading.frames.append(QByteArray(data + at + 4, static_cast<qsizetype>(length)));
        at += 4 + length;
    }
    return reading;
}

// Takes every frame the reader has; false once it said TooLarge.
bool drain(FrameReader& reader, Reading& reading)
{
    QByteArray frame;
    for (;;) {
        switch (reader.next(frame)) {
        case FrameReader::State::NeedMore:
            return true;
        case FrameReader::State::TooLarge:
            reading.tooLarge = true;
            return false;
        case FrameReader::State::Frame:
            fuzzenv::require(frame.size() <= static_cast<qsizetype>(FrameReader::maximumFrame),
                             "a frame exceeds the maximum");
            fuzzenv::require(frameOf(frame).size() == frame.size() + 4,
                             "a frame read cannot be framed again");
            reading.frames.append(frame);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t sizeCount = data[0];
    if (size < 1 + sizeCount)
        return 0;
    const uint8_t* sizes = data + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1 + sizeCount);
    const std::size_t streamSize = size - 1 - sizeCount;

    FrameReader reader;
    Reading pieces;
    bool open = true;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < streamSize; ++turn) {
        // A size byte of 0 feeds nothing, 255 the rest at once.
        std::size_t piece = sizeCount == 0 ? streamSize : sizes[turn % sizeCount];
        if (piece == 255 || piece > streamSize - at)
            piece = streamSize - at;
        if (piece == 0 && turn > 4 * (streamSize + sizeCount))
            piece = 1;
        reader.feed(stream + at, piece);
        at += piece;
        if (open)
            open = drain(reader, pieces);
        fuzzenv::require(reader.pending() <= static_cast<qsizetype>(at),
                         "the reader holds more than it was fed");
    }
    if (open)
        drain(reader, pieces);

    const Reading whole = readWhole(stream, streamSize);
    fuzzenv::require(pieces.frames == whole.frames, "the frames read differ from the whole stream's");
    fuzzenv::require(pieces.tooLarge == whole.tooLarge,
                     "the reader and the whole stream disagree on a length");
    if (whole.tooLarge) {
        QByteArray frame;
        reader.feed("\0\0\0\0", 4);
        fuzzenv::require(reader.next(frame) == FrameReader::State::TooLarge,
                         "the reader went on after a length too large");
    }
    return 0;
}

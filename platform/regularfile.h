// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads files the program did not write itself (a vault found in a data
// location, a file chosen for import) without trusting what they are: only a
// regular file is read, it is opened so that a FIFO cannot block, and its size
// is checked against a limit before anything is read. Qt-free.
namespace platform {

enum class ReadRefusal {
    None,
    CannotOpen,     // systemError tells why
    NotRegularFile, // a directory, a FIFO, a device, a socket
    TooLarge,       // size is larger than the limit; nothing was read
    ReadFailed,     // systemError tells why; 0: the file changed its length while it was read
};

struct RegularFileRead
{
    ReadRefusal refusal = ReadRefusal::None;
    int systemError = 0;
    std::uint64_t size = 0;
};

// Room for `size` bytes, the whole file; it is filled by the read.
using ReadBuffer = std::function<char*(std::size_t size)>;

// path: the file name in the file system's encoding (UTF-8 on Windows).
// `buffer` is called once, only for a regular file within the limit. With a
// `readLimit` below the file's size only that many bytes from the start are
// read (and asked room for); `size` is still the whole file's.
RegularFileRead readRegularFile(const std::string& path, std::uint64_t sizeLimit, const ReadBuffer& buffer,
                                std::uint64_t readLimit = UINT64_MAX);

// The system's text for a systemError of readRegularFile.
std::string systemErrorText(int systemError);

} // namespace platform

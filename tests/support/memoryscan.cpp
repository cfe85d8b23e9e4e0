// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/memoryscan.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace memoryscan {

namespace {

// Never zero, so that a transformed secret differs from the secret itself.
unsigned char key()
{
    // Chosen once per process, since secrets made earlier and every later scan must use the same
    // byte; bounded(1, 256) gives 1 to 255.
    static const unsigned char chosen =
        static_cast<unsigned char>(QRandomGenerator::global()->bounded(1, 256));
    return chosen;
}

// The most that one read takes in, 1 MiB; the buffer in count() is longer by the bytes carried
// over.
constexpr std::size_t chunkSize = std::size_t{1} << 20;

// A half-open address range: end is the first address past it.
struct Region
{
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Reads until end of file or an error, because files under /proc do not report their length
// beforehand. A file that cannot be opened gives an empty string.
std::string readAll(const char* path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got <= 0)
            break;
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// The readable regions of the process, without `skip`.
std::vector<Region> readableRegions(const Region& skip)
{
    std::vector<Region> regions;
    const std::string maps = readAll("/proc/self/maps");
    std::size_t lineStart = 0;
    while (lineStart < maps.size()) {
        std::size_t lineEnd = maps.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = maps.size();
        const std::string line = maps.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char permissions[5] = {};
        // A line starting "1000-3000 r--p" gives begin 0x1000, end 0x3000 and the permissions; %4s
        // and its terminator just fill the five bytes.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &begin, &end, permissions) != 3)
            continue;
        // The kernel's pages mapped into every process hold nothing of ours.
        if (permissions[0] != 'r' || line.find("[vvar]") != std::string::npos ||
            line.find("[vsyscall]") != std::string::npos)
            continue;
        if (skip.end <= begin || end <= skip.begin) {
            regions.push_back({begin, end});
            continue;
        }
        // An overlapping region keeps the parts on either side: 0x1000-0x9000 without
        // 0x3000-0x5000 leaves 0x1000-0x3000 and 0x5000-0x9000.
        if (begin < skip.begin)
            regions.push_back({begin, skip.begin});
        if (skip.end < end)
            regions.push_back({skip.end, end});
    }
    return regions;
}

} // namespace

Secret::Secret(int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const unsigned char k = key();
    for (int i = 0; i < length; ++i) {
        // bounded(36) gives 0 to 35, so the alphabet's terminating zero is never picked.
        const auto c = static_cast<unsigned char>(alphabet[QRandomGenerator::global()->bounded(36)]);
        m_utf8.push_back(c ^ k);
        m_utf16.push_back(c ^ k);
        // The high byte of an ASCII character in UTF-16 is zero, and zero XORed with k is k; it
        // follows the low byte, as little-endian order requires.
        m_utf16.push_back(k);
    }
}

// An index outside the secret throws std::out_of_range from vector::at.
char Secret::at(int index) const
{
    return static_cast<char>(m_utf8.at(static_cast<std::size_t>(index)) ^ key());
}

// Secret's friend, which gives count() the transformed bytes without making them public.
struct Needle
{
    static const std::vector<unsigned char>& utf8(const Secret& secret) { return secret.m_utf8; }
    static const std::vector<unsigned char>& utf16(const Secret& secret) { return secret.m_utf16; }
};

namespace {

// Counts the needle's occurrences that end past `carried`: the bytes before
// it were scanned with the previous block.
int occurrences(const unsigned char* data, std::size_t size, std::size_t carried,
                const std::vector<unsigned char>& needle)
{
    int found = 0;
    const unsigned char* at = data;
    const unsigned char* const end = data + size;
    while (at < end) {
        const void* hit = ::memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size());
        if (!hit)
            break;
        const auto* match = static_cast<const unsigned char*>(hit);
        // With 4 bytes carried and a needle of 3, a match at offset 1 ends at 4 and was counted
        // before, while one at offset 2 ends at 5 and is new.
        if (static_cast<std::size_t>(match - data) + needle.size() > carried)
            ++found;
        // Moving on by one byte, not by the needle's length, also finds overlapping matches.
        at = match + 1;
    }
    return found;
}

} // namespace

std::vector<Copies> count(const std::vector<const Secret*>& secrets)
{
    // Starting at 1 keeps carryMax from wrapping below zero when there are no secrets. The UTF-16
    // form is twice as long as the UTF-8 one, so it alone sets the maximum.
    std::size_t longest = 1;
    for (const Secret* secret : secrets)
        longest = std::max(longest, Needle::utf16(*secret).size());
    // One byte less than the longest needle is enough to find a match across two blocks: a secret
    // of 16 characters has 32 bytes in UTF-16, so 31 are carried.
    const std::size_t carryMax = longest - 1;
    const std::size_t bufferSize = chunkSize + carryMax;

    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return {};
    void* mapped = ::mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ::close(mem);
        return {};
    }
    auto* buffer = static_cast<unsigned char*>(mapped);
    const auto bufferBegin = reinterpret_cast<std::uintptr_t>(buffer);
    // Listed after the mmap, so that the buffer's own range is in the map and can be cut out.
    const std::vector<Region> regions = readableRegions({bufferBegin, bufferBegin + bufferSize});

    std::vector<Copies> copies(secrets.size());
    const unsigned char k = key();
    for (const Region& region : regions) {
        // Reset for each region, so that no match is put together from the bytes of two regions.
        std::size_t carried = 0;
        for (std::uintptr_t address = region.begin; address < region.end;) {
            const std::size_t want = std::min<std::uintptr_t>(chunkSize, region.end - address);
            const ssize_t got = ::pread(mem, buffer + carried, want, static_cast<off_t>(address));
            if (got <= 0)
                break; // a page that cannot be read ends the region
            const auto read = static_cast<std::size_t>(got);
            // Only the new bytes: the carried ones are already transformed, and a second XOR would
            // turn them back into plain memory contents.
            for (std::size_t i = carried; i < carried + read; ++i)
                buffer[i] ^= k;
            const std::size_t filled = carried + read;
            for (std::size_t i = 0; i < secrets.size(); ++i) {
                copies[i].utf8 += occurrences(buffer, filled, carried, Needle::utf8(*secrets[i]));
                copies[i].utf16 += occurrences(buffer, filled, carried, Needle::utf16(*secrets[i]));
            }
            // A short read may fill less than carryMax. Source and target can overlap, hence
            // memmove.
            carried = std::min(carryMax, filled);
            std::memmove(buffer, buffer + filled - carried, carried);
            address += read;
        }
    }
    ::explicit_bzero(buffer, bufferSize);
    ::munmap(mapped, bufferSize);
    ::close(mem);
    return copies;
}

} // namespace memoryscan

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles the Windows variants of the platform layer that need no Qt,
# with the project's warnings as errors, and links a small program against
# them so that a missing Windows library shows too. The program is not run.
# Exits 77 when the MinGW cross compiler is missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "check-windows-build: $cxx not found, skipped"
    exit 77
fi

# The Windows libraries quillmarte_vault, quillmarte_sync and quillmarte_gui
# link in CMakeLists.txt.
libraries=(-lcrypt32 -ladvapi32 -lws2_32 -lwtsapi32)
flags=(-std=c++17 -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor -Werror -I"$root")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows variants, and the files both systems share.
sources=()
for source in "$root"/platform/*.cpp; do
    case "$source" in
    *_linux.cpp) continue ;;
    esac
    # Files that use Qt need a Windows Qt, which this machine has not.
    if grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]Q' "$source"; then
        echo "skipping $(basename "$source"): uses Qt"
        continue
    fi
    sources+=("$source")
done

objects=()
for source in "${sources[@]}"; do
    object="$work/$(basename "${source%.cpp}").o"
    echo "compiling $(basename "$source")"
    "$cxx" "${flags[@]}" -c "$source" -o "$object"
    objects+=("$object")
done

# The program uses every interface, and checks what can be checked without a
# user at the console; it runs where Wine is installed.
cat > "$work/linkcheck.cpp" <<'PROGRAM'
#include "platform/filesync.h"
#include "platform/folderlock.h"
#include "platform/heapscrub.h"
#include "platform/largebuffer.h"
#include "platform/privatefolder.h"
#include "platform/processhardening.h"
#include "platform/regularfile.h"
#include "platform/securememory.h"
#include "platform/socket.h"
#include "platform/stdiostreams.h"
#include "platform/terminalecho.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

int failures = 0;

void expect(bool holds, const char* what)
{
    if (!holds) {
        std::printf("linkcheck: not so: %s\n", what);
        ++failures;
    }
}

} // namespace

int main()
{
    platform::hardenProcess();
    platform::scrubFreedMemory();
    platform::releaseFreedMemory();
    const std::size_t size = 2 * platform::protectionBlockSize;
    void* block = platform::allocateSecretMemory(size);
    expect(block && platform::protectMemory(block, size) && platform::unprotectMemory(block, size),
           "secret memory protects and unprotects");
    platform::freeSecretMemory(block, size);

    expect(!platform::flushToDisk(-1), "flushing no file fails");
    expect(!platform::flushToDisk(1000), "flushing a descriptor that is not open fails");
    const int file = ::_open("flushed", _O_CREAT | _O_WRONLY | _O_BINARY, 0600);
    expect(file >= 0 && ::_write(file, "x", 1) == 1 && platform::flushToDisk(file), "flushing a file succeeds");
    ::_close(file);
    expect(platform::restrictToOwner(-1), "restrictToOwner");
    platform::syncFolder(".");
    int error = 0;
    platform::replaceFile("flushed", "replaced", &error);
    const platform::RegularFileRead read =
        platform::readRegularFile("replaced", 1, [](std::size_t) -> char* { return nullptr; });
    (void)platform::systemErrorText(read.systemError);
    const platform::FolderLock lock(".");
    expect(lock.isHeld(), "the folder lock is held");

    // The record arena finds a chunk's header by masking a block's address.
    for (const std::size_t bytes : {std::size_t(1), std::size_t(64 * 1024), platform::LargeBuffer::alignment}) {
        platform::LargeBuffer buffer(bytes);
        expect(buffer.data() && reinterpret_cast<std::uintptr_t>(buffer.data()) % platform::LargeBuffer::alignment == 0,
               "a large buffer is aligned to LargeBuffer::alignment");
        if (buffer.data()) {
            buffer.data()[0] = 1;
            buffer.data()[bytes - 1] = 1;
        }
    }

    const std::string folder = "quillmarte-" + platform::currentUserId();
    (void)platform::makePrivateFolder(folder);
    (void)platform::checkPrivateFolder(folder);
    expect(platform::ownedByCurrentUser(folder), "a folder made here is the user's");
    expect(platform::makePrivateFolder("flushed") != platform::PrivateFolderRefusal::None ||
               platform::makePrivateFolder("replaced") != platform::PrivateFolderRefusal::None,
           "a file is refused as a private folder");

    // Port 1 on the loopback listens nowhere: the connect fails, and fast.
    const platform::StreamAddresses addresses("127.0.0.1", 1);
    const platform::SocketHandle socket = platform::openStreamSocket(addresses, 0);
    expect(socket != platform::invalidSocket, "a socket is opened");
    if (socket != platform::invalidSocket) {
        const auto start = std::chrono::steady_clock::now();
        const bool connected = platform::startConnect(socket, addresses, 0) &&
                               platform::finishConnect(socket, start + std::chrono::seconds(5), [] { return true; });
        expect(!connected && std::chrono::steady_clock::now() - start < std::chrono::seconds(4),
               "a refused connect fails before its deadline");
        (void)platform::waitForSocket(socket, platform::SocketDirection::Readable, std::chrono::milliseconds(0));
        platform::shutdownSocket(socket);
        platform::closeSocket(socket);
    }

    (void)platform::standardInputIsTerminal();
    if (platform::standardInputIsTerminal()) {
        const platform::TerminalEchoOff echoOff;
    }
    char byte = 0;
    (void)&platform::readStandardInputByte;
    // The proxy's streams wait on the browser's pipe, which this run has not.
    platform::prepareBinaryStandardStreams();
    (void)&platform::waitForInputOrSocket;
    (void)&platform::readStandardInput;
    (void)&platform::writeStandardOutput;
    (void)byte;
    return failures == 0 ? 0 : 1;
}
PROGRAM
echo "linking a program against them"
# The compiler's own run-time libraries go in, so that the program starts
# without MinGW's DLLs beside it.
"$cxx" "${flags[@]}" -static "$work/linkcheck.cpp" "${objects[@]}" "${libraries[@]}" -o "$work/linkcheck.exe"
echo "check-windows-build: ${#objects[@]} files compiled and linked"

wine=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if [ -n "$wine" ]; then
    echo "running it under $wine"
    mkdir "$work/run"
    (cd "$work/run" && WINEPREFIX="$work/wineprefix" WINEDEBUG=-all "$wine" ../linkcheck.exe </dev/null)
    echo "check-windows-build: its checks passed under Wine"
fi

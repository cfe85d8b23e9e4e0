#!/usr/bin/env bash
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

sources=()
for source in "$root"/platform/*_win.cpp; do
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

cat > "$work/linkcheck.cpp" <<'PROGRAM'
#include "platform/filesync.h"
#include "platform/folderlock.h"
#include "platform/heapscrub.h"
#include "platform/privatefolder.h"
#include "platform/processhardening.h"
#include "platform/regularfile.h"
#include "platform/securememory.h"
#include "platform/socket.h"

int main()
{
    platform::hardenProcess();
    platform::scrubFreedMemory();
    platform::releaseFreedMemory();
    const std::size_t size = 2 * platform::protectionBlockSize;
    void* block = platform::allocateSecretMemory(size);
    const bool ok = block && platform::protectMemory(block, size) && platform::unprotectMemory(block, size);
    platform::freeSecretMemory(block, size);
    platform::flushToDisk(-1);
    platform::syncFolder(".");
    const platform::FolderLock lock(".");
    int error = 0;
    platform::replaceFile("a", "b", &error);
    const platform::RegularFileRead read =
        platform::readRegularFile("linkcheck.exe", 1, [](std::size_t) -> char* { return nullptr; });
    (void)platform::systemErrorText(read.systemError);
    const std::string user = platform::currentUserId();
    const bool privateFolder = platform::makePrivateFolder("quillmarte-" + user) == platform::PrivateFolderRefusal::None &&
                               platform::ownedByCurrentUser("quillmarte-" + user);
    const platform::StreamAddresses addresses("localhost", 22);
    const platform::SocketHandle socket = platform::openStreamSocket(addresses, 0);
    bool connected = false;
    if (socket != platform::invalidSocket) {
        connected = platform::startConnect(socket, addresses, 0) &&
                    platform::finishConnect(socket, std::chrono::steady_clock::now() + std::chrono::seconds(1),
                                            [] { return true; }) &&
                    platform::waitForSocket(socket, platform::SocketDirection::Readable,
                                            std::chrono::milliseconds(0)) != platform::SocketWait::Failed;
        platform::shutdownSocket(socket);
        platform::closeSocket(socket);
    }
    (void)connected;
    return ok && lock.isHeld() && privateFolder && platform::restrictToOwner(-1) ? 0 : 1;
}
PROGRAM
echo "linking a program against them"
"$cxx" "${flags[@]}" "$work/linkcheck.cpp" "${objects[@]}" "${libraries[@]}" -o "$work/linkcheck.exe"
echo "check-windows-build: ${#objects[@]} files compiled and linked"

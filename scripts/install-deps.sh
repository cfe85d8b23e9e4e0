#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the build, the tests, the benchmarks, the
# package check and scripts/screenshot.sh need.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    libssl-dev openssl libssh-dev libsimdjson-dev
    libqrencode-dev libzxcvbn-dev diceware
    openssh-server openssh-client
    dbus-daemon dbus-bin
    xvfb xauth x11-apps imagemagick fonts-dejavu-core xdotool openbox libxcb1-dev
    strace util-linux
    g++-mingw-w64-x86-64
    python3 python3-cryptography
    libargon2-dev zlib1g-dev libgcrypt20-dev libzip-dev libgpgme-dev libxml2-dev libdeflate-dev
    keepassxc python3-pykeepass pass gnupg
    dpkg-dev file desktop-file-utils appstream
    libsodium-dev python3-nacl firefox-esr webext-keepassxc-browser
    xclip wl-clipboard tmux zsh bash-completion lintian
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

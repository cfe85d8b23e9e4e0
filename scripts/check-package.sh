#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package `make package` wrote into BUILD_DIR (default
# build): prints its control data and file list, checks that it holds the
# three programs, the desktop entry, every icon, the AppStream metadata, a
# compressed manual page for each program, the copyright file and the
# changelog, and nothing of the tests or benchmarks; runs lintian over it
# (an error or a warning fails the check, the informational and pedantic
# remarks are shown), the desktop entry and the metadata through their
# validators, and the programs from the package's files unpacked into a
# throw-away root. Needs no display and no network.
#
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build}
status=0

fail() {
    echo "check-package: $*" >&2
    status=1
}

section() {
    printf '\n== %s\n' "$*"
}

shopt -s nullglob
debs=("$build_dir"/quillmarte_*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
    echo "check-package: expected one quillmarte_*.deb in $build_dir, found ${#debs[@]} (run make package)" >&2
    exit 1
fi
deb=${debs[0]}
app_id=$(sed -n 's/^set(QUILLMARTE_APP_ID \(.*\))$/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $app_id ]] || { echo "check-package: no QUILLMARTE_APP_ID in CMakeLists.txt" >&2; exit 1; }

section "dpkg-deb --info $deb"
dpkg-deb --info "$deb"
section "dpkg-deb --contents $deb"
dpkg-deb --contents "$deb"

# Control data: the dependencies must have come from dpkg-shlibdeps.
version=$(dpkg-deb --field "$deb" Version)
[[ $(dpkg-deb --field "$deb" Package) == quillmarte ]] || fail "the package is not named quillmarte"
[[ $(dpkg-deb --field "$deb" Section) == utils ]] || fail "the section is not utils"
for field in Maintainer Homepage Description; do
    [[ -n $(dpkg-deb --field "$deb" "$field") ]] || fail "no $field"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libssl3 libssh-4; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb --field "$deb" Recommends)
for package in diceware qt6-translations-l10n "wl-clipboard | xclip"; do
    [[ $recommends == *"$package"* ]] || fail "Recommends lacks $package: $recommends"
done

# The files: every expected one present, nothing of the tests, benchmarks,
# fuzz targets or static libraries.
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
expected=(
    ./usr/bin/quillmarte
    ./usr/bin/quillmarte-cli
    ./usr/bin/quillmarte-proxy
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/metainfo/$app_id.metainfo.xml"
    "./usr/share/icons/hicolor/32x32/apps/$app_id.png"
    "./usr/share/icons/hicolor/64x64/apps/$app_id.png"
    "./usr/share/icons/hicolor/128x128/apps/$app_id.png"
    "./usr/share/icons/hicolor/256x256/apps/$app_id.png"
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    ./usr/share/man/man1/quillmarte.1.gz
    ./usr/share/man/man1/quillmarte-cli.1.gz
    ./usr/share/man/man1/quillmarte-proxy.1.gz
    ./usr/share/doc/quillmarte/copyright
    ./usr/share/doc/quillmarte/changelog.gz
    ./usr/share/bash-completion/completions/quillmarte-cli
    ./usr/share/zsh/vendor-completions/_quillmarte-cli
)
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$contents" || fail "missing: $file"
done
stray=$(grep -E '/(tests?|bench|fuzz)/|/tst_|bench$|/(vaulttool|fakeportal|lockholder)$|\.a$|/include/' \
    <<<"$contents" || true)
[[ -z $stray ]] || fail "files of the tests, benchmarks or libraries: $stray"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

section "file usr/bin/*"
file "$root"/usr/bin/*

# Debian's own checks. An error or a warning fails; the informational and
# pedantic remarks are for reading.
section "lintian $(basename "$deb")"
lintian --fail-on error,warning --info --display-info --pedantic --color never "$deb" ||
    fail "lintian found errors or warnings"

# The documentation speaks of this version: the changelog's newest entry and
# each manual page's title line.
section "the changelog's newest entry"
changelog_version=$(zcat "$root/usr/share/doc/quillmarte/changelog.gz" | dpkg-parsechangelog -l - -S Version)
zcat "$root/usr/share/doc/quillmarte/changelog.gz" | dpkg-parsechangelog -l - -c 1
[[ $changelog_version == "$version" ]] || fail "the changelog's newest entry is $changelog_version, not $version"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/usr/share/doc/quillmarte/copyright" || fail "the copyright file is not in the machine-readable format"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    zcat "$page" | grep -q "^\.TH .*\"Quillmarte $version\"" || fail "$(basename "$page") does not name version $version"
done

section "desktop-file-validate $app_id.desktop"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate failed"

section "appstreamcli validate --no-net $app_id.metainfo.xml"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate failed"
# The screenshots it names are the ones in the repository.
images=$(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$root/usr/share/metainfo/$app_id.metainfo.xml")
[[ -n $images ]] || fail "the metadata names no screenshots"
for image in $images; do
    [[ -f $source_dir/docs/screenshots/$image ]] || fail "no docs/screenshots/$image for the metadata's screenshot"
done
# The pedantic remarks are shown, not held against the package.
section "appstreamcli validate --no-net --pedantic $app_id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" || true

# Both programs from the unpacked root, with no display, in an empty home.
run_unpacked() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" \
        "$@"
}
mkdir "$root/home"
for program in quillmarte-cli quillmarte; do
    section "$program --version (from the unpacked package, no display)"
    if output=$(run_unpacked "$root/usr/bin/$program" --version 2>&1); then
        echo "$output"
        [[ $output == *" $version" ]] || fail "$program --version printed \"$output\", not version $version"
    else
        echo "$output"
        fail "$program --version failed"
    fi
done

# The browser's proxy has no options: with its input closed at once it ends
# cleanly, without a window to talk to.
section "quillmarte-proxy with its input closed (from the unpacked package)"
if run_unpacked "$root/usr/bin/quillmarte-proxy" manifest.json extension </dev/null; then
    echo "ended cleanly"
else
    fail "quillmarte-proxy did not end cleanly when its input closed"
fi

if [[ $status -eq 0 ]]; then
    printf '\ncheck-package: %s is fine\n' "$(basename "$deb")"
fi
exit $status

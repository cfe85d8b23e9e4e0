#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the vault and sync libraries stay free of widgets: their link
# libraries (as CMake generated them into the file given first) may hold
# nothing of Qt but Core, and no layer above their own; the programs named
# after it, which link only those libraries, may load no Qt library but
# Core (and Qt Test, which tests bring).
set -euo pipefail

links=$1
shift
status=0

while IFS='=' read -r target libraries; do
    [ -n "$target" ] || continue
    echo "$target links: ${libraries//;/ }"
    IFS=';' read -ra list <<< "$libraries"
    for library in "${list[@]}"; do
        name=${library#\$<LINK_ONLY:}
        name=${name%>}
        case "$name" in
        Qt6::Core | Qt::Core) ;;
        Qt6::* | Qt::* | *Qt6Gui* | *Qt6Widgets* | *Qt6DBus*)
            echo "  not allowed below the GUI layer: $name"
            status=1
            ;;
        quillmarte_gui | quillmarte_testsupport*)
            echo "  a layer above: $name"
            status=1
            ;;
        quillmarte_sync)
            if [ "$target" = quillmarte_vault ]; then
                echo "  a layer above: $name"
                status=1
            fi
            ;;
        esac
    done
done < "$links"

for program in "$@"; do
    loaded=$(readelf -d "$program" | grep -oE 'libQt6[A-Za-z]+' | sort -u | tr '\n' ' ')
    echo "$(basename "$program") loads: $loaded"
    for library in $loaded; do
        case "$library" in
        libQt6Core | libQt6Test) ;;
        *)
            echo "  not allowed without a GUI: $library"
            status=1
            ;;
        esac
    done
done

if [ "$status" -eq 0 ]; then
    echo "check-layer-links: the vault and sync layers use Qt Core only"
fi
exit "$status"

#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the SVGs in this directory to the PNGs the program loads: each at the
# size it is shown at and at double size as the "@2x" PNG Qt picks on high-DPI
# screens. Tool bar icons are drawn on a 24 px grid, list row icons on 16 px,
# so keep their strokes on whole (or, for 1 px strokes, half) pixels.
# SVGs under dark/ are the tool bar icons for the dark theme and go to ../dark.
# Needs rsvg-convert (librsvg2-bin).
set -e
cd "$(dirname "$0")"
mkdir -p ../dark

size_of() {
    case "$1" in
        quillmarte) echo 128 ;;
        quillmarte_small) echo 32 ;;
        pin|nopin|clear) echo 16 ;;
        *) echo 24 ;;
    esac
}

for svg in *.svg dark/*.svg; do
    name=${svg%.svg}
    size=$(size_of "$(basename "$name")")
    rsvg-convert -w "$size" -h "$size" "$svg" -o "../$name.png"
    rsvg-convert -w $((size * 2)) -h $((size * 2)) "$svg" -o "../$name@2x.png"
done

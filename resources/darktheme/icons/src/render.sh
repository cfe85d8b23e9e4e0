#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every SVG in this directory to the 16x16 PNG the style sheet refers to
# and to the 32x32 "@2x" PNG Qt picks on high-DPI screens. Needs rsvg-convert.
set -e
cd "$(dirname "$0")"
for svg in *.svg; do
    name=${svg%.svg}
    rsvg-convert -w 16 -h 16 "$svg" -o "../$name.png"
    rsvg-convert -w 32 -h 32 "$svg" -o "../$name@2x.png"
done

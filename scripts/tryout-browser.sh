#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser test (tests/e2e/browserfill.py) in a visible Firefox window on
# a private X server, with screenshots of the screen before and after the
# extension fills the login form.
#
#   scripts/tryout-browser.sh OUTPUT_DIR [browserfill.py options...]
#
# OUTPUT_DIR receives before-fill.png (the login page as loaded, both fields
# empty) and after-fill.png (both fields filled by the extension), and
# browserfill.log. The fill is asked for with the extension's keyboard
# shortcut, Alt+Shift+U pressed with xdotool (--fill keys; without xdotool,
# the message the shortcut sends: --fill command), so that the page is seen
# empty first. Further options go to browserfill.py, e.g. --host, --start,
# --confirm-with (browserfill.py --help). Needs Xvfb and ImageMagick's
# import; openbox, when installed, manages the window (scripts/install-deps.sh
# installs them) unless TRYOUT_WINDOW_MANAGER=none: a program started with
# --start whose questions are answered with xdotool then gets its keys
# without a window manager's focus rules in between.
#
# The X server, the window manager, Firefox's HOME and profile are all of
# their own: the real user's desktop, HOME and Firefox profile are never
# touched.
set -euo pipefail

usage() {
    sed -n '2,/^set /p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'
    exit "${1:-0}"
}

[[ $# -ge 1 ]] || usage 2
[[ $1 == -h || $1 == --help ]] && usage 0
output_dir=$1
shift

source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in Xvfb import /usr/bin/python3; do
    command -v "$tool" >/dev/null || {
        echo "tryout-browser.sh: $tool is missing" >&2
        exit 1
    }
done
mkdir -p "$output_dir"
output_dir=$(cd "$output_dir" && pwd)

work=$(mktemp -d /tmp/quillmarte-tryout-browser.XXXXXX)
started_pids=()
# shellcheck disable=SC2317  # runs from the EXIT trap
cleanup() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a free display.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
started_pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || {
    echo "tryout-browser.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
}
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
# No session bus of the real user for the window manager (browserfill.py
# gives Firefox an address that leads nowhere).
unset DBUS_SESSION_BUS_ADDRESS

if [[ ${TRYOUT_WINDOW_MANAGER:-openbox} != none ]] && command -v openbox >/dev/null; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    started_pids+=($!)
    sleep 0.5
fi

fill=command
command -v xdotool >/dev/null && fill=keys
set +e
/usr/bin/python3 "$source_dir/tests/e2e/browserfill.py" --headed --fill "$fill" \
    --screenshots "$output_dir" "$@" 2>&1 | tee "$output_dir/browserfill.log"
status=${PIPESTATUS[0]}
set -e
if [[ $status -eq 0 ]]; then
    echo "tryout-browser.sh: screenshots are in $output_dir"
fi
exit "$status"

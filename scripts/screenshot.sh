#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the program as a user sees it, in the light and the dark look.
#
#   scripts/screenshot.sh [-b BUILD_DIR] [OUTPUT_DIR]
#
# BUILD_DIR holds the built quillmarte and tests/fakeportal (default: the
# first of build-shots, build, build-* that has both). OUTPUT_DIR receives the
# PNGs (default /tmp/quillmarte-shots). Needs Xvfb, dbus-daemon, ImageMagick's
# import and xdotool (apt-get install xdotool); without xdotool only the
# first-start shots are taken. The shots of a minimised window need openbox
# (scripts/install-deps.sh installs all of them).
# Under LANG=de_DE.UTF-8 the program, and so the shots, are in German.
#
# Everything runs on a display, a session bus and a home folder of its own:
# the real user's desktop, bus, settings and documents are never touched. The
# look comes from the program's real theme read: a stand-in desktop portal on
# the private bus answers color-scheme 1 (dark) or 2 (light).
#
# Per look (light, dark):
#   <look>-1-first-start.png      main window and the new-vault passphrase dialog
#   <look>-1b-passphrase-typed.png the same dialog with both fields filled in
#   <look>-2-unlocked.png         the empty unlocked main window
#   <look>-2b-menu-file.png       ... with its File menu open, and likewise
#   <look>-2c-menu-entry.png, <look>-2d-menu-protection.png, <look>-2e-menu-help.png
#   <look>-2f-about.png           the About box with the licences, from the Help menu
#   <look>-3-unlock-dialog.png    second start: the unlock dialog over the locked window
#   <look>-3b-unlock-typed.png    ... after typing without clicking first: shows
#                                 where the keyboard focus was
#   <look>-3c-unlock-wrong-passphrase.png, <look>-3d-unlock-short-file.png
#                                 the unlock dialog's messages
#   <look>-4-editor.png           the entry editor filled in with the keyboard alone
#   <look>-4b-generator-options.png the generator's options, opened from the editor
#   <look>-5-list.png, <look>-5b-search.png
#                                 three entries, then a search moved into with Down
#   <look>-5c-copy-totp.png       a search by user name, then Ctrl+T on the entry
#   <look>-6-preferences.png      the Preferences dialog
#   <look>-7a-editor-open.png     an entry open in the editor, before a minimise
#   <look>-7b-restored.png        restored after the minimise: only the unlock dialog
#   <look>-7c-searched.png        a search for "work", before Ctrl+L
#   <look>-7d-unlocked-again.png  unlocked again: an empty search field, every row
#   <look>-7e-copied.png          Ctrl+F "work", Down, Ctrl+C: the Work entry's password copied
#   <look>-8a-change-current.png  Alt+R, C: the change of passphrase asks for the current one
#   <look>-8b-change-wrong.png    ... after a wrong one
#   <look>-9a-editor-tags.png     a new entry with tags typed in the editor
#   <look>-9b-editor-fields.png   its Fields tab (Ctrl+Tab): a protected PIN added
#   <look>-9c-editor-attachments.png its Attachments tab with a file added
#   <look>-9d-editor-history.png  the History tab after its password was changed
#   <look>-9e-history-version.png the earlier version shown read-only
#   <look>-9f-tag-list.png        Alt+T and Down Down: the list of the "Work" tag
#   <look>-10a-foreign-import.png Alt+F, A (Alt+D, A in German): a database keepassxc-cli made, chosen by typing
#                                 its path; the import asks for its password
#   <look>-10b-foreign-summary.png the password typed, Return: the summary before anything
#                                 is added
#   <look>-10c-foreign-imported.png Return: the database's entries added to the list
#                                 (without keepassxc-cli: a KeePassXC CSV export, 10a and 10c)
set -euo pipefail

usage() {
    sed -n '2,/^set /p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'
    exit "${1:-0}"
}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=
while getopts "b:h" option; do
    case $option in
    b) build_dir=$OPTARG ;;
    h) usage 0 ;;
    *) usage 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -le 1 ]] || usage 2

# The program follows LANG; the windows are found by their titles in its language.
case ${LC_ALL:-${LANG:-C}} in
de*)
    title_passphrase="Master-Passphrase" title_editor='Neuen Eintrag hinzuf.*gen'
    title_options=Passwortoptionen title_preferences=Einstellungen
    title_edit='Eintrag bearbeiten' title_add_file='Anhang hinzuf.*gen' title_version='Fr.*here Version von .*'
    title_foreign_open='Export eines anderen Managers .*ffnen' title_foreign_import='Aus anderem Manager importieren'
    keys_foreign_import='alt+d a'
    tags_typed='Arbeit/Server, Mail' key_show_version=alt+z keys_change_passphrase='alt+s adiaeresis'
    ;;
*)
    title_passphrase="Master Passphrase" title_editor='Add New Entry'
    title_options='Password Options' title_preferences=Preferences
    title_edit='Edit Entry' title_add_file='Add Attachment' title_version='Earlier Version of .*'
    title_foreign_open="Open Another Manager's Export" title_foreign_import='Import from Another Manager'
    keys_foreign_import='alt+f a'
    tags_typed='Work/Servers, Mail' key_show_version=alt+s keys_change_passphrase='alt+r c'
    ;;
esac
output_dir=${1:-/tmp/quillmarte-shots}

if [[ -z $build_dir ]]; then
    for candidate in "$source_dir"/build-shots "$source_dir"/build "$source_dir"/build-*; do
        if [[ -x $candidate/quillmarte && -x $candidate/tests/fakeportal ]]; then
            build_dir=$candidate
            break
        fi
    done
fi
program=$build_dir/quillmarte
portal=$build_dir/tests/fakeportal
if [[ ! -x $program || ! -x $portal ]]; then
    echo "screenshot.sh: no built quillmarte and tests/fakeportal; build first or pass -b BUILD_DIR" >&2
    exit 1
fi
for tool in Xvfb dbus-daemon import; do
    command -v "$tool" >/dev/null || {
        echo "screenshot.sh: $tool is missing" >&2
        exit 1
    }
done
have_xdotool=true
command -v xdotool >/dev/null || {
    have_xdotool=false
    echo "screenshot.sh: xdotool is missing (apt-get install xdotool); taking only the first-start shots" >&2
}
mkdir -p "$output_dir"

work=$(mktemp -d /tmp/quillmarte-shots-work.XXXXXX)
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

log() { printf '%s\n' "$*" >&2; }

# Waits up to $2 seconds (default 10) for the command $1 to succeed.
wait_for() {
    local command=$1 limit=${2:-10} tries
    tries=$((limit * 20))
    until eval "$command"; do
        tries=$((tries - 1))
        [[ $tries -gt 0 ]] || return 1
        sleep 0.05
    done
}

# Prints the id of the visible window whose title is exactly $1, or fails.
find_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# Prints the id of the main window, waiting for it to be shown.
find_main_window() {
    wait_for "xdotool search --onlyvisible --name '^Quillmarte - ' >/dev/null 2>&1" 10 &&
        xdotool search --onlyvisible --name "^Quillmarte - " | head -n 1
}

shoot() {
    # Lets the last repaint reach the frame buffer first.
    sleep 0.4
    import -display "$DISPLAY" -window root "$output_dir/$1.png"
    log "  saved $output_dir/$1.png"
}

# A private X server on a free display, a private session bus without any
# service activation, and the stand-in portal answering color-scheme $1.
start_desktop() {
    local scheme=$1 dir=$2
    mkdir -p "$dir"

    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
    started_pids+=($!)
    wait_for "[[ -s '$dir/display' ]]" 10 || {
        log "Xvfb did not start:"
        cat "$dir/xvfb.log" >&2
        return 1
    }
    DISPLAY=":$(head -n 1 "$dir/display")"
    export DISPLAY

    cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --print-address=1 \
        >"$dir/bus-address" 2>"$dir/bus.log" &
    started_pids+=($!)
    wait_for "[[ -s '$dir/bus-address' ]]" 10 || {
        log "dbus-daemon printed no address"
        return 1
    }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus-address")
    export DBUS_SESSION_BUS_ADDRESS

    "$portal" --color-scheme "$scheme" >"$dir/portal.log" 2>&1 &
    started_pids+=($!)
    wait_for "grep -q serving '$dir/portal.log'" 10 || {
        log "fakeportal did not start:"
        cat "$dir/portal.log" >&2
        return 1
    }
}

stop_desktop() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    started_pids=()
}

# A home folder of its own, so settings and the vault stay in $dir.
use_home() {
    local dir=$1
    export HOME=$dir/home
    export XDG_CONFIG_HOME=$HOME/.config
    export XDG_DATA_HOME=$HOME/.local/share
    export XDG_CACHE_HOME=$HOME/.cache
    export XDG_RUNTIME_DIR=$dir/runtime
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

run_program() {
    local log_file=$1
    QT_QPA_PLATFORM=xcb "$program" >>"$log_file" 2>&1 &
    program_pid=$!
    started_pids+=("$program_pid")
}

wait_program_exit() {
    local pid=$1 limit=$2 tries
    tries=$((limit * 20))
    while kill -0 "$pid" 2>/dev/null; do
        tries=$((tries - 1))
        [[ $tries -gt 0 ]] || return 1
        sleep 0.05
    done
    wait "$pid" 2>/dev/null || true
}

# Opens the File menu of window $1: its title is the first in the menu bar.
open_file_menu() {
    xdotool mousemove --window "$1" 18 10 click 1
    sleep 0.3
}

shots_for_look() {
    local look=$1 scheme=$2 dir=$work/$1 title="$title_passphrase" dialog main
    log "$look look (portal color-scheme $scheme):"
    start_desktop "$scheme" "$dir/desktop"
    use_home "$dir"
    local log_file=$output_dir/$look-program.log
    : >"$log_file"

    run_program "$log_file"
    wait_for "find_window '$title' >/dev/null" 20 || {
        log "  no '$title' window appeared on the first start; see $log_file"
        return 1
    }
    shoot "$look-1-first-start"
    if ! $have_xdotool; then
        kill "$program_pid"
        stop_desktop
        return 0
    fi

    dialog=$(find_window "$title")
    xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
    xdotool mousemove --window "$dialog" 200 120
    xdotool type --delay 20 "correct horse battery"
    xdotool key Tab
    xdotool type --delay 20 "correct horse battery"
    shoot "$look-1b-passphrase-typed"
    xdotool key Return
    wait_for "! find_window '$title' >/dev/null" 10 || {
        log "  the passphrase dialog did not close after OK"
        return 1
    }
    main=$(xdotool search --onlyvisible --name "^Quillmarte - " | head -n 1)
    xdotool mousemove --window "$main" 300 200
    shoot "$look-2-unlocked"

    # The menu bar is walked with the arrow keys, so the shots do not depend
    # on where each title sits: File, Profiles, Entry, Protection, Help.
    open_file_menu "$main"
    shoot "$look-2b-menu-file"
    xdotool key Right Right
    shoot "$look-2c-menu-entry"
    xdotool key Right
    shoot "$look-2d-menu-protection"
    xdotool key Right
    shoot "$look-2e-menu-help"
    # About is the Help menu's first item, chosen as the menu opens.
    xdotool key Return
    sleep 1
    shoot "$look-2f-about"
    xdotool key Escape
    sleep 0.3
    open_file_menu "$main"
    # Exit is the last item of the File menu.
    xdotool key Up Return
    if ! wait_program_exit "$program_pid" 20; then
        log "  Exit did not end the program; closing it"
        kill "$program_pid"
        wait "$program_pid" 2>/dev/null || true
    fi
    if [[ -z $(find "$HOME/Documents/Quillmarte/" -type f 2>/dev/null) ]]; then
        log "  no vault was written to $HOME/Documents/Quillmarte/ on Exit"
        return 1
    fi

    run_program "$log_file"
    wait_for "find_window '$title' >/dev/null" 20 || {
        log "  no '$title' window appeared on the second start; see $log_file"
        return 1
    }
    shoot "$look-3-unlock-dialog"
    # A user types the passphrase straight away.
    xdotool type --delay 20 "abc"
    shoot "$look-3b-unlock-typed"
    xdotool key Return
    sleep 1.5
    shoot "$look-3c-unlock-wrong-passphrase"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true

    # A vault cut short: the dialog says the file is damaged.
    local vault
    vault=$(find "$HOME/Documents/Quillmarte/" -name entries.qmt | head -n 1)
    cp "$vault" "$work/vault-copy"
    head -c 50 "$work/vault-copy" >"$vault"
    run_program "$log_file"
    wait_for "find_window '$title' >/dev/null" 20 || return 1
    xdotool type --delay 20 "correct horse battery"
    xdotool key Return
    sleep 1.5
    shoot "$look-3d-unlock-short-file"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    cp "$work/vault-copy" "$vault"

    # The keyboard alone: unlock, two entries through the editor, a search.
    run_program "$log_file"
    wait_for "find_window '$title' >/dev/null" 20 || return 1
    xdotool type --delay 20 "correct horse battery"
    xdotool key Return
    wait_for "! find_window '$title' >/dev/null" 10 || return 1
    main=$(find_main_window) || return 1
    add_entry "Bank" "anna.k" "b4nk-Secret" "bank.example" "Card PIN in the safe" "JBSWY3DPEHPK3PXP"
    shoot "$look-4-editor"
    xdotool key Return
    sleep 1
    add_entry "GitHub" "anna" "gh-Secret" "github.com" ""
    xdotool key Return
    sleep 1
    add_entry "Mail" "anna@mail" "m41l" "" ""
    xdotool key Return
    sleep 1
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    shoot "$look-5-list"
    xdotool key ctrl+f
    xdotool type --delay 20 "git"
    xdotool key Down
    shoot "$look-5b-search"
    xdotool key Escape
    sleep 0.2
    xdotool key ctrl+f
    xdotool type --delay 20 "user:anna.k"
    xdotool key Down ctrl+t
    sleep 0.3
    shoot "$look-5c-copy-totp"
    xdotool key Escape
    sleep 0.2
    # A new entry's editor, then its generator options: five fields on from
    # the title.
    xdotool key ctrl+n
    wait_for "find_window '$title_editor' >/dev/null" 10 || return 1
    xdotool key Tab Tab Tab Tab Tab space
    wait_for "find_window '$title_options' >/dev/null" 10 || true
    sleep 0.3
    shoot "$look-4b-generator-options"
    xdotool key Escape
    wait_for "! find_window '$title_options' >/dev/null" 10 || {
        log "  the options dialog did not close"
        return 1
    }
    xdotool key Escape
    wait_for "! find_window '$title_editor' >/dev/null" 10 || {
        log "  the editor did not close"
        return 1
    }
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || {
        log "  the main window did not take the keyboard back"
        return 1
    }

    # A lock with the editor open, and one with a search typed, with the
    # keyboard alone. Minimising needs a window manager (openbox, when it is
    # installed).
    add_entry "Work" "anna.w" "w0rk-Secret" "work.example" ""
    xdotool key Return
    sleep 1
    local window_manager=
    if command -v openbox >/dev/null; then
        openbox --sm-disable >"$dir/openbox.log" 2>&1 &
        window_manager=$!
        started_pids+=("$window_manager")
        sleep 1
        xdotool windowactivate "$main" 2>/dev/null || true
    fi
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    xdotool key ctrl+f
    xdotool type --delay 20 "work"
    xdotool key Down Return
    wait_for "find_window '$title_editor' >/dev/null" 10 || wait_for "xdotool search --onlyvisible --name 'Edit' >/dev/null" 5 || true
    sleep 0.3
    shoot "$look-7a-editor-open"
    xdotool windowminimize "$main"
    sleep 1.5
    xdotool windowmap "$main" 2>/dev/null || true
    xdotool windowactivate "$main" 2>/dev/null || true
    wait_for "find_window '$title' >/dev/null" 10 || true
    sleep 0.5
    shoot "$look-7b-restored"
    dialog=$(find_window "$title") || return 1
    xdotool windowfocus "$dialog" 2>/dev/null || true
    xdotool type --delay 20 "correct horse battery"
    xdotool key Return
    wait_for "! find_window '$title' >/dev/null" 10 || return 1
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    xdotool key ctrl+f
    xdotool type --delay 20 "work"
    shoot "$look-7c-searched"
    xdotool key ctrl+l
    sleep 1.5
    xdotool windowmap "$main" 2>/dev/null || true
    xdotool windowactivate "$main" 2>/dev/null || true
    wait_for "find_window '$title' >/dev/null" 10 || return 1
    dialog=$(find_window "$title") || return 1
    xdotool windowfocus "$dialog" 2>/dev/null || true
    xdotool type --delay 20 "correct horse battery"
    xdotool key Return
    wait_for "! find_window '$title' >/dev/null" 10 || return 1
    sleep 0.5
    shoot "$look-7d-unlocked-again"
    xdotool key ctrl+f
    xdotool type --delay 20 "work"
    xdotool key Down ctrl+c
    sleep 0.3
    shoot "$look-7e-copied"
    xdotool key Escape
    sleep 0.2
    # The menu's mnemonics lead to the change of passphrase, which first
    # asks for the current one.
    # shellcheck disable=SC2086  # two keys, one after the other
    xdotool key $keys_change_passphrase
    if wait_for "find_window '$title' >/dev/null" 10; then
        shoot "$look-8a-change-current"
        xdotool type --delay 20 "not the passphrase"
        xdotool key Return
        sleep 0.5
        shoot "$look-8b-change-wrong"
        xdotool key Escape
        wait_for "! find_window '$title' >/dev/null" 10 || true
    else
        log "  Alt+R, C did not open the change of passphrase"
    fi
    richer_entry_shots "$look" "$dir" || log "  the shots of tags, fields, attachments and history stopped early"
    foreign_import_shots "$look" "$dir" || log "  the shots of the import from another manager stopped early"
    if [[ -n $window_manager ]]; then
        kill "$window_manager" 2>/dev/null || true
        wait "$window_manager" 2>/dev/null || true
        sleep 0.5
    fi

    open_file_menu "$main"
    # Preferences is the second item from the bottom of the File menu.
    xdotool key Up Up Return
    wait_for "find_window '$title_preferences' >/dev/null" 10 || {
        log "  the Preferences dialog did not open"
        return 1
    }
    shoot "$look-6-preferences"
    xdotool key Escape
    sleep 0.3
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    stop_desktop
}

# Tags, a protected field, an attachment and the history of one entry, with
# the keyboard alone; then the tag list.
richer_entry_shots() {
    local look=$1 dir=$2
    printf 'recovery codes: 1234-5678\n' >"$dir/recovery-codes.txt"
    add_entry "Server" "root" "s3rver-Secret" "ssh.example" "Rack 4" "" "$tags_typed"
    shoot "$look-9a-editor-tags"
    # A tab's first control takes the focus: the table, then Add.
    xdotool key ctrl+Tab
    sleep 0.3
    xdotool key Tab space
    sleep 0.2
    xdotool type --delay 10 "PIN"
    xdotool key Tab
    xdotool type --delay 10 "4711"
    xdotool key Tab space
    sleep 0.3
    shoot "$look-9b-editor-fields"
    xdotool key ctrl+Tab
    sleep 0.3
    xdotool key Tab space
    wait_for "find_window '$title_add_file' >/dev/null" 10 || return 1
    sleep 0.5
    xdotool type --delay 10 "$dir/recovery-codes.txt"
    xdotool key Return
    wait_for "! find_window '$title_add_file' >/dev/null" 10 || return 1
    sleep 0.3
    shoot "$look-9c-editor-attachments"
    # Back on the first tab, where Return saves (on a tab's button it would
    # press that button).
    xdotool key ctrl+shift+Tab ctrl+shift+Tab
    sleep 0.2
    xdotool key Return
    wait_for "! find_window '$title_editor' >/dev/null" 10 || return 1
    # A changed password makes the entry as it was an earlier version.
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    xdotool key ctrl+f
    xdotool type --delay 20 "Server"
    xdotool key Down Return
    wait_for "find_window '$title_edit' >/dev/null" 10 || return 1
    xdotool key Tab Tab ctrl+a
    xdotool type --delay 10 "n3w-s3rver-Secret"
    xdotool key Return
    wait_for "! find_window '$title_edit' >/dev/null" 10 || return 1
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    xdotool key Return
    wait_for "find_window '$title_edit' >/dev/null" 10 || return 1
    xdotool key ctrl+Tab ctrl+Tab ctrl+Tab
    sleep 0.3
    shoot "$look-9d-editor-history"
    xdotool key "$key_show_version"
    if wait_for "find_window '$title_version' >/dev/null" 10; then
        sleep 0.3
        shoot "$look-9e-history-version"
        xdotool key Escape
        wait_for "! find_window '$title_version' >/dev/null" 10 || true
    fi
    xdotool key Escape
    wait_for "! find_window '$title_edit' >/dev/null" 10 || return 1
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    xdotool key ctrl+f
    xdotool key ctrl+a BackSpace
    # "All entries", "Mail", then the Work tag.
    xdotool key alt+t Down Down
    sleep 0.3
    shoot "$look-9f-tag-list"
    xdotool key Up Up
    sleep 0.2
}

# Another manager's database added with the keyboard alone: the File menu's
# mnemonic, the path typed into the file dialog, the database's password,
# the summary, then Add. keepassxc-cli makes the database from a small
# KeePass XML; without it a KeePassXC CSV export is imported instead.
foreign_import_shots() {
    local look=$1 dir=$2 chosen database_password='Datenbank pw 1'
    {
        printf '"Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"\n'
        printf '"Root/Shop","Shop","sam","sh0p-Secret","https://shop.example","","","0","2024-03-05T10:11:12Z","2023-01-02T03:04:05Z"\n'
        printf '"Root","Router","admin","r0uter-Secret","http://192.168.0.1","Hall cupboard","","0","2024-03-05T10:11:12Z","2023-01-02T03:04:05Z"\n'
        printf '"Root","Mail","anna@mail","m41l","","","","0","2024-03-05T10:11:12Z","2023-01-02T03:04:05Z"\n'
    } >"$dir/keepassxc-export.csv"
    chosen=$dir/keepassxc-export.csv
    if command -v keepassxc-cli >/dev/null; then
        cat >"$dir/keepassxc-export.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KeePassFile><Meta><Generator>screenshot</Generator></Meta><Root><Group><Name>Root</Name>
<Entry><String><Key>Title</Key><Value>Router</Value></String><String><Key>UserName</Key><Value>admin</Value></String>
<String><Key>Password</Key><Value ProtectInMemory="True">r0uter-Secret</Value></String><String><Key>URL</Key><Value>http://192.168.0.1</Value></String>
<String><Key>Notes</Key><Value>Hall cupboard</Value></String></Entry>
<Group><Name>Shop</Name><Entry><String><Key>Title</Key><Value>Shop</Value></String><String><Key>UserName</Key><Value>sam</Value></String>
<String><Key>Password</Key><Value ProtectInMemory="True">sh0p-Secret</Value></String><String><Key>URL</Key><Value>https://shop.example</Value></String>
<String><Key>PIN</Key><Value ProtectInMemory="True">4711</Value></String></Entry></Group>
<Group><Name>Mail</Name><Entry><String><Key>Title</Key><Value>Mail</Value></String><String><Key>UserName</Key><Value>anna@mail</Value></String>
<String><Key>Password</Key><Value ProtectInMemory="True">m41l</Value></String></Entry></Group>
</Group></Root></KeePassFile>
XML
        rm -f "$dir/keepassxc.kdbx"
        if printf '%s\n%s\n' "$database_password" "$database_password" |
            keepassxc-cli import -q -p "$dir/keepassxc-export.xml" "$dir/keepassxc.kdbx" >/dev/null 2>&1; then
            chosen=$dir/keepassxc.kdbx
        else
            log "  keepassxc-cli import failed; the CSV export is imported instead"
        fi
    fi
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || return 1
    local key
    for key in $keys_foreign_import; do
        xdotool key "$key"
        sleep 0.3
    done
    wait_for "find_window \"$title_foreign_open\" >/dev/null" 10 || {
        log "  $keys_foreign_import did not open the file dialog of the import"
        return 1
    }
    sleep 0.3
    xdotool type --delay 10 "$chosen"
    xdotool key Return
    wait_for "find_window '$title_foreign_import' >/dev/null" 10 || {
        log "  the import dialog did not open"
        return 1
    }
    sleep 0.3
    shoot "$look-10a-foreign-import"
    if [[ $chosen == *.kdbx ]]; then
        xdotool type --delay 10 "$database_password"
        xdotool key Return
        sleep 1
        shoot "$look-10b-foreign-summary"
    fi
    xdotool key Return
    wait_for "! find_window '$title_foreign_import' >/dev/null" 10 || {
        log "  Return did not add the import"
        return 1
    }
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || true
    shoot "$look-10c-foreign-imported"
}

# Opens the editor with Ctrl+N and fills it with the keyboard alone; leaves
# it open on its Save button. $7, when given, goes into Tags.
add_entry() {
    # The window takes the keyboard once the vault is open or the last
    # editor has closed.
    wait_for "[[ \$(xdotool getwindowfocus 2>/dev/null) == '$main' ]]" 10 || {
        log "  the main window did not take the keyboard"
        return 1
    }
    xdotool key ctrl+n
    wait_for "find_window '$title_editor' >/dev/null" 10 || {
        log "  the editor did not open"
        return 1
    }
    xdotool type --delay 10 "$1"
    xdotool key Tab
    xdotool type --delay 10 "$2"
    xdotool key Tab
    xdotool type --delay 10 "$3"
    # Show Password, Generate Password, Options..., then the URL and Tags.
    xdotool key Tab space Tab Tab Tab
    xdotool type --delay 10 "$4"
    xdotool key Tab
    [[ -n "${7:-}" ]] && xdotool type --delay 10 "$7"
    xdotool key Tab
    xdotool type --delay 10 "$5"
    # The one-time code; Return there saves.
    xdotool key Tab
    [[ -n "${6:-}" ]] && xdotool type --delay 10 "$6"
    sleep 0.3
}

status=0
shots_for_look light 2 || status=1
stop_desktop
shots_for_look dark 1 || status=1
stop_desktop
[[ $status -eq 0 ]] && log "Screenshots are in $output_dir"
exit "$status"

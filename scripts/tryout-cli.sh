#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Uses quillmarte-cli in a terminal as a user does: a tmux session over a
# throw-away vault and home, with a private Xvfb for the clipboard. Each step
# is typed into the terminal (the passphrase too, without echo) and the screen
# is written to OUT/NN-name.txt after it.
#
#   scripts/tryout-cli.sh [-b BUILD_DIR] [OUT]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
if [[ ${1:-} == -b ]]; then
    build_dir=$(cd "$2" && pwd)
    shift 2
fi
out=${1:-/tmp/quillmarte-cli-tryout}
mkdir -p "$out"
cli=$build_dir/quillmarte-cli
[[ -x $cli ]] || { echo "tryout-cli: no $cli (build first)" >&2; exit 1; }

work=$(mktemp -d)
socket=quillmarte-tryout-$$
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
display_number=$(tr -d '\n' <"$work/display")
[[ -n $display_number ]] || { echo "tryout-cli: Xvfb did not start" >&2; exit 1; }

home=$work/home
mkdir -p "$home/.config" "$work/bin"
ln -s "$cli" "$work/bin/quillmarte-cli"
phrase='correct horse battery staple'
vault=$home/vault
run_cli() { HOME=$home XDG_CONFIG_HOME=$home/.config "$cli" --folder "$vault" "$@"; }

# The vault, made the way a script makes one: the passphrase on the first line.
printf '%s\n%s\n' "$phrase" 'Tr0ub4dor&3' | run_cli add --user anna --url https://bank.example --tag Money Bank >/dev/null 2>&1
printf '%s\n%s\n%s\n' "$phrase" 'hunter2' 'JBSWY3DPEHPK3PXP' |
    run_cli add --user anna@example.org --url https://github.com --password-stdin --otp --field 'Recovery=see drawer' GitHub >/dev/null
printf '%s\n%s\n' "$phrase" 'pw-mail' | run_cli add --user anna --url https://mail.example --notes 'IMAP: mail.example:993' Mail >/dev/null

tmux -L "$socket" -f /dev/null new-session -d -x 110 -y 30 -s tryout \
    env -i PATH="$work/bin:/usr/bin:/bin" HOME="$home" XDG_CONFIG_HOME="$home/.config" TERM=xterm-256color \
    DISPLAY=":$display_number" LANG="${LANG:-C.UTF-8}" PS1='$ ' bash --norc --noprofile
tmux -L "$socket" set-option -t tryout status off >/dev/null

# Types a line once the shell (or the program) shows its prompt.
wait_for() {
    for _ in $(seq 100); do
        tmux -L "$socket" capture-pane -t tryout -p | sed '/^$/d' | tail -n 1 | grep -q -- "$1" && return 0
        sleep 0.1
    done
    echo "tryout-cli: no \"$1\" on the screen" >&2
}
type_line() {
    wait_for '[$] *$'
    tmux -L "$socket" send-keys -t tryout -l "$1"
    tmux -L "$socket" send-keys -t tryout Enter
}
screen() { sleep "${2:-0.8}"; tmux -L "$socket" capture-pane -t tryout -p >"$out/$1.txt"; echo "== $1"; cat "$out/$1.txt" | sed '/^$/d'; }
passphrase() {
    wait_for ': *$'
    tmux -L "$socket" send-keys -t tryout -l "$phrase"
    tmux -L "$socket" send-keys -t tryout Enter
}

type_line "cd ~ && alias qm='quillmarte-cli --folder ~/vault'"
type_line 'clear'
type_line 'qm search bank'
passphrase
type_line 'qm search user:anna url:github'
passphrase
screen 01-search 1.5
type_line 'clear'
type_line 'qm show -a user -a url -a Recovery github'
passphrase
type_line 'qm show -a password GitHub'
passphrase
screen 02-show-attribute 1.5
type_line 'clear'
type_line 'qm totp GitHub --seconds'
passphrase
screen 03-totp 1.2
type_line 'clear'
type_line 'qm clip Bank --timeout 3'
passphrase
screen 04-clip-waiting 1.5
echo "clipboard while waiting: $(DISPLAY=:$display_number xclip -o -selection clipboard 2>/dev/null | wc -c) bytes," \
    "targets: $(DISPLAY=:$display_number xclip -o -selection clipboard -t TARGETS 2>/dev/null | tr '\n' ' ')" |
    tee "$out/04-clipboard.txt"
sleep 3
screen 05-clip-cleared 0.5
echo "clipboard after the timeout: $(DISPLAY=:$display_number xclip -o -selection clipboard 2>/dev/null | wc -c) bytes" |
    tee -a "$out/04-clipboard.txt"
type_line 'clear'
type_line 'qm clip GitHub --totp'
passphrase
sleep 1.5
tmux -L "$socket" send-keys -t tryout C-c
screen 06-clip-interrupted 0.8
echo "clipboard after Ctrl+C: $(DISPLAY=:$display_number xclip -o -selection clipboard 2>/dev/null | wc -c) bytes" |
    tee -a "$out/04-clipboard.txt"
type_line 'clear'
type_line 'qm show bnak'
passphrase
type_line 'qm show gitHUB -a user'
passphrase
screen 07-titles 1.5
type_line 'clear'
type_line 'qm ls'
for attempt in 'wrong horse' 'still wrong'; do
    wait_for ': *$'
    tmux -L "$socket" send-keys -t tryout -l "$attempt"
    tmux -L "$socket" send-keys -t tryout Enter
    sleep 0.5
done
passphrase
screen 08-passphrase-tries 1.5
echo "tryout-cli: screens in $out"

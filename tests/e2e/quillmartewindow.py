#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's side of the end-to-end browser test (browserfill.py --start):
# a vault holding the page's login, made with quillmarte-cli in the
# throw-away HOME; settings with the browser integration on; the window on an
# X server of its own (Xvfb), unlocked by typing the passphrase into
# its dialog. Once the window serves the browser, $BROWSERFILL_WORK/unlocked
# appears (for browserfill.py --wait-for), and from then on the program's
# questions are answered as a user would with the keyboard, after reading
# them for a moment (--think): Alt+A (Allow) in "Connect a Browser" and in the
# site question. Ends the window and the X
# server on SIGTERM.

import argparse
import ctypes
import os
import signal
import subprocess
import sys
import time

PASSPHRASE = "end to end passphrase, long enough"
# As browserfill.py: every wait's limit times this, for busy machines and
# sanitizer builds.
PATIENCE = float(os.environ.get("BROWSERFILL_PATIENCE", "1"))


def end_with_parent():
    """Runs in the child before exec: the kernel kills it when this script
    dies, even by SIGKILL, so no window or X server is left behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_for(what, test, seconds):
    seconds *= PATIENCE
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit("quillmartewindow: no %s within %d s" % (what, seconds))


def windows_named(display_env, pattern):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=display_env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return [line for line in found.stdout.split() if line]


# The window asked for gets the keyboard's focus (through the window manager
# when one runs, else directly) and the keys, as if typed.
def press(display_env, window, *keys):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=display_env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=display_env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=display_env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--on-display", action="store_true",
                        help="use the X server DISPLAY names (as the browser's) instead of one of its own")
    parser.add_argument("--screenshots", help="folder for a screenshot of each question before it is answered")
    parser.add_argument("--think", type=float, default=1.5,
                        help="seconds a question stays open before it is answered, as a user reads it")
    options = parser.parse_args()

    home = os.environ["BROWSERFILL_HOME"]
    work = os.environ["BROWSERFILL_WORK"]
    page = os.environ["BROWSERFILL_PAGE"]
    env = dict(os.environ)
    vault = os.path.join(home, "vault") + "/"

    made = subprocess.run([options.cli, "--folder", vault, "add", "--user", options.user, "--url", page,
                           "--password-stdin", "Login page"],
                          input="%s\n%s\n" % (PASSPHRASE, options.password), env=env, text=True,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if made.returncode != 0:
        raise SystemExit("quillmartewindow: the vault was not made: " + made.stderr)
    settings = os.path.join(env["XDG_CONFIG_HOME"], "Orvendahl")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "Quillmarte.conf"), "w", encoding="utf-8") as f:
        f.write("[General]\nDatafileLocation=%s\nBrowserIntegrationEnabled=true\n" % vault)

    children = []

    def end(*_):
        for child in reversed(children):
            if child.poll() is None:
                child.terminate()
        for child in reversed(children):
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)

    if options.on_display and os.environ.get("DISPLAY"):
        display = dict(env, QT_QPA_PLATFORM="xcb")
    else:
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                                 "1280x800x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
        children.append(xvfb)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise SystemExit("quillmartewindow: Xvfb did not start")
            number += chunk
        os.close(read_end)
        display = dict(env, DISPLAY=":" + number.decode().strip(), QT_QPA_PLATFORM="xcb")
        print("quillmartewindow: X server on %s" % display["DISPLAY"], flush=True)
    # libxkbcommon-x11, which Qt's X11 platform calls at start, reads past a
    # string with strndup in a way only AddressSanitizer's strict string
    # checks object to; a sanitizer build of the window runs without them.
    if "strict_string_checks=1" in display.get("ASAN_OPTIONS", ""):
        display["ASAN_OPTIONS"] = display["ASAN_OPTIONS"].replace("strict_string_checks=1", "strict_string_checks=0")
    window_log = open(os.path.join(work, "window.log"), "wb")
    children.append(subprocess.Popen([options.window], env=display, stdout=window_log, stderr=subprocess.STDOUT,
                                     preexec_fn=end_with_parent))

    # The dialog may take the keys before its field has the focus: the
    # passphrase is typed again until the dialog goes.
    for attempt in range(5):
        dialog = wait_for("passphrase dialog", lambda: windows_named(display, "^Master Passphrase$"), 30)[0]
        time.sleep(0.3 + attempt)
        press(display, dialog, "ctrl+a", "BackSpace")
        subprocess.run(["xdotool", "type", "--delay", "5", PASSPHRASE], env=display)
        subprocess.run(["xdotool", "key", "Return"], env=display)
        deadline = time.monotonic() + 5 * PATIENCE
        while time.monotonic() < deadline and windows_named(display, "^Master Passphrase$"):
            time.sleep(0.1)
        if not windows_named(display, "^Master Passphrase$"):
            break
        print("quillmartewindow: the passphrase dialog is still there; typing again", flush=True)
    else:
        raise SystemExit("quillmartewindow: the window was not unlocked")
    socket = os.path.join(env["XDG_RUNTIME_DIR"], "quillmarte-browser.socket")
    wait_for("browser socket", lambda: os.path.exists(socket), 30)
    open(os.path.join(work, "unlocked"), "w").close()
    print("quillmartewindow: unlocked, serving the browser", flush=True)

    shots = 0
    while True:
        for pattern in ("^Connect a Browser$", "^Quillmarte$"):
            for window in windows_named(display, pattern):
                print("quillmartewindow: answering %s (window %s)" % (pattern, window), flush=True)
                time.sleep(options.think)
                if options.screenshots:
                    shots += 1
                    subprocess.run(["import", "-window", "root",
                                    os.path.join(options.screenshots, "question-%d.png" % shots)], env=display)
                press(display, window, "alt+a")
        if children[-1].poll() is not None:
            raise SystemExit("quillmartewindow: the window ended with status %d" % children[-1].returncode)
        time.sleep(0.2)


if __name__ == "__main__":
    main()

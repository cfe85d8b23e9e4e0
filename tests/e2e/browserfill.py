#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end in a real browser: Firefox ESR with Debian's browser extension
# (package webext-keepassxc-browser) is associated with a native-messaging
# host and fills a login form on a page served from 127.0.0.1.
#
# What each step needs (found out on Debian 12, Firefox ESR, extension 1.8.4):
#
# 1. Profile and HOME. Both are throw-away folders; the real user's are never
#    read. Firefox loads Debian's unsigned extension (it lives in the
#    system-wide extension folder of the application) only when user.js sets
#    xpinstall.signatures.required=false, extensions.autoDisableScopes=0 and
#    extensions.enabledScopes=15. The extension's internal UUID (its
#    moz-extension:// host) is chosen by us: user.js presets
#    extensions.webextensions.uuids, and Firefox keeps what it finds there.
#    Further prefs stop first-run pages, updates, telemetry and remote
#    settings, so that nothing reaches for the network.
#    The native-messaging manifest goes to
#    $HOME/.mozilla/native-messaging-hosts/<host name>.json with
#    "allowed_extensions" naming the extension's id. Its "path" is a small
#    shell script of ours that execs the host command (--host), so the host
#    can take arguments; Firefox adds the manifest's path and the extension's
#    id as arguments of its own. XDG_RUNTIME_DIR is a private folder in the
#    throw-away HOME, where a real proxy reaches the window the caller
#    started.
# 2. The login page: http.server on 127.0.0.1 with a free port, one form with
#    a text field (id "user") and a password field (id "pass").
# 3. Firefox runs with --headless --marionette -remote-allow-system-access
#    (the last lets Marionette into the browser's chrome, see 4). With
#    marionette.port=0 it picks a free port and writes it to
#    <profile>/MarionetteActivePort. The extension's background page starts
#    the host at once and exchanges keys (change-public-keys, five seconds
#    allowed), then asks for the vault's hash (get-databasehash).
# 4. Association (--associate click, the default). The extension's popup,
#    moz-extension://<uuid>/popups/popup.html, works as a normal tab too.
#    Neither WebDriver BiDi nor Marionette navigates a content tab to
#    moz-extension://, but a script in Marionette's chrome context opens it
#    with gBrowser.addTab and the system principal, as the toolbar button
#    would. The popup asks for the state once, when it loads: while the
#    background page has not finished its key exchange it shows an error,
#    so it is loaded again until it shows #connect-button. Clicking it
#    (WebDriver:ElementClick) sends "associate" to the background page, which
#    sends associate to the host. The host may ask its user: --confirm-with
#    CMD is run right after the click to answer that question (the stand-in
#    host accepts at once).
#    Pre-seeding works too (--associate seed): the extension keeps its
#    associations in storage.local as keyRing[<vault hash>] = {id, key, hash,
#    created, lastUsed}. The test asks the background page for the hash
#    ("get_database_hash"), writes the keyRing from the extension's tab and
#    has the background page read it again ("load_keyring"); its next
#    test-associate then succeeds when the host knows that id and key (the
#    stand-in is told them in its login file; the program would need them in
#    its association store beforehand). A host that does not know them
#    answers test-associate with an error and the run fails.
#    Scripts run in the extension's tab reach its API as `browser` (Marionette
#    runs them in the page itself there) and talk to the background page with
#    runtime.sendMessage({action, args}); "get_status" tells when the
#    extension counts itself associated.
# 5. Filling. With an association the extension's content script asks for
#    the page's logins as soon as it finds the form (get-logins, with the
#    page's address and the keys of its keyRing). Its default is to offer
#    them (icon, autocomplete list), not to fill them. Its setting
#    autoFillSingleEntry makes the page fill itself on load when exactly one
#    login matches (--fill load, the default): the test turns it on with the
#    extension's own "load_settings"/"save_settings" messages, navigates the
#    first tab to the login page and reads both fields back from the DOM
#    until they hold the expected login. With --fill command the fill is
#    asked for the way the keyboard shortcut (Alt+Shift+U) and the context
#    menu do: the message "fill_username_password" to the page's tab, sent
#    from the extension's tab (tabs.query by url takes match patterns, which
#    have no port: the tab is found by its address among all tabs). Until the
#    page's content script listens, the message finds no receiver and is
#    sent again. With --fill keys the shortcut itself is pressed: that needs
#    real X key events (--headed on a display, xdotool): Marionette's key
#    actions, headless or not, are synthesized inside the page and never
#    reach the browser's shortcuts.
#    Everything but --fill keys works headless; Xvfb is needed for that and
#    for screenshots (scripts/tryout-browser.sh).
# Timings (two cores): Firefox is up after about 3.5 s, associated at 4.5 s,
# filled at 5 s; the whole run with clean-up takes 5 to 7 s.
#
# Pluggable parts, for a run against the program itself:
#   --host CMD          the native-messaging host (default: standinhost.py,
#                       which hands out the --expect-user/--expect-password
#                       login and accepts every association).
#   --start CMD         started before Firefox (e.g. the window over a test
#                       vault holding the expected login), ended at clean-up;
#   --wait-for PATH     waited for before Firefox starts (e.g. its socket);
#   --confirm-with CMD  run after the Connect click, to answer the host's
#                       association question.
# The commands run with the throw-away HOME and BROWSERFILL_HOME,
# BROWSERFILL_WORK (the run's folder) and BROWSERFILL_PAGE (the page's
# address) set.
#
# Exit status: 0 when both fields hold the expected login, 1 when not, 77
# (CTest's skip) when Firefox ESR is not installed.

import argparse
import base64
import ctypes
import http.server
import json
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
EXTENSION_ID = "keepassxc-browser@keepassxc.org"
HOST_NAME = "org.keepassxc.keepassxc_browser"
EXTENSION_DIRS = [
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/" + EXTENSION_ID,
    "/usr/share/webext/keepassxc-browser",
]
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
SKIP = 77

PREFS = {
    # The extension as Debian ships it: unsigned, in the application's scope.
    "xpinstall.signatures.required": False,
    "extensions.autoDisableScopes": 0,
    "extensions.enabledScopes": 15,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    # Marionette on a port of its own choosing (written to MarionetteActivePort).
    "marionette.port": 0,
    # No first-run pages, no default-browser question.
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.homepage": "about:blank",
    "browser.startup.page": 0,
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "trailhead.firstrun.didSeeAboutWelcome": True,
    "browser.newtabpage.enabled": False,
    "browser.tabs.warnOnClose": False,
    "datareporting.policy.firstRunURL": "",
    "browser.uitour.enabled": False,
    # No updates.
    "app.update.disabledForTesting": True,
    "app.update.auto": False,
    "media.gmp-manager.updateEnabled": False,
    "browser.region.update.enabled": False,
    # No telemetry, studies or crash reports.
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.server": "",
    "toolkit.telemetry.archive.enabled": False,
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "browser.ping-centre.telemetry": False,
    "browser.crashReports.unsubmittedCheck.enabled": False,
    # No remote settings, safe browsing or background connections.
    "services.settings.server": "http://127.0.0.1:9/",
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "browser.search.update": False,
    "signon.rememberSignons": False,
    "messaging-system.rsexperimentloader.enabled": False,
}

LOGIN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sign in</title></head>
<body>
<h1>Sign in</h1>
<form action="/login" method="post">
  <label>User <input type="text" id="user" name="username" autocomplete="username"></label>
  <label>Password <input type="password" id="pass" name="password" autocomplete="current-password"></label>
  <button type="submit">Sign in</button>
</form>
</body></html>
"""


class Failure(Exception):
    pass


class TimedOut(Failure):
    pass


def end_with_parent():
    """Runs in the child before exec: the kernel kills it when this script
    dies, even by SIGKILL (a CTest timeout), so no Firefox is left behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def stop_on_signal(signum, frame):
    raise Failure("stopped by signal %d" % signum)


def stop_on_deadline(signum, frame):
    raise Failure("the whole run took longer than its limit")


def say(text):
    print("browserfill: " + text, flush=True)


# Each wait's limit is what a quiet machine needs with room to spare; a
# machine busy with a parallel test run may take several times as long, and
# BROWSERFILL_PATIENCE multiplies every limit (the whole run still stops at
# --time-limit).
PATIENCE = float(os.environ.get("BROWSERFILL_PATIENCE", "1"))


def deadline_loop(seconds, what, step=0.2):
    """Yields until `seconds` (times PATIENCE) have passed, then raises a
    Failure naming `what`."""
    seconds *= PATIENCE
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        yield
        time.sleep(step)
    raise TimedOut("timed out after %g s: %s" % (seconds, what))


class Marionette:
    """Firefox's own remote protocol: "<length>:<json>" packets over TCP,
    commands [0, id, name, params], answers [1, id, error, result]."""

    def __init__(self, port, timeout):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""
        self.next_id = 1
        hello = self._receive()
        if hello.get("applicationType") != "gecko":
            raise Failure("not a Marionette server: %r" % hello)

    def _receive(self):
        while b":" not in self.buffer:
            self._fill()
        head, self.buffer = self.buffer.split(b":", 1)
        size = int(head)
        while len(self.buffer) < size:
            self._fill()
        body, self.buffer = self.buffer[:size], self.buffer[size:]
        return json.loads(body.decode("utf-8"))

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise Failure("Marionette closed the connection")
        self.buffer += chunk

    def command(self, name, params=None):
        ident = self.next_id
        self.next_id += 1
        body = json.dumps([0, ident, name, params or {}]).encode("utf-8")
        self.sock.sendall(str(len(body)).encode("ascii") + b":" + body)
        while True:
            answer = self._receive()
            if isinstance(answer, list) and len(answer) == 4 and answer[0] == 1 and answer[1] == ident:
                break
        if answer[2]:
            error = answer[2]
            raise Failure("%s: %s: %s" % (name, error.get("error"), error.get("message")))
        result = answer[3]
        if isinstance(result, dict) and set(result) == {"value"}:
            return result["value"]
        return result

    def script(self, body, args=None, asynchronous=False):
        name = "WebDriver:ExecuteAsyncScript" if asynchronous else "WebDriver:ExecuteScript"
        return self.command(name, {"script": body, "args": args or []})

    def find(self, css):
        found = self.command("WebDriver:FindElements", {"using": "css selector", "value": css})
        return found[0][ELEMENT_KEY] if found else None

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class LoginPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = LOGIN_PAGE.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.send_response(303)
        self.send_header("Location", "/")
        self.end_headers()

    def log_message(self, *args):
        pass


def pref_line(name, value):
    return "user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value))


def write_profile(profile, extension_uuid):
    os.makedirs(profile)
    prefs = dict(PREFS)
    prefs["extensions.webextensions.uuids"] = json.dumps({EXTENSION_ID: extension_uuid})
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as f:
        for name, value in prefs.items():
            f.write(pref_line(name, value))


def write_host(home, work, host_command):
    wrapper = os.path.join(work, "host.sh")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nexec %s \"$@\"\n" % host_command)
    os.chmod(wrapper, 0o700)
    folder = os.path.join(home, ".mozilla", "native-messaging-hosts")
    os.makedirs(folder)
    manifest = {
        "name": HOST_NAME,
        "description": "Test host for the browser extension",
        "path": wrapper,
        "type": "stdio",
        "allowed_extensions": [EXTENSION_ID],
    }
    with open(os.path.join(folder, HOST_NAME + ".json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=2)


def firefox_environment(home):
    env = dict(os.environ)
    env.update(
        {
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            # The proxy and the window meet here, never in the user's own.
            "XDG_RUNTIME_DIR": os.path.join(home, ".runtime"),
            "MOZ_CRASHREPORTER_DISABLE": "1",
            "MOZ_CRASHREPORTER_SHUTDOWN": "1",
            "LC_ALL": "C.UTF-8",
            "LANGUAGE": "",
        }
    )
    for name in ("MOZ_HEADLESS", "MOZ_PROFILE", "MOZ_NO_REMOTE"):
        env.pop(name, None)
    return env


def screenshot(folder, name):
    if not folder:
        return
    path = os.path.join(folder, name + ".png")
    time.sleep(0.5)  # lets the last paint reach the screen
    subprocess.run(["import", "-window", "root", path], check=False, timeout=20)
    say("screenshot " + path)


WORK_PREFIX = "quillmarte-browserfill-"


def remove_abandoned_folders():
    """Removes the folders of earlier runs that were killed before their
    clean-up: each names the process that made it."""
    base = tempfile.gettempdir()
    for name in os.listdir(base):
        folder = os.path.join(base, name)
        if not name.startswith(WORK_PREFIX) or not os.path.isdir(folder):
            continue
        try:
            with open(os.path.join(folder, "owner"), encoding="ascii") as f:
                owner = int(f.read())
            with open("/proc/%d/stat" % owner, encoding="ascii", errors="replace") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state not in ("Z", "X"):
                continue  # still running
        except FileNotFoundError:
            pass
        except (OSError, ValueError):
            continue  # not ours to judge
        shutil.rmtree(folder, ignore_errors=True)


class Run:
    def __init__(self, options):
        self.options = options
        remove_abandoned_folders()
        self.work = tempfile.mkdtemp(prefix=WORK_PREFIX)
        with open(os.path.join(self.work, "owner"), "w", encoding="ascii") as f:
            f.write(str(os.getpid()))
        self.home = os.path.join(self.work, "home")
        self.profile = os.path.join(self.work, "profile")
        self.firefox = None
        self.server = None
        self.marionette = None
        self.started_process = None
        self.started = time.monotonic()

    def hook_environment(self):
        """What the caller's commands (--start, --confirm-with) run with: the
        throw-away HOME Firefox has, and where to find the run's folders."""
        env = firefox_environment(self.home)
        env.update({"BROWSERFILL_WORK": self.work, "BROWSERFILL_HOME": self.home,
                    "BROWSERFILL_PAGE": getattr(self, "page_url", "")})
        return env

    def start_hooks(self):
        if self.options.start:
            say("starting: " + self.options.start)
            self.started_log = open(os.path.join(self.work, "start.log"), "wb")
            self.started_process = subprocess.Popen(self.options.start, shell=True, env=self.hook_environment(),
                                                    stdin=subprocess.DEVNULL, stdout=self.started_log,
                                                    stderr=subprocess.STDOUT, start_new_session=True,
                                                    preexec_fn=end_with_parent)
        if self.options.wait_for:
            path = os.path.expandvars(self.options.wait_for.replace("$BROWSERFILL_HOME", self.home)
                                      .replace("$BROWSERFILL_WORK", self.work))
            for _ in deadline_loop(30, "%s to appear" % path):
                if self.started_process and self.started_process.poll() is not None:
                    raise Failure("the --start command ended with status %d" % self.started_process.returncode)
                if os.path.exists(path):
                    break

    def elapsed(self):
        return "%.1f s" % (time.monotonic() - self.started)

    # Step 1
    def prepare(self):
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.home, ".runtime"), mode=0o700)
        self.seed_id = self.options.seed_id
        # Any 32 bytes are a Curve25519 public key.
        self.seed_key = self.options.seed_key or base64.b64encode(os.urandom(32)).decode("ascii")
        self.extension_uuid = str(uuid.uuid4())
        write_profile(self.profile, self.extension_uuid)
        host = self.options.host
        if not host:
            login_file = os.path.join(self.work, "login.json")
            with open(login_file, "w", encoding="utf-8") as f:
                login = {"user": self.options.expect_user, "password": self.options.expect_password,
                         "title": "Test login"}
                if self.options.associate == "seed":
                    login["associations"] = {self.seed_id: self.seed_key}
                json.dump(login, f)
            os.chmod(login_file, 0o600)
            host = " ".join(shlex.quote(part) for part in [
                sys.executable, os.path.join(HERE, "standinhost.py"), "--login", login_file,
                "--log", os.path.join(self.work, "host.log")])
        write_host(self.home, self.work, host)

    # Step 2
    def serve(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), LoginPage)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.page_url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    # Step 3
    def start_firefox(self):
        command = [self.options.firefox, "--marionette", "-remote-allow-system-access", "--no-remote",
                   "--profile", self.profile]
        if not self.options.headed:
            command.append("--headless")
        command.append("about:blank")
        self.firefox_log = open(os.path.join(self.work, "firefox.log"), "wb")
        env = firefox_environment(self.home)
        # Firefox stays off the caller's session bus, and finds none it could
        # start one for (it would, with a DISPLAY): the address leads nowhere.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.work, "no-bus")
        self.firefox = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.firefox_log, stderr=subprocess.STDOUT, start_new_session=True,
                                        preexec_fn=end_with_parent)
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        for _ in deadline_loop(30, "Marionette's port"):
            if self.firefox.poll() is not None:
                raise Failure("Firefox ended at start with status %d" % self.firefox.returncode)
            if os.path.exists(port_file):
                text = open(port_file, encoding="ascii").read().strip()
                if text.isdigit():
                    break
        for _ in deadline_loop(10, "Marionette to take the connection"):
            try:
                self.marionette = Marionette(int(text), timeout=30)
                break
            except ConnectionRefusedError:
                pass
        self.marionette.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {}}})
        self.marionette.command("WebDriver:SetTimeouts", {"script": 20000, "pageLoad": 20000})
        say("Firefox is up (%s)" % self.elapsed())
        self.wait_for_extension()

    def wait_for_extension(self):
        """Waits until the extension runs, and takes its moz-extension:// host
        from Firefox itself (it is the one user.js preset)."""
        m = self.marionette
        m.command("Marionette:SetContext", {"value": "chrome"})
        try:
            for _ in deadline_loop(15, "the extension to start (is it enabled for the profile?)"):
                host = m.script("const p = WebExtensionPolicy.getByID(arguments[0]);"
                                " return p && p.active ? p.mozExtensionHostname : null;", [EXTENSION_ID])
                if host:
                    break
        finally:
            m.command("Marionette:SetContext", {"value": "content"})
        self.extension_uuid = host
        say("the extension runs (%s)" % self.elapsed())

    def open_extension_tab(self, path):
        """Opens an extension page in a new tab and switches to it. Marionette
        refuses to navigate a content tab to moz-extension://, the browser's
        chrome opens it as the toolbar button would."""
        m = self.marionette
        before = set(m.command("WebDriver:GetWindowHandles"))
        m.command("Marionette:SetContext", {"value": "chrome"})
        try:
            m.script(
                """
                const win = Services.wm.getMostRecentWindow("navigator:browser");
                const principal = Services.scriptSecurityManager.getSystemPrincipal();
                win.gBrowser.selectedTab = win.gBrowser.addTab(arguments[0], {triggeringPrincipal: principal});
                """, ["moz-extension://%s/%s" % (self.extension_uuid, path)])
        finally:
            m.command("Marionette:SetContext", {"value": "content"})
        for _ in deadline_loop(10, "the extension's tab"):
            added = set(m.command("WebDriver:GetWindowHandles")) - before
            if added:
                break
        handle = added.pop()
        m.command("WebDriver:SwitchToWindow", {"handle": handle})
        for _ in deadline_loop(10, "the extension's page to load"):
            if m.script("return document.readyState;") == "complete":
                break
        return handle

    def extension_call(self, action, args=None):
        """Sends a message to the extension's background page from the extension tab."""
        return self.marionette.script(
            """
            const [message, done] = arguments;
            const api = (window.wrappedJSObject || window).browser;
            api.runtime.sendMessage(JSON.parse(message)).then(
                r => done(JSON.stringify(r === undefined ? null : r)),
                e => done(JSON.stringify({failed: String(e)})));
            """,
            [json.dumps({"action": action, "args": args} if args is not None else {"action": action})],
            asynchronous=True)

    def status(self):
        answer = self.extension_call("get_status")
        return json.loads(answer) if answer else None

    # Step 4
    def associate(self):
        m = self.marionette
        self.page_tab = m.command("WebDriver:GetWindowHandle")
        self.extension_tab = self.open_extension_tab("popups/popup.html")
        if self.options.associate == "seed":
            self.seed_association()
        else:
            self.click_connect()
        for _ in deadline_loop(30, "the association", step=0.5):
            state = self.status()
            if state and state.get("associated"):
                break
        say("associated as %r (%s)" % (state.get("identifier"), self.elapsed()))

    def seed_association(self):
        """Writes an association the host already knows into the extension's
        storage, as the extension itself keeps one: keyRing[vault hash] =
        {id, key, hash, created, lastUsed}, then has its background page
        read it again."""
        vault_hash = None
        for _ in deadline_loop(20, "the vault's hash from the host"):
            vault_hash = json.loads(self.extension_call("get_database_hash"))
            if isinstance(vault_hash, str) and vault_hash:
                break
        now = int(time.time() * 1000)
        ring = {vault_hash: {"id": self.seed_id, "key": self.seed_key, "hash": vault_hash,
                             "created": now, "lastUsed": now}}
        self.marionette.script(
            """
            const [ring, done] = arguments;
            const api = (window.wrappedJSObject || window).browser;
            api.storage.local.set(JSON.parse('{"keyRing":' + ring + '}')).then(() => done(true), e => done(String(e)));
            """, [json.dumps(ring)], asynchronous=True)
        self.extension_call("load_keyring")
        say("association %r seeded (%s)" % (self.seed_id, self.elapsed()))

    def click_connect(self):
        m = self.marionette
        # The popup asks for the state once, when it loads: if the background
        # page had not yet finished its key exchange, it shows an error, so
        # it is loaded again until it offers Connect.
        shown = None
        reloaded = time.monotonic()
        try:
            for _ in deadline_loop(20, "the popup's Connect button", step=0.25):
                button = m.find("#connect-button")
                if button and m.command("WebDriver:IsElementDisplayed", {"id": button}):
                    break
                shown = m.script("return [...document.querySelectorAll('body div[id]')]"
                                 ".filter(d => d.style.display !== 'none' && d.offsetParent !== null)"
                                 ".map(d => d.id + (d.id.includes('error') ? ': ' + d.textContent.trim() : ''));")
                if shown and "initial-state" not in shown and time.monotonic() - reloaded > 1:
                    reloaded = time.monotonic()
                    m.script("location.reload();")
                    for _ in deadline_loop(10, "the popup to load again"):
                        if m.script("return document.readyState;") == "complete":
                            break
        except TimedOut as e:
            raise Failure("%s; the popup shows %s" % (e, shown))
        say("popup offers Connect (%s)" % self.elapsed())
        m.command("WebDriver:ElementClick", {"id": button})
        if self.options.confirm_with:
            say("confirming with: " + self.options.confirm_with)
            confirmed = subprocess.run(self.options.confirm_with, shell=True, env=self.hook_environment(),
                                       stdin=subprocess.DEVNULL, timeout=60)
            if confirmed.returncode != 0:
                raise Failure("the --confirm-with command ended with status %d" % confirmed.returncode)

    # Step 5
    def fill(self):
        m = self.marionette
        if self.options.fill == "load":
            settings = json.loads(self.extension_call("load_settings"))
            settings["autoFillSingleEntry"] = True
            self.extension_call("save_settings", settings)
        screenshot_dir = self.options.screenshots
        m.command("WebDriver:SwitchToWindow", {"handle": self.page_tab})
        m.command("WebDriver:Navigate", {"url": self.page_url})
        if screenshot_dir:
            # The page before the extension fills it.
            screenshot(screenshot_dir, "before-fill")
        if self.options.fill == "command":
            self.fill_by_command()
        elif self.options.fill == "keys":
            self.fill_by_keys()
        expected = [self.options.expect_user, self.options.expect_password]
        values = None
        try:
            for _ in deadline_loop(15, "the login form to be filled", step=0.25):
                values = m.script("return [document.getElementById('user').value,"
                                  " document.getElementById('pass').value];")
                if values == expected:
                    break
        except TimedOut:
            screenshot(screenshot_dir, "after-fill")
            # The password itself is not printed, only whether it matched.
            raise Failure("the form holds user %r (expected %r) and %s" % (
                values[0], expected[0],
                "the expected password" if values[1] == expected[1] else
                "a password of %d characters that is not the expected one" % len(values[1])))
        screenshot(screenshot_dir, "after-fill")
        say("the form holds the expected login (%s)" % self.elapsed())

    def fill_by_command(self):
        """Sends the page's tab what the keyboard shortcut and the context menu
        send it, from the extension's tab; until the page's content script
        listens, the message finds no receiver and is sent again."""
        m = self.marionette
        m.command("WebDriver:SwitchToWindow", {"handle": self.extension_tab})
        for _ in deadline_loop(10, "the page's content script to take the fill command", step=0.3):
            answer = m.script(
                """
                const [url, done] = arguments;
                const api = (window.wrappedJSObject || window).browser;
                // Match patterns carry no port: the page's tab is found by its address.
                api.tabs.query({}).then(tabs => api.tabs.sendMessage(tabs.find(t => t.url === url).id,
                    JSON.parse('{"action":"fill_username_password"}')))
                    .then(() => done("sent"), e => done(String(e)));
                """, [self.page_url], asynchronous=True)
            if answer == "sent":
                break
            say("fill command not taken yet: %s" % answer)
        m.command("WebDriver:SwitchToWindow", {"handle": self.page_tab})

    def fill_by_keys(self):
        """Presses the extension's keyboard shortcut, Alt+Shift+U, in the page,
        as real X key events (xdotool): Marionette's own key actions are
        synthesized inside the page and never reach the browser's shortcuts."""
        m = self.marionette
        for _ in deadline_loop(10, "the user field"):
            field = m.find("#user")
            if field:
                break
        m.command("WebDriver:ElementClick", {"id": field})
        pressed = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Sign in",
                                  "windowactivate", "--sync", "key", "--clearmodifiers", "alt+shift+u"],
                                 stdin=subprocess.DEVNULL, timeout=20)
        if pressed.returncode != 0:
            raise Failure("xdotool could not press the shortcut (status %d)" % pressed.returncode)

    def run(self):
        self.prepare()
        self.serve()
        self.start_hooks()
        self.start_firefox()
        self.associate()
        self.fill()

    def clean_up(self, failed):
        if self.marionette:
            try:
                self.marionette.sock.settimeout(5)
                self.marionette.command("Marionette:Quit", {"flags": ["eForceQuit"]})
            except (Failure, OSError, ValueError):
                pass
            self.marionette.close()
        if self.firefox:
            try:
                self.firefox.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            # Firefox, its content processes and the host it started share its session.
            try:
                os.killpg(self.firefox.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.firefox.wait()
            self.firefox_log.close()
        if self.started_process:
            # The caller's program (a window, say) and what it started.
            try:
                os.killpg(self.started_process.pid, signal.SIGTERM)
                self.started_process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.started_process.pid, signal.SIGKILL)
                self.started_process.wait()
            except ProcessLookupError:
                pass
            self.started_log.close()
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        if failed:
            for name in ("host.log", "start.log", "firefox.log"):
                path = os.path.join(self.work, name)
                if os.path.exists(path):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        lines = f.readlines()[-40:]
                    say("last lines of %s:\n%s" % (name, "".join(lines)))
        if self.options.keep_temp:
            say("kept " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Fill a login form through the browser extension in Firefox ESR.")
    parser.add_argument("--host", help="native-messaging host command (default: the stand-in host)")
    parser.add_argument("--start", help="shell command started before Firefox and ended after the run"
                        " (e.g. the program's window over a test vault)")
    parser.add_argument("--wait-for", help="path to wait for before Firefox starts (e.g. the window's socket)")
    parser.add_argument("--confirm-with", help="shell command run after the Connect click, to confirm the association")
    parser.add_argument("--associate", choices=["click", "seed"], default="click",
                        help="click the popup's Connect button, or seed an association the host knows")
    parser.add_argument("--seed-id", default="seeded browser", help="the seeded association's name")
    parser.add_argument("--seed-key", help="the seeded association's identity key, base64 (default: random)")
    parser.add_argument("--expect-user", default="alice@example.test")
    parser.add_argument("--expect-password", default="correct horse battery staple")
    parser.add_argument("--fill", choices=["load", "command", "keys"], default="load",
                        help="fill on page load (the extension's single-login setting), by the message the"
                        " shortcut sends, or by pressing the shortcut (needs --headed and xdotool)")
    parser.add_argument("--firefox", default="/usr/bin/firefox-esr")
    parser.add_argument("--headed", action="store_true", help="show the window (needs DISPLAY, e.g. Xvfb)")
    parser.add_argument("--screenshots", help="folder for screenshots of the screen before and after filling")
    parser.add_argument("--time-limit", type=int, default=120,
                        help="seconds for the whole run before it gives up and cleans up (default 120)")
    parser.add_argument("--keep-temp", action="store_true", help="keep the throw-away folder for a look")
    options = parser.parse_args()

    if not os.access(options.firefox, os.X_OK):
        say("SKIP: %s is not installed (Debian package firefox-esr)" % options.firefox)
        return SKIP
    if not any(os.path.isdir(d) for d in EXTENSION_DIRS):
        say("FAIL: the browser extension is not installed (Debian package webext-keepassxc-browser)")
        return 1
    if not options.host:
        try:
            import nacl.public  # noqa: F401  (the stand-in host needs it)
        except ImportError:
            say("FAIL: the stand-in host needs PyNaCl (Debian package python3-nacl) under " + sys.executable)
            return 1
    if options.fill == "keys" and not (options.headed and os.environ.get("DISPLAY") and shutil.which("xdotool")):
        parser.error("--fill keys needs --headed, a DISPLAY and xdotool")
    if options.screenshots:
        os.makedirs(options.screenshots, exist_ok=True)

    run = Run(options)
    failed = True
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    signal.signal(signal.SIGALRM, stop_on_deadline)
    signal.alarm(options.time_limit)
    try:
        run.run()
        failed = False
    except (Failure, OSError) as e:
        say("FAIL: %s (after %s)" % (e, run.elapsed()))
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        run.clean_up(failed)
    say("done in %s" % run.elapsed())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

# SPDX-License-Identifier: MIT
"""Firefox ESR over Marionette and WebKitGTK's MiniBrowser over
WebKitWebDriver, behind the same page methods as the Chromium of
browser.py, so that one test runs in each engine.

Both speak WebDriver's commands (navigate, execute a script, take a
screenshot, perform input actions), over two transports: Marionette's
length-prefixed JSON on a TCP socket, and WebDriver's HTTP. Both browsers
run on a private Xvfb, so that real X input (xdotool) reaches them where a
driver's synthetic input does not do what a player's would.

Firefox starts with a player's preferences: `remote.prefs.recommended` is
false, so the automation does not relax the file-origin policy, autoplay or
anything else a player meets. It needs a sound server for its audio
context's resume() to settle; the caller gives it a private one.
"""

import base64
import contextlib
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import desktop
import processes
import xserver
from screenshot import Shot
from browser import CALL_TIMEOUT, START_TIMEOUT, Waiting, free_port, session_pids, shot_from_png, stop_session

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

# WebDriver's key values for the keys the tests press.
KEY_VALUES = {"ArrowUp": "\ue013", "ArrowDown": "\ue015", "Escape": "\ue00c", "PageDown": "\ue00f",
              "ArrowLeft": "\ue012", "ArrowRight": "\ue014"}
# X keysyms for the same keys, for xdotool.
KEYSYMS = {"ArrowUp": "Up", "ArrowDown": "Down", "Escape": "Escape", "PageDown": "Next"}


def crop(shot, x0, y0, width, height, taken):
    planes = [b"".join(plane[(y0 + y) * shot.width + x0:(y0 + y) * shot.width + x0 + width] for y in range(height))
              for plane in (shot.red, shot.green, shot.blue)]
    return Shot(width, height, *planes, taken)


class Marionette:
    """Firefox's own remote protocol: each message is its length, a colon and
    a JSON array [type, id, command or error, parameters or result]."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=CALL_TIMEOUT)
        self.buffer = b""
        self.next_id = 0
        self._receive()  # the greeting

    def _receive(self):
        while b":" not in self.buffer:
            self._fill()
        length, rest = self.buffer.split(b":", 1)
        length = int(length)
        self.buffer = rest
        while len(self.buffer) < length:
            self._fill()
        message, self.buffer = self.buffer[:length], self.buffer[length:]
        return json.loads(message)

    def _fill(self):
        chunk = self.sock.recv(1 << 16)
        if not chunk:
            raise ConnectionError("Marionette closed the connection")
        self.buffer += chunk

    def command(self, name, **params):
        self.next_id += 1
        data = json.dumps([0, self.next_id, name, params]).encode()
        self.sock.sendall(str(len(data)).encode() + b":" + data)
        while True:
            kind, wanted, error, result = self._receive()
            if kind == 1 and wanted == self.next_id:
                if error:
                    raise RuntimeError(f"{name}: {error.get('error')}: {error.get('message')}")
                return result.get("value", result) if isinstance(result, dict) else result

    def close(self):
        with contextlib.suppress(OSError):
            self.sock.close()


class HttpDriver:
    """WebDriver over HTTP, one session."""

    def __init__(self, port, capabilities):
        self.base = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                self._request("GET", "/status")
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("the WebDriver server did not answer")
                time.sleep(0.05)
        session = self._request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.session = f"/session/{session['sessionId']}"

    def _request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=CALL_TIMEOUT) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path}: {e.read().decode(errors='replace')[:500]}") from None

    # Marionette's command names, as WebDriver's HTTP endpoints.
    ROUTES = {
        "WebDriver:Navigate": ("POST", "/url"),
        "WebDriver:ExecuteScript": ("POST", "/execute/sync"),
        "WebDriver:TakeScreenshot": ("GET", "/screenshot"),
        "WebDriver:PerformActions": ("POST", "/actions"),
        "WebDriver:ReleaseActions": ("DELETE", "/actions"),
        "WebDriver:SetWindowRect": ("POST", "/window/rect"),
        "WebDriver:SwitchToFrame": ("POST", "/frame"),
        "WebDriver:SwitchToParentFrame": ("POST", "/frame/parent"),
    }

    def command(self, name, **params):
        method, path = self.ROUTES[name]
        return self._request(method, self.session + path, params if method == "POST" else None)

    def close(self):
        with contextlib.suppress(Exception):
            self._request("DELETE", self.session)


class WebDriverPage(Waiting):
    """A tab driven through WebDriver's commands, with the page methods the
    tests use. `x_input` is the X server the browser's window is on, for
    input the driver cannot send as a player would."""

    engine = None

    def __init__(self, driver, x, origin):
        self.driver = driver
        self.x = x
        self.origin = origin  # the viewport's top left corner on the X screen
        self.exceptions = []
        self.console_errors = []
        self.keys_down = set()

    def close(self):
        pass

    def evaluate(self, expression):
        # A promise the expression gives is awaited, as WebDriver awaits one
        # the script returns.
        return self.driver.command("WebDriver:ExecuteScript", script=f"return ({expression});", args=[])

    def evaluate_in_frame(self, expression):
        """`expression` in the page's first frame, whatever its origin."""
        self.driver.command("WebDriver:SwitchToFrame", id=0)
        try:
            return self.evaluate(expression)
        finally:
            self.driver.command("WebDriver:SwitchToParentFrame")

    def open(self, url):
        self.driver.command("WebDriver:Navigate", url=url)

    def screenshot(self):
        taken = time.monotonic()
        if self.engine == "Firefox":
            # Marionette's screenshot is the viewport's size in whole CSS
            # pixels times the ratio, a row short or long of what the screen
            # shows where the viewport is no whole number of CSS pixels: the
            # X server's picture of the viewport instead.
            x, y, w, h = self.evaluate("[mozInnerScreenX, mozInnerScreenY, visualViewport.width, "
                                       "visualViewport.height].map(v => Math.round(v * devicePixelRatio))")
            return crop(self.x.screenshot(), x, y, w, h, taken)
        return shot_from_png(base64.b64decode(self.driver.command("WebDriver:TakeScreenshot")), taken)

    def _actions(self, *sources):
        self.driver.command("WebDriver:PerformActions", actions=list(sources))

    def key(self, down, key, code, virtual_key):
        if code != KEY_CODES_US.get(key, code):
            raise NotImplementedError("WebDriver sends a key by its value only; its place follows a US layout")
        value = KEY_VALUES.get(key, key)
        self._actions({"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown" if down else "keyUp", "value": value}]})

    def hold(self, key, code, virtual_key, seconds):
        self.key(True, key, code, virtual_key)
        time.sleep(seconds)
        self.key(False, key, code, virtual_key)

    def _pointer(self, *steps):
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                       "actions": list(steps)})

    @staticmethod
    def _move(x, y):
        return {"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport", "duration": 0}

    def mouse_move(self, x, y, held=False):
        # WebDriver keeps the button's state between actions.
        self._pointer(self._move(x, y))

    def mouse_press(self, x, y):
        self._pointer(self._move(x, y), {"type": "pointerDown", "button": 0})

    def mouse_release(self, x, y):
        self._pointer(self._move(x, y), {"type": "pointerUp", "button": 0})

    def click(self, x, y):
        self._pointer(self._move(x, y), {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0})

    def wheel(self, x, y, delta_y):
        self._actions({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "x": int(x), "y": int(y), "deltaX": 0, "deltaY": int(delta_y), "origin": "viewport"}]})

    def x_wheel(self, x, y, delta_y):
        """One notch of the X server's wheel over a point of the viewport."""
        self.x.run_tool("xdotool", "mousemove", str(self.origin[0] + int(x)), str(self.origin[1] + int(y)))
        self.x.run_tool("xdotool", "click", "5" if delta_y > 0 else "4")

    def x_layout_key(self, key, code, seconds):
        """Holds the physical key at `code`'s place, on the X layout whose
        label there is `key`, with the pointer over the viewport so that
        the window has the keyboard; then the US layout again."""
        layout, keycode = X_LAYOUT_KEYS[(key, code)]
        self.x.run_tool("xdotool", "mousemove", str(self.origin[0] + 10), str(self.origin[1] + 10))
        desktop.set_layout(self.x, layout)
        try:
            time.sleep(0.2)  # the browser reads the new key map
            desktop.hold_keycode(self.x.display, keycode, seconds)
        finally:
            desktop.set_layout(self.x, "us")

    def x_key(self, down, key):
        self.x.run_tool("xdotool", "keydown" if down else "keyup", KEYSYMS.get(key, key))


# The layout and the X keycode (evdev's, its place on the keyboard) that
# give a key whose label and place differ from a US keyboard's.
X_LAYOUT_KEYS = {("y", "KeyZ"): ("de", 52), ("z", "KeyY"): ("de", 29), ("ф", "KeyA"): ("ru", 38),
                 ("н", "KeyY"): ("ru", 29)}

# The code a US layout gives each key the tests press; WebDriver can send
# only these.
KEY_CODES_US = {"ArrowUp": "ArrowUp", "ArrowDown": "ArrowDown", "Escape": "Escape", "PageDown": "PageDown",
                "a": "KeyA", "y": "KeyY", "z": "KeyZ"}


class WebDriverBrowser:
    """The parts Firefox and WebKit share: an X server of their own, the
    process group ended as a whole, the viewport set through the window."""

    def __init__(self, width, height, ratio):
        self.width, self.height = width, height
        self.scratch = tempfile.mkdtemp(prefix=f"kvelt-{self.name.lower()}-")
        # In device pixels, with room for the browser's bars.
        self.x = xserver.XServer(max(1920, round((width + 100) * ratio)), max(1080, round((height + 200) * ratio)))
        self.process = None
        self.driver = None

    def _spawn(self, args, env):
        log = open(os.path.join(self.scratch, "browser.log"), "ab")
        try:
            self.process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            start_new_session=True)
        finally:
            log.close()

    def fit_viewport(self):
        """Sizes the window so that its viewport is width x height CSS
        pixels, measured, since the browser's own bars take a part."""
        command = self.driver.command
        for _ in range(3):
            inner = command("WebDriver:ExecuteScript", script="return [innerWidth, innerHeight, outerWidth, "
                            "outerHeight]", args=[])
            if inner[:2] == [self.width, self.height]:
                break
            command("WebDriver:SetWindowRect", x=0, y=0, width=self.width + inner[2] - inner[0],
                    height=self.height + inner[3] - inner[1])
        bars = command("WebDriver:ExecuteScript", script="return [outerWidth - innerWidth, "
                       "outerHeight - innerHeight, devicePixelRatio]", args=[])
        # With no window manager the window sits at the screen's corner, the
        # bars above the viewport; the X screen is in device pixels.
        return (0, round(bars[1] * bars[2]))

    def pids(self):
        return session_pids(self.process.pid)

    def stop(self):
        if self.driver:
            self.driver.close()
        if self.process:
            stop_session(self.process)
        self.x.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Firefox(WebDriverBrowser):
    name = "Firefox"

    def __init__(self, width=1280, height=720, ratio=1, env=None):
        super().__init__(width, height, ratio)
        try:
            profile = os.path.join(self.scratch, "profile")
            os.mkdir(profile)
            prefs = {
                # The automation's relaxed preferences off: a player's.
                "remote.prefs.recommended": False,
                "marionette.port": 0,
                # Only what keeps a fresh profile from opening pages of its own
                # or calling home; none of it changes how a page runs.
                "browser.shell.checkDefaultBrowser": False,
                "browser.startup.homepage_override.mstone": "ignore",
                "browser.aboutwelcome.enabled": False,
                "datareporting.policy.dataSubmissionEnabled": False,
                "toolkit.telemetry.reportingpolicy.firstRun": False,
                "app.update.disabledForTesting": True,
                "browser.safebrowsing.update.enabled": False,
                "network.captive-portal-service.enabled": False,
                "network.connectivity-service.enabled": False,
                "extensions.update.enabled": False,
                "browser.newtabpage.enabled": False,
            }
            if ratio != 1:
                prefs["layout.css.devPixelsPerPx"] = str(ratio)
            with open(os.path.join(profile, "user.js"), "w") as f:
                for name, value in prefs.items():
                    f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
            firefox = shutil.which("firefox-esr") or shutil.which("firefox")
            if not firefox:
                raise RuntimeError("no firefox-esr on PATH")
            self._spawn([firefox, "--marionette", "--no-remote", "--profile", profile, "about:blank"],
                        dict(env or os.environ, DISPLAY=self.x.display, MOZ_CRASHREPORTER_DISABLE="1"))
            self.driver = Marionette(self._marionette_port(profile))
            self.driver.command("WebDriver:NewSession", capabilities={"alwaysMatch": {}})
            self.page = WebDriverPage(self.driver, self.x, self.fit_viewport())
            self.page.engine = self.name
        except Exception:
            self.stop()
            raise

    def _marionette_port(self, profile):
        marker = os.path.join(profile, "MarionetteActivePort")
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"firefox exited with {self.process.returncode}")
            with contextlib.suppress(OSError, ValueError):
                with open(marker) as f:
                    port = int(f.read())
                with contextlib.suppress(OSError):
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    return port
            time.sleep(0.05)
        raise RuntimeError("firefox did not open Marionette's port")


class WebKit(WebDriverBrowser):
    name = "WebKit"

    def __init__(self, width=1280, height=720, ratio=1, env=None):
        if ratio not in (1, 2):
            raise NotImplementedError("WebKitGTK scales by whole factors only (GDK_SCALE)")
        super().__init__(width, height, ratio)
        try:
            processes.require_tools("WebKitWebDriver")
            port = free_port()
            run_env = dict(env or os.environ, DISPLAY=self.x.display, GDK_SCALE=str(ratio))
            self._spawn(["WebKitWebDriver", f"--port={port}"], run_env)
            self.driver = HttpDriver(port, {"webkitgtk:browserOptions": {
                "binary": MINIBROWSER, "args": ["--automation", f"--display={self.x.display}"]}})
            self.page = WebDriverPage(self.driver, self.x, self.fit_viewport())
            self.page.engine = self.name
        except Exception:
            self.stop()
            raise

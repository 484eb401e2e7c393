# SPDX-License-Identifier: MIT
"""Headless Chromium driven over its DevTools protocol, against pages served
on 127.0.0.1 by Python's own web server.

Page: one tab, its viewport set through device-metrics emulation, keys and
the mouse sent as input events, screenshots taken as the compositor shows
them. Every exception the page throws is kept, for the tests to check.
webdriver.py gives Firefox and WebKit the same page methods.
"""

import base64
import contextlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import screenshot  # noqa: E402  (the screenshot planes and blob finder)
from websocket_client import WebSocket  # noqa: E402

START_TIMEOUT = 20
CALL_TIMEOUT = 30

# Without the networking flags Chromium keeps trying to reach Google's
# services, which a closed network refuses many times a second.
CHROMIUM_FLAGS = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-default-apps", "--mute-audio",
                  # As a player's browser starts: sound waits for a key or click.
                  "--autoplay-policy=user-gesture-required"]


def chromium():
    path = os.environ.get("KVELT_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not path:
        raise RuntimeError("no chromium on PATH (set KVELT_CHROMIUM)")
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def session_pids(leader):
    """Every process in the session `leader` started: a browser and all it spawned."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            with contextlib.suppress(OSError):
                if os.getsid(int(entry)) == leader:
                    found.append(int(entry))
    return found


def stop_session(process):
    """Ends a browser started as a session's leader and all it spawned:
    TERM to the group, KILL after 10 s, then a wait of up to 5 s for the
    helpers still closing down, which hold the profile open a moment."""
    if process.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, 15)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, 9)
            process.wait()
    for _ in range(50):
        try:
            os.killpg(process.pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)


class Server:
    """The test's web server (serve.py) on a free port of 127.0.0.1, serving
    `folder`; `slow` names files answered that many seconds late, `refuse`
    files answered 403."""

    def __init__(self, folder, slow=None, refuse=()):
        self.folder = folder
        self.port = free_port()
        args = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "serve.py"), str(self.port)]
        args += [f"--slow={name}={seconds}" for name, seconds in (slow or {}).items()]
        args += [f"--refuse={name}" for name in refuse]
        self.process = subprocess.Popen(args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.stop()
                    raise RuntimeError("the web server did not start")
                time.sleep(0.05)

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def shot_from_png(data, taken):
    """A PNG screenshot as one byte plane per colour."""
    size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=data,
                          capture_output=True, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=data,
                         capture_output=True, check=True).stdout
    return screenshot.Shot(width, height, rgb[0::3], rgb[1::3], rgb[2::3], taken)


class Browser:
    """One headless Chromium with a fresh profile, ended with its process
    group so that none of its helper processes outlives the test. `page` is
    its first tab, with a viewport of width x height CSS pixels at the
    given devicePixelRatio."""

    name = "Chromium"

    def __init__(self, width=1280, height=720, ratio=1, env=None):
        self.profile = tempfile.mkdtemp(prefix="kvelt-chromium-")
        flags = list(CHROMIUM_FLAGS)
        # Chromium's sandbox refuses to run as root; players are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        # The ratio as a HiDPI screen gives it, not emulated: under
        # emulation the canvas's observed device-pixel size stays in CSS
        # pixels.
        flags += [f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                  f"--force-device-scale-factor={ratio}",
                  f"--window-size={width},{height}", "about:blank"]
        self.process = subprocess.Popen([chromium()] + flags, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True, env=env)
        try:
            self.port = self._debugging_port()
            self.page = self.first_tab()
            self.page.viewport(width, height)
        except Exception:
            self.stop()
            raise

    def _debugging_port(self):
        marker = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"chromium exited with {self.process.returncode}")
            with contextlib.suppress(OSError, ValueError, IndexError):
                with open(marker) as f:
                    return int(f.read().split()[0])
            time.sleep(0.05)
        raise RuntimeError("chromium did not open its debugging port")

    def pids(self):
        """The browser's processes: it and everything in its session."""
        return session_pids(self.process.pid)

    def first_tab(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=CALL_TIMEOUT) as answer:
            targets = json.load(answer)
        url = next(t["webSocketDebuggerUrl"] for t in targets if t["type"] == "page")
        return Page(url)

    def stop(self):
        if getattr(self, "page", None):
            self.page.close()
        stop_session(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Waiting:
    """What every engine's page does with its own `evaluate`."""

    def wait_for(self, expression, timeout=10, interval=0.05):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {expression}")
            time.sleep(interval)


class Page(Waiting):
    """A DevTools session on one tab."""

    engine = "Chromium"

    def __init__(self, url):
        self.socket = WebSocket(url, CALL_TIMEOUT)
        self.next_id = 0
        self.events = []
        self.exceptions = []
        self.console_errors = []
        self.call("Page.enable")
        self.call("Runtime.enable")

    def close(self):
        with contextlib.suppress(OSError):
            self.socket.close()

    def _take(self, message):
        method = message.get("method")
        if method == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.exceptions.append(details.get("exception", {}).get("description") or details.get("text"))
        elif method == "Runtime.consoleAPICalled" and message["params"]["type"] == "error":
            self.console_errors.append(" ".join(str(a.get("value", a.get("description")))
                                                for a in message["params"]["args"]))
        elif method:
            self.events.append(message)

    def call(self, method, session=None, **params):
        """A command to the tab, or to the target attached as `session`."""
        self.next_id += 1
        wanted = self.next_id
        message = {"id": wanted, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._take(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def evaluate_in_frame(self, expression):
        """`expression` in the page's first frame, whatever its origin: a
        frame of another origin runs in a process of its own, reached as a
        target of its own."""
        frames = [t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "iframe"]
        if not frames:
            frame = self.call("Page.getFrameTree")["frameTree"]["childFrames"][0]["frame"]["id"]
            context = self.call("Page.createIsolatedWorld", frameId=frame)["executionContextId"]
            result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, contextId=context)
        else:
            session = self.call("Target.attachToTarget", targetId=frames[0]["targetId"], flatten=True)["sessionId"]
            try:
                result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                                   session=session)
            finally:
                self.call("Target.detachFromTarget", sessionId=session)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def viewport(self, width, height):
        """A viewport of `width` x `height` CSS pixels at the browser's own
        devicePixelRatio, with the page focused."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=0, mobile=False)
        # A headless tab has no window to be in front: without this the
        # page never has the focus, and its key events are not delivered.
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def open(self, url, before_load=None):
        """Loads `url`; `before_load` is script to run in the page before its
        own."""
        if before_load:
            self.call("Page.addScriptToEvaluateOnNewDocument", source=before_load)
        self.call("Page.navigate", url=url)

    def screenshot(self):
        """What the page shows, as one byte plane per colour."""
        taken = time.monotonic()
        return shot_from_png(base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"]), taken)

    def key(self, down, key, code, virtual_key):
        self.call("Input.dispatchKeyEvent", type="keyDown" if down else "keyUp", key=key, code=code,
                  windowsVirtualKeyCode=virtual_key, nativeVirtualKeyCode=virtual_key)

    def hold(self, key, code, virtual_key, seconds):
        self.key(True, key, code, virtual_key)
        time.sleep(seconds)
        self.key(False, key, code, virtual_key)

    def mouse(self, kind, x, y, buttons=0, **extra):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, buttons=buttons, **extra)

    def mouse_move(self, x, y, held=False):
        self.mouse("mouseMoved", x, y, buttons=1 if held else 0)

    def mouse_press(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, buttons=1, button="left", clickCount=1)

    def mouse_release(self, x, y):
        self.mouse("mouseReleased", x, y, button="left", clickCount=1)

    def click(self, x, y):
        self.mouse_press(x, y)
        self.mouse_release(x, y)

    def wheel(self, x, y, delta_y):
        self.mouse("mouseWheel", x, y, deltaX=0, deltaY=delta_y)

    def phone(self, width, height):
        """A phone's viewport of `width` x `height` CSS pixels: the page laid
        out as on a phone, and a touch screen to send fingers on."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=0, mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def touch(self, kind, *points):
        """A touch event: `kind` is touchStart, touchMove, touchEnd or
        touchCancel; `points` are the fingers down after it, as (id, x, y)."""
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"id": i, "x": x, "y": y} for i, x, y in points])

    def swipe(self, x, y, delta_y, steps=10):
        """One finger from (x, y) to (x, y + delta_y), as a touch screen
        sends it."""
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        for step in range(1, steps + 1):
            self.call("Input.dispatchTouchEvent", type="touchMove",
                      touchPoints=[{"x": x, "y": y + delta_y * step / steps}])
            time.sleep(0.01)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.call("Emulation.setTouchEmulationEnabled", enabled=False)

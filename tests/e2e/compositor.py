# SPDX-License-Identifier: MIT
"""A real Wayland compositor for the end-to-end tests: weston nested on the
test's Xvfb.

Weston's X11 backend shows its output as one window on the Xvfb screen, so
the picture a Wayland client draws is read from the Xvfb root with xwd, and
keys pressed through XTEST on Xvfb reach weston's window and from there the
client that weston focused. With --xwayland weston also serves an X display
of its own, whose windows it composites into the same output.

Its headless backend has no seat at all (SeatlessWeston): a session with
no keyboard, where SDL before 2.30 dies in its start-up.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

import processes

START_TIMEOUT = 15.0


class _Compositor:
    """A compositor process with its runtime folder (`runtime`) and its
    output kept in `_log`, both gone when it stops."""

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def stop(self):
        processes.stop(self._process)
        self._log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Weston(_Compositor):
    """weston on `server`, its output covering the server's whole screen."""

    def __init__(self, server, xwayland=False, scale=1):
        processes.require_tools("weston", "xprop")
        self.server = server
        self.scale = scale
        # Its own runtime folder, as a login session has: mkdtemp makes it
        # mode 0700, which the Wayland library insists on.
        self.runtime = tempfile.mkdtemp(prefix="kvelt-wayland-")
        self.socket = "wayland-kvelt"
        self.x_display = None
        self._log = tempfile.TemporaryFile()
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env.update(DISPLAY=server.display, XDG_RUNTIME_DIR=self.runtime)
        # The output's size is given in its own logical pixels: scaled, the
        # window on Xvfb is `scale` times as large, and covers the screen.
        args = ["weston", "--backend=x11-backend.so", f"--socket={self.socket}", "--no-config",
                f"--width={server.width // scale}", f"--height={server.height // scale}",
                f"--scale={scale}", "--idle-time=0"]
        if xwayland:
            args.append("--xwayland")
        self._process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                                         stderr=subprocess.STDOUT, preexec_fn=processes.die_with_parent)
        try:
            self.window = self._wait_started(xwayland)
            # Focused once, before any client runs: taking the focus while a
            # client is up loses its keyboard now and then.
            self.server.run_tool("xdotool", "windowfocus", "--sync", str(self.window))
        except Exception:
            self.stop()
            raise

    def _wait_started(self, xwayland):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self._process.poll() is not None:
                raise RuntimeError(f"weston exited with {self._process.returncode}: {self.log()}")
            window = next((w[0] for w in self.server.windows() if w[1].startswith("Weston Compositor")), None)
            ready = window is not None and os.path.exists(os.path.join(self.runtime, self.socket))
            if ready and xwayland:
                found = re.search(r"xserver listening on display (:\d+)", self.log())
                self.x_display = found[1] if found else None
                ready = self.x_display is not None and self._x_window_manager_up()
            if ready:
                return window
            time.sleep(0.05)
        raise RuntimeError(f"weston did not come up within {START_TIMEOUT} s: {self.log()}")

    def _x_window_manager_up(self):
        # Weston starts XWayland, and its window manager, only when the
        # first X client connects, and a window that asks for full screen
        # before the window manager runs stays as it was placed. A desktop
        # session has its window manager up before any program starts, so
        # the test waits for it: the first query starts XWayland.
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                env=dict(os.environ, DISPLAY=self.x_display), capture_output=True,
                                timeout=processes.TOOL_TIMEOUT)
        return result.returncode == 0 and b"window id" in result.stdout

    def hide_pointer(self):
        """Moves weston's pointer, which it draws into the picture, into the
        screen's bottom-right corner, where only its outline's last few
        pixels show (pointer_corner). Weston moves its pointer by the X
        pointer's motion, held inside the screen, not to where the X
        pointer is: the way to the corner is to the opposite one and back."""
        w, h = self.server.width, self.server.height
        for x, y in ((0, 0), (w - 1, h - 1)):
            self.server.run_tool("xdotool", "mousemove", str(x), str(y))
            time.sleep(0.1)

    def pointer_corner(self):
        """The box, in pixels, that the hidden pointer may still light."""
        return (self.server.width - 4, self.server.height - 4, 4, 4)

    def client_env(self, wayland=True, x11=False):
        """The environment of a program in this session: a Wayland client,
        an X client on XWayland, or both named as on a desktop that has both."""
        env = {"XDG_RUNTIME_DIR": self.runtime}
        if wayland:
            env["WAYLAND_DISPLAY"] = self.socket
        if x11:
            if self.x_display is None:
                raise RuntimeError("weston was started without XWayland")
            env["DISPLAY"] = self.x_display
        return env

    def x_windows(self):
        """Top-level windows on XWayland, as XServer.windows gives them."""
        text = subprocess.run(["xwininfo", "-root", "-tree"], env=dict(os.environ, DISPLAY=self.x_display),
                              capture_output=True, timeout=processes.TOOL_TIMEOUT, check=True).stdout
        return [(int(m[1], 16), m[2]) for m in
                re.finditer(r'^\s+(0x[0-9a-f]+) "([^"]*)":', text.decode(errors="replace"), re.MULTILINE)]

    def running(self):
        return self._process.poll() is None


class SeatlessWeston(_Compositor):
    """weston on its headless backend, which announces no wl_seat: a
    kiosk's or a remote-only session's compositor as a client meets it."""

    def __init__(self, width=1280, height=720):
        processes.require_tools("weston")
        self.runtime = tempfile.mkdtemp(prefix="kvelt-seatless-")
        self.socket = "wayland-kvelt"
        self._log = tempfile.TemporaryFile()
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self._process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--no-config",
             f"--width={width}", f"--height={height}", "--idle-time=0"],
            env=env, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
            preexec_fn=processes.die_with_parent)
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(os.path.join(self.runtime, self.socket)):
            if self._process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"headless weston did not come up: {self.log()}")
            time.sleep(0.05)

    def client_env(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket}


# SPDX-License-Identifier: MIT
"""A private X server for the end-to-end tests: an Xvfb on a display number
it picks itself, or a Xephyr nested on another server, with keys and the
mouse driven through XTEST (xdotool) and the screen read with xwd.
"""

import os
import re
import select
import subprocess
import tempfile
import time

import processes
import xlib_calls
from screenshot import Shot


class XServer:
    """An Xvfb server of the given size on a display number it picks itself;
    or, nested on another server, a Xephyr whose screen xrandr can resize."""

    def __init__(self, width, height, nested_on=None, depth=24):
        processes.require_tools("Xephyr" if nested_on else "Xvfb", "xdotool", "xwd", "xwininfo")
        self.width = width
        self.height = height
        self.display = None
        self._log = tempfile.TemporaryFile()
        self._held = set()
        self._buttons = set()
        read_end, write_end = os.pipe()
        try:
            # -noreset: the server keeps its state when the last client (a game
            # that has just ended) disconnects, so the next game starts at once.
            if nested_on is None:
                args, env = ["Xvfb", "-screen", "0", f"{width}x{height}x{depth}"], None
            else:
                args = ["Xephyr", "-resizeable", "-screen", f"{width}x{height}"]
                env = dict(os.environ, DISPLAY=nested_on.display)
            self._process = subprocess.Popen(
                args + ["-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT, env=env, preexec_fn=processes.die_with_parent)
        finally:
            os.close(write_end)
        try:
            self.display = ":" + self._read_display_number(read_end)
        except Exception:
            self.stop()
            raise
        finally:
            os.close(read_end)

    def _read_display_number(self, fd):
        deadline = time.monotonic() + processes.SERVER_START_TIMEOUT
        text = b""
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self._process.poll() is not None:
                self._log.seek(0)
                raise RuntimeError("Xvfb did not report a display: " + self._log.read().decode(errors="replace"))
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    time.sleep(0.01)  # closed unwritten: Xvfb is on its way out
                text += chunk
        return text.decode().strip()

    def release_all(self):
        """Lets go of every key and button a test left held."""
        for key in list(self._held):
            self.keyup(key)
        for button in list(self._buttons):
            self.mouseup(button)

    def stop(self):
        if self._process.poll() is None:
            self.release_all()
        processes.stop(self._process)
        self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def run_tool(self, *args):
        """Runs an X client on this server and returns its standard output."""
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run(args, env=env, capture_output=True, timeout=processes.TOOL_TIMEOUT)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed ({result.returncode}): "
                               + result.stderr.decode(errors="replace"))
        return result.stdout

    # Input through XTEST, as from a real keyboard and mouse: the game reads
    # the held state of a key, so a key must stay down across a bat tick.
    def keydown(self, key):
        self.run_tool("xdotool", "keydown", key)
        self._held.add(key)

    def keyup(self, key):
        self.run_tool("xdotool", "keyup", key)
        self._held.discard(key)

    def held(self, key):
        return key in self._held

    def hold(self, key, seconds):
        self.keydown(key)
        try:
            time.sleep(seconds)
        finally:
            self.keyup(key)

    def mousemove(self, x, y):
        self.run_tool("xdotool", "mousemove", str(x), str(y))

    def mousedown(self, button=1):
        self.run_tool("xdotool", "mousedown", str(button))
        self._buttons.add(button)

    def mouseup(self, button=1):
        self.run_tool("xdotool", "mouseup", str(button))
        self._buttons.discard(button)

    def screenshot(self):
        """The whole screen as it is now, with the wall-clock time it was read."""
        before = time.monotonic()
        data = self.run_tool("xwd", "-root", "-silent")
        after = time.monotonic()
        return Shot.from_xwd(data, (before + after) / 2)

    def windows(self):
        """Top-level windows: (id, name, width, height, x, y)."""
        # xwininfo walks the tree a window at a time, so a window that goes
        # while it walks fails the walk (Bad Window): the tree is read again.
        for attempt in range(5):
            try:
                text = self.run_tool("xwininfo", "-root", "-tree").decode(errors="replace")
                break
            except RuntimeError as failure:
                gone = "Bad Window" in str(failure) or "Bad Drawable" in str(failure)
                if not gone or attempt == 4:
                    raise
        found = []
        for match in re.finditer(r'^\s+(0x[0-9a-f]+) "([^"]*)":.*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)',
                                 text, re.MULTILINE):
            found.append((int(match[1], 16), match[2], int(match[3]), int(match[4]),
                          int(match[5]), int(match[6])))
        return found

    def window_info(self, window_id):
        """xwininfo's description of one window as a dict of its fields."""
        text = self.run_tool("xwininfo", "-id", str(window_id)).decode(errors="replace")
        info = {}
        for line in text.splitlines():
            key, sep, value = line.strip().partition(": ")
            if sep:
                info[key] = value.strip()
        return info

    def close_window(self, window_id):
        """Asks the window to close as a window manager does: WM_DELETE_WINDOW."""
        xlib_calls.close_window(self.display, window_id)

# SPDX-License-Identifier: MIT
"""Runs the real kvelt binary on a private X server for the end-to-end tests.

An Xvfb server on a free display, the game started on it with its sound
captured to a file, screenshots read into a pixel grid, and keys and the
mouse driven through XTEST. Every process started here is stopped again,
also when a test fails or the test runner itself is killed.
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

# Generous on purpose: the tests must also pass on a loaded two-core machine.
SERVER_START_TIMEOUT = 15.0
WINDOW_TIMEOUT = 15.0
EXIT_TIMEOUT = 5.0
TOOL_TIMEOUT = 15.0

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child before exec: if the test runner is killed (a CTest
    # timeout), the server and the game go with it instead of lingering.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def binary():
    """The kvelt executable under test, as CTest passes it."""
    path = os.environ.get("KVELT_BINARY")
    if not path:
        raise RuntimeError("KVELT_BINARY is not set: it names the kvelt executable under test")
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"KVELT_BINARY={path} is not an executable file")
    return path


def require_tools(*names):
    missing = [name for name in names if shutil.which(name) is None]
    if missing:
        raise RuntimeError("missing programs for the end-to-end tests: " + ", ".join(missing))


def _stop(process):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XServer:
    """An Xvfb server of the given size on a display number it picks itself;
    or, nested on another server, a Xephyr whose screen xrandr can resize."""

    def __init__(self, width, height, nested_on=None):
        require_tools("Xephyr" if nested_on else "Xvfb", "xdotool", "xwd", "xwininfo")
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
                args, env = ["Xvfb", "-screen", "0", f"{width}x{height}x24"], None
            else:
                args = ["Xephyr", "-resizeable", "-screen", f"{width}x{height}"]
                env = dict(os.environ, DISPLAY=nested_on.display)
            self._process = subprocess.Popen(
                args + ["-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT, env=env, preexec_fn=_die_with_parent)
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
        deadline = time.monotonic() + SERVER_START_TIMEOUT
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
        _stop(self._process)
        self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def run_tool(self, *args):
        """Runs an X client on this server and returns its standard output."""
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run(args, env=env, capture_output=True, timeout=TOOL_TIMEOUT)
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
        text = self.run_tool("xwininfo", "-root", "-tree").decode(errors="replace")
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
        close_window(self.display, window_id)


class Game:
    """One run of kvelt on an X server.

    sound is "dummy" for silence or "capture" for SDL's disk driver, which
    writes the mixed output to a file at about real-time pace. The executable
    runs from a folder of its own, with only the sound files named in `files`
    beside it.
    """

    def __init__(self, server, sound="dummy", files=("pop.wav", "bounce.wav"), env=None):
        self.server = server
        self._dir = tempfile.TemporaryDirectory(prefix="kvelt-e2e-")
        self.folder = self._dir.name
        source = binary()
        source_folder = os.path.dirname(source)
        # A copy, not a link: the game finds its sound files beside its own
        # executable, which it reads through /proc/self/exe.
        self.executable = os.path.join(self.folder, "kvelt")
        shutil.copy2(source, self.executable)
        for name in files:
            shutil.copy2(os.path.join(source_folder, name), self.folder)
        self.capture_path = os.path.join(self.folder, "sound.raw") if sound == "capture" else None
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        run_env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                                "SDL_DISKAUDIOFILE")}
        if server is not None:
            run_env["DISPLAY"] = server.display
        if self.capture_path:
            run_env["SDL_AUDIODRIVER"] = "disk"
            run_env["SDL_DISKAUDIOFILE"] = self.capture_path
        else:
            run_env["SDL_AUDIODRIVER"] = "dummy"
        # A value of None takes a variable out of the game's environment.
        run_env.update(env or {})
        run_env = {k: v for k, v in run_env.items() if v is not None}
        self._stderr = open(self.stderr_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen([self.executable], cwd=self.folder, env=run_env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self._stderr, preexec_fn=_die_with_parent)
        self.window = None

    def stop(self):
        _stop(self.process)
        self._stderr.close()
        self._dir.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_window(self, timeout=WINDOW_TIMEOUT):
        """Waits until the game's window is mapped, shows something, and then
        changes as the ball moves. Returns the first screenshot that shows
        the change.

        The change matters: until the ball has moved, start-up may still be
        settling (where SDL's own full-screen request is made, it waits up
        to 100 ms for a window manager to confirm it). Input that arrives
        then is handled late, and a mouse press that is handled together
        with the window's focus event is dropped as the click that focused
        it."""
        deadline = time.monotonic() + timeout
        first = None
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"kvelt exited with {self.process.returncode} before its window "
                                     f"appeared; stderr: {self.stderr()!r}")
            if self.window is None:
                for window_id, name, *_ in self.server.windows():
                    if name == "Kvelt":
                        self.window = window_id
            elif first is not None or self.server.window_info(self.window).get("Map State") == "IsViewable":
                shot = self.server.screenshot()
                if first is not None and shot.red != first.red:
                    return shot
                if first is None and shot.has_content():
                    first = shot
                continue
            time.sleep(0.02)
        seen = "a picture that never changed" if first else "no picture"
        raise AssertionError(f"Kvelt's window showed {seen} within {timeout} s; stderr: {self.stderr()!r}")

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """The exit code, or None if the game still runs after `timeout`."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def capture_bytes(self):
        """How much sound the game has written so far; a clock that runs with
        the game's audio device."""
        try:
            return os.stat(self.capture_path).st_size
        except FileNotFoundError:
            return 0


def keep(shot, name):
    """Saves a screenshot as a PNG where the build keeps test output
    (KVELT_E2E_OUTPUT), for a human to look at."""
    folder = os.environ.get("KVELT_E2E_OUTPUT")
    if folder:
        os.makedirs(folder, exist_ok=True)
        shot.save_png(os.path.join(folder, name + ".png"))


class GameTestCase(unittest.TestCase):
    """One X server of the size SCREEN for all tests of a class; a fresh game
    for each test that asks for one."""

    SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        cls.server = XServer(*cls.SCREEN)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.addCleanup(self.server.release_all)

    def start_game(self, **options):
        game = Game(self.server, **options)
        self.addCleanup(game.stop)
        return game


class Shot:
    """A screenshot: one byte plane per colour channel, row by row."""

    def __init__(self, width, height, red, green, blue, taken):
        self.width = width
        self.height = height
        self.red = red
        self.green = green
        self.blue = blue
        self.taken = taken

    @staticmethod
    def from_xwd(data, taken):
        # XWD: a big-endian header, a colour map, then the pixels in the
        # image's own byte order. Xvfb at depth 24 gives 32-bit pixels; xwd
        # packs them in 24 bits when windows of other visuals (a 32-bit
        # ARGB client) are on the screen.
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
         blue_mask, _bits_per_rgb, _entries, ncolours) = fields[:20]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth != 24:
            raise ValueError(f"unexpected XWD image: format {pixmap_format}, depth {depth}, "
                             f"{bits_per_pixel} bits a pixel")
        step = bits_per_pixel // 8
        start = header_size + 12 * ncolours
        pixels = data[start:start + bytes_per_line * height]
        if len(pixels) < bytes_per_line * height:
            raise ValueError("truncated XWD image")
        if bytes_per_line != step * width:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + step * width] for y in range(height))

        def plane(mask):
            shift = {0xFF: 0, 0xFF00: 8, 0xFF0000: 16, 0xFF000000: 24}[mask]
            index = shift // 8 if byte_order == 0 else step - 1 - shift // 8
            return pixels[index::step]

        return Shot(width, height, plane(red_mask), plane(green_mask), plane(blue_mask), taken)

    def rgb(self, x, y):
        i = y * self.width + x
        return (self.red[i], self.green[i], self.blue[i])

    def is_grey(self):
        """Every pixel has equal red, green and blue."""
        return self.red == self.green == self.blue

    def row(self, y, x0=0, x1=None):
        """The red channel of a row: bytes, one per pixel."""
        x1 = self.width if x1 is None else x1
        return self.red[y * self.width + x0:y * self.width + x1]

    def has_content(self):
        return self.red.count(0) != len(self.red)

    def save_png(self, path):
        """For a human to look at; needs ImageMagick's convert."""
        interleaved = bytearray(3 * self.width * self.height)
        interleaved[0::3] = self.red
        interleaved[1::3] = self.green
        interleaved[2::3] = self.blue
        ppm = f"P6 {self.width} {self.height} 255\n".encode() + bytes(interleaved)
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True, timeout=TOOL_TIMEOUT)


class Blob:
    """Pixels that are not black and touch each other, even at a corner."""

    def __init__(self, runs):
        self.runs = runs  # (y, x0, x1) with x1 exclusive
        self.x0 = min(r[1] for r in runs)
        self.x1 = max(r[2] for r in runs)
        self.y0 = min(r[0] for r in runs)
        self.y1 = max(r[0] for r in runs) + 1

    @property
    def width(self):
        return self.x1 - self.x0

    @property
    def height(self):
        return self.y1 - self.y0

    def pixels(self, plane, width):
        for y, x0, x1 in self.runs:
            row = plane[y * width + x0:y * width + x1]
            for i, value in enumerate(row):
                yield x0 + i, y, value

    def __repr__(self):
        return f"Blob({self.x0},{self.y0} {self.width}x{self.height})"


_NON_BLACK = re.compile(rb"[^\x00]+")


def blobs(plane, width):
    """The connected non-black areas of a one-byte-a-pixel plane."""
    runs_by_row = {}
    blank = bytes(width)
    for y in range(len(plane) // width):
        # Most rows are black: comparing a whole row is far cheaper than
        # scanning it pixel by pixel.
        row = plane[y * width:(y + 1) * width]
        if row != blank:
            runs_by_row[y] = [(y, *match.span()) for match in _NON_BLACK.finditer(row)]
    parent = {}

    def find(run):
        while parent[run] != run:
            parent[run] = parent[parent[run]]
            run = parent[run]
        return run

    for y in sorted(runs_by_row):
        above = runs_by_row.get(y - 1, ())
        first = 0
        for run in runs_by_row[y]:
            parent[run] = run
            # Both rows' runs are in order along x: sweep instead of pairing all.
            while first < len(above) and above[first][2] < run[1]:
                first += 1
            i = first
            while i < len(above) and above[i][1] <= run[2]:
                parent[find(above[i])] = find(run)
                i += 1
    groups = {}
    for run in parent:
        groups.setdefault(find(run), []).append(run)
    return [Blob(runs) for runs in groups.values()]


# WM_DELETE_WINDOW through Xlib: what a window manager sends when the user
# closes a window. xdotool's windowclose destroys the window instead, which
# no program survives cleanly.
class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(display, window_id):
    name = ctypes.util.find_library("X11")
    if name is None:
        raise RuntimeError("libX11 not found")
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if x11.XSendEvent(connection, window_id, 0, 0, ctypes.byref(event)) == 0:
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def processes_with(entry):
    """Processes whose environment holds `entry` ("NAME=value"), as (pid,
    command line): what a test started and may have left behind."""
    wanted = entry.encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if wanted in f.read().split(b"\0"):
                    with open(f"/proc/{pid}/cmdline", "rb") as c:
                        found.append((int(pid), c.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            continue  # gone, or not ours to read
    return found

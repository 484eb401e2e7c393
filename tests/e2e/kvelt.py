# SPDX-License-Identifier: MIT
"""The real kvelt binary run for the end-to-end tests: a copy in a folder of
its own with its sound files, its sound captured to a file or silenced, and
the test case that gives each test class one X server and each test a game.
"""

import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import processes
from processes import EXIT_TIMEOUT, WINDOW_TIMEOUT
from xserver import XServer

# The sound effects' file names, from their one list.
SOUND_FILES = tuple(line.strip() for line in
                    open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sound", "effects.txt"))
                    if line.strip() and not line.startswith("#"))


def binary():
    """The kvelt executable under test, as CTest passes it."""
    path = os.environ.get("KVELT_BINARY")
    if not path:
        raise RuntimeError("KVELT_BINARY is not set: it names the kvelt executable under test")
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"KVELT_BINARY={path} is not an executable file")
    return path


def under_thread_sanitizer():
    """Whether the executable under test is built with ThreadSanitizer."""
    with open(binary(), "rb") as f:
        return b"__tsan_init" in f.read()


def sdl_version():
    """The version of the SDL 2 library the game loads here: sdl2-compat
    over SDL 3 numbers its releases 2.30.50 and up."""
    name = ctypes.util.find_library("SDL2-2.0") or "libSDL2-2.0.so.0"
    version = (ctypes.c_uint8 * 3)()
    ctypes.CDLL(name).SDL_GetVersion(version)
    return tuple(version)


def sdl2_compat():
    """Whether SDL 2 here is sdl2-compat over SDL 3."""
    version = sdl_version()
    return version[:2] >= (2, 30) and version[2] >= 50


class Game:
    """One run of kvelt on an X server.

    sound is "dummy" for silence or "capture" for SDL's disk driver, which
    writes the mixed output to a file at about real-time pace. The executable
    runs from a folder of its own, with only the sound files named in `files`
    beside it.
    """

    def __init__(self, server, sound="dummy", files=SOUND_FILES, env=None):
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
                                        stderr=self._stderr, preexec_fn=processes.die_with_parent)
        self.window = None

    def stop(self):
        processes.stop(self.process)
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

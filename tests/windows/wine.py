# SPDX-License-Identifier: MIT
"""Runs the Windows zip's kvelt.exe under Wine on the end-to-end tests' X server.

A Wine prefix (Wine's C: drive and registry) is made once and kept in the
cache, so that later runs start in seconds; a lock keeps two test runs from
sharing it, since ending one run's Wine server would end the other's games.
The server is kept alive for the whole run and ended, with everything Wine
started, when the run ends.
"""

import fcntl
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import zipfile
import zlib

import kvelt
import processes

PREFIX_TIMEOUT = 180.0
SERVER_TIMEOUT = 30.0
ZIP_FILES = {"kvelt.exe", "SDL2.dll", "pop.wav", "bounce.wav", "README.txt", "LICENSE.txt", "LICENSE-SDL2.txt",
             "LICENSE-mingw-w64-runtime.txt", "LICENSE-winpthreads.txt"}


def zip_path():
    """The zip under test, as tests/windows/run passes it."""
    path = os.environ.get("KVELT_WINDOWS_ZIP")
    if not path or not os.path.isfile(path):
        raise RuntimeError(f"KVELT_WINDOWS_ZIP={path!r} names no file: it names the zip under test")
    return path


def prefix_path():
    """The Wine prefix to use, as tests/windows/run passes it."""
    path = os.environ.get("KVELT_WINE_PREFIX")
    if not path:
        raise RuntimeError("KVELT_WINE_PREFIX is not set: it names the cached Wine prefix")
    return path


def icon_folder():
    """The Windows build's hicolor/ folder of the game's icon as PNGs, as
    tests/windows/run passes it: what the window's icon must show."""
    path = os.environ.get("KVELT_WINDOWS_ICONS")
    if not path or not os.path.isdir(path):
        raise RuntimeError(f"KVELT_WINDOWS_ICONS={path!r} names no folder: it names the build's hicolor/")
    return path


def read_png(path):
    """The pixels of an 8-bit RGBA PNG without filtering, as the icon
    generator writes it, as 0xAARRGGBB, rows from the top."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 6):
                raise ValueError(f"{path}: not 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    pixels = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            raise ValueError(f"{path}: row {y} is filtered")
        for x in range(width):
            r, g, b, a = row[1 + 4 * x:5 + 4 * x]
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return pixels


def window_icons(server, window):
    """The icons the window offers the desktop (_NET_WM_ICON): {size: pixels}."""
    text = server.run_tool("xprop", "-notype", "-id", str(window), "-f", "_NET_WM_ICON", "32c",
                           "_NET_WM_ICON").decode()
    _, _, values = text.partition("=")
    numbers = [int(v) & 0xFFFFFFFF for v in re.findall(r"-?\d+", values)]
    icons, i = {}, 0
    while i + 2 <= len(numbers):
        width, height = numbers[i], numbers[i + 1]
        icons[width] = numbers[i + 2:i + 2 + width * height]
        i += 2 + width * height
    return icons


class Wine:
    """A Wine prefix in use, with its server running until stop()."""

    def __init__(self, server):
        processes.require_tools("wine", "wineserver", "wineboot")
        self.prefix = prefix_path()
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        self._lock = open(self.prefix + ".lock", "w")
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        # No Mono or Gecko: the game needs neither, and Wine would offer to
        # download them in a dialog while it makes the prefix.
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "SDL_", "DBUS_"))}
        # No session bus either: looking for one, Wine's services would
        # start a D-Bus daemon that outlives the prefix's server. The socket
        # named here never exists.
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                        DISPLAY=server.display,
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.prefix, "no-session-bus"))
        self._ensure_prefix()
        # Kept alive between games, so each starts on a running server and
        # its services, not from scratch; for a minute at most after the
        # last one, so that a run stopped short leaves nothing for long.
        subprocess.run(["wineserver", "--persistent=60"], env=self.env, check=True, timeout=SERVER_TIMEOUT)

    def _ensure_prefix(self):
        ready = os.path.join(self.prefix, "kvelt-ready")
        if os.path.exists(ready):
            return
        # A prefix left half made by an interrupted run is made again.
        shutil.rmtree(self.prefix, ignore_errors=True)
        subprocess.run(["wineboot", "--init"], env=self.env, check=True, timeout=PREFIX_TIMEOUT,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=self.env, check=True, timeout=PREFIX_TIMEOUT)
        with open(ready, "w"):
            pass

    def stop(self):
        """Ends the server and every Wine process of the prefix, and waits
        until they are gone."""
        if self._lock.closed:
            return
        try:
            subprocess.run(["wineserver", "--kill"], env=self.env, timeout=SERVER_TIMEOUT)
            subprocess.run(["wineserver", "--wait"], env=self.env, timeout=SERVER_TIMEOUT)
        finally:
            self._lock.close()


class Unpacked:
    """The zip unpacked once into a temporary folder, as a player does."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="kvelt-zip-")
        self.folder = self._dir.name
        with zipfile.ZipFile(zip_path()) as archive:
            self.names = set(archive.namelist())
            archive.extractall(self.folder)

    def cleanup(self):
        self._dir.cleanup()


class WineGame(kvelt.Game):
    """One run of kvelt.exe under Wine, from a folder of its own, whose name
    starts with `folder_prefix`, holding the executable, SDL2.dll and the
    wave files named in `files`. Otherwise as kvelt.Game: the same window,
    sound, exit and stderr methods."""

    def __init__(self, server, wine, unpacked, sound="dummy", files=("pop.wav", "bounce.wav"),
                 folder_prefix="kvelt-wine-"):
        self.server = server
        self._dir = tempfile.TemporaryDirectory(prefix=folder_prefix)
        self.folder = self._dir.name
        for name in ("kvelt.exe", "SDL2.dll", *files):
            shutil.copy2(os.path.join(unpacked.folder, name), self.folder)
        self.executable = os.path.join(self.folder, "kvelt.exe")
        # Relative, so that Wine resolves it in the game's folder, a path on
        # its Z: drive.
        self.capture_path = os.path.join(self.folder, "sound.raw") if sound == "capture" else None
        env = dict(wine.env, SDL_AUDIODRIVER="disk" if self.capture_path else "dummy")
        if self.capture_path:
            env["SDL_DISKAUDIOFILE"] = "sound.raw"
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(["wine", "kvelt.exe"], cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self._stderr, preexec_fn=processes.die_with_parent)
        self.window = None

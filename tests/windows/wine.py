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
import pty
import re
import select
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib

import kvelt
import processes
import xserver

PREFIX_TIMEOUT = 180.0
SERVER_TIMEOUT = 30.0
CONSOLE_TIMEOUT = 30.0
CONSOLE_DRAIN = 2.0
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


def test_tool(name):
    """One of the test tools built for Windows by tests/windows/run:
    window_text.exe, which prints a window's texts, or start_detached.exe,
    which starts a program as Windows starts one from a Command Prompt."""
    folder = os.environ.get("KVELT_WINDOWS_TEST_TOOLS")
    path = os.path.join(folder or "", name)
    if not folder or not os.path.isfile(path):
        raise RuntimeError(f"KVELT_WINDOWS_TEST_TOOLS={folder!r} holds no {name}")
    return path


def build_machine_paths():
    """Folders of this machine that a file built here could name: the
    checkout, the cache that holds SDL's build, the home folder, and the
    temporary folder SDL is built in."""
    repository = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "kvelt")
    return sorted({repository, cache, os.path.expanduser("~"), os.path.join(tempfile.gettempdir(), "kvelt-sdl.")})


def pe_time_stamps(data):
    """Every time stamp a PE file carries, by where it is: the COFF header's
    and those of the export, resource and debug directories. Zero where the
    linker wrote none."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    coff = pe + 4
    sections, stamp, _, _, optional_size = struct.unpack_from("<HIIIH", data, coff + 2)
    optional = coff + 20
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("not a 64-bit PE file")
    table = [struct.unpack_from("<II4xI", data, optional + optional_size + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for size, address, raw in table:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    stamps = {"COFF header": stamp}
    for name, index in (("export directory", 0), ("resource directory", 2), ("debug directory", 6)):
        rva, size = struct.unpack_from("<II", data, optional + 112 + 8 * index)
        if not size:
            continue
        if name == "debug directory":
            for entry in range(size // 28):
                stamps[f"debug entry {entry}"] = struct.unpack_from("<I", data, offset(rva) + 28 * entry + 4)[0]
        else:
            stamps[name] = struct.unpack_from("<I", data, offset(rva) + 4)[0]
    return stamps


def console_text(output):
    """What a console shows after `output`, Wine's console on a terminal:
    text, carriage returns and line feeds, and the few escape sequences it
    sends (erase to the line's end, move right, hide and show the cursor)."""
    lines, row, column = [[]], 0, 0
    text = output.decode("utf-8", errors="replace")
    i = 0
    while i < len(text):
        char = text[i]
        if char == "\x1b":
            match = re.match(r"\x1b\[(\??)(\d*)([A-Za-z])", text[i:])
            if not match:
                raise ValueError(f"an escape sequence the console emulation does not know: {text[i:i + 8]!r}")
            private, count, command = match.groups()
            line = lines[row]
            if private and command in "hl":
                pass
            elif command == "C":
                column += int(count or 1)
            elif command == "K":
                del line[column:]
            else:
                raise ValueError(f"an escape sequence the console emulation does not know: {match[0]!r}")
            i += len(match[0])
            continue
        if char == "\r":
            column = 0
        elif char == "\n":
            row, column = row + 1, 0
            if row == len(lines):
                lines.append([])
        else:
            line = lines[row]
            line.extend(" " * (column + 1 - len(line)))
            line[column] = char
            column += 1
        i += 1
    return "\n".join("".join(line).rstrip() for line in lines).strip("\n")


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

    def run(self, *args, env=None, timeout=SERVER_TIMEOUT):
        """Runs a program under Wine to its end: its exit code and stdout.
        Output goes through a file, not a pipe: the first program of a
        session starts Wine's services, which would hold a pipe open."""
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(["wine", *args], env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            return result.returncode, out.read()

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


class WineTestCase(unittest.TestCase):
    """Tests of the unpacked zip on an X server of their own, with the Wine
    prefix's server running for the whole class."""

    SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        cls.server = xserver.XServer(*cls.SCREEN)
        try:
            cls.wine = Wine(cls.server)
            cls.unpacked = Unpacked()
        except BaseException:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()
        cls.wine.stop()
        cls.server.stop()

    def setUp(self):
        self.addCleanup(self.server.release_all)

    def game_folder(self, files=("kvelt.exe", "SDL2.dll")):
        """A folder of its own holding `files` from the zip, removed after the test."""
        folder = tempfile.TemporaryDirectory(prefix="kvelt-wine-")
        self.addCleanup(folder.cleanup)
        for name in files:
            shutil.copy2(os.path.join(self.unpacked.folder, name), folder.name)
        return folder.name

    def in_console(self, folder, *command, env=None):
        """Runs `wine COMMAND...` in `folder` on a terminal, so that it has
        a console as in a Command Prompt window. Returns what the console
        shows and the command's exit code."""
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen(["wine", *command], cwd=folder, env=dict(self.wine.env, **(env or {})),
                                       stdin=slave, stdout=slave, stderr=slave, preexec_fn=processes.die_with_parent)
        finally:
            os.close(slave)
        output = b""
        deadline = time.monotonic() + CONSOLE_TIMEOUT
        # Wine's console host, not the program, writes to the terminal, and
        # may do so after the program has ended: once it has, what is still
        # to come is read until the host lets go of the terminal too, or
        # has been quiet for CONSOLE_DRAIN.
        quiet_until = None
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.05)
                if ready:
                    try:
                        data = os.read(master, 4096)
                    except OSError:  # EIO: every end of the terminal is closed
                        break
                    if not data:
                        break
                    output += data
                    if quiet_until is not None:
                        quiet_until = time.monotonic() + CONSOLE_DRAIN
                elif quiet_until is None:
                    if process.poll() is not None:
                        quiet_until = time.monotonic() + CONSOLE_DRAIN
                elif time.monotonic() >= quiet_until:
                    break
            code = process.wait(max(0.1, deadline - time.monotonic()))
        finally:
            os.close(master)
            processes.stop(process)
        return console_text(output), code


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

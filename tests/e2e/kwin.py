# SPDX-License-Identifier: MIT
"""KWin's own Wayland session for the end-to-end tests: kwin_wayland on its
virtual backend, with a session bus of its own.

Debian's kwin_wayland carries a file capability (cap_sys_resource) that a
container refuses to grant, and then it does not start at all; a copy of
the binary carries none. KWin takes no virtual-keyboard client, so the keys
go through its own fake-input protocol, by a small client the build makes
(kwin/fake_keys.c), which KWin announces only to programs a desktop entry
grants it, or with its permission checks off; screenshots through its ScreenShot2 D-Bus interface,
which writes the picture into a pipe passed with the call.
"""

import os
import shutil
import subprocess
import tempfile
import threading
import time

import dbus_wire
import gnome_shell
import processes
import screenshot

START_TIMEOUT = 30.0
# The kernel's key codes, which the fake-input protocol takes.
KEY_CODES = {"Escape": 1, "Up": 103, "Down": 108, "a": 30, "y": 21}
SCREENSHOT = "org.kde.KWin.ScreenShot2"
# How long after KWin has taken its name on the bus its screenshot
# interface may take to come.
SCREENSHOT_GRACE = 10.0


class CannotRun(Exception):
    """KWin or the fake-input client is missing, or KWin does not start."""


class KWin:
    """kwin_wayland --virtual with one output of WIDTH x HEIGHT pixels at
    `scale`."""

    def __init__(self, width, height, scale=1):
        installed = shutil.which("kwin_wayland")
        keys_client = os.environ.get("KVELT_KWIN_KEYS")
        if installed is None or shutil.which("dbus-daemon") is None:
            raise CannotRun("kwin_wayland or dbus-daemon is not installed")
        if not keys_client:
            raise CannotRun("the build found no KWin fake-input protocol (plasma-wayland-protocols)")
        self.width, self.height = width, height
        self._processes = []
        self._folder = tempfile.mkdtemp(prefix="kvelt-kwin-")
        self.runtime = os.path.join(self._folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        home = os.path.join(self._folder, "home")
        os.mkdir(home)
        binary = os.path.join(self._folder, "kwin_wayland")
        shutil.copyfile(installed, binary)
        os.chmod(binary, 0o755)
        self.socket = "wayland-kvelt"
        self._log = tempfile.TemporaryFile()
        self._keys = None
        try:
            self.session_bus = self._bus()
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": self.runtime,
                   "DBUS_SESSION_BUS_ADDRESS": self.session_bus, "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                   "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                   "XDG_DATA_DIRS": "/usr/local/share:/usr/share"}
            self._start([binary, "--virtual", "--width", str(width), "--height", str(height),
                         "--scale", str(scale), "--socket", self.socket, "--no-lockscreen",
                         "--no-global-shortcuts"], env, self._log)
            self._connection = self._wait_started()
            self._keys = subprocess.Popen([keys_client], env=dict(env, WAYLAND_DISPLAY=self.socket),
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._log,
                                          preexec_fn=processes.die_with_parent)
        except Exception:
            self.stop()
            raise

    def _start(self, args, env, output):
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT, preexec_fn=processes.die_with_parent)
        self._processes.append(process)
        return process

    def _bus(self):
        path = os.path.join(self._folder, "session-bus")
        config = os.path.join(self._folder, "session-bus.conf")
        with open(config, "w") as f:
            f.write(gnome_shell.BUS_CONFIG.format(kind="session", path=path))
        self._start(["dbus-daemon", "--nofork", "--config-file=" + config], None, subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise CannotRun("its session bus did not start")
            time.sleep(0.02)
        return "unix:path=" + path

    def _wait_started(self):
        """A session-bus connection that passes file descriptors, once KWin
        answers for its screenshots on it and its socket is up."""
        deadline = time.monotonic() + START_TIMEOUT
        connection = dbus_wire.Connection(self.session_bus, unix_fds=True)
        answered = None
        while time.monotonic() < deadline:
            if self._processes[-1].poll() is not None:
                connection.close()
                raise CannotRun(f"kwin_wayland exited with {self._processes[-1].returncode}: {self.log()[-600:]}")
            try:
                connection.call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.freedesktop.DBus.Properties",
                                "Get", "ss", SCREENSHOT, "Version")
                if os.path.exists(os.path.join(self.runtime, self.socket)):
                    return connection
            except dbus_wire.DBusError:
                pass
            if answered is None and connection.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner", "s", "org.kde.KWin")[0]:
                answered = time.monotonic()
            if answered is not None and time.monotonic() > answered + SCREENSHOT_GRACE:
                connection.close()
                # KWin 6 takes screenshots in an effect, and effects only
                # with OpenGL compositing, which its virtual backend has
                # only on a GPU's render node.
                raise CannotRun(f"KWin is up but offers no {SCREENSHOT} (with KWin 6: no OpenGL compositing "
                                f"without a render node in /dev/dri)")
            time.sleep(0.2)
        connection.close()
        raise CannotRun(f"kwin_wayland did not answer within {START_TIMEOUT:.0f} s: {self.log()[-600:]}")

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def client_env(self):
        """What a game started in this session finds in its environment."""
        return {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.runtime, "DISPLAY": None}

    def key(self, name, pressed):
        self._keys.stdin.write(f"{'down' if pressed else 'up'} {KEY_CODES[name]}\n".encode())
        self._keys.stdin.flush()
        if self._keys.stdout.readline() != b"ok\n":
            raise AssertionError(f"KWin's fake input took no key: {self.log()[-400:]}")

    def hold(self, name, seconds):
        self.key(name, True)
        try:
            time.sleep(seconds)
        finally:
            self.key(name, False)

    def screenshot(self):
        """The active output in its own pixels, without the pointer."""
        read, write = os.pipe()
        chunks = []
        reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: os.read(read, 1 << 20), b"")))
        reader.start()
        before = time.monotonic()
        try:
            (info,) = self._connection.call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", SCREENSHOT,
                                            "CaptureActiveScreen", "a{sv}h",
                                            {"include-cursor": dbus_wire.Variant("b", False),
                                             "native-resolution": dbus_wire.Variant("b", True)}, 0, fds=[write])
        finally:
            os.close(write)
            reader.join(processes.TOOL_TIMEOUT)
            os.close(read)
        after = time.monotonic()
        data = b"".join(chunks)
        width, height, stride = info["width"], info["height"], info["stride"]
        rows = b"".join(data[y * stride:y * stride + 4 * width] for y in range(height))
        # QImage's 32-bit formats, as KWin hands them over: RGB32 and the
        # ARGB32 ones are B, G, R, A in memory; RGBA8888 (17 and up) R, G, B, A.
        red, blue = (0, 2) if info["format"] >= 17 else (2, 0)
        return screenshot.Shot(width, height, rows[red::4], rows[1::4], rows[blue::4], (before + after) / 2)

    def stop(self):
        if self._keys is not None:
            processes.stop(self._keys)
            self._keys = None
        if getattr(self, "_connection", None) is not None:
            self._connection.close()
            self._connection = None
        for process in reversed(self._processes):
            processes.stop(process)
        self._processes = []
        self._log.close()
        shutil.rmtree(self._folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

# SPDX-License-Identifier: MIT
"""GNOME Shell itself for the end-to-end tests: headless, as a Wayland
compositor with one virtual monitor, run by an unprivileged user with
session and system buses of its own.

The test talks to it over its session bus: screenshots through
org.gnome.Shell.Screenshot, the keyboard through mutter's remote-desktop
session, the windows and the apps they were matched to through
org.gnome.Shell.Introspect. The Shell answers the first and the last only
to the programs that own the names it trusts (the screenshot tool's, the
desktop portal's); on a bus of the test's own, the test owns them.
"""

import os
import pwd
import shutil
import subprocess
import tempfile
import time

import dbus_wire
import kvelt
import processes
import screenshot

START_TIMEOUT = 30.0
USER = "nobody"
SHELL = "org.gnome.Shell"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
# X keysyms, which the remote-desktop session takes.
KEYSYMS = {"Escape": 0xFF1B, "Up": 0xFF52, "Down": 0xFF54, "a": 0x61, "y": 0x79}

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


class CannotRun(Exception):
    """GNOME Shell is not installed or does not start here."""


def _as_user(uid, gid):
    def become():
        processes.die_with_parent()
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return become


class GnomeShell:
    """gnome-shell --headless --wayland with a WIDTH x HEIGHT monitor;
    `desktop_entry` is put where the Shell finds the user's applications."""

    def __init__(self, width, height, desktop_entry):
        missing = [name for name in ("gnome-shell", "dbus-daemon", "convert") if shutil.which(name) is None]
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        if os.getuid() != 0:
            raise CannotRun("the test starts it as another user, which needs root")
        self.width, self.height = width, height
        user = pwd.getpwnam(USER)
        self._processes = []
        self._folder = tempfile.mkdtemp(prefix="kvelt-gnome-")
        os.chmod(self._folder, 0o755)
        # The user's runtime folder, home and a folder for the Shell to
        # write its screenshots in.
        self.runtime = self._mkdir("runtime", user, 0o700)
        home = self._mkdir("home", user, 0o755)
        self.shots = self._mkdir("shots", user, 0o755)
        applications = os.path.join(home, ".local", "share", "applications")
        os.makedirs(applications)
        shutil.copy(desktop_entry, applications)
        # The Shell ignores an entry whose program is not on its PATH; a
        # copy, which the user can reach wherever the build is.
        programs = self._mkdir("bin", user, 0o755)
        shutil.copy(kvelt.binary(), os.path.join(programs, "kvelt"))
        self._log = tempfile.TemporaryFile()
        try:
            buses = {kind: self._bus(kind) for kind in ("session", "system")}
            self.session_bus = buses["session"]
            self.socket = "wayland-kvelt"
            env = {"PATH": programs + ":/usr/bin:/bin", "HOME": home, "USER": USER,
                   "XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": buses["session"],
                   "DBUS_SYSTEM_BUS_ADDRESS": buses["system"], "GSETTINGS_BACKEND": "memory",
                   "XDG_DATA_DIRS": "/usr/local/share:/usr/share"}
            self._start(["gnome-shell", "--headless", "--wayland", "--no-x11",
                         f"--wayland-display={self.socket}", "--virtual-monitor", f"{width}x{height}"],
                        env, _as_user(user.pw_uid, user.pw_gid), self._log)
            self._bus_connection = self._wait_started()
            self._bus_connection.own("org.gnome.Screenshot")
            self._bus_connection.own("org.freedesktop.impl.portal.desktop.gnome")
            self._keyboard = self._call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
                                        "CreateSession")[0]
            self._call(REMOTE_DESKTOP, self._keyboard, REMOTE_DESKTOP + ".Session", "Start")
        except Exception:
            self.stop()
            raise

    def _mkdir(self, name, user, mode):
        path = os.path.join(self._folder, name)
        os.mkdir(path, mode)
        os.chown(path, user.pw_uid, user.pw_gid)
        return path

    def _start(self, args, env, preexec, output):
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT, preexec_fn=preexec)
        self._processes.append(process)
        return process

    def _bus(self, kind):
        path = os.path.join(self._folder, kind + "-bus")
        config = os.path.join(self._folder, kind + "-bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(kind=kind, path=path))
        self._start(["dbus-daemon", "--nofork", "--config-file=" + config], None, processes.die_with_parent,
                    subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise CannotRun(f"its {kind} bus did not start")
            time.sleep(0.02)
        return "unix:path=" + path

    def _wait_started(self):
        """The session-bus connection, once the Shell answers on it."""
        deadline = time.monotonic() + START_TIMEOUT
        connection = dbus_wire.Connection(self.session_bus)
        while time.monotonic() < deadline:
            if self._processes[-1].poll() is not None:
                raise CannotRun(f"gnome-shell exited with {self._processes[-1].returncode}: {self.log()[-400:]}")
            try:
                connection.call(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get", "ss",
                                SHELL, "Mode")
                if os.path.exists(os.path.join(self.runtime, self.socket)):
                    return connection
            except dbus_wire.DBusError:
                pass
            time.sleep(0.2)
        connection.close()
        raise CannotRun(f"gnome-shell did not answer within {START_TIMEOUT:.0f} s: {self.log()[-400:]}")

    def _call(self, *args):
        return self._bus_connection.call(*args)

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def client_env(self):
        """What a game started on this desktop finds in its environment."""
        return {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.runtime, "DISPLAY": None}

    def overview_active(self):
        return self._call(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get", "ss", SHELL,
                          "OverviewActive")[0]

    def key(self, name, pressed):
        self._call(REMOTE_DESKTOP, self._keyboard, REMOTE_DESKTOP + ".Session", "NotifyKeyboardKeysym", "ub",
                   KEYSYMS[name], pressed)

    def hold(self, name, seconds):
        self.key(name, True)
        try:
            time.sleep(seconds)
        finally:
            self.key(name, False)

    def windows(self):
        """{window id: {"title", "wm-class", "app-id", "has-focus", ...}}."""
        return self._call(SHELL + ".Introspect", "/org/gnome/Shell/Introspect", SHELL + ".Introspect",
                          "GetWindows")[0]

    def screenshot(self):
        path = os.path.join(self.shots, "shot.png")
        before = time.monotonic()
        ok, written = self._call(SHELL + ".Screenshot", "/org/gnome/Shell/Screenshot", SHELL + ".Screenshot",
                                 "Screenshot", "bbs", False, False, path)
        after = time.monotonic()
        if not ok:
            raise AssertionError("the Shell took no screenshot")
        ppm = subprocess.run(["convert", written, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                             timeout=processes.TOOL_TIMEOUT).stdout
        os.remove(written)
        return from_ppm(ppm, (before + after) / 2)

    def stop(self):
        if getattr(self, "_bus_connection", None) is not None:
            self._bus_connection.close()
            self._bus_connection = None
        for process in reversed(self._processes):
            processes.stop(process)
        self._processes = []
        shutil.rmtree(self._folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def from_ppm(data, taken):
    """A binary PPM (P6, 8 bits a channel, no comments) as a screenshot.Shot."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"unexpected PPM header {fields!r}")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + 3 * width * height]
    return screenshot.Shot(width, height, pixels[0::3], pixels[1::3], pixels[2::3], taken)

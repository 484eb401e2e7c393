# SPDX-License-Identifier: MIT
"""A desktop around the game for the end-to-end tests: a real window manager
(openbox) on the test's X server, keyboard layouts, keys pressed by their
physical keycode, and the window properties a taskbar reads.

Keys go through XTEST by keycode: xdotool instead maps the keysym it is
given to a spare keycode, so it would press "the key labelled A" on any
layout and could not show which physical key the game listens to.
"""

import ctypes
import os
import subprocess
import tempfile
import time

import kvelt
import processes
from xlib_calls import Connection, load

WM_START_TIMEOUT = 15.0
_XkbUseCoreKbd = 0x0100


def keycode_of(display, keysym):
    """The keycode that gives `keysym` ("a", "y") on the layout in force now;
    a fresh connection, so that it reads the key map as it is now."""
    with Connection(display) as xlib:
        code = xlib.x11.XKeysymToKeycode(xlib.connection, xlib.x11.XStringToKeysym(keysym.encode()))
    if code == 0:
        raise RuntimeError(f"no key gives {keysym!r} on this layout")
    return code


def set_layout(server, layouts):
    """setxkbmap's layout list, e.g. "us,ru"; the first group is in force."""
    server.run_tool("setxkbmap", "-layout", layouts)
    lock_group(server.display, 0)


def lock_group(display, group):
    """Switches to a group of the layout list, as a layout switcher does."""
    with Connection(display) as xlib:
        if not xlib.x11.XkbLockGroup(xlib.connection, _XkbUseCoreKbd, group):
            raise RuntimeError("XkbLockGroup failed")
        xlib.x11.XSync(xlib.connection, 0)


def hold_keycode(display, keycode, seconds):
    """Holds a physical key down across several bat ticks."""
    with Connection(display) as xlib:
        xlib.xtst.XTestFakeKeyEvent(xlib.connection, keycode, 1, 0)
        xlib.x11.XSync(xlib.connection, 0)
        try:
            time.sleep(seconds)
        finally:
            xlib.xtst.XTestFakeKeyEvent(xlib.connection, keycode, 0, 0)
            xlib.x11.XSync(xlib.connection, 0)


class WindowManager:
    """openbox on the server, with a HOME of its own so that it reads and
    writes nothing of the user's."""

    def __init__(self, server):
        processes.require_tools("openbox", "wmctrl")
        self.server = server
        self._home = tempfile.TemporaryDirectory(prefix="kvelt-wm-")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(DISPLAY=server.display, HOME=self._home.name)
        self._log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT,
                                        preexec_fn=processes.die_with_parent)
        deadline = time.monotonic() + WM_START_TIMEOUT
        while True:
            # wmctrl -m answers once the manager has announced itself.
            result = subprocess.run(["wmctrl", "-m"], env=dict(os.environ, DISPLAY=server.display),
                                    capture_output=True, timeout=processes.TOOL_TIMEOUT)
            if result.returncode == 0:
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                self._log.seek(0)
                self.stop()
                raise RuntimeError("openbox did not start: " + self._log.read().decode(errors="replace"))
            time.sleep(0.05)

    def stop(self):
        processes.stop(self.process)
        self._log.close()
        self._home.cleanup()


def window_property(server, window_id, name):
    """xprop's text for one property of a window, "" where it is not set."""
    out = server.run_tool("xprop", "-id", str(window_id), name).decode(errors="replace")
    return "" if "not found" in out or "no such atom" in out else out.partition("=")[2].strip()


def active_window(server):
    out = server.run_tool("xprop", "-root", "_NET_ACTIVE_WINDOW").decode(errors="replace")
    return int(out.rsplit(None, 1)[-1], 16)


class DesktopTestCase(kvelt.GameTestCase):
    """An X server with openbox running on it for all tests of a class, and
    the US layout back after each test."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            set_layout(cls.server, "us")
            cls.wm = WindowManager(cls.server)
        except Exception:
            cls.server.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.wm.stop()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.addCleanup(set_layout, self.server, "us")


def cardinals(display, window_id, name):
    """A window property of 32-bit items as a list of ints, [] where unset."""
    with Connection(display) as xlib:
        x11 = xlib.x11
        x11.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        atom = x11.XInternAtom(xlib.connection, name.encode(), 1)
        if atom == 0:
            return []
        kind, size, count, after, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                          ctypes.c_void_p())
        # AnyPropertyType, up to 16 MiB: the icon is the largest there is.
        status = x11.XGetWindowProperty(xlib.connection, window_id, atom, 0, 1 << 22, 0, 0, ctypes.byref(kind),
                                        ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                                        ctypes.byref(data))
        if status != 0 or not data.value:
            return []
        try:
            if size.value != 32:
                raise RuntimeError(f"{name} has {size.value}-bit items, not 32")
            # Xlib hands 32-bit items over as longs.
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
        finally:
            x11.XFree(data)


class _ScreenSaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("eventMask", ctypes.c_ulong)]


SCREEN_SAVER_ON = 1


def set_screen_saver(display, timeout):
    """The server's screen-saver timeout in seconds; 0 turns it off."""
    with Connection(display) as xlib:
        xlib.x11.XSetScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                             ctypes.c_int]
        xlib.x11.XSetScreenSaver(xlib.connection, timeout, 0, 1, 1)
        xlib.x11.XSync(xlib.connection, 0)


def screen_saver_state(display):
    """The MIT-SCREEN-SAVER state: SCREEN_SAVER_ON while it runs."""
    xss = load("Xss")
    with Connection(display) as xlib:
        xlib.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_ScreenSaverInfo)]
        info = _ScreenSaverInfo()
        if not xss.XScreenSaverQueryInfo(xlib.connection, xlib.x11.XDefaultRootWindow(xlib.connection),
                                         ctypes.byref(info)):
            raise RuntimeError("the server has no MIT-SCREEN-SAVER extension")
        return info.state


class OtherProgram:
    """Another program's window on the desktop (xlogo), at the top-left
    corner, for the focus to go to."""

    SIZE = 120

    def __init__(self, server):
        processes.require_tools("xlogo")
        self.server = server
        self.process = subprocess.Popen(
            ["xlogo", "-geometry", f"{self.SIZE}x{self.SIZE}+0+0"], env=dict(os.environ, DISPLAY=server.display),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=processes.die_with_parent)
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        self.window = None
        while self.window is None:
            found = [w for w, name, *_ in server.windows() if name == "xlogo"]
            if found:
                self.window = found[0]
            elif time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("xlogo's window did not appear")
            else:
                time.sleep(0.05)

    def stop(self):
        processes.stop(self.process)


def wait_active(server, window_id, timeout=5.0):
    """Whether the window manager names the window active within `timeout`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if active_window(server) == window_id:
            return True
        time.sleep(0.05)
    return False


def alt_tab(display):
    """The window manager's own switch to the next window: Alt+Tab."""
    alt, tab = keycode_of(display, "Alt_L"), keycode_of(display, "Tab")
    with Connection(display) as xlib:
        press = xlib.xtst.XTestFakeKeyEvent
        for keycode, down in ((alt, 1), (tab, 1), (tab, 0)):
            press(xlib.connection, keycode, down, 0)
            xlib.x11.XSync(xlib.connection, 0)
            time.sleep(0.05)
        press(xlib.connection, alt, 0, 0)
        xlib.x11.XSync(xlib.connection, 0)

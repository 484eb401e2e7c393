# SPDX-License-Identifier: MIT
"""Xlib and XTEST called through ctypes, on a connection of the tests' own:
for what no command-line X tool does, or does the way a window manager or
a physical keyboard would not.
"""

import ctypes
import ctypes.util


def load(name):
    """A shared library by its short name ("X11", "Xtst", "Xss")."""
    path = ctypes.util.find_library(name)
    if path is None:
        raise RuntimeError(f"lib{name} not found")
    return ctypes.CDLL(path)


class Connection:
    """The few Xlib and XTEST calls the tests need, on a connection of their own."""

    def __init__(self, display):
        self.x11 = load("X11")
        self.xtst = load("Xtst")
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.connection = x11.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError(f"cannot open display {display}")

    def close(self):
        self.x11.XCloseDisplay(self.connection)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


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
    with Connection(display) as xlib:
        x11 = xlib.x11
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(xlib.connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(xlib.connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if x11.XSendEvent(xlib.connection, window_id, 0, 0, ctypes.byref(event)) == 0:
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(xlib.connection)

# SPDX-License-Identifier: MIT
"""Pads and fingers for a game on a machine that has neither: the stand-in
library (stand_in/sdl_stand_in.cpp), preloaded into the game, attaches SDL
virtual joysticks and sends SDL finger events as this tells it over a Unix
socket."""

import os
import socket
import tempfile
import unittest

# SDL's numbers for the controls the game reads.
BUTTON_BACK = 4
BUTTON_DPAD_UP = 11
BUTTON_DPAD_DOWN = 12
AXIS_LEFT_Y = 1


def library():
    """The stand-in library, or a skip where SDL has no virtual joysticks."""
    path = os.environ.get("KVELT_SDL_STAND_IN")
    if not path:
        raise unittest.SkipTest("the SDL built against has no virtual joysticks (they came with 2.24), "
                                "so there is no stand-in for pads and fingers")
    return path


class StandIn:
    """The socket the game's stand-in connects to; give env() to the game."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="kvelt-stand-in-")
        self.path = os.path.join(self._dir.name, "socket")
        self._server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._server.bind(self.path)
        self._server.listen(1)
        self._server.settimeout(10)
        self._conn = None
        self._lines = None

    def env(self):
        return {"LD_PRELOAD": library(), "KVELT_STAND_IN_SOCKET": self.path}

    def send(self, command):
        """Carries out one command in the game; raises unless it answers ok."""
        if self._conn is None:
            self._conn, _ = self._server.accept()
            self._conn.settimeout(10)
            self._lines = self._conn.makefile("r")
        self._conn.sendall((command + "\n").encode())
        answer = self._lines.readline().strip()
        if answer != "ok":
            raise AssertionError(f"stand-in: {command!r} answered {answer!r}")

    def close(self):
        for part in (self._lines, self._conn, self._server):
            if part is not None:
                part.close()
        self._dir.cleanup()

# SPDX-License-Identifier: MIT
"""A minute of random key storms and slider drags on the real game.

The players' four keys go down and up in random order and at random
moments, never Escape, and the mouse drags the three sliders' thumbs back and
forth, the ball's interval among them down to 1 ms. The game must live
through it, still answer Escape, and its resident memory must settle: after
the first ten seconds it may grow by less than 1 MiB.
"""

import random
import time
import unittest

import field
import kvelt

KEYS = ("Up", "Down", "a", "y")
SLIDERS = ("Slider1", "Slider2", "Slider3")
DURATION = 60.0
SETTLED = 10.0
MAX_GROWTH_KIB = 1024


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")


class Storm:
    """Random input as xdotool command chains, one chain a burst, with counts."""

    def __init__(self, server, layout, seed):
        self.server = server
        self.width = server.width
        self.layout = layout
        self.random = random.Random(seed)
        self.held = set()
        self.key_events = 0
        self.drags = 0
        self.drag_moves = 0

    def burst(self):
        if self.random.random() < 0.2:
            self.server.run_tool("xdotool", *self._drag())
        else:
            self.server.run_tool("xdotool", *self._keys())

    def _pause(self):
        return ["sleep", f"{self.random.uniform(0.0, 0.04):.3f}"]

    def _keys(self):
        chain = []
        for _ in range(self.random.randint(1, 8)):
            key = self.random.choice(KEYS)
            chain += ["keyup" if key in self.held else "keydown", key] + self._pause()
            self.held ^= {key}
            self.key_events += 1
        return chain

    def _drag(self):
        x, y, width, height = self.layout.slider_box(self.random.choice(SLIDERS))
        middle = y + height // 2
        # From a point on the track, across it and a little past its ends.
        chain = ["mousemove", str(self.random.randrange(x, x + width)), str(middle), "mousedown", "1"]
        for _ in range(self.random.randint(2, 10)):
            to = min(self.width - 1, max(0, self.random.randint(x - 20, x + width + 20)))
            chain += ["mousemove", str(to), str(middle)] + self._pause()
            self.drag_moves += 1
        self.drags += 1
        return chain + ["mouseup", "1"]

    def release(self):
        """Lets go of the keys still held and of the mouse button."""
        chain = ["mouseup", "1"]
        if self.held:
            for key in sorted(self.held):
                chain += ["keyup", key]
                self.key_events += 1
            self.held.clear()
        self.server.run_tool("xdotool", *chain)


class KeyStorm(kvelt.GameTestCase):
    SCREEN = (1024, 768)
    SEED = 20240

    def test_minute_of_random_input(self):
        game = self.start_game()
        game.wait_window()
        storm = Storm(self.server, field.Field(*self.SCREEN), self.SEED)
        self.addCleanup(storm.release)
        pid = game.process.pid
        at_settled = None
        while time.monotonic() - game.started < DURATION:
            self.assertIsNone(game.process.poll(), f"kvelt ended during the storm: exit "
                                                   f"{game.process.returncode}, stderr {game.stderr()!r}")
            if at_settled is None and time.monotonic() - game.started >= SETTLED:
                at_settled = resident_kib(pid)
            storm.burst()
        storm.release()
        at_end = resident_kib(pid)
        self.assertIsNotNone(at_settled, "the storm outlasted the first ten seconds")
        print(f"\n{storm.key_events} key events, {storm.drags} slider drags ({storm.drag_moves} moves) "
              f"in {DURATION:.0f} s; resident memory {at_settled} KiB at {SETTLED:.0f} s, {at_end} KiB at "
              f"{DURATION:.0f} s, growth {at_end - at_settled} KiB")

        self.assertIsNone(game.process.poll(), "kvelt lived through the storm")
        self.assertLess(at_end - at_settled, MAX_GROWTH_KIB, "growth of resident memory after 10 s, KiB")
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, "exit code after Escape")


if __name__ == "__main__":
    unittest.main()

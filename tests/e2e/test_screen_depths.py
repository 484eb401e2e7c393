# SPDX-License-Identifier: MIT
"""The game on X screens of 15 and 16 bits, as remote desktops and VNC
sessions often run: the same picture as on a 24-bit screen, to the
precision the screen has, for no more than twice the processor time and
about the same number of threads, measured from /proc in the same run with
the ball at its quickest, where frames cost the most."""

import os
import time
import unittest

import kvelt
import xserver
from field import BALL_SIZE, Field

SCREEN = (1920, 1080)
MEASURE_SECONDS = 4.0
# /proc counts processor time in ticks of 10 ms; two of them are the
# resolution of a difference of two readings.
TICK_SLACK = 0.02


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_at(depth):
    """The first picture that shows the ball moving, the processor seconds
    over MEASURE_SECONDS after it with the ball at 1 ms, and the thread
    count then."""
    with xserver.XServer(*SCREEN, depth=depth) as server, kvelt.Game(server) as game:
        shot = game.wait_window()
        x, y, _w, h = Field(*SCREEN).slider_box("Slider3")
        server.mousemove(x + 1, y + h // 2)
        server.mousedown()
        server.mouseup()
        server.mousemove(0, 0)
        time.sleep(0.3)
        pid = game.process.pid
        before = cpu_seconds(pid)
        time.sleep(MEASURE_SECONDS)
        cpu = cpu_seconds(pid) - before
        threads = len(os.listdir(f"/proc/{pid}/task"))
        server.hold("Escape", 0.2)
        code = game.wait_exit()
        return shot, cpu, threads, code, game.stderr()


def differing(shot, reference):
    """Pixels that differ in any channel's top five bits, all that a 15-bit
    screen keeps."""
    count = 0
    for mine, theirs in ((shot.red, reference.red), (shot.green, reference.green), (shot.blue, reference.blue)):
        count = max(count, sum(1 for a, b in zip(mine, theirs) if a >> 3 != b >> 3))
    return count


class ScreenDepths(unittest.TestCase):
    def test_same_picture_for_about_the_same_cost(self):
        reference, cpu24, threads24, code, stderr = run_at(24)
        self.assertEqual(code, 0, f"exit code at depth 24; stderr {stderr!r}")
        # The ball is in a different place in each picture: its two
        # squares may differ, nothing else.
        ball = Field(*SCREEN).length(BALL_SIZE) + 2
        for depth in (16, 15):
            with self.subTest(depth=depth):
                shot, cpu, threads, code, stderr = run_at(depth)
                print(f"\ndepth {depth}: {cpu:.2f} s of processor in {MEASURE_SECONDS} s, {threads} threads; "
                      f"depth 24: {cpu24:.2f} s, {threads24} threads")
                self.assertEqual(code, 0, f"exit code after Escape; stderr {stderr!r}")
                self.assertEqual(stderr, "", "nothing on stderr")
                self.assertLessEqual(differing(shot, reference), 2 * ball * ball,
                                     "pixels that differ from the 24-bit picture beyond the ball")
                self.assertLessEqual(cpu, 2 * cpu24 + TICK_SLACK, "processor time against depth 24's")
                self.assertLessEqual(abs(threads - threads24), 2, "threads against depth 24's")


if __name__ == "__main__":
    unittest.main()

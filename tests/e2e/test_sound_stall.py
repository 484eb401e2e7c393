# SPDX-License-Identifier: MIT
"""pop.wav on a mount that hangs: the sound thread blocks on its first read
and never returns, and the game must not notice. The ball keeps its pace,
measured on screen, and Escape still ends the game at once.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import field
import kvelt
import processes
from test_moving_ball import fit_from
from test_sound_thread import copy_in, launch

HERE = os.path.dirname(os.path.abspath(__file__))
MOUNT_TIMEOUT = 10.0
# Printed where the machine gives no FUSE mount; CTest counts the test as
# skipped on it (tests/e2e/CMakeLists.txt).
NO_FUSE = "no FUSE mount in this environment"


def require_fuse():
    """Skips where the kernel's FUSE device cannot be had, as in many
    containers: the environment, not the game, is then what fails."""
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as refused:
        raise unittest.SkipTest(f"{NO_FUSE}: /dev/fuse: {refused.strerror}")


def fuse_python():
    """An interpreter that has python3-fuse: this one, or Debian's own."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if os.access(candidate, os.X_OK) and subprocess.run(
                [candidate, "-c", "import fuse"], capture_output=True).returncode == 0:
            return candidate
    raise RuntimeError("no Python with the fuse module: install python3-fuse and fuse3")


def pace(samples):
    """Least-squares slope of ticks over seconds."""
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_k = sum(k for _, k in samples) / n
    num = sum((t - mean_t) * (k - mean_k) for t, k in samples)
    den = sum((t - mean_t) ** 2 for t, _ in samples)
    return num / den


class HungMount(kvelt.GameTestCase):
    # Wide, so that the ball needs seven seconds or more to reach a bat.
    SCREEN = (2560, 1440)

    def setUp(self):
        super().setUp()
        processes.require_tools("fusermount3")
        require_fuse()
        scratch = tempfile.TemporaryDirectory(prefix="kvelt-stall-")
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name
        mountpoint = os.path.join(self.scratch, "mnt")
        os.mkdir(mountpoint)
        self.marker = os.path.join(self.scratch, "read-started")
        log_path = os.path.join(self.scratch, "fs.log")
        with open(log_path, "wb") as log:
            fs = subprocess.Popen([fuse_python(), os.path.join(HERE, "stalling_fs.py"), mountpoint, self.marker],
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                  preexec_fn=processes.die_with_parent)
        self.addCleanup(self.unmount, fs, mountpoint)
        deadline = time.monotonic() + MOUNT_TIMEOUT
        while not os.path.exists(os.path.join(mountpoint, "pop.wav")):
            if fs.poll() is not None:
                with open(log_path, "rb") as log:
                    self.fail(f"the stalling file system ended: {log.read()!r}")
            self.assertLess(time.monotonic(), deadline, "the stalling file system mounted")
            time.sleep(0.05)
        self.stalled = os.path.join(mountpoint, "pop.wav")

    def unmount(self, fs, mountpoint):
        subprocess.run(["fusermount3", "-u", "-z", mountpoint], capture_output=True)
        fs.send_signal(signal.SIGKILL)
        fs.wait()

    def test_pace_and_escape_while_the_sound_thread_is_stuck(self):
        folder = os.path.join(self.scratch, "game")
        os.mkdir(folder)
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, fd)
        copy_in(fd, ("bounce.wav",))
        os.symlink(self.stalled, os.path.join(folder, "pop.wav"))
        game = launch(self.server, fd, {"SDL_AUDIODRIVER": "dummy"}, os.path.join(self.scratch, "stderr.txt"))
        self.addCleanup(processes.stop, game)
        f = field.Field(*self.SCREEN)

        # The start-up serve's pop call is the first read: the thread stays
        # in it for the rest of the run, and every later call piles up
        # behind it.
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        while not os.path.exists(self.marker):
            self.assertIsNone(game.poll(), "kvelt runs")
            self.assertLess(time.monotonic(), deadline, "the sound thread reached the stalling read")
            time.sleep(0.02)

        angle, samples = None, []
        started = time.monotonic()
        while time.monotonic() - started < 12.0:
            shot = self.server.screenshot()
            ball = f.look(shot).ball
            if ball is None:
                continue
            if angle is None:
                angle, _ticks = fit_from(ball, f.start)
                continue
            sx = field.STEPS[angle][0]
            ticks = (ball.left - f.start[0]) / sx
            # Short of the bats, where the ball would turn.
            if not f.left_bat_left + 3000 < ball.left < f.right_bat_left - 3000:
                break
            samples.append((shot.taken, ticks))
        self.assertIsNotNone(angle, "the serve's direction read from the screen")
        self.assertGreater(len(samples), 20, "screenshots of the ball on its way")
        span = samples[-1][0] - samples[0][0]
        measured = pace(samples) * 0.040
        print(f"\nserved at {angle}; {len(samples)} screenshots over {span:.1f} s while the sound thread "
              f"was stuck; pace {measured:.4f} of one tick per 40 ms")
        self.assertGreater(span, 4.0, "seconds the pace was measured over")
        self.assertAlmostEqual(measured, 1.0, delta=0.005, msg="the ball's pace")

        self.server.keydown("Escape")
        pressed = time.monotonic()
        code = game.wait(processes.EXIT_TIMEOUT)
        ended = time.monotonic() - pressed
        self.server.keyup("Escape")
        print(f"Escape ended the game {ended * 1000:.0f} ms after the key went down")
        self.assertEqual(code, 0, "exit code after Escape")
        self.assertLess(ended, 0.25, "seconds from Escape to the end, with the thread stuck")
        self.assertFalse(os.path.exists(f"/proc/{game.pid}"), "no process left")


if __name__ == "__main__":
    unittest.main()

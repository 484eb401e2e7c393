# SPDX-License-Identifier: MIT
"""The game under KWin's own Wayland session (KDE Plasma's compositor), at
scale 1 and 2: the field in the output's real pixels, the keys, and
Escape."""

import time
import unittest

import field
import kvelt
import kwin
import processes
import screenshot
import test_screens

SCREEN = (1280, 800)


class KWinSession(unittest.TestCase):

    def start(self, scale):
        session = kwin.KWin(*SCREEN, scale=scale)
        self.addCleanup(session.stop)
        game = kvelt.Game(None, env=session.client_env())
        self.addCleanup(game.stop)
        return session, game

    def wait_field(self, session, game, layout):
        """The first screenshot with one ball and both bats once the ball
        has moved: until then start-up may still be settling."""
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        first = None
        while time.monotonic() < deadline:
            if game.process.poll() is not None:
                self.fail(f"kvelt exited with {game.process.returncode}; stderr: {game.stderr()!r}")
            shot = session.screenshot()
            pieces = test_screens.Pieces(shot, layout)
            whole = len(pieces.balls) == 1 and len(pieces.right_bats) == 1 and len(pieces.left_bats) == 1
            if whole and first is not None and (pieces.balls[0].x0, pieces.balls[0].y0) != first:
                return shot
            if whole and first is None:
                first = (pieces.balls[0].x0, pieces.balls[0].y0)
            time.sleep(0.1)
        screenshot.keep(shot, "kwin-no-field")
        self.fail(f"no field on KWin's output within {processes.WINDOW_TIMEOUT} s (kwin-no-field.png); "
                  f"stderr: {game.stderr()!r}")

    def test_shows_plays_and_quits_on_escape(self):
        for scale in (1, 2):
            try:
                session, game = self.start(scale)
            except kwin.CannotRun as reason:
                # What keeps KWin from running keeps it at every scale.
                self.skipTest(f"KWin cannot run here: {reason}")
            with self.subTest(scale=scale):
                # The output's own pixels, at 96 dpi a scale.
                layout = field.Field(SCREEN[0] * scale, SCREEN[1] * scale, dpi=96 * scale)
                shot = self.wait_field(session, game, layout)
                screenshot.keep(shot, f"kwin-scale-{scale}")
                checks = test_screens.CommonScreens()
                checks.check_lines(shot, layout)
                height = checks.check_start_places(shot, layout).right_bats[0].height
                self.assertAlmostEqual(height, 100 * scale, delta=2, msg="right bat's height in px")
                for key, sign in (("Up", -1), ("Down", 1)):
                    before = test_screens.Pieces(session.screenshot(), layout).right_bats[0].y0
                    session.hold(key, 0.5)
                    after = test_screens.Pieces(session.screenshot(), layout).right_bats[0].y0
                    # 25 bat ticks at 100 twips; a loaded machine may lose a few.
                    self.assertGreater(sign * (after - before), layout.length(1000),
                                       f"scale {scale}: the right bat moved with {key}, px")
                session.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"scale {scale}: exit code after Escape; "
                                                      f"stderr: {game.stderr()!r}")
                print(f"\nKWin at scale {scale}: field in place, bats {height} px tall, Up and Down moved "
                      f"the bat, Escape gave 0")
                game.stop()
                session.stop()


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""The players' keys: the bats, Escape, and the serve after a goal."""

import time
import unittest

import field
import kvelt

BAT_TOLERANCE = 15  # twips, a pixel: a bat's faint, thin ends are found to a few twips


class Players(kvelt.GameTestCase):
    SCREEN = (1024, 768)

    def setUp(self):
        super().setUp()
        self.f = field.Field(*self.SCREEN)

    def bats(self):
        scene = self.f.look(self.server.screenshot())
        self.assertTrue(scene.right_bat and scene.left_bat, "both bats on screen")
        return {"right": scene.right_bat, "left": scene.left_bat}

    def test_keys_move_each_bat_to_the_lines(self):
        f = self.f
        start_top = f.H / 2
        # Each tick holds a bat inside the field before it moves it, so while
        # its key is held a bat at a line stands one step beyond it, and it
        # comes back to the line at the first tick after the key is let go.
        for bat, other, up, down in [("right", "left", "Up", "Down"), ("left", "right", "a", "y")]:
            with self.subTest(bat=bat):
                game = self.start_game()
                game.wait_window()
                self.server.keydown(up)
                time.sleep(1.5)  # 53 bat ticks bring the bat from the middle to the top
                held_up = self.bats()
                self.server.keyup(up)
                time.sleep(0.1)
                at_top = self.bats()
                self.server.keydown(down)
                time.sleep(2.5)  # 76 ticks bring it to the bottom
                held_down = self.bats()
                self.server.keyup(down)
                time.sleep(0.1)
                at_bottom = self.bats()
                game.stop()
                print(f"\n{bat} bat's top with {up} held {held_up[bat].bat_top:.0f}, let go "
                      f"{at_top[bat].bat_top:.0f}; bottom with {down} held {held_down[bat].bat_bottom:.0f}, "
                      f"let go {at_bottom[bat].bat_bottom:.0f} (lines at {f.top} and {f.bottom})")
                checks = [
                    (held_up[bat].bat_top, f.top - field.BAT_STEP, f"{bat} bat's top while {up} is held"),
                    (at_top[bat].bat_top, f.top, f"{bat} bat's top once {up} is let go"),
                    (held_down[bat].bat_bottom, f.bottom + field.BAT_STEP,
                     f"{bat} bat's bottom while {down} is held"),
                    (at_bottom[bat].bat_bottom, f.bottom, f"{bat} bat's bottom once {down} is let go"),
                ]
                for shots in (held_up, at_top, held_down, at_bottom):
                    checks.append((shots[other].bat_top, start_top, f"{other} bat's top stays put"))
                for actual, expected, what in checks:
                    self.assertAlmostEqual(actual, expected, delta=BAT_TOLERANCE, msg=what)

    def test_escape_ends_the_program(self):
        # The game's sound device is closed as soon as its loop ends, so the
        # capture stops growing then; the process exits right after.
        game = self.start_game(sound="capture")
        game.wait_window()
        pressed = time.monotonic()
        self.server.keydown("Escape")
        size, silent = game.capture_bytes(), pressed
        code = None
        while code is None and time.monotonic() - pressed < 2.0:
            if self.server.held("Escape") and time.monotonic() - pressed >= 0.1:
                self.server.keyup("Escape")
            code = game.process.poll()
            if game.capture_bytes() != size:
                size, silent = game.capture_bytes(), time.monotonic()
            time.sleep(0.001)
        ended = time.monotonic() - pressed
        print(f"\nEscape: sound stopped {(silent - pressed) * 1000:.0f} ms and the process exited with "
              f"{code} {ended * 1000:.0f} ms after the key went down")
        self.assertEqual(code, 0, "exit code after Escape")
        self.assertLessEqual(silent - pressed, 0.100, "the game ends within 100 ms of Escape")
        self.assertLessEqual(ended, 0.100, "the process exits within 100 ms of Escape")

    def test_ball_past_a_bat_is_served_again(self):
        f = self.f
        game = self.start_game()
        game.wait_window()
        # Both bats out of the ball's way at the top, so a goal comes soon.
        for key in ("Up", "a"):
            self.server.keydown(key)
        time.sleep(1.2)
        for key in ("Up", "a"):
            self.server.keyup(key)
        last = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            ball = f.look(self.server.screenshot()).ball
            if ball is None:
                continue
            if last is not None and self.at_a_bat(last) and abs(ball.left - last.left) > 3000:
                break
            last = ball
        else:
            self.fail("no goal within 60 s")
        dx, dy = ball.left - f.reserve[0], ball.top - f.reserve[1]
        fit = field.fit_steps(dx, dy, tolerance=3, angles=field.SERVE_ANGLES)
        print(f"\nlast seen at ({last.left:.0f}, {last.top:.0f}), then at ({ball.left:.0f}, {ball.top:.0f}): "
              f"{fit[1] if fit else 0} ticks{f' at {fit[0]}' if fit else ''} from the re-serve point {f.reserve}")
        self.assertTrue(abs(dx) < 3 and abs(dy) < 3 or fit,
                        f"ball served again from the re-serve point {f.reserve}, "
                        f"seen at ({ball.left:.1f}, {ball.top:.1f})")
        if fit:
            self.assertLessEqual(fit[1], 10, "seen within a few ticks of the serve")

    def at_a_bat(self, ball):
        """Near or past a bat's facing edge: from there only a goal brings it back to the middle."""
        f = self.f
        return (ball.left + field.BALL_SIZE > f.right_bat_left - 3 * field.BALL_STEP
                or ball.left < f.left_bat_left + field.BAT_WIDTH + 3 * field.BALL_STEP)


if __name__ == "__main__":
    unittest.main()

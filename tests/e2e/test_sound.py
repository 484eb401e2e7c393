# SPDX-License-Identifier: MIT
"""The serve's pop at start-up, heard through SDL's disk audio driver."""

import time
import unittest

import capture
import field
import kvelt


class ServeSound(kvelt.GameTestCase):
    # On a screen this size the ball needs over three seconds to reach a
    # field line and over seven to reach a bat, so the first two seconds
    # hold nothing but the start-up serve.
    SCREEN = (2560, 1440)
    HEARD = 2.0

    def test_start_up_serve_pops(self):
        game = self.start_game(sound="capture")
        game.wait_window()
        sounds = capture.played(self, game, self.HEARD).sounds()
        print(f"\nsounds in the first {self.HEARD} s: {sounds}")
        capture.check_serve_pop(self, sounds)

    def test_missing_pop_file_is_silent(self):
        game = self.start_game(sound="capture", files=("bounce.wav",))
        game.wait_window()
        sound = capture.played(self, game, self.HEARD)
        self.assertIsNone(sound.first_sound(), f"no sound in the first {self.HEARD} s without pop.wav")
        # And the game plays on: the ball still moves.
        f = field.Field(*self.SCREEN)
        before = f.look(self.server.screenshot()).ball
        time.sleep(0.3)
        after = f.look(self.server.screenshot()).ball
        self.assertIsNone(game.process.poll(), "kvelt still runs")
        self.assertTrue(before and after, "the ball is on screen")
        moved = abs(after.left - before.left) + abs(after.top - before.top)
        self.assertGreater(moved, 2 * field.BALL_STEP, "ball moves on, twips in 0.3 s")


if __name__ == "__main__":
    unittest.main()

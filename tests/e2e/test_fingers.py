# SPDX-License-Identifier: MIT
"""Fingers on a touch screen: each half's bat follows a finger on that half,
two fingers move both, and a finger works a slider as the mouse does; sent
as SDL's finger events by the stand-in."""

import time
import unittest

import field
import kvelt
import stand_in

BAT_TOLERANCE = 15  # twips, a pixel
SLIDER_TOLERANCE = 30  # twips: a tall bat's ends, as test_sliders finds them
TOUCH = 1  # the touch screen's id


class Fingers(kvelt.GameTestCase):
    SCREEN = (1024, 768)

    def setUp(self):
        super().setUp()
        self.f = field.Field(*self.SCREEN)
        self.fingers = stand_in.StandIn()
        self.addCleanup(self.fingers.close)
        self.game = self.start_game(env=self.fingers.env())
        self.game.wait_window()

    def touch(self, what, finger, x, y):
        """A finger event at a place in twips, as the fraction of the window
        SDL gives, in the middle of the pixel that place falls in."""
        fx = (self.f.px(x) + 0.5) / self.f.width_px
        fy = (self.f.px(y) + 0.5) / self.f.height_px
        self.fingers.send(f"finger {what} {TOUCH} {finger} {fx:.6f} {fy:.6f}")

    def bats(self):
        scene = self.f.look(self.server.screenshot())
        self.assertTrue(scene.left_bat and scene.right_bat, "both bats on screen")
        return {"left": scene.left_bat, "right": scene.right_bat}

    def settled(self, seconds):
        """The bats once `seconds` have passed, checked to stand still."""
        time.sleep(seconds)
        first = self.bats()
        time.sleep(0.2)
        then = self.bats()
        for side in first:
            self.assertAlmostEqual(then[side].centre_y, first[side].centre_y, delta=BAT_TOLERANCE,
                                   msg=f"the {side} bat has come to rest")
        return then

    def assert_under(self, bat, finger_y, what):
        """A bat that has followed a finger rests with its centre within a
        quarter of its height of the finger."""
        quarter = field.START_BAT_HEIGHT / 4
        print(f"\n{what}: centre {bat.centre_y:.0f}, finger at {finger_y} twips")
        self.assertLessEqual(abs(bat.centre_y - finger_y), quarter + BAT_TOLERANCE, what)
        # It stops at the first tick that brings it within, a step inside.
        self.assertGreaterEqual(abs(bat.centre_y - finger_y), quarter - field.BAT_STEP - BAT_TOLERANCE, what)

    def test_a_finger_leads_its_bats_and_lets_go(self):
        f = self.f
        start = self.bats()
        left_x = f.W / 4
        self.touch("down", 1, left_x, 2000)
        # 41 ticks from the middle
        bats = self.settled(1.2)
        self.assert_under(bats["left"], 2000, "left bat under a finger above it")
        self.assertAlmostEqual(bats["right"].centre_y, start["right"].centre_y, delta=BAT_TOLERANCE,
                               msg="the right bat stays")
        self.touch("motion", 1, left_x, 8000)
        bats = self.settled(1.4)  # 53 ticks
        self.assert_under(bats["left"], 8000, "left bat after the finger moved below it")
        self.touch("motion", 1, left_x, 2000)
        time.sleep(0.3)
        self.touch("up", 1, left_x, 2000)
        bats = self.settled(0.1)
        print(f"let go on the way up: left bat's centre {bats['left'].centre_y:.0f}")
        self.assertGreater(bats["left"].centre_y, 4000, "the bat stops where the finger let go")

    def test_two_fingers_move_both_bats_at_once(self):
        f = self.f
        self.touch("down", 1, f.W / 4, 8000)
        self.touch("down", 2, f.W * 3 / 4, 2000)
        bats = self.settled(1.2)
        self.assert_under(bats["left"], 8000, "left bat under the finger below it")
        self.assert_under(bats["right"], 2000, "right bat under the finger above it")
        self.touch("up", 1, f.W / 4, 8000)
        self.touch("up", 2, f.W * 3 / 4, 2000)

    def test_a_finger_works_a_slider(self):
        f = self.f
        left, top, width, height = f.sliders["Slider2"]
        row = top + height / 2
        start = self.bats()["left"]
        # A press at the track's left end: the left bat at its shortest. The
        # finger stays below the bat, which would follow it down if the
        # finger played the bat.
        self.touch("down", 1, left + 15, row)
        bats = self.settled(0.4)
        print(f"\nfinger on Slider2's left end: left bat {bats['left'].bat_height:.0f} tall, "
              f"top {bats['left'].bat_top:.0f} (was {start.bat_top:.0f})")
        self.assertAlmostEqual(bats["left"].bat_height, 500, delta=SLIDER_TOLERANCE, msg="left bat's height")
        self.assertAlmostEqual(bats["left"].bat_top, start.bat_top, delta=BAT_TOLERANCE,
                               msg="a finger on a slider plays no bat")
        for step in range(1, 5):
            self.touch("motion", 1, left + (width + 600) * step / 4, row)
        self.touch("up", 1, left + width + 600, row)
        bats = self.settled(0.2)
        print(f"dragged past its right end: left bat {bats['left'].bat_height:.0f} tall")
        self.assertAlmostEqual(bats["left"].bat_height, f.bat_max, delta=SLIDER_TOLERANCE,
                               msg="left bat as tall as the field")
        self.assertAlmostEqual(bats["right"].bat_height, field.START_BAT_HEIGHT, delta=SLIDER_TOLERANCE,
                               msg="right bat unchanged")


if __name__ == "__main__":
    unittest.main()

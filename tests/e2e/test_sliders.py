# SPDX-License-Identifier: MIT
"""The three sliders: where start-up puts them, and what dragging them does."""

import statistics
import time
import unittest

import field
import kvelt
import screenshot

POSITION_TOLERANCE = 3  # twips; the ball is measured to within half a twip
BAT_TOLERANCE = 30  # twips, two pixels: the ends of a tall bat are found to about ten twips


class Sliders(kvelt.GameTestCase):
    SCREEN = (1024, 768)

    def setUp(self):
        super().setUp()
        self.f = field.Field(*self.SCREEN)

    def thumb(self, shot, name):
        """Where a slider's thumb stands along its track, from 0 (left) to 1:
        the thumb is the part of the slider that stands tallest."""
        x, y, w, h = self.f.slider_box(name)
        columns = [sum(1 for row in range(y, y + h) if shot.red[row * shot.width + col]) for col in range(x, x + w)]
        lit = [i for i, count in enumerate(columns) if count]
        tall = [i for i, count in enumerate(columns) if count >= 0.6 * h]
        self.assertTrue(lit and tall, f"{name} shows a track and a thumb")
        return (statistics.mean(tall) - lit[0]) / (lit[-1] - lit[0])

    def test_set_up_places_the_sliders(self):
        self.start_game().wait_window()
        shot = self.server.screenshot()
        f = self.f
        for name, value, low, high in [("Slider1", 1500, 500, f.bat_max), ("Slider2", 1500, 500, f.bat_max),
                                       ("Slider3", 40, 1, 100)]:
            with self.subTest(slider=name):
                x, y, w, h = f.slider_box(name)
                inside = sum(shot.row(row, x, x + w).count(0) != w for row in range(y, y + h))
                self.assertGreater(inside, h // 3, f"{name} drawn in its box at ({x}, {y}) {w}x{h} px")
                margin = 3
                for row in range(y - margin, y + h + margin):
                    ring = shot.row(row, x - margin, x + w + margin)
                    if not y <= row < y + h:
                        self.assertEqual(ring.count(0), len(ring), f"row {row} just outside {name} is black")
                    else:
                        for part in (ring[:margin], ring[-margin:]):
                            self.assertEqual(part, bytes(margin), f"{name}'s row {row} ends inside its box")
                expected = (value - low) / (high - low)
                self.assertAlmostEqual(self.thumb(shot, name), expected, delta=3 / w,
                                       msg=f"{name}'s thumb shows {value} of {low}..{high}")

    def drag(self, name, to_x):
        """Presses on a slider's box and drags to a pixel column."""
        x, y, w, h = self.f.slider_box(name)
        row = y + h // 2
        self.server.mousemove(x + w // 2, row)
        self.server.mousedown()
        for step in range(1, 5):
            self.server.mousemove(x + w // 2 + (to_x - x - w // 2) * step // 4, row)
        self.server.mouseup()

    def test_slider1_at_its_right_end_makes_the_right_bat_as_tall_as_the_field(self):
        f = self.f
        self.start_game().wait_window()
        x, _y, w, _h = f.slider_box("Slider1")
        self.drag("Slider1", x + w + 40)
        time.sleep(0.2)  # a bat tick or more
        shot = self.server.screenshot()
        screenshot.keep(shot, "slider1-at-maximum")
        scene = f.look(shot)
        bat = scene.right_bat
        self.assertIsNotNone(bat, "right bat on screen")
        print(f"\nright bat from {bat.bat_top:.0f} to {bat.bat_bottom:.0f}, {bat.bat_height:.0f} tall "
              f"(lines at {f.top} and {f.bottom})")
        self.assertGreater(self.thumb(shot, "Slider1"), 0.95, "Slider1's thumb at its right end")
        self.assertAlmostEqual(bat.bat_height, f.bat_max, delta=BAT_TOLERANCE, msg="right bat's height")
        self.assertAlmostEqual(bat.bat_top, f.top, delta=BAT_TOLERANCE, msg="right bat's top on the top line")
        self.assertAlmostEqual(bat.bat_bottom, f.bottom, delta=BAT_TOLERANCE,
                               msg="right bat's bottom on the bottom line")
        self.assertAlmostEqual(scene.left_bat.bat_height, 1500, delta=BAT_TOLERANCE, msg="left bat unchanged")

    def test_slider3_at_its_left_end_makes_the_ball_forty_times_as_fast(self):
        self.start_game().wait_window()
        slow = self.ticks_per_second(1.5)
        x, _y, _w, _h = self.f.slider_box("Slider3")
        self.drag("Slider3", max(0, x - 20))
        time.sleep(0.1)  # the next frame
        shot = self.server.screenshot()
        self.assertLess(self.thumb(shot, "Slider3"), 0.05, "Slider3's thumb at its left end")
        fast = self.ticks_per_second(3.0)
        print(f"\nball ticks a second: {slow:.1f} at 40 ms, {fast:.0f} at 1 ms, {fast / slow:.0f} times as many")
        self.assertTrue(25 * 0.7 <= slow <= 25 * 1.3, f"{slow:.1f} ticks a second at 40 ms")
        self.assertGreaterEqual(fast, 20 * slow, "ticks a second at 1 ms against 40 ms")

    def ticks_per_second(self, seconds, budget=20.0):
        """The ball's ticks a second, from screenshots taken as fast as they
        come for at least `seconds`: between two of them the ball has moved
        a whole number of steps in one direction, unless something turned
        it in between. Such moves are told apart by the steps: a turned
        ball's move lands within a few twips of a whole number of steps
        along one of the sixteen directions only by a rare chance."""
        ticks = elapsed = 0
        moves = 0
        previous = None
        start = time.monotonic()
        while time.monotonic() - start < seconds or (moves < 5 and time.monotonic() - start < budget):
            shot = self.server.screenshot()
            ball = self.f.look(shot).ball
            if ball is None:
                previous = None
                continue
            if previous is not None:
                dx, dy = ball.left - previous[1], ball.top - previous[2]
                still = abs(dx) <= POSITION_TOLERANCE and abs(dy) <= POSITION_TOLERANCE
                fit = None if still else field.fit_steps(dx, dy, POSITION_TOLERANCE)
                if still or fit:
                    ticks += fit[1] if fit else 0
                    elapsed += shot.taken - previous[0]
                    moves += 1 if fit else 0
            previous = (shot.taken, ball.left, ball.top)
        self.assertGreaterEqual(moves, 5, f"straight moves of the ball in {budget} s of screenshots")
        return ticks / elapsed

if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""The field on screen at start-up, and the ways the program starts and ends."""

import math
import signal
import time
import unittest

import field
import kvelt
import screenshot
import xserver
from field import pixel


class FieldOnScreen(unittest.TestCase):
    """Start-up's picture: a black full-screen window, two grey lines, a
    round ball and two oval bats where start-up puts them."""

    def test_start_up_picture(self):
        for size in [(1920, 1080), (1366, 768)]:
            with self.subTest(screen=size), xserver.XServer(*size) as server, kvelt.Game(server) as game:
                game.wait_window()
                shot = server.screenshot()
                screenshot.keep(shot, f"field-{size[0]}x{size[1]}")
                self.check_window(server, game, size)
                self.check_picture(shot, field.Field(*size), game)

    def check_window(self, server, game, size):
        windows = server.windows()
        self.assertEqual([w[1] for w in windows], ["Kvelt"], "top-level windows")
        info = server.window_info(game.window)
        placed = (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                  int(info["Width"]), int(info["Height"]), int(info["Border width"]))
        self.assertEqual(placed, (0, 0, size[0], size[1], 0), "window x, y, width, height, border")

    def check_picture(self, shot, f, game):
        self.assertTrue(shot.is_grey(), "every pixel black, grey or white")
        # Nothing drawn at the screen's edges: no title bar or border.
        for name, edge in [("top row", shot.row(0)), ("bottom row", shot.row(shot.height - 1)),
                           ("left column", shot.red[0::shot.width]),
                           ("right column", shot.red[shot.width - 1::shot.width])]:
            self.assertEqual(edge.count(0), len(edge), f"{name} is black")

        for y_twips in (f.top, f.bottom):
            y = pixel(y_twips)
            x0, x1 = pixel(f.line_x0), pixel(f.line_x1)
            line = shot.row(y, x0 + 1, x1 - 1)
            self.assertEqual(line.count(field.LINE_GREY), len(line),
                             f"line at y={y_twips} twips (row {y}) grey from x={x0 + 1} to {x1 - 2}")
            self.assertEqual(shot.rgb(x0 + 1, y), (192, 192, 192))
            for x in (x0 - 2, x1 + 1):
                self.assertEqual(shot.rgb(x, y), (0, 0, 0), f"row {y} beyond the line's end at x={x}")
            for neighbour in (y - 1, y + 1):
                self.assertEqual(shot.row(neighbour, x0, x1).count(field.LINE_GREY), 0,
                                 f"row {neighbour} next to the one-pixel line")

        scene = f.look(shot)
        self.assertEqual(scene.others, [], "nothing on screen but the lines, ball, bats and sliders")
        self.assertEqual(len(scene.balls), 1, "one ball")
        self.check_ball(scene.ball, shot, f, game)
        for name, bat, left in [("right", scene.right_bat, f.right_bat_left),
                                ("left", scene.left_bat, f.left_bat_left)]:
            self.assertIsNotNone(bat, f"{name} bat on screen")
            self.check_bat(name, bat, shot, left, f.H / 2)

    def check_ball(self, ball, shot, f, game):
        blob = ball.blob
        # 13 px across; the anti-aliased rim reaches into a pixel more on
        # each side where the ball does not sit on whole pixels.
        self.assertTrue(13 <= blob.width <= 15 and 13 <= blob.height <= 15,
                        f"ball covers {blob.width}x{blob.height} px, expected 13 across and a faint rim")
        circle = math.pi * (field.BALL_SIZE / 2 / field.TWIPS_PER_PIXEL) ** 2
        self.assertAlmostEqual(ball.area, circle, delta=0.06 * circle, msg="ball's area is a circle's")
        corners = [shot.red[y * shot.width + x] for x in (blob.x0, blob.x1 - 1) for y in (blob.y0, blob.y1 - 1)]
        self.assertLess(max(corners), 64, f"corners of the ball's box are dark: {corners}")
        self.assertEqual(shot.red[int(ball.cy) * shot.width + int(ball.cx)], 255, "ball is white")
        # Wherever the ball has got to, it left the centre a whole number of
        # steps ago, in a direction a serve can take.
        dx, dy = ball.left - f.start[0], ball.top - f.start[1]
        if math.hypot(dx, dy) > 8:
            fit = field.fit_steps(dx, dy, tolerance=8, angles=field.SERVE_ANGLES)
            self.assertIsNotNone(fit, f"ball at ({ball.left:.0f}, {ball.top:.0f}) twips is no whole number "
                                      f"of steps from the start ({f.start[0]}, {f.start[1]})")
            elapsed = shot.taken - game.started
            self.assertLessEqual(fit[1], elapsed / 0.040 + 2, f"{fit[1]} ticks in {elapsed:.2f} s")

    def check_bat(self, name, bat, shot, left, top):
        blob = bat.blob
        self.assertTrue(7 <= blob.width <= 8 and 100 <= blob.height <= 102,
                        f"{name} bat covers {blob.width}x{blob.height} px, expected 7x100 and a faint rim")
        self.assertAlmostEqual(bat.bat_left, left, delta=8, msg=f"{name} bat's left edge, twips")
        self.assertAlmostEqual(bat.bat_top, top, delta=15, msg=f"{name} bat's top edge, twips")
        self.assertAlmostEqual(bat.bat_height, 1500, delta=25, msg=f"{name} bat's height, twips")
        # An upright oval: narrow at its ends, full width in the middle.
        rows = {}
        for _x, y, value in blob.pixels(shot.red, shot.width):
            rows[y] = rows.get(y, 0) + value / 255
        middle = rows[(blob.y0 + blob.y1) // 2]
        self.assertGreater(middle, 6.5, f"{name} bat's middle row is 7 px wide")
        for end in (blob.y0 + 2, blob.y1 - 3):
            self.assertLess(rows[end], middle / 2, f"{name} bat narrows towards row {end}")


class StartingAndEnding(kvelt.GameTestCase):
    SCREEN = (1024, 768)

    def test_no_display_fails_with_one_line(self):
        game = kvelt.Game(None)
        self.addCleanup(game.stop)
        code = game.wait_exit(timeout=1.0)
        took = time.monotonic() - game.started
        self.assertIsNotNone(code, "kvelt still runs a second after starting without a display")
        self.assertNotEqual(code, 0, "exit code without a display")
        lines = game.stderr().splitlines()
        self.assertEqual(len(lines), 1, f"stderr holds one line: {lines!r}")
        self.assertTrue(lines[0].strip(), "that line says something")
        print(f"\nno display: exit code {code} after {took * 1000:.0f} ms: {lines[0]}")

    def test_ends_cleanly(self):
        # A second signal while the first one's end is under way (a service
        # manager's stop and a user's kill) changes nothing.
        for how in ("SIGTERM", "two SIGTERMs 1 ms apart", "window closed"):
            with self.subTest(how=how):
                game = self.start_game()
                game.wait_window()
                asked = time.monotonic()
                if how == "SIGTERM":
                    game.process.send_signal(signal.SIGTERM)
                elif how.startswith("two"):
                    game.process.send_signal(signal.SIGTERM)
                    time.sleep(0.001)
                    game.process.send_signal(signal.SIGTERM)
                else:
                    self.server.close_window(game.window)
                code = game.wait_exit(timeout=2.0)
                took = time.monotonic() - asked
                self.assertEqual(code, 0, f"exit code after {how}")
                print(f"\n{how}: exit code 0 after {took * 1000:.0f} ms")


if __name__ == "__main__":
    unittest.main()

"""The game on screens from tiny to taller than its 16-bit field allows.

On every common size the field lines, the ball and the bats must stand where
start-up puts them, the game must play and Escape must end it with 0. A
screen whose height in twips minus 2000 does not fit 16 bits is reported
shrunk by a whole factor and drawn scaled up by it, so there everything
lands at that multiple of its pixel place, lines that many pixels thick. A
screen under 480 pixels tall, too short for the field, is reported as one
480 pixels tall and drawn scaled down, lines still a pixel thick.
"""

import math
import time
import unittest

import harness

from field import BALL_SIZE, BAT_STEP, BAT_WIDTH, LINE_GREY, START_BAT_HEIGHT, Field


class Pieces:
    """The white shapes between the field lines: the ball and the two bats."""

    def __init__(self, shot, layout):
        self.shot = shot
        self.layout = layout
        f = layout.pen
        top_row, bottom_row = layout.px(layout.top), layout.px(layout.bottom)
        plane = bytearray(shot.red)
        # The lines are canvas, not shapes: grey pixels on them count as black.
        for row in (*range(top_row, top_row + f), *range(bottom_row, bottom_row + f)):
            if 0 <= row < shot.height:
                start = row * shot.width
                plane[start:start + shot.width] = plane[start:start + shot.width].replace(
                    bytes([LINE_GREY]), b"\x00")
        found = harness.blobs(bytes(plane), shot.width)
        ball_px = layout.length(BALL_SIZE)
        self.balls = [b for b in found
                      if abs(b.width - ball_px) <= 2 and abs(b.height - ball_px) <= 2]
        self.right_bats = [b for b in found if self._bat_like(b, layout.right_bat_left)]
        self.left_bats = [b for b in found if self._bat_like(b, layout.left_bat_left)]

    def _bat_like(self, blob, left):
        x0 = self.layout.px(left)
        width = self.layout.length(BAT_WIDTH)
        return (x0 - 1 <= blob.x0 <= x0 + 1 and abs(blob.width - width) <= 2
                and blob.height > 2 * blob.width)


def hold_keys(server, keys, seconds):
    for key in keys:
        server.keydown(key)
    try:
        time.sleep(seconds)
    finally:
        for key in keys:
            server.keyup(key)


class CommonScreens(unittest.TestCase):
    SIZES = [(640, 480), (1024, 768), (1366, 768), (1920, 1080), (2560, 1440), (3840, 2160), (5120, 2880)]

    def test_starts_draws_plays_and_quits(self):
        for size in self.SIZES:
            with self.subTest(screen=size), harness.XServer(*size) as server, harness.Game(server) as game:
                layout = Field(*size)
                shot = game.wait_window()
                harness.keep(shot, f"screen-{size[0]}x{size[1]}")
                self.check_lines(shot, layout)
                first = self.check_start_places(shot, layout)
                self.check_play(server, layout, first)
                server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
                print(f"\n{size[0]}x{size[1]}: factor {layout.factor:g}, the game sees "
                      f"{layout.W:.0f}x{layout.H:.0f} twips, lines at rows {layout.px(layout.top)} and "
                      f"{layout.px(layout.bottom)}, {layout.pen} px thick; Escape gave 0")

    def check_lines(self, shot, layout):
        f = layout.pen
        x0, x1 = layout.px(layout.line_x0), layout.px(layout.line_x1)
        for name, y in (("upper", layout.top), ("lower", layout.bottom)):
            first_row = layout.px(y)
            for row in range(first_row, first_row + f):
                span = shot.row(row, x0 + 1, x1 - 1)
                # The ball may cross a line; it covers 13 pixels a factor.
                self.assertEqual(span.count(0), 0, f"{name} line, row {row}: no gap from x={x0 + 1} to {x1 - 2}")
                self.assertGreaterEqual(span.count(LINE_GREY), len(span) - 15 * f,
                                        f"{name} line, row {row}: grey from x={x0 + 1} to {x1 - 2}")
                for x in (x0 - 2, x1 + 1):
                    self.assertEqual(shot.rgb(x, row), (0, 0, 0), f"{name} line, row {row}, past its end at x={x}")
            for row in (first_row - 1, first_row + f):
                self.assertEqual(shot.row(row, x0 + 1, x1 - 1).count(LINE_GREY), 0,
                                 f"{name} line is {f} px thick: row {row} holds none of it")

    def check_start_places(self, shot, layout):
        pieces = Pieces(shot, layout)
        self.assertEqual(len(pieces.balls), 1, f"one ball {layout.length(BALL_SIZE):.0f} px across: "
                                               f"{pieces.balls}")
        for name, bats, left in (("right", pieces.right_bats, layout.right_bat_left),
                                 ("left", pieces.left_bats, layout.left_bat_left)):
            self.assertEqual(len(bats), 1, f"one {name} bat at x={layout.px(left)}: {bats}")
            bat = bats[0]
            # Start-up puts its top edge at half the screen's height, and the
            # slider set-up makes it 1500 twips tall.
            self.assertAlmostEqual(bat.y0, layout.px(layout.H / 2), delta=1, msg=f"{name} bat's top row")
            # Each end may lie anywhere inside a pixel, and its faint rim
            # still lights that pixel.
            rim = 2 if layout.pen == layout.factor else 3
            self.assertAlmostEqual(bat.height, layout.length(START_BAT_HEIGHT), delta=rim,
                                   msg=f"{name} bat's height in px")
        return pieces

    def check_play(self, server, layout, first):
        # Both players press up for a moment; the ball flies on meanwhile.
        hold_keys(server, ("Up", "a"), 0.3)
        later = Pieces(server.screenshot(), layout)
        self.assertEqual(len(later.balls), 1, "the ball is still on screen")
        ball0, ball1 = first.balls[0], later.balls[0]
        moved = layout.twips(math.hypot(ball1.x0 - ball0.x0, ball1.y0 - ball0.y0))
        self.assertGreater(moved, 3 * BAT_STEP, "the ball moved, twips")
        for name, before, after in (("right", first.right_bats, later.right_bats),
                                    ("left", first.left_bats, later.left_bats)):
            self.assertEqual(len(after), 1, f"one {name} bat")
            rise = layout.twips(before[0].y0 - after[0].y0)
            self.assertGreaterEqual(rise, 3 * BAT_STEP, f"{name} bat rose with its up key, twips")


class ShortScreens(CommonScreens):
    """Screens under 480 pixels tall would leave a field shorter than the
    bats, or none at all; they are shown as a 480-pixel screen scaled down,
    and must then play just like one."""

    SIZES = [(320, 240), (200, 150)]

    def test_a_screen_too_small_to_see_still_runs_and_quits(self):
        # A ball under two pixels across: nothing to check but that the game
        # runs, draws and ends.
        size = (64, 48)
        with harness.XServer(*size) as server, harness.Game(server) as game:
            first = game.wait_window()
            hold_keys(server, ("Up", "Down", "a", "y"), 0.3)
            time.sleep(1.0)
            self.assertIsNone(game.process.poll(), f"kvelt still runs; stderr: {game.stderr()!r}")
            self.assertNotEqual(server.screenshot().red, first.red, "the picture still changes")
            server.hold("Escape", 0.2)
            self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")


if __name__ == "__main__":
    unittest.main()

"""The game on screens from tiny to taller than its 16-bit field allows.

On every common size the field lines, the ball and the bats must stand where
start-up puts them, the game must play and Escape must end it with 0. A
screen whose height in twips minus 2000 does not fit 16 bits is reported
shrunk by a whole factor and drawn scaled up by it, so there everything
lands at that multiple of its pixel place, lines that many pixels thick.
Screens too short for the field get their own checks below.
"""

import math
import time
import unittest

import harness

TWIPS_PER_PIXEL = 15
LINE_GREY = 192
BALL_SIZE = 195
BAT_WIDTH = 105
START_BAT_HEIGHT = 1500
BAT_STEP = 100


def shrink_factor(height_px):
    """The tall-screen rule: the smallest whole factor for which the lower
    field line, the height in twips minus 2000, fits a 16-bit integer."""
    factor = 1
    while height_px * TWIPS_PER_PIXEL / factor - 2000 > 32767:
        factor += 1
    return factor


class Layout:
    """Where start-up puts things on a screen of this pixel size, in the
    twips the game sees and in the pixels it draws them at."""

    def __init__(self, width_px, height_px):
        self.factor = shrink_factor(height_px)
        self.W = width_px * TWIPS_PER_PIXEL / self.factor
        self.H = height_px * TWIPS_PER_PIXEL / self.factor
        self.top = 500
        self.bottom = round(self.H - 2000)  # halves to even, as the game rounds
        self.line_x0 = 400
        self.line_x1 = self.W - 295
        self.right_bat_left = self.W - 400
        self.left_bat_left = 400

    def px(self, twips):
        """The pixel row or column a place in twips is drawn in."""
        return math.floor(twips * self.factor / TWIPS_PER_PIXEL)

    def length(self, twips):
        return twips * self.factor / TWIPS_PER_PIXEL

    def twips(self, pixels):
        return pixels * TWIPS_PER_PIXEL / self.factor

    def slider1_track(self):
        """Pixel x of the right bat slider's left end and y of its middle."""
        left = self.W - 505 - 1800
        top = self.H - 1800
        return self.px(left) + 1, self.px(top + 150)


class Pieces:
    """The white shapes between the field lines: the ball and the two bats."""

    def __init__(self, shot, layout):
        self.shot = shot
        self.layout = layout
        f = layout.factor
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


def look_until(server, layout, whole, timeout=2.0):
    """Pieces from the first screenshot in which `whole` holds: the ball
    merges with a bat into one blob while it touches it."""
    deadline = time.monotonic() + timeout
    while True:
        pieces = Pieces(server.screenshot(), layout)
        if whole(pieces) or time.monotonic() > deadline:
            return pieces
        time.sleep(0.02)


def single_bats(pieces):
    return len(pieces.right_bats) == 1 and len(pieces.left_bats) == 1


def wait_shown(game, timeout=harness.WINDOW_TIMEOUT):
    """Waits until the game's window is on screen and shows something; for a
    screen so small that nothing on it moves, where wait_window would wait
    for a change in vain."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if game.process.poll() is not None:
            raise AssertionError(f"kvelt exited with {game.process.returncode}; stderr: {game.stderr()!r}")
        if any(name == "Kvelt" for _id, name, *_ in game.server.windows()):
            shot = game.server.screenshot()
            if shot.has_content():
                return shot
        time.sleep(0.02)
    raise AssertionError(f"no Kvelt window within {timeout} s; stderr: {game.stderr()!r}")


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
                layout = Layout(*size)
                shot = game.wait_window()
                harness.keep(shot, f"screen-{size[0]}x{size[1]}")
                self.check_lines(shot, layout)
                first = self.check_start_places(shot, layout)
                self.check_play(server, layout, first)
                server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
                print(f"\n{size[0]}x{size[1]}: factor {layout.factor}, the game sees "
                      f"{layout.W:.0f}x{layout.H:.0f} twips, lines at rows {layout.px(layout.top)} and "
                      f"{layout.px(layout.bottom)}, {layout.factor} px thick; Escape gave 0")

    def check_lines(self, shot, layout):
        f = layout.factor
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
            self.assertAlmostEqual(bat.height, layout.length(START_BAT_HEIGHT), delta=2,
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


class ShortScreens(unittest.TestCase):
    """Screens under 4000 twips (267 px) tall leave a field under 1500
    twips, shorter than the bats the slider set-up asks for. Each bat slider
    ranges from 500 to the field's height and clamps its value into that
    range, so both bats start as tall as the field; each player shrinks his
    bat with its slider. Where the field is 500 twips or less (200 px tall or
    less) the range holds nothing but 500, and under 2500 twips the lower
    line lies above the upper one; there the game has no rally to play, but
    it must run on and end on Escape."""

    def test_bats_fill_a_short_field_and_shrink_with_their_sliders(self):
        size = (320, 240)  # field 1100 twips
        layout = Layout(*size)
        with harness.XServer(*size) as server, harness.Game(server) as game:
            game.wait_window()
            # The first bat tick holds the bats inside the field, which they
            # now fill from line to line.
            time.sleep(0.1)
            pieces = look_until(server, layout, single_bats)
            harness.keep(pieces.shot, "screen-320x240")
            field_height = layout.bottom - layout.top
            for name, bats in (("right", pieces.right_bats), ("left", pieces.left_bats)):
                self.assertEqual(len(bats), 1, f"one {name} bat")
                self.assertAlmostEqual(bats[0].y0, layout.px(layout.top), delta=1, msg=f"{name} bat's top row")
                self.assertAlmostEqual(bats[0].height, layout.length(field_height), delta=2,
                                       msg=f"{name} bat as tall as the {field_height}-twip field, px")

            # A press at the left end of the right bat's slider sets its
            # minimum, 500 twips; the bat then has room to move.
            server.mousemove(*layout.slider1_track())
            server.mousedown()
            server.mouseup()
            server.mousemove(0, 0)
            hold_keys(server, ("Down",), 0.3)
            time.sleep(0.05)
            pieces = look_until(server, layout, single_bats)
            self.assertEqual(len(pieces.right_bats), 1, "one right bat")
            bat = pieces.right_bats[0]
            self.assertAlmostEqual(bat.height, layout.length(500), delta=2, msg="right bat at 500 twips, px")
            self.assertAlmostEqual(bat.y0 + bat.height, layout.px(layout.bottom) + 1, delta=2,
                                   msg="down key took the right bat to the lower line, bottom row")
            self.assertIsNone(game.process.poll(), "kvelt still runs")
            server.hold("Escape", 0.2)
            self.assertEqual(game.wait_exit(), 0, "exit code after Escape")

    def test_no_field_to_play_on_still_runs_and_quits(self):
        # Below about 127 px the ball's centre is held 2000 twips above the
        # screen's bottom edge, which puts the ball above its top edge, and
        # nothing on the screen moves any more.
        cases = [
            ((320, 200), "field 500 twips: bats fixed at the field's height", True),
            ((320, 150), "lower line 250 twips above the upper one", True),
            ((64, 48), "lower line below zero, off the screen", False),
        ]
        for size, what, ball_shown in cases:
            with self.subTest(screen=size, field=what), harness.XServer(*size) as server, \
                    harness.Game(server) as game:
                if ball_shown:
                    game.wait_window()
                else:
                    wait_shown(game)
                first = server.screenshot()
                hold_keys(server, ("Up", "Down", "a", "y"), 0.3)
                time.sleep(1.5)
                self.assertIsNone(game.process.poll(), f"kvelt still runs 2 s on; stderr: {game.stderr()!r}")
                if ball_shown:
                    self.assertNotEqual(server.screenshot().red, first.red, "the picture still changes")
                server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
                print(f"\n{size[0]}x{size[1]} ({what}): ran 2 s, Escape gave 0")


if __name__ == "__main__":
    unittest.main()

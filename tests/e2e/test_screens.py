# SPDX-License-Identifier: MIT
"""The game on screens from tiny to taller than its 16-bit field allows, and
on a desktop set to twice the usual dpi.

On every common size the field lines, the ball and the bats must stand where
start-up puts them, the game must play and Escape must end it with 0. A
pixel is 1440 / dpi twips, the desktop's dpi being its Xft.dpi resource, 96
without one. A screen whose height in twips minus 2000 does not fit 16 bits
is reported shrunk by a whole factor and drawn scaled up by it, so there
everything lands at that multiple of its pixel place, lines that many pixels
thick. A screen under 4000 twips tall, too short for the start bats, is
reported as one 4000 twips tall and drawn scaled down, lines still a pixel
thick; every taller screen is played as it is.
"""

import math
import os
import subprocess
import tempfile
import time
import unittest

import kvelt
import processes
import screenshot
import xserver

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
        found = screenshot.blobs(bytes(plane), shot.width)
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
            with self.subTest(screen=size), xserver.XServer(*size) as server, kvelt.Game(server) as game:
                layout = Field(*size)
                shot = game.wait_window()
                screenshot.keep(shot, f"screen-{size[0]}x{size[1]}")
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
                # The ball may cross a line, 13 pixels a factor, and on a
                # short screen the bats' ends rest on the lower one.
                self.assertEqual(span.count(0), 0, f"{name} line, row {row}: no gap from x={x0 + 1} to {x1 - 2}")
                self.assertGreaterEqual(span.count(LINE_GREY), len(span) - 31 * f,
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
    """Screens under 480 pixels tall: 400x300 is 4500 twips tall and is
    played as it is, on a field of 2000 twips; 320x240 and 200x150 are
    under 4000 twips and are shown as a screen 4000 twips tall scaled down.
    Either way the 1500-twip start bats reach below the lower line, and the
    first bat tick holds them inside the field."""

    SIZES = [(400, 300), (320, 240), (200, 150)]

    def check_start_places(self, shot, layout):
        pieces = Pieces(shot, layout)
        self.assertEqual(len(pieces.balls), 1, f"one ball: {pieces.balls}")
        for name, bats in (("right", pieces.right_bats), ("left", pieces.left_bats)):
            self.assertEqual(len(bats), 1, f"one {name} bat: {bats}")
            bat = bats[0]
            self.assertGreaterEqual(bat.y0, layout.px(layout.top) - 1, f"{name} bat below the upper line")
            self.assertLessEqual(bat.y1, layout.px(layout.bottom) + 2, f"{name} bat above the lower line")
            self.assertAlmostEqual(bat.height, layout.length(START_BAT_HEIGHT), delta=3,
                                   msg=f"{name} bat's height in px")
        return pieces

    def check_play(self, server, layout, first):
        hold_keys(server, ("Up", "a"), 0.3)
        later = Pieces(server.screenshot(), layout)
        self.assertEqual(len(later.balls), 1, "the ball is still on screen")
        for name, before, after in (("right", first.right_bats, later.right_bats),
                                    ("left", first.left_bats, later.left_bats)):
            self.assertEqual(len(after), 1, f"one {name} bat")
            # As far as the field lets it: not at all where the bat fills it.
            room = layout.twips(before[0].y0 - layout.px(layout.top))
            rise = layout.twips(before[0].y0 - after[0].y0)
            self.assertGreaterEqual(rise, min(3 * BAT_STEP, room) - layout.twips(1),
                                    f"{name} bat rose with its up key, twips")
            # A held key takes a bat at the line one step beyond it, until
            # the next bat tick after the key is let go.
            self.assertGreaterEqual(after[0].y0, layout.px(layout.top - BAT_STEP) - 2,
                                    f"{name} bat stays in the field")

    def test_a_screen_too_small_to_see_still_runs_and_quits(self):
        # A ball under two pixels across: nothing to check but that the game
        # runs, draws and ends.
        size = (64, 48)
        with xserver.XServer(*size) as server, kvelt.Game(server) as game:
            first = game.wait_window()
            hold_keys(server, ("Up", "Down", "a", "y"), 0.3)
            time.sleep(1.0)
            self.assertIsNone(game.process.poll(), f"kvelt still runs; stderr: {game.stderr()!r}")
            self.assertNotEqual(server.screenshot().red, first.red, "the picture still changes")
            server.hold("Escape", 0.2)
            self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")


class HighDpi(CommonScreens):
    """A 4K screen on a desktop set to 200 %: Xft.dpi 192 makes a pixel 7.5
    twips, so the bats start 200 pixels tall, as tall on the monitor as on a
    1080p screen at 96 dpi, and the lines lie at 500 twips and H - 2000 in
    those twips. CommonScreens' 3840x2160 has no Xft.dpi: bats 100 pixels."""

    def test_starts_draws_plays_and_quits(self):
        size = (3840, 2160)
        with xserver.XServer(*size) as server:
            with tempfile.NamedTemporaryFile("w", suffix=".xresources", delete=False) as resources:
                resources.write("Xft.dpi: 192\n")
            self.addCleanup(os.unlink, resources.name)
            server.run_tool("xrdb", "-nocpp", "-merge", resources.name)
            self.assertIn(b"Xft.dpi:\t192", server.run_tool("xrdb", "-query"), "the server holds Xft.dpi")
            with kvelt.Game(server) as game:
                layout = Field(*size, dpi=192)
                shot = game.wait_window()
                screenshot.keep(shot, "screen-3840x2160-192dpi")
                self.check_lines(shot, layout)
                first = self.check_start_places(shot, layout)
                self.assertAlmostEqual(first.right_bats[0].height, 200, delta=2, msg="right bat's height in px")
                self.check_play(server, layout, first)
                server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
                print(f"\n3840x2160 at 192 dpi: lines at rows {layout.px(layout.top)} and "
                      f"{layout.px(layout.bottom)}, bats {first.right_bats[0].height} px tall")


class ChangingScreen(unittest.TestCase):
    """A screen that changes size while the game runs: the game keeps the
    field and the places start-up gave it and draws them scaled to fit the
    new screen, proportions kept, centred on black, so that every shape
    stays on screen. A Xephyr screen resized with xrandr, under a window
    manager that keeps the full-screen window covering the screen."""

    START = (1024, 768)
    # Wider than the start, then taller: the frame is centred across, then down.
    SIZES = [(720, 400), (1280, 1024)]

    def test_keeps_the_field_and_fits_it_to_the_new_screen(self):
        processes.require_tools("openbox", "xrandr", "xprop")
        with xserver.XServer(1600, 1200) as host, xserver.XServer(*self.START, nested_on=host) as screen:
            self.start_window_manager(screen)
            with kvelt.Game(screen) as game:
                game.wait_window()
                layout = Field(*self.START)
                for size in self.SIZES:
                    with self.subTest(screen=size):
                        shot = self.resize(screen, game, size)
                        screenshot.keep(shot, f"screen-changed-to-{size[0]}x{size[1]}")
                        self.check_fitted(shot, layout, size)
                screen.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")

    def start_window_manager(self, screen):
        wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=screen.display),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=processes.die_with_parent)
        self.addCleanup(processes.stop, wm)
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        while b"window id" not in screen.run_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
            self.assertLess(time.monotonic(), deadline, "openbox came up")
            time.sleep(0.1)

    def resize(self, screen, game, size):
        """Sets the screen's size and waits until the game's window covers it
        and shows a moving picture."""
        screen.run_tool("xrandr", "-s", f"{size[0]}x{size[1]}")
        screen.width, screen.height = size
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        while True:
            info = screen.window_info(game.window)
            if (int(info["Width"]), int(info["Height"])) == size:
                first = screen.screenshot()
                time.sleep(0.2)
                shot = screen.screenshot()
                if (shot.width, shot.height) == size and shot.red != first.red:
                    return shot
            self.assertLess(time.monotonic(), deadline, f"the window covers the {size} screen")
            time.sleep(0.1)

    def check_fitted(self, shot, layout, size):
        fit = min(size[0] / self.START[0], size[1] / self.START[1])
        frame_w, frame_h = round(self.START[0] * fit), round(self.START[1] * fit)
        ox, oy = (size[0] - frame_w) // 2, (size[1] - frame_h) // 2

        def px(twips):
            return math.floor(twips * fit / layout.twips_per_pixel)

        # Black beyond the frame: nothing of the picture lies off its place.
        for x in (*range(0, ox), *range(ox + frame_w, size[0])):
            self.assertEqual(shot.red[x::shot.width].count(0), size[1], f"column {x} beside the frame is black")
        for y in (*range(0, oy), *range(oy + frame_h, size[1])):
            self.assertEqual(shot.row(y).count(0), size[0], f"row {y} beside the frame is black")
        # The lines where the start-up field has them, scaled.
        x0, x1 = ox + px(layout.line_x0), ox + px(layout.line_x1)
        for name, y in (("upper", layout.top), ("lower", layout.bottom)):
            span = shot.row(oy + px(y), x0 + 1, x1 - 1)
            self.assertGreaterEqual(span.count(LINE_GREY), len(span) - 15, f"{name} line at row {oy + px(y)}")
        # Both bats whole, at their sides; the ball on screen.
        plane = bytearray(shot.red)
        for y in (layout.top, layout.bottom):
            row = (oy + px(y)) * shot.width
            plane[row:row + shot.width] = plane[row:row + shot.width].replace(bytes([LINE_GREY]), b"\x00")
        found = screenshot.blobs(bytes(plane), shot.width)
        bat_px = START_BAT_HEIGHT * fit / layout.twips_per_pixel
        for name, left in (("right", layout.right_bat_left), ("left", layout.left_bat_left)):
            bats = [b for b in found if abs(b.x0 - (ox + px(left))) <= 1 and abs(b.height - bat_px) <= 3]
            self.assertEqual(len(bats), 1, f"the {name} bat, {bat_px:.0f} px tall at x={ox + px(left)}: {found}")
        ball_px = BALL_SIZE * fit / layout.twips_per_pixel
        balls = [b for b in found if abs(b.width - ball_px) <= 2 and abs(b.height - ball_px) <= 2]
        self.assertEqual(len(balls), 1, f"the ball, {ball_px:.1f} px across: {found}")
        print(f"\n{self.START[0]}x{self.START[1]} changed to {size[0]}x{size[1]}: frame {frame_w}x{frame_h} "
              f"at {ox},{oy}, bats {bat_px:.0f} px, every shape on screen")


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""The desktop's scale on Windows: a pixel is 1440 / dpi twips, the dpi
being the one Windows reports for the game's monitor, which Wine takes
from LogPixels. At 96 the bats start 100 pixels tall, at 192 (200 %) 200,
and the field lines lie at 500 twips and H - 2000 in those twips."""

import field
import screenshot
import wine

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


class DesktopScale(wine.WineTestCase):

    def set_log_pixels(self, dpi):
        code, _ = self.wine.run("reg", "add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
        self.assertEqual(code, 0, f"reg add LogPixels {dpi}")

    def tearDown(self):
        # The prefix is kept for later runs: leave it at Wine's default.
        self.wine.run("reg", "delete", DESKTOP_KEY, "/v", "LogPixels", "/f")

    def test_bats_and_lines_at_the_desktop_scale(self):
        for dpi, bat_pixels in [(96, 100), (192, 200)]:
            with self.subTest(dpi=dpi):
                self.set_log_pixels(dpi)
                game = wine.WineGame(self.server, self.wine, self.unpacked)
                self.addCleanup(game.stop)
                shot = game.wait_window()
                screenshot.keep(shot, f"wine-{dpi}dpi")
                layout = field.Field(*self.SCREEN, dpi=dpi)
                rows = [self.line_row(shot, layout, y) for y in (layout.top, layout.bottom)]
                bats = [self.bat_height(shot, layout, left) for left in (layout.left_bat_left, layout.right_bat_left)]
                print(f"\nLogPixels {dpi}: lines at rows {rows[0]} and {rows[1]}, bats {bats[0]} and {bats[1]} px")
                for name, height in zip(("left", "right"), bats):
                    self.assertAlmostEqual(height, bat_pixels, delta=2, msg=f"{name} bat's height in px")
                self.server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")

    def line_row(self, shot, layout, twips):
        """Checks that the line at `twips` is one grey row where the dpi puts it."""
        x0, x1 = layout.px(layout.line_x0), layout.px(layout.line_x1)
        row = layout.px(twips)
        span = shot.row(row, x0 + 1, x1 - 1)
        # The ball may cross a line.
        self.assertGreaterEqual(span.count(field.LINE_GREY), len(span) - 31, f"row {row} grey: the line at {twips} twips")
        for beside in (row - 1, row + 1):
            self.assertEqual(shot.row(beside, x0 + 1, x1 - 1).count(field.LINE_GREY), 0,
                             f"row {beside} holds none of the line at {twips} twips")
        return row

    def bat_height(self, shot, layout, left):
        """The bat's height in pixels, down its middle column."""
        x = layout.px(left + field.BAT_WIDTH / 2)
        column = [shot.rgb(x, y)[0] for y in range(layout.px(layout.top) + 1, layout.px(layout.bottom))]
        return sum(1 for red in column if red >= 128)

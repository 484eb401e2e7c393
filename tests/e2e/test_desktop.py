# SPDX-License-Identifier: MIT
"""The game as one program among others on a desktop with a window manager
(openbox): the left player's keys on every keyboard layout, switching away
and back, the icon, and nothing left behind when it ends."""

import time
import unittest

import desktop
import field

HOLD = 0.3  # s: about 15 bat ticks, 1500 twips of bat travel
MOVED = 500  # twips: well beyond a still bat's measuring noise, well short of 15 steps
STILL = 15  # twips, a pixel

UP, DOWN, NONE = "up", "down", None


class Layouts(desktop.DesktopTestCase):
    SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The physical keys where a US keyboard has A and Y.
        cls.at_a = desktop.keycode_of(cls.server.display, "a")
        cls.at_y = desktop.keycode_of(cls.server.display, "y")

    def left_bat_top(self):
        bat = field.Field(*self.SCREEN).look(self.server.screenshot()).left_bat
        self.assertIsNotNone(bat, "the left bat on screen")
        return bat.bat_top

    def assert_moves(self, keycode, expected, what):
        before = self.left_bat_top()
        desktop.hold_keycode(self.server.display, keycode, HOLD)
        time.sleep(0.05)
        moved = self.left_bat_top() - before
        print(f"\n{what}: keycode {keycode} moved the left bat by {moved:.0f} twips")
        if expected == UP:
            self.assertLess(moved, -MOVED, f"{what}: keycode {keycode} moves the left bat up")
        elif expected == DOWN:
            self.assertGreater(moved, MOVED, f"{what}: keycode {keycode} moves the left bat down")
        else:
            self.assertAlmostEqual(moved, 0, delta=STILL, msg=f"{what}: keycode {keycode} leaves the left bat")

    def test_layouts_without_latin_letters_use_the_us_places(self):
        # (layouts, group in force at start, group switched to mid-run).
        # de,ru shows a map frozen at start: German Y sits where US has Z,
        # so the key at the US Y place counts only once Russian is in force.
        cases = [
            ("ru", 0, None),
            ("us,ru", 1, None),
            ("us,ru", 0, 1),
            ("de,ru", 0, 1),
        ]
        for layouts, start, switch in cases:
            with self.subTest(layouts=layouts, start=start, switch=switch):
                desktop.set_layout(self.server, layouts)
                desktop.lock_group(self.server.display, start)
                game = self.start_game()
                game.wait_window()
                if switch is not None:
                    if layouts.startswith("de"):
                        self.assert_moves(self.at_y, NONE, f"{layouts} before the switch, US Y place")
                    desktop.lock_group(self.server.display, switch)
                    time.sleep(0.1)
                self.assert_moves(self.at_a, UP, f"{layouts}, US A place")
                self.assert_moves(self.at_y, DOWN, f"{layouts}, US Y place")
                game.stop()

    def test_latin_layouts_use_the_labelled_keys(self):
        # Where the labelled key is elsewhere, the key at the US place is
        # another letter and must not move the bat.
        for layout in ("de", "fr", "us"):
            with self.subTest(layout=layout):
                desktop.set_layout(self.server, layout)
                labelled_a = desktop.keycode_of(self.server.display, "a")
                labelled_y = desktop.keycode_of(self.server.display, "y")
                game = self.start_game()
                game.wait_window()
                self.assert_moves(labelled_a, UP, f"{layout}, key labelled A")
                self.assert_moves(labelled_y, DOWN, f"{layout}, key labelled Y")
                if labelled_a != self.at_a:
                    self.assert_moves(self.at_a, NONE, f"{layout}, US A place")
                if labelled_y != self.at_y:
                    self.assert_moves(self.at_y, NONE, f"{layout}, US Y place")
                game.stop()


if __name__ == "__main__":
    unittest.main()

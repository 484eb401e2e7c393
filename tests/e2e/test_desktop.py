# SPDX-License-Identifier: MIT
"""The game as one program among others on a desktop with a window manager
(openbox): the left player's keys on every keyboard layout, switching away
and back, the icon, the screen saver, and nothing left behind when it
ends."""

import os
import tempfile
import time
import unittest
import uuid

import desktop
import field
import processes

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


class Switching(desktop.DesktopTestCase):
    SCREEN = (1024, 768)

    def setUp(self):
        super().setUp()
        self.f = field.Field(*self.SCREEN)
        self.up = desktop.keycode_of(self.server.display, "Up")

    def right_bat_moves(self):
        before = self.f.look(self.server.screenshot()).right_bat
        desktop.hold_keycode(self.server.display, self.up, HOLD)
        time.sleep(0.05)
        after = self.f.look(self.server.screenshot()).right_bat
        self.assertTrue(before and after, "the right bat on screen")
        return after.bat_top - before.bat_top

    def corner(self, shot):
        size = desktop.OtherProgram.SIZE
        return [shot.row(y, 0, size) for y in range(size)]

    def test_switching_away_and_back(self):
        game = self.start_game()
        game.wait_window()
        alone = self.server.screenshot()
        other = desktop.OtherProgram(self.server)
        self.addCleanup(other.stop)
        self.server.run_tool("wmctrl", "-i", "-a", str(other.window))
        self.assertTrue(desktop.wait_active(self.server, other.window), "the other program is active")
        state = desktop.window_property(self.server, game.window, "_NET_WM_STATE")
        print(f"\n_NET_WM_STATE with the other program in front: {state!r}")
        self.assertNotIn("SKIP_TASKBAR", state)
        self.assertNotIn("SKIP_PAGER", state)
        self.assertNotEqual(self.corner(self.server.screenshot()), self.corner(alone),
                            "the other program's window over the game's corner")
        self.assertAlmostEqual(self.right_bat_moves(), 0, delta=STILL,
                               msg="Up, sent to the other program, leaves the right bat, twips")

        # The window manager's own switcher leaves skip-taskbar windows out.
        desktop.alt_tab(self.server.display)
        self.assertTrue(desktop.wait_active(self.server, game.window), "Alt+Tab brings the game back")
        self.assertLess(self.right_bat_moves(), -MOVED, "Up moves the right bat after Alt+Tab, twips")

        self.server.run_tool("wmctrl", "-i", "-a", str(other.window))
        self.assertTrue(desktop.wait_active(self.server, other.window), "the other program is active again")
        self.server.run_tool("wmctrl", "-a", "Kvelt")
        self.assertTrue(desktop.wait_active(self.server, game.window), "wmctrl -a Kvelt brings the game back")
        time.sleep(0.1)
        self.assertEqual(self.corner(self.server.screenshot()), self.corner(alone),
                         "the game's corner shows again, in front of the other program")
        self.assertLess(self.right_bat_moves(), -MOVED, "Up moves the right bat after wmctrl -a, twips")

    def test_window_has_the_icon(self):
        game = self.start_game()
        game.wait_window()
        icon = desktop.cardinals(self.server.display, game.window, "_NET_WM_ICON")
        self.assertGreaterEqual(len(icon), 2, "_NET_WM_ICON is set")
        # Xlib hands each 32-bit item over in a long, its sign extended.
        width, height, *pixels = [item & 0xFFFFFFFF for item in icon]
        print(f"\n_NET_WM_ICON: {width} x {height}, {len(pixels)} pixels")
        self.assertEqual((width, height), (64, 64))
        self.assertEqual(len(pixels), width * height)
        # 0xAARRGGBB: the tile is opaque in the middle and shows the field's
        # black, its grey lines and the white bats and ball.
        self.assertEqual(pixels[32 * width + 32] >> 24, 0xFF, "the middle of the icon is opaque")
        colours = {p & 0xFFFFFF for p in pixels if p >> 24 == 0xFF}
        for colour in (0x000000, 0xC0C0C0, 0xFFFFFF):
            self.assertIn(colour, colours, f"the icon shows {colour:06X}")

    def test_screen_saver_runs_only_behind_another_program(self):
        timeout = 1  # s of idle before the saver starts
        desktop.set_screen_saver(self.server.display, timeout)
        self.addCleanup(desktop.set_screen_saver, self.server.display, 0)
        game = self.start_game()
        game.wait_window()
        time.sleep(timeout + 1.5)
        in_front = desktop.screen_saver_state(self.server.display)
        other = desktop.OtherProgram(self.server)
        self.addCleanup(other.stop)
        self.server.run_tool("wmctrl", "-i", "-a", str(other.window))
        self.assertTrue(desktop.wait_active(self.server, other.window), "the other program is active")
        time.sleep(timeout + 1.5)
        behind = desktop.screen_saver_state(self.server.display)
        self.server.run_tool("wmctrl", "-a", "Kvelt")
        self.assertTrue(desktop.wait_active(self.server, game.window), "the game is back in front")
        time.sleep(timeout + 1.5)
        back = desktop.screen_saver_state(self.server.display)
        print(f"\nscreen saver on: game in front {in_front == desktop.SCREEN_SAVER_ON}, "
              f"behind another program {behind == desktop.SCREEN_SAVER_ON}, back {back == desktop.SCREEN_SAVER_ON}")
        self.assertNotEqual(in_front, desktop.SCREEN_SAVER_ON, "no screen saver while the game is in front")
        self.assertEqual(behind, desktop.SCREEN_SAVER_ON, "the screen saver runs behind another program")
        self.assertNotEqual(back, desktop.SCREEN_SAVER_ON, "no screen saver once the game is back")


class Leftovers(desktop.DesktopTestCase):
    SCREEN = (640, 480)

    def test_nothing_left_running_or_written(self):
        # Every process the game starts inherits this mark; a daemon that
        # outlives the game still carries it.
        mark = uuid.uuid4().hex
        home = tempfile.TemporaryDirectory(prefix="kvelt-home-")
        self.addCleanup(home.cleanup)
        game = self.start_game(env={"DBUS_SESSION_BUS_ADDRESS": None, "HOME": home.name,
                                    "KVELT_E2E_MARK": mark})
        game.wait_window()
        time.sleep(0.5)
        desktop.hold_keycode(self.server.display, desktop.keycode_of(self.server.display, "Escape"), 0.1)
        code = game.wait_exit()
        time.sleep(0.3)
        written = [os.path.relpath(os.path.join(folder, name), home.name)
                   for folder, folders, files in os.walk(home.name) for name in folders + files]
        left = processes.processes_with("KVELT_E2E_MARK=" + mark)
        print(f"\nexit code {code}; written under HOME: {written}; left running: {left}")
        self.assertEqual(code, 0, "the game ends on Escape")
        self.assertEqual(written, [], "nothing written under HOME")
        self.assertEqual(left, [], "no process of the game's left running")
        self.assertEqual(game.stderr(), "", "nothing on stderr")


if __name__ == "__main__":
    unittest.main()

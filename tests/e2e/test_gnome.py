# SPDX-License-Identifier: MIT
"""The game under GNOME Shell itself, Debian's default desktop: its picture,
its keys, Escape, and the app id through which the Shell finds the game's
desktop entry, and with it the name and icon it shows in Alt+Tab."""

import os
import time
import unittest

import field
import gnome_shell
import kvelt
import processes
import screenshot

SCREEN = (1280, 800)
APP_ID = "org.kvelt.kvelt"
# How long a notification banner stays up, seconds.
BANNER_TIME = 10.0
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", APP_ID + ".desktop")


class GnomeShellDesktop(unittest.TestCase):

    def setUp(self):
        try:
            self.shell = gnome_shell.GnomeShell(*SCREEN, DESKTOP_ENTRY)
        except gnome_shell.CannotRun as reason:
            self.skipTest(f"GNOME Shell cannot run here: {reason}")
        self.addCleanup(self.shell.stop)
        self.f = field.Field(*SCREEN)

    def wait_field(self, game):
        """The first screenshot with the ball, both bats and nothing else.
        The Shell's banner from its own start ("Screen Lock disabled", with
        no display manager) lies over the game until it times out."""
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT + BANNER_TIME
        while time.monotonic() < deadline:
            if game.process.poll() is not None:
                self.fail(f"kvelt exited with {game.process.returncode}; stderr: {game.stderr()!r}")
            shot = self.shell.screenshot()
            scene = self.f.look(shot)
            if (len(scene.balls) == 1 and scene.right_bat is not None and scene.left_bat is not None
                    and not scene.others):
                return shot, scene
            time.sleep(0.1)
        screenshot.keep(shot, "gnome-no-field")
        self.fail(f"no field, or more than the field, on the Shell's monitor within "
                  f"{processes.WINDOW_TIMEOUT + BANNER_TIME:.0f} s (gnome-no-field.png); "
                  f"stderr: {game.stderr()!r}")

    def test_shows_plays_names_itself_and_quits_on_escape(self):
        # The Shell opens its Overview, which takes the keys, shortly after
        # it answers on the bus (GNOME Shell 48 a second or more later than
        # 43), so an Escape sent before the Overview is up closes nothing.
        # Wait for it, then close it; one Escape pressed while the Overview
        # is still going away brings it back, so the closed state must hold.
        def overview_stays_closed():
            settled = time.monotonic() + 0.5
            while time.monotonic() < settled:
                if self.shell.overview_active():
                    return False
                time.sleep(0.05)
            return True

        opening = time.monotonic() + processes.WINDOW_TIMEOUT
        while not self.shell.overview_active() and time.monotonic() < opening:
            time.sleep(0.1)
        for _ in range(3):
            self.shell.hold("Escape", 0.1)
            closing = time.monotonic() + 3
            while self.shell.overview_active() and time.monotonic() < closing:
                time.sleep(0.1)
            if overview_stays_closed():
                break
        self.assertFalse(self.shell.overview_active(), "the Overview closed before the game starts")

        game = kvelt.Game(None, env=self.shell.client_env())
        self.addCleanup(game.stop)
        shot, scene = self.wait_field(game)
        screenshot.keep(shot, "gnome-shell")
        for side, bat, left in (("right", scene.right_bat, self.f.right_bat_left),
                                ("left", scene.left_bat, self.f.left_bat_left)):
            self.assertAlmostEqual(bat.bat_left, left, delta=8, msg=f"{side} bat's left, twips")
            self.assertAlmostEqual(bat.bat_height, 1500, delta=25, msg=f"{side} bat's height, twips")

        windows = [w for w in self.shell.windows().values() if w.get("title") == "Kvelt"]
        self.assertEqual(len(windows), 1, f"one Kvelt window among {self.shell.windows()}")
        window = windows[0]
        self.assertEqual(window.get("wm-class"), APP_ID, "the Wayland app id")
        self.assertEqual(window.get("app-id"), APP_ID + ".desktop", "the app the Shell matched the window to")
        self.assertTrue(window.get("has-focus"), "the game's window has the keyboard")
        self.assertEqual((window.get("width"), window.get("height")), SCREEN, "the window covers the monitor")

        for key, sign in (("Up", -1), ("Down", 1)):
            before = self.f.look(self.shell.screenshot()).right_bat.bat_top
            self.shell.hold(key, 0.5)
            moved = self.f.look(self.shell.screenshot()).right_bat.bat_top - before
            # 25 bat ticks at 100 twips; a loaded machine may lose a few.
            self.assertGreater(sign * moved, 1000, f"the right bat moved with {key}, twips")
        self.shell.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
        print(f"\nGNOME Shell: field and bats in place, window {window['wm-class']} matched to "
              f"{window['app-id']}, Up and Down moved the bat, Escape gave 0")


if __name__ == "__main__":
    unittest.main()

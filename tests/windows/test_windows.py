# SPDX-License-Identifier: MIT
"""The Windows zip played under Wine, checked from outside as on Linux: the
picture on the X server, the sound through SDL's disk driver, the exit code."""

import glob
import os
import time
import unittest

import capture
import field
import screenshot
import wine
from field import pixel

SDL_DISK_NOTICE = ("You are using the SDL disk i/o audio driver", "Writing to file [")
BAT_TOLERANCE = 15  # twips: a pixel


class UnderWine(wine.WineTestCase):
    # On this screen the ball needs 40 ticks, 1.6 s, to reach the nearer
    # field line from the middle, and ticks start only after the sound
    # device is open: the first second holds nothing but the serve's pop.
    HEARD = 1.0

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.f = field.Field(*cls.SCREEN)

    def start_game(self, **options):
        game = wine.WineGame(self.server, self.wine, self.unpacked, **options)
        self.addCleanup(game.stop)
        return game

    def end_with_escape(self, game):
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
        other = [line for line in game.stderr().splitlines()
                 if line.strip() and not any(notice in line for notice in SDL_DISK_NOTICE)]
        self.assertEqual(other, [], "nothing on stderr but SDL's notice of its disk driver")

    def look(self):
        return self.f.look(self.server.screenshot())

    def test_zip_holds_the_game_its_sounds_and_licences(self):
        self.assertEqual(self.unpacked.names, wine.ZIP_FILES, "files in the zip")

    def test_files_name_no_folder_of_the_build_machine_and_carry_no_link_time(self):
        # What makes two builds differ, and would tell every player where
        # and as whom the zip was built.
        paths = wine.build_machine_paths()
        for name in sorted(self.unpacked.names):
            with open(os.path.join(self.unpacked.folder, name), "rb") as f:
                data = f.read()
            for path in paths:
                for encoding in ("utf-8", "utf-16-le"):
                    with self.subTest(file=name, path=path, encoding=encoding):
                        self.assertNotIn(path.encode(encoding), data, f"{name} names {path}")
            if name.endswith((".exe", ".dll")):
                with self.subTest(file=name):
                    stamps = wine.pe_time_stamps(data)
                    self.assertEqual({k: v for k, v in stamps.items() if v}, {}, f"time stamps in {name}")

    def test_field_bats_and_moving_ball(self):
        f = self.f
        game = self.start_game()
        shot = game.wait_window()
        screenshot.keep(shot, "wine-field")
        info = self.server.window_info(game.window)
        self.assertEqual((int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                          int(info["Width"]), int(info["Height"])), (0, 0, *self.SCREEN), "window x, y, width, height")
        self.check_icon(game)
        for y in (pixel(f.top), pixel(f.bottom)):
            x0, x1 = pixel(f.line_x0), pixel(f.line_x1)
            line = shot.row(y, x0 + 1, x1 - 1)
            self.assertEqual(line.count(field.LINE_GREY), len(line), f"row {y} grey from x={x0 + 1} to {x1 - 2}")
            for x in (x0 - 2, x1 + 1):
                self.assertEqual(shot.rgb(x, y), (0, 0, 0), f"row {y} black beyond the line's end at x={x}")
        scene = f.look(shot)
        self.assertEqual(scene.others, [], "nothing but the lines, ball, bats and sliders")
        for name, bat, left in [("right", scene.right_bat, f.right_bat_left), ("left", scene.left_bat, f.left_bat_left)]:
            self.assertIsNotNone(bat, f"{name} bat on screen")
            self.assertAlmostEqual(bat.bat_left, left, delta=8, msg=f"{name} bat's left edge, twips")
            self.assertAlmostEqual(bat.bat_top, f.H / 2, delta=BAT_TOLERANCE, msg=f"{name} bat's top edge, twips")
            self.assertAlmostEqual(bat.bat_height, 1500, delta=25, msg=f"{name} bat's height, twips")

        # The ball leaves the middle by whole steps of one serve direction.
        time.sleep(0.5)
        ball = self.look().ball
        self.assertIsNotNone(ball, "one ball on screen")
        fit = field.fit_steps(ball.left - f.start[0], ball.top - f.start[1], tolerance=8, angles=field.SERVE_ANGLES)
        self.assertIsNotNone(fit, f"ball at ({ball.left:.0f}, {ball.top:.0f}) twips is no whole number of "
                                  f"steps from the start {f.start}")
        self.assertGreaterEqual(fit[1], 5, "ticks the ball has moved in half a second and more")
        print(f"\nball {fit[1]} steps at {fit[0]} degrees from the start, "
              f"{time.monotonic() - game.started:.1f} s after wine started")
        self.end_with_escape(game)

    def check_icon(self, game):
        """The window shows the game's own icon, which Wine takes from the
        executable's resources."""
        icons = wine.window_icons(self.server, game.window)
        self.assertTrue(icons, "the window has an icon")
        size = max(icons)
        pngs = glob.glob(os.path.join(wine.icon_folder(), f"{size}x{size}", "apps", "*.png"))
        self.assertEqual(len(pngs), 1, f"the build's {size} px icon: {pngs}")
        expected = wine.read_png(pngs[0])
        differing = sum(1 for a, b in zip(icons[size], expected) if a != b)
        self.assertEqual(differing, 0, f"pixels of the window's {size} px icon unlike the game's icon")

    def test_keys_move_their_bat(self):
        game = self.start_game()
        game.wait_window()
        for key, moved, still, direction in [("Up", "right", "left", -1), ("Down", "right", "left", 1),
                                             ("a", "left", "right", -1), ("y", "left", "right", 1)]:
            with self.subTest(key=key):
                before = self.bats()
                self.server.hold(key, 0.3)
                time.sleep(0.05)
                after = self.bats()
                travel = direction * (after[moved].bat_top - before[moved].bat_top)
                # 15 bat ticks in 0.3 s; fewer if Wine's keyboard lags, but never none.
                self.assertGreater(travel, 5 * field.BAT_STEP, f"{moved} bat moved on {key}, twips")
                self.assertAlmostEqual(after[still].bat_top, before[still].bat_top, delta=BAT_TOLERANCE,
                                       msg=f"{still} bat stays on {key}")
        self.end_with_escape(game)

    def bats(self):
        scene = self.look()
        self.assertTrue(scene.right_bat and scene.left_bat, "both bats on screen")
        return {"right": scene.right_bat, "left": scene.left_bat}

    def test_serve_pops(self):
        # Also from a folder whose name Windows' ANSI code page cannot hold
        # the way SDL gives it, as UTF-8: a player's "C:\Users\Jörg\...".
        for folder in ("kvelt-wine-", "kvelt-wine-Jörg Ærø spiel-"):
            with self.subTest(folder=folder):
                game = self.start_game(sound="capture", folder_prefix=folder)
                game.wait_window()
                sound = capture.played(self, game, self.HEARD)
                sounds = sound.sounds()
                print(f"\n{folder}: sounds in the first {self.HEARD} s: {sounds}")
                capture.check_serve_pop(self, sounds)
                self.end_with_escape(game)

    def test_missing_bounce_wav_silences_only_the_bounce(self):
        # With both files the bat's rebound is heard as the high effect; with
        # bounce.wav missing no high effect is heard, and the pops still are.
        for files, bounce_heard in [(("pop.wav", "bounce.wav"), True), (("pop.wav",), False)]:
            with self.subTest(files=files):
                game = self.start_game(sound="capture", files=files)
                game.wait_window()
                self.fill_the_field_with_bats()
                bounced = self.wait_bat_rebound(game)
                self.assertIsNotNone(bounced, "the ball met a bat and turned back within 15 s")
                # The disk driver writes at about real-time pace: wait for
                # the sound of the rebound to be written.
                time.sleep(0.5)
                heard = capture.Capture(game.capture_path).windows()
                high = [w for w in heard if w[2] >= capture.BOUNCE_CROSSINGS_MIN]
                low = [w for w in heard if w[2] <= capture.POP_CROSSINGS_MAX]
                print(f"\n{' and '.join(files)}: rebound after {bounced:.1f} s; "
                      f"{len(low)} low and {len(high)} high 10 ms windows of sound")
                self.assertTrue(low, "the pop is heard")
                if bounce_heard:
                    self.assertTrue(high, "the bounce is heard")
                else:
                    self.assertEqual(high, [], "no bounce without bounce.wav")
                self.end_with_escape(game)

    def fill_the_field_with_bats(self):
        """A press at the right end of each bat's slider makes that bat as
        tall as the field, so the ball meets one within a few seconds."""
        for name in ("Slider1", "Slider2"):
            x, y, width, height = self.f.slider_box(name)
            self.server.mousemove(x + width - 1, y + height // 2)
            self.server.mousedown()
            self.server.mouseup()
        self.server.mousemove(0, 0)

    def wait_bat_rebound(self, game, timeout=15.0):
        return field.wait_bat_rebound(self, self.server, self.f, game, timeout)


if __name__ == "__main__":
    unittest.main()

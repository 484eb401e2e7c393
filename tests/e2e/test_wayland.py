# SPDX-License-Identifier: MIT
"""The game on a Wayland desktop: as a Wayland client, as an X client on
XWayland, and with both named as a desktop session names them."""

import time
import unittest

import compositor
import field
import kvelt
import processes
import screenshot
import test_screens
import xlib_calls
import xserver

SCREEN = (1280, 800)
# Each way a game can find the desktop: (name, Wayland named, X named).
SESSIONS = [("pure Wayland", True, False), ("XWayland only", False, True), ("Wayland and X", True, True)]


def wait_picture(weston, game, f, moving=True, timeout=processes.WINDOW_TIMEOUT):
    """The first screenshot that shows both field lines, with weston's
    pointer out of the way, once the picture has started to move (or at
    once, not `moving`); the compositor shows nothing of the game before it
    has drawn."""
    deadline = time.monotonic() + timeout
    first = None
    while time.monotonic() < deadline:
        if game.process.poll() is not None:
            raise AssertionError(f"kvelt exited with {game.process.returncode}; stderr: {game.stderr()!r}")
        shot = weston.server.screenshot()
        lines = all(shot.row(f.px(y), f.px(f.line_x0) + 1, f.px(f.line_x1) - 1).count(field.LINE_GREY)
                    > 0.9 * (f.px(f.line_x1) - f.px(f.line_x0)) for y in (f.top, f.bottom))
        if lines and first is not None and shot.red != first.red:
            return shot
        if lines and first is None:
            weston.hide_pointer()
            first = weston.server.screenshot()
            if not moving:
                return first
        time.sleep(0.05)
    screenshot.keep(shot, "wayland-no-field")
    raise AssertionError(f"no field on the compositor's output within {timeout} s (as the screen showed it: "
                         f"wayland-no-field.png); stderr: {game.stderr()!r}")


class WaylandDesktop(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.server = xserver.XServer(*SCREEN)
        cls.f = field.Field(*SCREEN)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.addCleanup(self.server.release_all)

    def start(self, wayland, x11):
        weston = compositor.Weston(self.server, xwayland=x11)
        self.addCleanup(weston.stop)
        game = kvelt.Game(None, env=weston.client_env(wayland=wayland, x11=x11))
        self.addCleanup(game.stop)
        return weston, game

    def test_shows_plays_and_quits_on_escape(self):
        for name, wayland, x11 in SESSIONS:
            with self.subTest(session=name):
                weston, game = self.start(wayland, x11)
                shot = wait_picture(weston, game, self.f)
                screenshot.keep(shot, "wayland-" + name.replace(" ", "-").lower())
                scene = self.f.look(shot)
                x, y, w, h = weston.pointer_corner()
                others = [b for b in scene.others if not (x <= b.x0 and b.x1 <= x + w and y <= b.y0 and b.y1 <= y + h)]
                self.assertEqual(others, [], f"{name}: nothing but the field, the shapes, the sliders and the "
                                             f"pointer in its corner")
                self.assertEqual(len(scene.balls), 1, f"{name}: one ball")
                for side, bat, left in (("right", scene.right_bat, self.f.right_bat_left),
                                        ("left", scene.left_bat, self.f.left_bat_left)):
                    self.assertIsNotNone(bat, f"{name}: the {side} bat on the output")
                    self.assertAlmostEqual(bat.bat_left, left, delta=8, msg=f"{name}: {side} bat's left, twips")
                    self.assertAlmostEqual(bat.bat_top, self.f.H / 2, delta=15, msg=f"{name}: {side} bat's top")
                    self.assertAlmostEqual(bat.bat_height, 1500, delta=25, msg=f"{name}: {side} bat's height")
                before = scene.right_bat.bat_top
                self.server.hold("Up", 0.5)
                risen = before - self.f.look(self.server.screenshot()).right_bat.bat_top
                # 25 bat ticks at 100 twips; a loaded machine may lose a few.
                self.assertGreater(risen, 1000, f"{name}: the right bat rose with Up, twips")
                self.server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"{name}: exit code after Escape; stderr: {game.stderr()!r}")
                print(f"\n{name}: field and bats in place, Up raised the bat {risen:.0f} twips, Escape gave 0")
                game.stop()
                weston.stop()

    def test_a_key_held_as_the_window_comes_up_is_held(self):
        # The compositor tells of a key held before the window had the
        # keyboard only in its enter event's list of keys, never as a
        # press: a player already holding a key, or one switching back to
        # the game with a key held.
        weston = compositor.Weston(self.server)
        self.addCleanup(weston.stop)
        self.server.keydown("Up")
        game = kvelt.Game(None, env=weston.client_env())
        self.addCleanup(game.stop)
        wait_picture(weston, game, self.f)
        time.sleep(1.0)
        top = self.f.look(self.server.screenshot()).right_bat.bat_top
        self.server.keyup("Up")
        risen = self.f.H / 2 - top
        # At least 1 s of bat ticks at 100 twips each 20 ms.
        self.assertGreater(risen, 2000, "the right bat rose with Up held since before the window came, twips")
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
        print(f"\nUp held before the window came: the right bat rose {risen:.0f} twips")

    def test_ends_when_the_desktop_asks_or_goes(self):
        # Weston sends no close request to a Wayland client of its own
        # accord; on XWayland its window manager's request is the X one.
        for name, wayland, x11 in (("XWayland only", False, True), ("pure Wayland", True, False)):
            with self.subTest(session=name):
                weston, game = self.start(wayland, x11)
                wait_picture(weston, game, self.f)
                asked = time.monotonic()
                if x11:
                    window = next(w for w, title in weston.x_windows() if title == "Kvelt")
                    xlib_calls.close_window(weston.x_display, window)
                else:
                    weston.stop()
                code = game.wait_exit()
                took = time.monotonic() - asked
                self.assertEqual(code, 0, f"{name}: exit code; stderr: {game.stderr()!r}")
                print(f"\n{name}: {'close request' if x11 else 'compositor gone'}: exit code 0 after "
                      f"{took * 1000:.0f} ms")
                game.stop()
                weston.stop()


class SeatlessSession(unittest.TestCase):
    """A Wayland session with no input seat, as weston's headless backend
    is: SDL before 2.30 dies by SIGSEGV in its start-up there. The game
    then says in one line that the session has no keyboard and ends with
    1, or plays on the X display named beside it. A later SDL lives there
    and takes a seat that comes later, so the game plays on Wayland."""

    f = field.Field(*SCREEN)

    def test_says_so_or_plays_on_the_x_display(self):
        survives = kvelt.sdl_version() >= (2, 30, 0)
        with compositor.SeatlessWeston(*SCREEN) as weston:
            game = kvelt.Game(None, env=weston.client_env())
            self.addCleanup(game.stop)
            code = game.wait_exit(timeout=3 if survives else processes.EXIT_TIMEOUT)
            lines = game.stderr().strip().splitlines()
            if survives:
                self.assertIsNone(code, f"Wayland alone: kvelt ended; stderr {lines!r}")
            else:
                self.assertEqual(code, 1, f"Wayland alone: exit code (-11: SIGSEGV); stderr {lines!r}")
                self.assertEqual(len(lines), 1, f"Wayland alone: one line on stderr: {lines!r}")
                self.assertIn("has no keyboard", lines[0])
                self.assertIn("wayland-kvelt", lines[0])
            print(f"\nWayland alone, no seat: exit {code}, stderr {lines!r}")
            game.stop()

            with xserver.XServer(*SCREEN) as server:
                game = kvelt.Game(server, env=weston.client_env())
                self.addCleanup(game.stop)
                if survives:
                    self.assertIsNone(game.wait_exit(timeout=3), f"with X: stderr {game.stderr()!r}")
                    return
                before = self.f.look(game.wait_window()).right_bat.bat_top
                server.hold("Up", 0.5)
                risen = before - self.f.look(server.screenshot()).right_bat.bat_top
                self.assertGreater(risen, 1000, "with X: the right bat rose with Up on the X display, twips")
                server.hold("Escape", 0.2)
                self.assertEqual(game.wait_exit(), 0, f"with X: exit code after Escape; stderr {game.stderr()!r}")
                print(f"with an X display named too: played there, Up raised the bat {risen:.0f} twips")


class ScaledOutput(unittest.TestCase):
    """A 4K output at scale 2: the game draws the output's real pixels, at
    192 dpi, so its bats start 200 pixels tall, not 100 scaled up."""

    def test_draws_real_pixels_at_twice_the_dpi(self):
        size = (3840, 2160)
        with xserver.XServer(*size) as server, compositor.Weston(server, scale=2) as weston:
            game = kvelt.Game(None, env=weston.client_env())
            self.addCleanup(game.stop)
            layout = field.Field(*size, dpi=192)
            # The picture as start-up left it, before the ball has gone far.
            shot = wait_picture(weston, game, layout, moving=False)
            # Reading a 4K root takes long enough that weston may be halfway
            # through copying a frame to it: the ball then shows as two half
            # discs. A later screenshot shows it whole.
            for _ in range(5):
                if len(test_screens.Pieces(shot, layout).balls) == 1:
                    break
                shot = weston.server.screenshot()
            screenshot.keep(shot, "wayland-scale-2")
            checks = test_screens.CommonScreens()
            checks.check_lines(shot, layout)
            pieces = checks.check_start_places(shot, layout)
            height = pieces.right_bats[0].height
            self.assertAlmostEqual(height, 200, delta=2, msg="right bat's height in px")
            server.hold("Escape", 0.2)
            self.assertEqual(game.wait_exit(), 0, f"exit code after Escape; stderr: {game.stderr()!r}")
            print(f"\nscale 2 on 3840x2160: lines at rows {layout.px(layout.top)} and "
                  f"{layout.px(layout.bottom)}, bats {height} px tall")


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""Faults around the game: bad wave files, no sound device or one that
fails mid-game, no display or one that goes away, and the keyboard focus
going away and back.

Whatever goes wrong with sound, the game plays on silent, with no message
and no window besides its own. Without a display, or when it goes away, it
says so in one line and exits non-zero.
"""

import os
import random
import struct
import subprocess
import tempfile
import threading
import time
import unittest

import capture
import field
import kvelt
import processes
import xserver

SDL_DISK_NOTICE = ("You are using the SDL disk i/o audio driver", "Writing to file [")
HALF_A_SECOND = capture.RATE * capture.FRAME_BYTES // 2


def wave(code=1, channels=1, rate=48000, bits=16, data=b"\x00\x10" * 200, data_size=None):
    """A RIFF WAVE file: a fmt chunk and a data chunk, whose stated size
    need not be the size of the bytes that follow it."""
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", code, channels, rate, rate * block, block, bits)
    size = len(data) if data_size is None else data_size
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", size) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write(path, content):
    with open(path, "wb") as f:
        f.write(content)


def real_effect(name):
    with open(os.path.join(os.path.dirname(kvelt.binary()), name), "rb") as f:
        return f.read()


def huge_wave(path):
    # 100 MiB, sparse: a valid header and a data chunk that fills the file.
    size = 100 << 20
    write(path, wave(data=b"", data_size=size - 44))
    os.truncate(path, size)


# Each maker leaves one bad kind of file, or nothing, at a path.
BAD_FILES = [
    ("missing", lambda path: None),
    ("empty", lambda path: write(path, b"")),
    ("truncated in its header", lambda path: write(path, real_effect(os.path.basename(path))[:30])),
    ("truncated in its data", lambda path: write(path, real_effect(os.path.basename(path))[:-1000])),
    ("random bytes", lambda path: write(path, random.Random(os.path.basename(path)).randbytes(4096))),
    ("random chunks after a RIFF header",
     lambda path: write(path, b"RIFF\x00\x10\x00\x00WAVE" + random.Random(os.path.basename(path)).randbytes(4096))),
    ("ADPCM", lambda path: write(path, wave(code=2, bits=4, data=bytes(512)))),
    ("six channels", lambda path: write(path, wave(channels=6, data=bytes(1200)))),
    ("data size stated as 4 GiB", lambda path: write(path, wave(data_size=0xFFFFFFF0))),
    ("huge: 100 MiB", huge_wave),
    ("a folder", os.mkdir),
    ("a named pipe", os.mkfifo),
]


def other_lines(stderr):
    """What the game wrote to stderr, without SDL's own notice that the
    disk driver is in use."""
    return [line for line in stderr.splitlines() if line.strip() and not any(n in line for n in SDL_DISK_NOTICE)]


class BadWaveFiles(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def test_plays_on_silent_with_bad_wave_files(self):
        for kind, make in BAD_FILES:
            with self.subTest(files=kind):
                bounced, sound = self.play_with(make)
                self.assertIsNotNone(bounced, "the ball met a bat and turned back within 10 s")
                self.assertEqual(sound.count(0), len(sound),
                                 f"{len(sound) - sound.count(0)} non-zero bytes in {len(sound)} bytes of sound")
                print(f"\n{kind}: bat rebound after {bounced:.1f} s, {len(sound)} bytes of sound, all silent")

    def test_valid_files_are_heard(self):
        # The same run with the real files, so that silence above means the
        # files were refused, not that nothing was captured.
        bounced, sound = self.play_with(lambda path: write(path, real_effect(os.path.basename(path))))
        self.assertIsNotNone(bounced, "the ball met a bat and turned back within 10 s")
        self.assertGreater(len(sound) - sound.count(0), 1000, "non-zero bytes of sound")

    def play_with(self, make):
        """Runs the game with pop.wav and bounce.wav as `make` leaves them,
        until a bat has turned the ball; gives the seconds that took and the
        sound captured until then."""
        prepared = tempfile.TemporaryDirectory(prefix="kvelt-wave-")
        self.addCleanup(prepared.cleanup)
        for name in kvelt.SOUND_FILES:
            make(os.path.join(prepared.name, name))
        game = self.start_game(sound="capture", files=())
        # Moved in at once, well before the game has its window and sound
        # device up and asks for the first effect; folders and pipes cannot
        # be copied in. A file missed then would be tried again at the next
        # call anyway.
        for name in os.listdir(prepared.name):
            os.rename(os.path.join(prepared.name, name), os.path.join(game.folder, name))
        game.wait_window()
        self.fill_the_field_with_bats()
        bounced = self.wait_bat_rebound(game)
        self.assertIsNone(game.process.poll(), f"kvelt still runs; stderr: {game.stderr()!r}")
        self.assertEqual([w[1] for w in self.server.windows()], ["Kvelt"], "no window but the game's")
        with open(game.capture_path, "rb") as f:
            sound = f.read()
        self.assertGreater(len(sound), HALF_A_SECOND, "bytes of sound captured")
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, "exit code after Escape")
        self.assertEqual(other_lines(game.stderr()), [], "nothing on stderr")
        return bounced, sound

    def fill_the_field_with_bats(self):
        """A press at the right end of each bat's slider makes that bat as
        tall as the field, so the ball meets one within a few seconds and
        both effects are asked for early."""
        width, height = (15 * side for side in self.SCREEN)
        row = (height - 1800 + 150) // 15
        for slider_left in (width - 505 - 1800, 400):
            self.server.mousemove((slider_left + 1800) // 15 - 1, row)
            self.server.mousedown()
            self.server.mouseup()
        self.server.mousemove(0, 0)

    def wait_bat_rebound(self, game, timeout=10.0):
        return field.wait_bat_rebound(self, self.server, field.Field(*self.SCREEN), game, timeout)


def picture_changes(test, server, seconds=0.3):
    before = server.screenshot()
    time.sleep(seconds)
    test.assertNotEqual(server.screenshot().red, before.red, "the picture changes: the game plays on")


class SoundDevice(kvelt.GameTestCase):
    def test_no_sound_device(self):
        game = self.start_game(env={"SDL_AUDIODRIVER": "nosuchdriver"})
        game.wait_window()
        time.sleep(1.0)
        picture_changes(self, self.server)
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, "exit code after Escape")
        self.assertEqual(game.stderr(), "", "nothing on stderr")

    def test_device_fails_at_once(self):
        # Every write to /dev/full fails: the device is lost at its first
        # buffers.
        game = self.start_game(env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/full"})
        game.wait_window()
        time.sleep(1.0)
        picture_changes(self, self.server)
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, "exit code after Escape")
        self.assertEqual(other_lines(game.stderr()), [], "nothing on stderr but SDL's notice")

    def test_device_fails_mid_game(self):
        # The disk driver writes into a pipe whose reader hangs up after a
        # second of sound: the next write fails with EPIPE, and SIGPIPE must
        # not end the game.
        folder = tempfile.TemporaryDirectory(prefix="kvelt-pipe-")
        self.addCleanup(folder.cleanup)
        pipe = os.path.join(folder.name, "sound")
        os.mkfifo(pipe)
        heard = []

        def listen():
            # Opening blocks until the game opens its device.
            with open(pipe, "rb", buffering=0) as reader:
                opened = time.monotonic()
                total = 0
                while time.monotonic() - opened < 1.0:
                    chunk = reader.read(65536)
                    if not chunk:
                        break
                    total += len(chunk)
                heard.append(total)

        listener = threading.Thread(target=listen, daemon=True)
        listener.start()
        game = self.start_game(env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": pipe})
        game.wait_window()
        listener.join(processes.WINDOW_TIMEOUT)
        self.assertEqual(len(heard), 1, "the listener heard the game and hung up")
        self.assertGreater(heard[0], HALF_A_SECOND, "bytes of sound heard before the failure")
        hung_up = time.monotonic()
        time.sleep(1.0)
        self.assertIsNone(game.process.poll(), f"kvelt still runs a second after its device failed; "
                                               f"exit {game.process.returncode}, stderr {game.stderr()!r}")
        picture_changes(self, self.server)
        threads = len(os.listdir(f"/proc/{game.process.pid}/task"))
        ran_on = time.monotonic() - hung_up
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, "exit code after Escape")
        self.assertEqual(other_lines(game.stderr()), [], "nothing on stderr but SDL's notice")
        print(f"\ndevice failed after {heard[0]} bytes of sound; the game ran on {ran_on:.1f} s "
              f"with {threads} thread(s) left")


class NoDisplay(unittest.TestCase):
    # The case with neither DISPLAY nor WAYLAND_DISPLAY set is in test_field.
    def test_one_line_and_non_zero_exit(self):
        with xserver.XServer(64, 48) as gone:
            dead_display = gone.display
        runtime = tempfile.TemporaryDirectory(prefix="kvelt-runtime-")
        self.addCleanup(runtime.cleanup)
        os.chmod(runtime.name, 0o700)
        # Each with what the line must name.
        cases = [
            ("X server that has gone", {"DISPLAY": dead_display}, f"'{dead_display}'"),
            ("DISPLAY not a display name", {"DISPLAY": "garbage"}, "'garbage'"),
            ("Wayland socket that is not there", {"WAYLAND_DISPLAY": "kvelt-no-such-socket",
                                                  "XDG_RUNTIME_DIR": runtime.name}, "'kvelt-no-such-socket'"),
        ]
        for what, env, named in cases:
            with self.subTest(display=what), kvelt.Game(None, env=env) as game:
                code = game.wait_exit(timeout=5.0)
                self.assertIsNotNone(code, "kvelt still runs 5 s after starting without a display")
                self.assertNotEqual(code, 0, "exit code")
                lines = game.stderr().splitlines()
                self.assertEqual(len(lines), 1, f"one line on stderr: {lines!r}")
                self.assertTrue(lines[0].startswith("kvelt: "), f"the line names the program: {lines[0]!r}")
                self.assertIn(named, lines[0], "the line names the display")
                print(f"\n{what}: exit {code}: {lines[0]}")

    def test_a_screen_too_large_for_a_window_is_named_with_the_limit(self):
        with xserver.XServer(30000, 300) as server, kvelt.Game(server) as game:
            code = game.wait_exit(timeout=5.0)
            self.assertIsNotNone(code, "kvelt still runs 5 s after starting on a screen it cannot cover")
            self.assertNotEqual(code, 0, "exit code")
            lines = game.stderr().splitlines()
            self.assertEqual(len(lines), 1, f"one line on stderr: {lines!r}")
            self.assertTrue(lines[0].startswith("kvelt: ") and "30000x300" in lines[0] and "16384" in lines[0],
                            f"the line gives the screen's size and the limit: {lines[0]!r}")
            print(f"\n30000x300 screen: exit {code}: {lines[0]}")


class DisplayGoesAway(unittest.TestCase):
    def test_one_line_and_non_zero_exit(self):
        server = xserver.XServer(320, 240)
        self.addCleanup(server.stop)
        game = kvelt.Game(server)
        self.addCleanup(game.stop)
        game.wait_window()
        server.stop()
        code = game.wait_exit(timeout=5.0)
        lines = game.stderr().splitlines()
        print(f"\nX server stopped under the game: exit {code}, stderr {lines!r}")
        self.assertIsNotNone(code, "kvelt still runs 5 s after its X server went away")
        self.assertNotEqual(code, 0, "exit code")
        self.assertEqual(len(lines), 1, f"one line on stderr: {lines!r}")
        self.assertTrue(lines[0].startswith("kvelt: ") and "display" in lines[0],
                        f"the line names the program and the display: {lines[0]!r}")


class Focus(kvelt.GameTestCase):
    def test_key_released_while_away_is_not_held(self):
        # Another program's window to take the focus, beneath the game's:
        # xwd cannot dump the screen in one piece while it shows.
        other = subprocess.Popen(["xmessage", "-geometry", "120x40+0+0", "elsewhere"],
                                 env=dict(os.environ, DISPLAY=self.server.display),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(other.wait)
        self.addCleanup(other.terminate)
        away = self.window_named("xmessage")
        f = field.Field(*self.SCREEN)
        game = self.start_game()
        game.wait_window()
        # The first change may be the game's window covering the other one;
        # the next is the ball moving.
        picture_changes(self, self.server, seconds=0.1)
        # Without a window manager, focus goes where XSetInputFocus puts it.
        self.focus(game.window)

        start = self.right_bat_top(f)
        self.server.keydown("Up")
        time.sleep(0.1)
        self.focus(away)
        self.server.keyup("Up")
        time.sleep(0.1)
        self.focus(game.window)
        time.sleep(0.1)
        back = self.right_bat_top(f)
        time.sleep(0.3)
        later = self.right_bat_top(f)

        self.assertLess(back, start - 2 * field.BAT_STEP, "Up moved the right bat up before focus left, twips")
        # Held on, the key would take the bat a step each 20 ms, fifteen in
        # 0.3 s, and up to the top line soon after.
        self.assertGreater(later, f.top + 10 * field.BAT_STEP, "right bat is far from the top line, twips")
        self.assertAlmostEqual(later, back, delta=10, msg="right bat's top 0.3 s after focus came back, twips")
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait_exit(), 0, "exit code after Escape")

    def window_named(self, name):
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        while time.monotonic() < deadline:
            for window_id, window_name, *_ in self.server.windows():
                if window_name == name:
                    return window_id
            time.sleep(0.05)
        self.fail(f"no {name} window")

    def focus(self, window_id):
        self.server.run_tool("xdotool", "windowfocus", "--sync", str(window_id))

    def right_bat_top(self, f):
        bat = f.look(self.server.screenshot()).right_bat
        self.assertIsNotNone(bat, "the right bat on screen")
        return bat.bat_top


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""A Wayland seat whose only keyboard goes away and comes back, as a
Bluetooth keyboard waking or a KVM switch does: under sway's headless
backend each wtype is a virtual keyboard that comes, types and goes. The
game never dies on one, and the keys of sixty of them reach it. Run as
an unprivileged user, as sway insists: nobody when the tests run as root.

SDL (2.26, 2.32, and SDL 3 under sdl2-compat) looks a first key up with no
layout known when it comes before the keyboard's first modifiers event,
and libxkbcommon then reads past the key's layouts; the game stands in
front of that call. Both sessions take Wayland first, so both exercise
SDL's Wayland keyboard. Without the guard each pure Wayland run here died
by SIGSEGV at the first one-key keyboard."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import field
import kvelt
import processes
import screenshot

SCREEN = (1280, 720)
KEYBOARDS = 60
START_TIMEOUT = 15.0


# wtype gives each key name a keycode of its own keymap in the order the
# names first come on its command line, from the first evdev code up; the
# game, like most, reads keys by their place (the evdev code), and the
# first place is Escape's. Releasing 102 keys nobody holds first puts Up at
# its own place, the 103rd.
FILLER = ([f"F{i}" for i in range(1, 36)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
          + [str(i) for i in range(10)] + [f"KP_{i}" for i in range(10)]
          + [f"XF86Launch{c}" for c in "0123456789ABCDEF"] + ["Home", "End", "Prior", "Next", "Insert"])
assert len(FILLER) == 102 and len(set(FILLER)) == 102


def wtype_hold(milliseconds, key="Up", place=103):
    """A wtype command line that holds `key` for `milliseconds` at the
    kernel's key code `place` (103: Up's own)."""
    command = ["wtype"]
    for name in (FILLER + ["Menu", "Help"])[:place - 1]:
        command += ["-p", name]
    return command + ["-P", key, "-s", str(milliseconds), "-p", key]


def as_user():
    """The uid and gid to run sway and its clients as."""
    return (65534, 65534) if os.geteuid() == 0 else (os.geteuid(), os.getegid())


class Sway:
    """sway on its headless backend, with XWayland, in a runtime folder and
    a home of its own."""

    def __init__(self):
        processes.require_tools("sway", "swaymsg", "wtype", "grim", "Xwayland")
        self.uid, self.gid = as_user()
        self.folder = tempfile.mkdtemp(prefix="kvelt-sway-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]}\nxwayland enable\n"
                    "default_border none\n")
        for root, dirs, files in os.walk(self.folder):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, self.uid, self.gid)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman"}
        self._log = open(os.path.join(self.folder, "sway.log"), "wb")
        self.process = self.spawn(["sway", "-c", config], stdout=self._log, stderr=subprocess.STDOUT)
        try:
            self.socket, self.ipc = self._wait_sockets()
            self.env.update(WAYLAND_DISPLAY=self.socket, SWAYSOCK=os.path.join(self.runtime, self.ipc))
            self.x_display = self._x_display()
        except Exception:
            self.stop()
            raise

    def spawn(self, args, env=None, cwd=None, **streams):
        def enter():
            processes.die_with_parent()
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(self.gid)
                os.setuid(self.uid)
        streams.setdefault("stdout", subprocess.DEVNULL)
        streams.setdefault("stderr", subprocess.DEVNULL)
        return subprocess.Popen(args, env=env or self.env, cwd=cwd, stdin=subprocess.DEVNULL, preexec_fn=enter,
                                **streams)

    def run(self, *args):
        process = self.spawn(list(args), stdout=subprocess.PIPE)
        out, _ = process.communicate(timeout=processes.TOOL_TIMEOUT)
        if process.returncode != 0:
            raise RuntimeError(f"{args[0]} failed with {process.returncode}")
        return out

    def log(self):
        with open(os.path.join(self.folder, "sway.log"), "rb") as f:
            return f.read()[-3000:].decode(errors="replace")

    def _wait_sockets(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"sway exited with {self.process.returncode}: {self.log()}")
            names = os.listdir(self.runtime)
            sockets = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            if sockets and ipc:
                return sockets[0], ipc[0]
            time.sleep(0.05)
        raise RuntimeError(f"sway did not come up within {START_TIMEOUT} s: {self.log()}")

    def _x_display(self):
        """XWayland's display, as sway gives it to what it starts."""
        path = os.path.join(self.folder, "display")
        self.run("swaymsg", "exec", f"printenv DISPLAY > {path}")
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path) as f:
                    return f.read().strip()
            time.sleep(0.05)
        raise RuntimeError("sway gave no DISPLAY")

    def screenshot(self):
        ppm = self.run("grim", "-t", "ppm", "-")
        return shot_from_ppm(ppm)

    def stop(self):
        processes.stop(self.process)
        self._log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def shot_from_ppm(data):
    # "P6\n<w> <h>\n255\n" then RGB triples.
    header = data.split(b"\n", 3)
    width, height = (int(v) for v in header[1].split())
    pixels = header[3][:3 * width * height]
    return screenshot.Shot(width, height, pixels[0::3], pixels[1::3], pixels[2::3], time.monotonic())


class KeyboardComesAndGoes(unittest.TestCase):
    def start_game(self, sway, x11):
        folder = tempfile.mkdtemp(prefix="game-", dir=sway.folder)
        source = os.path.dirname(kvelt.binary())
        shutil.copy2(kvelt.binary(), os.path.join(folder, "kvelt"))
        for name in kvelt.SOUND_FILES:
            shutil.copy2(os.path.join(source, name), folder)
        for name in [folder] + [os.path.join(folder, n) for n in os.listdir(folder)]:
            os.chown(name, sway.uid, sway.gid)
        env = dict(sway.env, SDL_AUDIODRIVER="dummy")
        env.pop("SWAYSOCK")
        if x11:
            env["DISPLAY"] = sway.x_display
        self.stderr_path = os.path.join(folder, "stderr.txt")
        stderr = open(self.stderr_path, "wb")
        self.addCleanup(stderr.close)
        game = sway.spawn(["./kvelt"], env=env, cwd=folder, stderr=stderr)
        self.addCleanup(processes.stop, game)
        return game

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def right_bat_top(self, sway, f):
        bat = f.look(sway.screenshot()).right_bat
        return None if bat is None else bat.bat_top

    def wait_field(self, sway, f, game):
        deadline = time.monotonic() + processes.WINDOW_TIMEOUT
        while (top := self.right_bat_top(sway, f)) is None:
            self.assertIsNone(game.poll(), f"kvelt ended before its picture showed: {self.stderr()!r}")
            self.assertLess(time.monotonic(), deadline, "no field on sway's output")
            time.sleep(0.1)
        return top

    def check_session(self, x11):
        sway = Sway()
        self.addCleanup(sway.stop)
        f = field.Field(*SCREEN)
        name = "Wayland and XWayland" if x11 else "pure Wayland"

        # Keyboards whose Up is at its own place: every one reaches the game.
        # First, while XWayland still has the seat's own key map: an X
        # client reads the places of the key map it started with.
        game = self.start_game(sway, x11)
        before = self.wait_field(sway, f, game)
        for typed in range(KEYBOARDS):
            sway.run(*wtype_hold(60))
            self.assertIsNone(game.poll(), f"{name}: kvelt ended at keyboard {typed + 1}: exit "
                                           f"{game.returncode}; stderr {self.stderr()!r}")
            time.sleep(0.05)
        time.sleep(0.3)
        risen = before - self.right_bat_top(sway, f)
        print(f"\n{name}: {KEYBOARDS} keyboards came and went, the right bat rose {risen:.0f} twips")
        # Each press is held for at least one 50 ms bat tick.
        self.assertGreater(risen, KEYBOARDS * 100 // 2, f"{name}: the keys reached the game, twips risen")
        if kvelt.sdl2_compat():
            # SDL 3 names the keys of a keymap without layout names, as a
            # virtual keyboard's is, by their symbols, not their places:
            # Down at Left's place is Down there. It asks libxkbcommon for
            # the symbols through the game's guard in front of it, which
            # must reach libxkbcommon where sdl2-compat loaded SDL 3.
            before = self.right_bat_top(sway, f)
            for _ in range(20):
                sway.run(*wtype_hold(60, key="Down", place=105))
                time.sleep(0.05)
            time.sleep(0.3)
            fallen = self.right_bat_top(sway, f) - before
            print(f"{name}: Down at Left's place, 20 keyboards: the right bat fell {fallen:.0f} twips")
            self.assertGreater(fallen, 20 * 100 // 2, f"{name}: SDL 3 read Down by its symbol, twips fallen")
        sway.run("wtype", "-P", "Escape", "-s", "200", "-p", "Escape")


        # A keyboard of one key, held for a bat tick, as the seat's only
        # one: what killed the game. The key sits at the first place,
        # Escape's. Its press is the keyboard's first event, so sway tells
        # of it only in the list of held keys of the enter event that the
        # new keyboard brings: a game that reads that list ends with 0. It
        # must never end by a signal.
        outcomes = []
        for _ in range(4):
            game = self.start_game(sway, x11)
            self.wait_field(sway, f, game)
            for _ in range(10):
                sway.run("wtype", "-P", "Up", "-s", "60", "-p", "Up")
                time.sleep(0.05)
                if game.poll() is not None:
                    break
            code = game.poll()
            outcomes.append(code)
            self.assertFalse(code is not None and code < 0, f"{name}: kvelt died (exit {code}) on a keyboard "
                                                           f"that came back; stderr {self.stderr()!r}")
            self.assertEqual(code, 0, f"{name}: the key held as the keyboard came (Escape's place) was not "
                                      f"read; stderr {self.stderr()!r}")
            processes.stop(game)
        print(f"{name}: one-key keyboards, four games: {outcomes} (0: read Escape at the keyboard's enter)")

    def test_survives_on_a_desktop_with_xwayland(self):
        self.check_session(x11=True)

    def test_survives_on_pure_wayland(self):
        self.check_session(x11=False)


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""Sound that never holds up the game: wave formats SDL's decoder knows, a
pipe swapped in and out under pop.wav, the program folder's own characters,
a program folder that cannot be found, and a machine with no sound device.
"""

import os
import resource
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


def launch(server, folder_fd, env, stderr_path, address_space=None):
    """Starts ./kvelt in the folder open as `folder_fd`, with exactly `env`
    and the display, and at most `address_space` bytes of virtual memory.
    By descriptor, since a folder's path may be longer than the system lets
    a process change to by name."""
    run_env = dict(env, DISPLAY=server.display, PATH=os.environ.get("PATH", "/usr/bin:/bin"))
    # A sanitizer's options (where its reports go) pass through.
    run_env.update({k: v for k, v in os.environ.items() if k == "TSAN_OPTIONS"})

    def enter():
        os.fchdir(folder_fd)
        processes.die_with_parent()
        if address_space is not None:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    stderr = open(stderr_path, "wb")
    try:
        return subprocess.Popen(["./kvelt"], env=run_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=stderr, pass_fds=(folder_fd,), preexec_fn=enter)
    finally:
        stderr.close()


def copy_in(folder_fd, names):
    """Copies the game and the named wave files into the folder open as
    `folder_fd`."""
    source = os.path.dirname(kvelt.binary())
    for name in ("kvelt",) + tuple(names):
        with open(os.path.join(source, name), "rb") as f:
            data = f.read()
        out = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o755, dir_fd=folder_fd)
        with os.fdopen(out, "wb") as f:
            f.write(data)


def wait_capture(test, process, path, seconds):
    wanted = round(seconds * capture.RATE) * capture.FRAME_BYTES
    deadline = time.monotonic() + 3 * seconds + 10
    while not os.path.exists(path) or os.stat(path).st_size < wanted:
        test.assertIsNone(process.poll(), "kvelt still runs")
        test.assertLess(time.monotonic(), deadline, "sound written at about real-time pace")
        time.sleep(0.05)
    return capture.Capture(path, limit_bytes=wanted)


class HeardFormats(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def test_ima_adpcm_and_mu_law_pops_are_heard(self):
        processes.require_tools("sox")
        source = os.path.join(os.path.dirname(kvelt.binary()), "pop.wav")
        for encoding in ("ima-adpcm", "u-law"):
            with self.subTest(encoding=encoding):
                game = self.start_game(sound="capture", files=("bounce.wav",))
                # Made aside and renamed in, whole, as the game starts: the
                # serve at start-up or the first field-line rebound plays it.
                made = os.path.join(game.folder, "made.wav")
                subprocess.run(["sox", source, "-e", encoding, made], check=True, timeout=30)
                os.rename(made, os.path.join(game.folder, "pop.wav"))
                sound = wait_capture(self, game.process, game.capture_path, 6.0)
                pops = [s for s in sound.sounds() if s.crossings < capture.POP_CROSSINGS_MAX and s.peak > 0.1]
                print(f"\n{encoding}: {sound.sounds()}")
                self.assertTrue(pops, f"a pop from the {encoding} file in 6 s of sound")
                self.assertTrue(0.050 <= pops[0].length <= 0.150, f"pop lasts {pops[0].length * 1000:.0f} ms")
                game.stop()


class PipeSwappedUnderPop(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def test_escape_works_after_five_seconds_of_swaps(self):
        f = field.Field(*self.SCREEN)
        # No pop.wav that plays: a clip once loaded is kept, so only a file
        # that keeps failing is opened at every call.
        game = self.start_game(sound="capture", files=("bounce.wav",))
        game.wait_window()
        # The ball at its quickest meets a field line several times a second,
        # each time with a pop call.
        x, y, _w, h = f.slider_box("Slider3")
        self.server.mousemove(x + 1, y + h // 2)
        self.server.mousedown()
        self.server.mouseup()
        self.server.mousemove(0, 0)
        pop = os.path.join(game.folder, "pop.wav")
        stop = threading.Event()
        swaps = [0]

        def swap():
            pipe = os.path.join(game.folder, "pipe.tmp")
            garbage = os.path.join(game.folder, "garbage.tmp")
            while not stop.is_set():
                os.mkfifo(pipe)
                os.rename(pipe, pop)
                with open(garbage, "wb") as out:
                    out.write(b"RIFF" + os.urandom(200))
                os.rename(garbage, pop)
                swaps[0] += 2

        swapper = threading.Thread(target=swap, daemon=True)
        swapper.start()
        before = game.capture_bytes()
        time.sleep(5.0)
        stop.set()
        swapper.join()
        os.mkfifo(os.path.join(game.folder, "pipe.tmp"))
        os.rename(os.path.join(game.folder, "pipe.tmp"), pop)
        self.assertIsNone(game.process.poll(), f"kvelt still runs: {game.stderr()!r}")
        self.assertGreater(game.capture_bytes() - before, 4 * capture.RATE * capture.FRAME_BYTES,
                           "the device played on through the swaps, bytes")
        self.server.keydown("Escape")
        pressed = time.monotonic()
        code = game.wait_exit()
        ended = time.monotonic() - pressed
        self.server.keyup("Escape")
        print(f"\n{swaps[0]} swaps in 5 s; Escape ended the game {ended * 1000:.0f} ms after the key went down")
        self.assertEqual(code, 0, "exit code after Escape")
        # One bat tick is 20 ms; the rest is the scheduler of a shared machine.
        self.assertLess(ended, 0.25, "seconds from Escape to the end")


class ProgramFolder(kvelt.GameTestCase):
    SCREEN = (2560, 1440)  # nothing but the start-up serve in the first two seconds

    def setUp(self):
        super().setUp()
        self.scratch = tempfile.TemporaryDirectory(prefix="kvelt-folder-")
        self.addCleanup(self.scratch.cleanup)

    def play_from(self, folder_fd):
        """The first two seconds of sound of the game run from a folder."""
        copy_in(folder_fd, kvelt.SOUND_FILES)
        sound_path = os.path.join(self.scratch.name, "sound.raw")
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound_path}
        process = launch(self.server, folder_fd, env, os.path.join(self.scratch.name, "stderr.txt"))
        self.addCleanup(processes.stop, process)
        return wait_capture(self, process, sound_path, 2.0)

    def open_folder(self, *parts):
        """Makes the folders `parts` one inside the other under the scratch
        folder and returns the innermost, open."""
        fd = os.open(self.scratch.name, os.O_RDONLY | os.O_DIRECTORY)
        for part in parts:
            os.mkdir(part, dir_fd=fd)
            inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.addCleanup(os.close, fd)
        return fd

    def test_backslash_in_the_folder_is_kept(self):
        # With the folder's backslash mapped too, the game would look for
        # a/b/pop.wav, which is not there.
        sound = self.play_from(self.open_folder("a\\b"))
        self.assertIsNotNone(sound.first_sound(), "the serve's pop from a folder named a\\b")

    def test_no_program_folder_is_silent(self):
        # A folder path longer than /proc/self/exe can name: SDL cannot tell
        # the program folder. pop.wav lies in the working folder, which must
        # not stand in for it.
        sound = self.play_from(self.open_folder(*["d" * 200] * 21))
        self.assertIsNone(sound.first_sound(), "no sound in the first 2 s without a program folder")


def peak_address_space(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmPeak:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmPeak in /proc")


class BigFileUnderMemoryLimit(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def test_big_pop_files_leave_the_game_running_and_silent(self):
        if kvelt.under_thread_sanitizer():
            self.skipTest("ThreadSanitizer reserves its shadow memory as address space, which no limit holds")
        scratch = tempfile.TemporaryDirectory(prefix="kvelt-ulimit-")
        self.addCleanup(scratch.cleanup)
        fd = os.open(scratch.name, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, fd)
        copy_in(fd, ("bounce.wav",))
        stderr_path = os.path.join(scratch.name, "stderr.txt")
        sound_path = os.path.join(scratch.name, "sound.raw")
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound_path}
        # What the game needs at most, from a run without a limit; then a
        # limit a few MiB above that.
        probe = launch(self.server, fd, env, stderr_path)
        wait_capture(self, probe, sound_path, 1.5)
        peak = peak_address_space(probe.pid)
        processes.stop(probe)
        limit = peak + (8 << 20)
        game = launch(self.server, fd, env, stderr_path, address_space=limit)
        self.addCleanup(processes.stop, game)
        wait_capture(self, game, sound_path, 1.0)
        pop = os.path.join(scratch.name, "pop.wav")
        made = os.path.join(scratch.name, "made.wav")
        # Just under the size cap: 21 s of a loud 300 Hz tone in valid
        # 16-bit stereo, far longer than any effect. Then 100 MiB, sparse,
        # with a valid header.
        size = (4 << 20) - 64
        header = (b"RIFF" + struct.pack("<I", size - 8) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 48000,
                  192000, 4, 16) + b"data" + struct.pack("<I", size - 44))
        period = struct.pack("<hh", 12000, 12000) * 80 + struct.pack("<hh", -12000, -12000) * 80
        tone = (period * (size // len(period) + 1))[:size - len(header)]
        for total, body in ((size, tone), (100 << 20, b"")):
            with open(made, "wb") as out:
                out.write(header + body)
                out.truncate(total)
            copied = os.stat(sound_path).st_size / capture.FRAME_BYTES / capture.RATE
            os.rename(made, pop)
            sound = wait_capture(self, game, sound_path, copied + 2.5)
            pops = [s for s in sound.sounds(start=copied) if s.crossings < capture.POP_CROSSINGS_MAX]
            self.assertEqual(pops, [], f"no pop from a {total >> 20} MiB pop.wav")
        print(f"\nran under a {limit >> 20} MiB address-space limit ({peak >> 20} MiB at peak without one)")
        self.server.hold("Escape", 0.2)
        self.assertEqual(game.wait(processes.EXIT_TIMEOUT), 0, "exit code after Escape")
        with open(stderr_path, "rb") as f:
            lines = [line for line in f.read().decode(errors="replace").splitlines()
                     if "disk i/o audio driver" not in line and "Writing to file [" not in line]
        self.assertEqual(lines, [], "stderr beside SDL's notice of the disk driver")


class NoSoundDevice(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def test_stderr_is_empty_at_start_and_at_escape(self):
        if os.path.isdir("/dev/snd") and any(n.startswith("pcmC") for n in os.listdir("/dev/snd")):
            self.skipTest("this machine has a sound card")
        runtime = tempfile.TemporaryDirectory(prefix="kvelt-runtime-")
        self.addCleanup(runtime.cleanup)
        os.chmod(runtime.name, 0o700)
        folder = tempfile.TemporaryDirectory(prefix="kvelt-silent-")
        self.addCleanup(folder.cleanup)
        fd = os.open(folder.name, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, fd)
        copy_in(fd, kvelt.SOUND_FILES)
        stderr_path = os.path.join(runtime.name, "stderr.txt")
        # No driver named, no sound server to be found, the home of the test.
        env = {"XDG_RUNTIME_DIR": runtime.name, "HOME": os.environ.get("HOME", "/")}
        process = launch(self.server, fd, env, stderr_path)
        self.addCleanup(processes.stop, process)
        time.sleep(2.0)
        self.assertIsNone(process.poll(), "kvelt runs silent")
        with open(stderr_path, "rb") as f:
            self.assertEqual(f.read().decode(errors="replace"), "", "stderr at start")
        self.server.hold("Escape", 0.2)
        self.assertEqual(process.wait(processes.EXIT_TIMEOUT), 0, "exit code after Escape")
        with open(stderr_path, "rb") as f:
            self.assertEqual(f.read().decode(errors="replace"), "", "stderr at Escape")


if __name__ == "__main__":
    unittest.main()

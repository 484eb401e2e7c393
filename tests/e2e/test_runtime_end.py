# SPDX-License-Identifier: MIT
"""The runtime's end with its sound thread stuck inside SDL: a sound server
that takes the connection and says nothing keeps the thread in SDL's audio
start-up. Where the runtime's destructor runs (the benchmarks, main's
exception path), the run still ends at once, and the thread, whether the
server hangs up after the runtime has gone or never, makes no SDL call into
an SDL that has quit. Under ThreadSanitizer, with SDL built with it too, a
call racing SDL_Quit is a report and the exit code 66.

Through kvelt_bench, which builds and ends the runtime as a benchmark does.
"""

import os
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import processes
from xserver import XServer

# The benchmark's run once its ball is at the start-up interval.
PLAY_SECONDS = 1.0
# Under ThreadSanitizer the process sleeps this long at its exit, so that a
# thread given up on still has its moment to come out of SDL while the
# process lives; anywhere else the variable is not read.
EXIT_SLEEP = 0.3


def bench_binary():
    path = os.environ.get("KVELT_BENCH_BINARY")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"KVELT_BENCH_BINARY={path!r} is not an executable file")
    return path


class SilentSoundServer:
    """A PulseAudio socket that accepts every connection and never answers,
    until hang_up closes them all."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "pulse-silent")
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(8)
        self._held = []
        self._lock = threading.Lock()
        self.connected = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                self._held.append(connection)
            self.connected.set()

    def hang_up(self):
        with self._lock:
            for connection in self._held:
                connection.close()
            self._held.clear()

    def close(self):
        self._listener.close()
        self.hang_up()


class StuckSoundThread(unittest.TestCase):
    def test_runtime_ends_with_the_sound_thread_inside_sdl(self):
        for hangs_up in (True, False):
            with self.subTest(server="hangs up after the runtime's end" if hangs_up else "never answers"):
                self.run_bench(hangs_up)

    def run_bench(self, hangs_up):
        with tempfile.TemporaryDirectory(prefix="kvelt-runtime-") as runtime, XServer(320, 240) as server:
            os.chmod(runtime, 0o700)
            sound = SilentSoundServer(runtime)
            self.addCleanup(sound.close)
            env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_AUDIODRIVER")}
            env.update(DISPLAY=server.display, XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="pulseaudio",
                       PULSE_SERVER="unix:" + sound.path,
                       TSAN_OPTIONS=" ".join(filter(None, (os.environ.get("TSAN_OPTIONS"),
                                                           f"atexit_sleep_ms={EXIT_SLEEP * 1000:.0f}"))))
            stderr_path = os.path.join(runtime, "stderr.txt")
            with open(stderr_path, "wb") as stderr:
                bench = subprocess.Popen([bench_binary(), "--interval", "40", "--seconds", str(PLAY_SECONDS)],
                                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=stderr, preexec_fn=processes.die_with_parent)
            self.addCleanup(processes.stop, bench)
            self.assertTrue(sound.connected.wait(processes.WINDOW_TIMEOUT), "the sound thread reached the server")
            # The window goes in the runtime's destructor, after the sound
            # has stopped and before SDL would quit: the moment for a thread
            # that has been given up to come back out of SDL.
            seen = False
            deadline = time.monotonic() + processes.WINDOW_TIMEOUT + PLAY_SECONDS + 10
            while bench.poll() is None and time.monotonic() < deadline:
                shown = any(name == "Kvelt" for _id, name, *_ in server.windows())
                if seen and not shown:
                    break
                seen = seen or shown
                time.sleep(0.005)
            gone = time.monotonic()
            if hangs_up:
                sound.hang_up()
            self.assertTrue(seen, "the benchmark's window appeared")
            try:
                code = bench.wait(processes.EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                code = None
            took = time.monotonic() - gone
            with open(stderr_path, "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()
            print(f"\nhangs up: {hangs_up}: exit {code} {took * 1000:.0f} ms after the window went; "
                  f"{len(lines)} line(s) on stderr")
            self.assertIsNotNone(code, f"the benchmark still runs {processes.EXIT_TIMEOUT} s after its window went")
            self.assertEqual([line for line in lines if "ThreadSanitizer" in line], [], "sanitizer reports")
            self.assertEqual(code, 0, f"exit code (66: a sanitizer report); stderr {lines[:40]!r}")
            self.assertLess(took, 1.0 + EXIT_SLEEP, "seconds from the window's end to the process's")


if __name__ == "__main__":
    unittest.main()

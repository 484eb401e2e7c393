# SPDX-License-Identifier: MIT
"""The game on a machine with no sound at all (no sound server, no sound
card), at its quickest ball, where every rebound calls for a sound: no
thread is started and no socket knocked at while nothing has changed; and
once a sound server starts, the effects are heard within two seconds."""

import os
import re
import subprocess
import tempfile
import time
import unittest

import capture
import field
import kvelt
import processes
from test_sound_server import SoundServer, heard_after
from test_sound_thread import copy_in, launch

WATCH_SECONDS = 4.0


def playback_cards():
    try:
        return [n for n in os.listdir("/dev/snd") if n.startswith("pcmC") and n.endswith("p")]
    except FileNotFoundError:
        return []


@unittest.skipIf(playback_cards(), "this machine has a sound card")
class NoSoundThenAServer(kvelt.GameTestCase):
    SCREEN = (640, 480)

    def fastest_ball(self):
        x, y, _w, h = field.Field(*self.SCREEN).slider_box("Slider3")
        self.server.mousemove(x + 1, y + h // 2)
        self.server.mousedown()
        self.server.mouseup()
        self.server.mousemove(0, 0)

    def traced(self, pid, seconds):
        """The threads started and the connects tried by `pid` over
        `seconds`, as strace sees them."""
        processes.require_tools("strace")
        out = os.path.join(self.scratch.name, "strace.txt")
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=clone,clone3,connect", "-o", out,
                                   "-p", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        tracer.terminate()
        tracer.wait(10)
        with open(out) as f:
            text = f.read()
        return len(re.findall(r"\bclone3?\(", text)), len(re.findall(r"\bconnect\(", text))

    def test_quiet_without_sound_then_heard_soon_after_a_server_starts(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="kvelt-nosound-")
        self.addCleanup(self.scratch.cleanup)
        server = SoundServer(self.scratch.name, start=False)
        self.addCleanup(lambda: self.assertEqual(server.leftovers(), [], "processes left of the sound server"))
        self.addCleanup(server.stop)
        folder = os.path.join(self.scratch.name, "game")
        os.mkdir(folder)
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        self.addCleanup(os.close, fd)
        copy_in(fd, kvelt.SOUND_FILES)
        game = launch(self.server, fd, dict(server.env), os.path.join(self.scratch.name, "stderr.txt"))
        self.addCleanup(processes.stop, game)
        time.sleep(1.5)
        self.assertIsNone(game.poll(), "kvelt runs without sound")
        self.fastest_ball()
        time.sleep(0.5)

        threads, connects = self.traced(game.pid, WATCH_SECONDS)
        print(f"\nno sound, ball at 1 ms: {threads} thread(s) started, {connects} connect(s) in {WATCH_SECONDS} s")
        self.assertEqual(threads, 0, "threads started while there is no sound device")
        self.assertEqual(connects, 0, "connects tried while there is no sound device")

        server.start()
        back = time.monotonic()
        recording = os.path.join(self.scratch.name, "after.raw")
        server.record(recording)
        time.sleep(3.0)
        recorded = os.stat(recording).st_size / capture.FRAME_BYTES / capture.RATE
        heard = heard_after(recording, 0.0)
        late = time.monotonic() - back - recorded
        print(f"server up: {recorded:.2f} s recorded, first sound at "
              f"{'none' if heard is None else f'{heard:.2f} s'} (recording began {late:.2f} s after)")
        self.assertIsNotNone(heard, "a pop heard once the server is up")
        self.assertLess(late + heard, 2.0, "seconds from the server's start to a pop")
        self.assertIsNone(game.poll(), "kvelt still runs")


if __name__ == "__main__":
    unittest.main()

# SPDX-License-Identifier: MIT
"""Reads the sound the game played, as SDL's disk audio driver wrote it.

The file is the raw mixed output in the device's format, with no header.
The game opens its device for 32-bit float stereo at 48 kHz, and the disk
driver keeps what it is asked for. The driver writes a buffer about every
buffer's length, so a sample's offset over the rate is the time since the
device opened, give or take a few per cent.
"""

import array
import math
import time

RATE = 48000
CHANNELS = 2
FRAME_BYTES = 4 * CHANNELS

# The effects' pitch tells them apart: the pop is a low tone, the bounce a
# tone several times higher. Zero crossings a second of a tone are twice
# its frequency.
POP_CROSSINGS_MAX = 1200
BOUNCE_CROSSINGS_MIN = 1400


class Capture:
    def __init__(self, path, limit_bytes=None):
        with open(path, "rb") as f:
            data = f.read(limit_bytes) if limit_bytes else f.read()
        data = data[:len(data) - len(data) % FRAME_BYTES]
        samples = array.array("f")
        samples.frombytes(data)
        self.frames = len(samples) // CHANNELS
        self.left = samples[0::CHANNELS]
        self.right = samples[1::CHANNELS]

    @property
    def seconds(self):
        return self.frames / RATE

    def plausible(self):
        """Samples as a float device gives them: finite and within full scale.
        Another format read as floats would not be."""
        return all(math.isfinite(v) and abs(v) <= 1.0 for v in self.left)

    def first_sound(self, start=0.0, end=None):
        """Seconds to the first non-zero sample at or after start, or None."""
        stop = self.frames if end is None else min(self.frames, round(end * RATE))
        for i in range(round(start * RATE), stop):
            if self.left[i] != 0.0 or self.right[i] != 0.0:
                return i / RATE
        return None

    def sounds(self, gap=0.005, start=0.0, end=None):
        """The stretches of sound, split where at least `gap` seconds are silent."""
        stop = self.frames if end is None else min(self.frames, round(end * RATE))
        gap_frames = round(gap * RATE)
        found = []
        begin = last = None
        for i in range(round(start * RATE), stop):
            if self.left[i] != 0.0:
                if begin is None:
                    begin = i
                elif i - last > gap_frames:
                    found.append(Sound(self, begin, last + 1))
                    begin = i
                last = i
        if begin is not None:
            found.append(Sound(self, begin, last + 1))
        return found

    def windows(self, size=0.010, start=0.0, end=None):
        """Short windows that hold sound: (start seconds, peak, crossings a second)."""
        step = round(size * RATE)
        stop = self.frames if end is None else min(self.frames, round(end * RATE))
        found = []
        for i in range(round(start * RATE), stop - step + 1, step):
            chunk = self.left[i:i + step]
            peak = max(abs(v) for v in chunk)
            if peak > 0.02:
                found.append((i / RATE, peak, crossings(chunk, peak) / size))
        return found


class Sound:
    """One stretch of sound in a capture."""

    def __init__(self, capture, begin, end):
        self.start = begin / RATE
        self.end = end / RATE
        self.peak = max(abs(v) for v in capture.left[begin:end])
        # The pitch from the louder part near the start, where a restart
        # inside the stretch has not yet cut in.
        head = capture.left[begin:min(end, begin + round(0.040 * RATE))]
        self.crossings = crossings(head, self.peak) / (len(head) / RATE)

    @property
    def length(self):
        return self.end - self.start

    def __repr__(self):
        return (f"Sound({self.start * 1000:.1f}..{self.end * 1000:.1f} ms, peak {self.peak:.2f}, "
                f"{self.crossings:.0f} crossings/s)")


def crossings(samples, peak):
    """Sign changes, counting only samples clear of the quiet fringe."""
    floor = 0.02 * peak
    count = 0
    sign = 0
    for v in samples:
        if v > floor:
            if sign < 0:
                count += 1
            sign = 1
        elif v < -floor:
            if sign > 0:
                count += 1
            sign = -1
    return count


def played(test, game, seconds):
    """The first `seconds` of the sound `game` played, once it has played
    them; fails `test` if the game ends first or the sound does not come."""
    wanted = round(seconds * RATE) * FRAME_BYTES
    deadline = time.monotonic() + 3 * seconds + 10
    while game.capture_bytes() < wanted:
        test.assertIsNone(game.process.poll(), f"kvelt ended: {game.stderr()!r}")
        test.assertLess(time.monotonic(), deadline, f"only {game.capture_bytes()} bytes of sound written")
        time.sleep(0.05)
    sound = Capture(game.capture_path, limit_bytes=wanted)
    test.assertTrue(sound.plausible(), "capture reads as 32-bit float samples within full scale")
    return sound


def check_serve_pop(test, sounds):
    """The first second of a game holds the serve's pop and nothing else:
    soon after the device opened, short, loud enough, and the low effect."""
    test.assertEqual(len(sounds), 1, "the serve's pop and nothing else")
    pop = sounds[0]
    test.assertLessEqual(pop.start, 0.200, "pop starts within 200 ms of the device opening")
    test.assertTrue(0.050 <= pop.length <= 0.150, f"pop lasts {pop.length * 1000:.0f} ms")
    test.assertGreater(pop.peak, 0.1, "pop is loud enough to hear")
    test.assertLess(pop.crossings, POP_CROSSINGS_MAX, "pop is the low effect")

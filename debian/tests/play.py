# SPDX-License-Identifier: MIT
"""The installed game, played on the X server debian/tests/play starts: it
covers the screen, a held Up moves the right bat up on screen, the serve's
pop reaches SDL's disk audio driver, and a held Escape ends it with 0.

Keys are held for several of the game's 20 ms ticks: it polls the keys'
state, so a press shorter than a tick may never be seen."""

import os
import struct
import subprocess
import sys
import tempfile
import time

TWIPS_PER_PIXEL = 15  # at the X server's 96 dpi
RIGHT_BAT_LEFT_FROM_EDGE = 400  # twips
BAT_WIDTH = 105  # twips


def fail(message, log=None):
    print(f"FAIL: {message}", file=sys.stderr)
    if log and os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                print(f"  game: {line.rstrip()}", file=sys.stderr)
    sys.exit(1)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True, timeout=15).stdout


def hold(key, seconds):
    xdotool("keydown", key)
    time.sleep(seconds)
    xdotool("keyup", key)


def screen_column(x):
    """The red channel of one column of the screen, top to bottom, from an
    XWD dump of the root window (Xvfb at depth 24: 32-bit pixels)."""
    data = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True, timeout=15).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, depth, width, height, byte_order = fields[0], fields[3], fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line, red_mask, ncolours = fields[11], fields[12], fields[14], fields[19]
    if depth != 24 or bits_per_pixel != 32:
        fail(f"unexpected screen dump: depth {depth}, {bits_per_pixel} bits a pixel")
    shift = {0xFF: 0, 0xFF00: 8, 0xFF0000: 16}[red_mask] // 8
    index = shift if byte_order == 0 else 3 - shift
    start = header_size + 12 * ncolours
    return [data[start + y * bytes_per_line + 4 * x + index] for y in range(height)]


def bat_top(column):
    """The top row of the tallest white run in a column: the bat. The field
    lines are grey and one pixel thick; the ball is shorter than 20 rows."""
    best = (0, None)
    run_start = None
    for y, value in enumerate(column + [0]):
        if value >= 224 and run_start is None:
            run_start = y
        elif value < 224 and run_start is not None:
            if y - run_start > best[0]:
                best = (y - run_start, run_start)
            run_start = None
    length, top = best
    return top if length >= 20 else None


def has_sound(path):
    with open(path, "rb") as audio:
        return any(audio.read())


def main():
    with tempfile.TemporaryDirectory() as work:
        play(os.path.join(work, "game.log"), os.path.join(work, "audio.raw"))


def play(log, audio):
    # Root's PATH has no /usr/games; a player's has.
    env = dict(os.environ, PATH=os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/games",
               SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    with open(log, "wb") as output:
        game = subprocess.Popen(["kvelt"], env=env, stdout=output, stderr=subprocess.STDOUT)
    try:
        try:
            window = xdotool("search", "--sync", "--name", "^Kvelt$").split()[0]
        except subprocess.TimeoutExpired:
            fail("no Kvelt window within 15 s", log)
        screen = tuple(int(n) for n in xdotool("getdisplaygeometry").split())
        deadline = time.monotonic() + 5
        while True:
            geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
            place = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            if place == (0, 0) + screen:
                break
            if time.monotonic() > deadline:
                fail(f"the window is at {place}, not covering the {screen[0]}x{screen[1]} screen", log)
            time.sleep(0.1)
        print(f"ok: the window covers the {screen[0]}x{screen[1]} screen")

        x = (screen[0] * TWIPS_PER_PIXEL - RIGHT_BAT_LEFT_FROM_EDGE + BAT_WIDTH // 2) // TWIPS_PER_PIXEL
        before = bat_top(screen_column(x))
        if before is None:
            fail(f"no right bat in screen column {x}", log)
        hold("Up", 0.3)
        time.sleep(0.1)
        after = bat_top(screen_column(x))
        if after is None or after > before - 10:
            fail(f"holding Up left the right bat's top at row {after}, it was at {before}", log)
        print(f"ok: holding Up moved the right bat's top from row {before} to {after}")

        deadline = time.monotonic() + 20
        while not (os.path.exists(audio) and has_sound(audio)):
            if game.poll() is not None:
                fail(f"the game ended with {game.returncode} before any sound", log)
            if time.monotonic() > deadline:
                fail("no sound reached SDL's disk driver within 20 s: were the wave files found?", log)
            time.sleep(0.1)
        print("ok: the serve's sound reached SDL's disk driver")

        hold("Escape", 0.2)
        try:
            status = game.wait(timeout=5)
        except subprocess.TimeoutExpired:
            fail("still running 5 s after Escape", log)
        if status != 0:
            fail(f"exit status {status} after Escape", log)
        print("ok: Escape ended the game with 0")
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


if __name__ == "__main__":
    main()

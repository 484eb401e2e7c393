# SPDX-License-Identifier: MIT
"""The screen the outside harness watches: a 1920x1080 Xvfb's root window
read back through XDamage, with keys and the mouse through XTEST, and
where the game's shapes stand on it."""

import select

from Xlib import X, XK, display
from Xlib.ext import damage, xtest

from proc import now_ns

WIDTH, HEIGHT = 1920, 1080
TWIPS = 15.0
FIELD_TOP = 33                       # the upper field line, 500 twips
FIELD_BOTTOM = int((HEIGHT * TWIPS - 2000) / TWIPS)
BAT_COLUMN = int((WIDTH * TWIPS - 400) / TWIPS) + 3   # the right bat's middle
BALL_ZONE = (40, 27, WIDTH - 40, FIELD_BOTTOM + 10)  # x0, y0, x1, y1: clear of bats and sliders
BIG_RECT = 200 * 200
FRAME_GAP_NS = 1_000_000             # damage closer than this is one frame


class Screen:
    """The root window as the X server shows it: damage events grouped into
    frames, each damaged rectangle read back at once into a mirror of the
    green channel (everything drawn here is grey, white or black)."""

    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        self.d.damage_query_version()
        self.root.damage_create(damage.DamageReportRawRectangles)
        self.d.sync()
        self.mirror = bytearray(WIDTH * HEIGHT)
        self.frames = []           # (time ns, [rect]) with rect = (x, y, w, h, fully read)
        self._open = None

    def keycode(self, name):
        return self.d.keysym_to_keycode(XK.string_to_keysym(name))

    def key(self, name, down):
        xtest.fake_input(self.d, X.KeyPress if down else X.KeyRelease, self.keycode(name))
        self.d.flush()

    def click(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        # Out of the field, where the pointer's sprite cannot be taken for
        # the ball.
        xtest.fake_input(self.d, X.MotionNotify, x=WIDTH - 1, y=HEIGHT - 1)
        self.d.flush()

    def _read(self, x, y, w, h):
        image = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        green = image.data[1::4]
        for row in range(h):
            start = (y + row) * WIDTH + x
            self.mirror[start:start + w] = green[row * w:(row + 1) * w]

    def _take(self, event, at):
        a = event.area
        x, y = max(0, a.x), max(0, a.y)
        w, h = min(WIDTH, a.x + a.width) - x, min(HEIGHT, a.y + a.height) - y
        if w <= 0 or h <= 0:
            return
        whole = w * h <= BIG_RECT
        if whole:
            self._read(x, y, w, h)
        else:
            # A whole-screen frame: only what the figures look at, so that
            # reading it does not hold up the events behind it. What lies
            # elsewhere in it is taken as the black field, so that nothing
            # from an earlier frame outlives it.
            blank = bytes(w)
            for row in range(y, y + h):
                self.mirror[row * WIDTH + x:row * WIDTH + x + w] = blank
            for rx, ry, rw, rh in ((WIDTH // 2 - 40, HEIGHT // 2 - 40, 100, 100), (BAT_COLUMN - 8, 0, 16, HEIGHT),
                                   (WIDTH // 2 - 50, FIELD_TOP, 100, 1)):
                x0, y0 = max(x, rx), max(y, ry)
                x1, y1 = min(x + w, rx + rw), min(y + h, ry + rh)
                if x1 > x0 and y1 > y0:
                    self._read(x0, y0, x1 - x0, y1 - y0)
        if self._open is None or at - self._open[0] > FRAME_GAP_NS:
            self._open = (at, [])
            self.frames.append(self._open)
        self._open[1].append((x, y, w, h, whole))

    def watch(self, until_ns, on_frame=None):
        """Takes frames until the given time. on_frame(frame) runs for each
        frame once its rectangles so far have been read, and again if more
        of them come in a later read."""
        fd = self.d.fileno()
        while True:
            left = until_ns - now_ns()
            if left <= 0:
                return
            if not self.d.pending_events():
                select.select([fd], [], [], left / 1e9)
            at = now_ns()
            touched = []
            while self.d.pending_events():
                event = self.d.next_event()
                if event.type == self.d.extension_event.DamageNotify:
                    self._take(event, at)
                    if not touched or touched[-1] is not self.frames[-1]:
                        touched.append(self.frames[-1])
            if on_frame:
                for frame in touched:
                    on_frame(frame)

    # Looking at the mirror, right after a frame came in.
    def ball(self, rects):
        """The ball's centre (x, y) in pixels, from the disc in the frame's
        rectangles, or None where it is not clear of the bats, the sliders
        and other shapes."""
        zx0, zy0, zx1, zy1 = BALL_ZONE
        boxes = [(x, y, x + w, y + h) if whole else (WIDTH // 2 - 40, HEIGHT // 2 - 40, WIDTH // 2 + 60, HEIGHT // 2 + 60)
                 for x, y, w, h, whole in rects]
        # Where the ball was and where it is may come as two rectangles.
        x0, y0 = max(min(b[0] for b in boxes), zx0), max(min(b[1] for b in boxes), zy0)
        x1, y1 = min(max(b[2] for b in boxes), zx1), min(max(b[3] for b in boxes), zy1)
        if x1 <= x0:
            return None
        rows = [r for r in range(y0, y1) if max(self.mirror[r * WIDTH + x0:r * WIDTH + x1]) > 200]
        if not rows or rows[-1] - rows[0] > 15:
            return None
        centre = self._centre(x0, x1, rows[0] - 1, rows[-1] + 2)
        # A disc cut by the zone's side would pull the centre inwards (at the
        # top and the bottom only its height is cut, which the ticks do not
        # count by).
        if centre is None or not zx0 + 8 <= centre[0] <= zx1 - 8:
            return None
        return centre

    @staticmethod
    def in_ball_zone(rects):
        zx0, zy0, zx1, zy1 = BALL_ZONE
        return any(x < zx1 and x + w > zx0 and y < zy1 and y + h > zy0 for x, y, w, h, _whole in rects)

    def _centre(self, x0, x1, y0, y1):
        sx = sy = total = 0.0
        columns = []
        for r in range(max(y0, 0), min(y1, HEIGHT)):
            row = self.mirror[r * WIDTH + x0:r * WIDTH + x1]
            bright = [i for i, v in enumerate(row) if v > 200]
            if bright:
                columns += (bright[0], bright[-1])
            if r in (FIELD_TOP, FIELD_BOTTOM):
                continue  # the grey line under the ball would pull it
            for i, v in enumerate(row):
                if v:
                    sx += v * (x0 + i + 0.5)
                    sy += v * (r + 0.5)
                    total += v
        if not columns or max(columns) - min(columns) > 15 or total == 0:
            return None
        return sx / total, sy / total

    def bat_top(self):
        column = self.mirror[BAT_COLUMN::WIDTH]
        for r in range(FIELD_TOP - 2, FIELD_BOTTOM + 2):
            if column[r] > 200 and r not in (FIELD_TOP, FIELD_BOTTOM):
                return r
        return None

    def field_drawn(self):
        return self.mirror[FIELD_TOP * WIDTH + WIDTH // 2] == 192

    def close(self):
        self.d.close()

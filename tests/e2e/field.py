# SPDX-License-Identifier: MIT
"""The game's geometry in twips, and where a screenshot shows the ball and bats.

Positions on screen are measured to a fraction of a pixel from the
anti-aliased shapes: each pixel's coverage (how much of it the white shape
hides of what lies beneath) weights its place.
"""

import math
import time

import screenshot

TWIPS_PER_INCH = 1440
DEFAULT_DPI = 96
TWIPS_PER_PIXEL = TWIPS_PER_INCH // DEFAULT_DPI
BALL_SIZE = 195
BAT_WIDTH = 105
START_BAT_HEIGHT = 1500
BAT_STEP = 100
BALL_STEP = 100
LINE_GREY = 192
SHORTEST_SCREEN_TWIPS = 4000


def pixel(twips):
    """The pixel row or column that a position in twips falls in, on a
    screen drawn unscaled."""
    return math.floor(twips / TWIPS_PER_PIXEL)


def scale_factor(height_px, dpi=DEFAULT_DPI):
    """Display pixels per pixel of the screen the game sees, where a pixel is
    1440 / dpi twips. The short-screen rule: under 4000 twips, where the
    field would be shorter than the start bats, the screen is seen as 4000
    twips tall. The tall-screen rule: the smallest whole factor for which
    the lower field line, the height in twips minus 2000, fits a 16-bit
    integer."""
    twips = height_px * TWIPS_PER_INCH / dpi
    if twips < SHORTEST_SCREEN_TWIPS:
        return twips / SHORTEST_SCREEN_TWIPS
    factor = 1
    while twips / factor - 2000 > 32767:
        factor += 1
    return factor


def _steps():
    # Sixteen directions 22.5 degrees apart, anticlockwise from rightwards,
    # each named by its angle rounded up; a step is 100 times the unit
    # vector, rounded, with y growing down the screen.
    table = {}
    for k in range(16):
        exact = math.radians(k * 22.5)
        table[math.ceil(k * 22.5)] = (round(BALL_STEP * math.cos(exact)), round(-BALL_STEP * math.sin(exact)) or 0)
    return table


STEPS = _steps()
SERVE_ANGLES = tuple(a for a in STEPS if a not in (90, 270))
RIGHT_BAT_ANGLES = (113, 135, 158, 180, 203, 225, 248)
LEFT_BAT_ANGLES = (68, 45, 23, 0, 338, 315, 293)


def fit_steps(dx, dy, tolerance, angles=STEPS):
    """The (angle, ticks, miss) that explains a displacement in twips as a
    whole number of ball steps in one direction, or None. ticks is at least 1."""
    best = None
    for angle in angles:
        sx, sy = STEPS[angle]
        ticks = round((dx * sx + dy * sy) / (sx * sx + sy * sy))
        if ticks < 1:
            continue
        miss = math.hypot(dx - ticks * sx, dy - ticks * sy)
        if miss <= tolerance and (best is None or miss < best[2]):
            best = (angle, ticks, miss)
    return best


class Field:
    """Where start-up puts everything on a screen of the given pixel size and
    desktop dpi, in the twips the game sees and in the pixels it draws them
    at."""

    def __init__(self, width_px, height_px, dpi=DEFAULT_DPI):
        self.width_px = width_px
        self.height_px = height_px
        self.twips_per_pixel = TWIPS_PER_INCH / dpi
        self.factor = scale_factor(height_px, dpi)
        self.pen = max(1, round(self.factor))  # a line's thickness in pixels: one, unless scaled up
        self.W = width_px * self.twips_per_pixel / self.factor
        self.H = height_px * self.twips_per_pixel / self.factor
        self.top = 500
        self.bottom = round(self.H - 2000)  # halves to even, as the game rounds
        self.line_x0 = 400
        self.line_x1 = self.W - 295
        self.right_bat_left = self.W - 400
        self.left_bat_left = 400
        self.start = (self.W / 2, self.H / 2)
        self.reserve = (self.W / 2, (self.bottom - self.top) / 2)
        # Where the ball tick turns the ball: its top edge 5 twips below the
        # top line, its centre on the bottom line.
        self.top_limit = self.top + 5
        self.bottom_limit = self.bottom - BALL_SIZE / 2
        self.bat_max = self.bottom - self.top
        self.sliders = {
            "Slider1": (self.W - 505 - 1800, self.H - 1800, 1800, 300),
            "Slider2": (400, self.H - 1800, 1800, 300),
            "Slider3": (90, 105, 1800, 300),
        }
        self._line_rows = {self.px(self.top), self.px(self.bottom)}
        self._line_columns = (self.px(self.line_x0), self.px(self.line_x1))

    def px(self, twips):
        """The pixel row or column a place in twips is drawn in."""
        return math.floor(twips * self.factor / self.twips_per_pixel)

    def length(self, twips):
        """A length in twips, in display pixels."""
        return twips * self.factor / self.twips_per_pixel

    def twips(self, pixels):
        return pixels * self.twips_per_pixel / self.factor

    def slider_box(self, name):
        """A slider's box in pixels: x, y, width, height."""
        left, top, width, height = self.sliders[name]
        return (self.px(left), self.px(top), round(self.length(width)), round(self.length(height)))

    def _under(self, x, y):
        """What the canvas shows beneath the shapes at a pixel."""
        if y in self._line_rows and self._line_columns[0] <= x < self._line_columns[1]:
            return LINE_GREY
        return 0

    def look(self, shot):
        """The ball, the bats and everything else that is not black."""
        plane = bytearray(shot.red)
        x0, x1 = self._line_columns
        for y in self._line_rows:
            start = y * shot.width
            plane[start + x0:start + x1] = plane[start + x0:start + x1].replace(bytes([LINE_GREY]), b"\x00")
        scene = Scene()
        for blob in screenshot.blobs(bytes(plane), shot.width):
            if 11 <= blob.width <= 15 and 11 <= blob.height <= 15:
                scene.balls.append(self._measure(blob, shot))
            elif blob.height >= 20 and blob.width <= 10 and self._bat_columns(blob, self.right_bat_left):
                scene.right_bats.append(self._measure(blob, shot))
            elif blob.height >= 20 and blob.width <= 10 and self._bat_columns(blob, self.left_bat_left):
                scene.left_bats.append(self._measure(blob, shot))
            elif any(self._inside(blob, self.slider_box(name)) for name in self.sliders):
                scene.slider_parts.append(blob)
            else:
                scene.others.append(blob)
        return scene

    def _bat_columns(self, blob, left):
        return self.px(left) - 2 <= blob.x0 and blob.x1 <= self.px(left + BAT_WIDTH) + 3

    @staticmethod
    def _inside(blob, box):
        x, y, w, h = box
        return x - 1 <= blob.x0 and blob.x1 <= x + w + 1 and y - 1 <= blob.y0 and blob.y1 <= y + h + 1

    def _measure(self, blob, shot):
        area = sx = sy = 0.0
        rows = {}
        for x, y, value in blob.pixels(shot.red, shot.width):
            under = self._under(x, y)
            coverage = min(1.0, max(0.0, (value - under) / (255 - under)))
            area += coverage
            sx += coverage * (x + 0.5)
            sy += coverage * (y + 0.5)
            rows[y] = rows.get(y, 0.0) + coverage
        return Shape(blob, area, sx / area, sy / area, rows)


class Shape:
    """A white shape on screen; centre in pixels, area in square pixels."""

    def __init__(self, blob, area, cx, cy, rows):
        self.blob = blob
        self.area = area
        self.cx = cx
        self.cy = cy
        self.rows = rows  # coverage summed along each pixel row

    # The ball: 195 twips across.
    @property
    def left(self):
        return self.cx * TWIPS_PER_PIXEL - BALL_SIZE / 2

    @property
    def top(self):
        return self.cy * TWIPS_PER_PIXEL - BALL_SIZE / 2

    @property
    def centre_y(self):
        return self.cy * TWIPS_PER_PIXEL

    # A bat: an upright ellipse. Its ends are too thin and faint to see
    # sharply, so its height comes from where it has narrowed to the width
    # that an ellipse has at nine tenths of the way from its middle to its ends.
    @property
    def bat_height(self):
        widest = max(self.rows.values())
        narrowed = widest * math.sqrt(1 - 0.9 ** 2)
        reach = []
        for direction in (-1, 1):
            y = math.floor(self.cy)
            while self.rows.get(y + direction, 0.0) >= narrowed:
                y += direction
            inner, outer = self.rows[y], self.rows.get(y + direction, 0.0)
            edge = y + 0.5 + direction * (inner - narrowed) / (inner - outer)
            reach.append(abs(edge - self.cy))
        return sum(reach) / 0.9 * TWIPS_PER_PIXEL

    @property
    def bat_left(self):
        return self.cx * TWIPS_PER_PIXEL - BAT_WIDTH / 2

    @property
    def bat_top(self):
        return self.cy * TWIPS_PER_PIXEL - self.bat_height / 2

    @property
    def bat_bottom(self):
        return self.cy * TWIPS_PER_PIXEL + self.bat_height / 2

    def __repr__(self):
        return f"Shape(centre {self.cx:.2f},{self.cy:.2f} px, {self.blob.width}x{self.blob.height} px)"


class Scene:
    def __init__(self):
        self.balls = []
        self.right_bats = []
        self.left_bats = []
        self.slider_parts = []
        self.others = []

    @property
    def ball(self):
        return self.balls[0] if len(self.balls) == 1 else None

    @property
    def right_bat(self):
        return self.right_bats[0] if len(self.right_bats) == 1 else None

    @property
    def left_bat(self):
        return self.left_bats[0] if len(self.left_bats) == 1 else None


def wait_bat_rebound(test, server, layout, game, timeout):
    """Seconds from the start of `game` until the ball's horizontal motion
    turns, which only a bat does; None if it does not within `timeout`."""
    last_x = direction = None
    while time.monotonic() - game.started < timeout:
        test.assertIsNone(game.process.poll(), f"kvelt ended: {game.stderr()!r}")
        shot = server.screenshot()
        ball = layout.look(shot).ball
        if ball is not None:
            if last_x is not None and abs(ball.cx - last_x) > 1:
                now = 1 if ball.cx > last_x else -1
                if direction is not None and now != direction:
                    return shot.taken - game.started
                direction = now
            last_x = ball.cx
        time.sleep(0.03)
    return None

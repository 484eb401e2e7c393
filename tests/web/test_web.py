# SPDX-License-Identifier: MIT
"""The browser build in Chromium, Firefox ESR and WebKitGTK, unpacked from
its zip and served on 127.0.0.1: the picture, the ball, the keys, a slider,
the sound, Escape, device pixel ratios, a page that comes back to the
front, a page that cannot start, the game in a site's iframe, fingers on a
touch screen and gamepads.

Every check runs in each engine (the classes end in the engine's name);
one an engine's driver cannot make is skipped with the reason, so the
output names it. KVELT_WEB_ENGINES picks engines (comma-separated).
"""

import contextlib
import math
import os
import re
import shutil
import tempfile
import time
import unittest
import zipfile

import browser
import field
import screenshot
import webdriver

VIEWPORT = (1280, 720)
BAT_TOLERANCE = 20  # twips: a bat's top and bottom edges are anti-aliased
BALL_TOLERANCE = 12  # twips: within a pixel, measured from coverage

# Put in the page before its own scripts, as a player's browser extensions
# would be: keeps every error the page throws or logs, and watches its
# sound as a player's ears would: every audio context made (and whether a
# key, click or touch had come before) and closed, and an analyser fed with
# whatever reaches the speakers.
WATCH = """
(() => {
  const probe = window.kveltProbe = {made: 0, madeBeforeGesture: 0, closed: 0, peak: 0, heard: 0,
                                     gestures: 0, errors: []};
  // The last context made; not among what the probe reports.
  Object.defineProperty(probe, 'context', {value: null, writable: true, enumerable: false});
  addEventListener('error', e => probe.errors.push('error: ' + e.message), true);
  addEventListener('unhandledrejection', e => probe.errors.push('rejection: ' + e.reason));
  const logError = console.error;
  console.error = function (...args) { probe.errors.push('console: ' + args.join(' ')); logError.apply(console, args); };
  for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart']) {
    addEventListener(type, () => { probe.gestures++; }, true);
  }
  const Base = window.AudioContext || window.webkitAudioContext;
  if (!Base) return;
  class Watched extends Base {
    constructor(...args) {
      super(...args);
      probe.made++;
      if (probe.gestures === 0) probe.madeBeforeGesture++;
      probe.context = this;
      const tap = this.createAnalyser();
      tap.fftSize = 2048;
      this.kveltTap = tap;
      const data = new Float32Array(tap.fftSize);
      setInterval(() => {
        tap.getFloatTimeDomainData(data);
        let peak = 0;
        for (const v of data) peak = Math.max(peak, Math.abs(v));
        probe.peak = Math.max(probe.peak, peak);
        if (peak > 0.01) probe.heard++;
      }, 20);
    }
    close() { probe.closed++; return super.close(); }
  }
  window.AudioContext = Watched;
  window.webkitAudioContext = Watched;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode && target.context.kveltTap) connect.call(this, target.context.kveltTap);
    return result;
  };
})();
"""

# Gamepads as the Gamepad API shows them, in the standard layout, put in
# place of the browser's own before the page's script runs (a page of its own,
# pads.html, as watched.html has WATCH): the test plugs
# them in, presses their buttons, tilts their sticks and pulls them out, and
# the page hears of each coming and going as from real pads. Four slots, as
# Chromium has; `reads` counts the page's looks at them.
PADS = """
(() => {
  const slots = [null, null, null, null];
  const tell = (type, pad) => {
    const event = new Event(type);
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  const pads = window.kveltPads = {
    reads: 0,
    plug(mapping = 'standard') {
      const index = slots.indexOf(null);
      const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
      const pad = {id: 'Test pad ' + index, index, connected: true, mapping, timestamp: performance.now(),
                   axes: [0, 0, 0, 0], buttons, vibrationActuator: null};
      slots[index] = pad;
      tell('gamepadconnected', pad);
      return index;
    },
    pull(index) {
      const pad = slots[index];
      slots[index] = null;
      pad.connected = false;
      tell('gamepaddisconnected', pad);
    },
    press(index, button, down = true) {
      Object.assign(slots[index].buttons[button], {pressed: down, touched: down, value: down ? 1 : 0});
    },
    tilt(index, axis, value) { slots[index].axes[axis] = value; },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: function () { pads.reads++; return slots.slice(); },
  });
})();
"""
PAD_UP, PAD_DOWN, PAD_BACK = 12, 13, 8

STATE = "kveltProbe.context ? kveltProbe.context.state : 'none'"
TWO_FRAMES = "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))"
MESSAGE = "(() => { const m = document.getElementById('message'); " \
          "return m && getComputedStyle(m).display !== 'none' ? m.textContent : ''; })()"

ENGINES = {"Chromium": browser.Browser, "Firefox": webdriver.Firefox, "WebKit": webdriver.WebKit}


def zip_path():
    path = os.environ.get("KVELT_WEB_ZIP")
    if not path:
        zips = [n for n in os.listdir("build-web") if n.endswith("-web.zip")] if os.path.isdir("build-web") else []
        if len(zips) != 1:
            raise RuntimeError(f"expected one zip in build-web, found {zips}; run script/web")
        path = os.path.join("build-web", zips[0])
    return path


def page_name(folder):
    """The zip's page: index.html, where game sites look for it."""
    return "index.html" if os.path.exists(os.path.join(folder, "index.html")) else "kvelt.html"


def with_watch(folder, name="watched.html", extra=""):
    """A copy of the zip's page with WATCH, and `extra` after it, as its
    first script."""
    with open(os.path.join(folder, page_name(folder))) as f:
        text = f.read()
    text = text.replace("<head>", "<head>\n<script>" + WATCH + extra + "</script>", 1)
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
    return name


def unpacked_zip():
    folder = tempfile.mkdtemp(prefix="kvelt-web-")
    with zipfile.ZipFile(zip_path()) as z:
        z.extractall(folder)
    with_watch(folder)
    with_watch(folder, "pads.html", PADS)
    return folder


_sound_server = None


def sound_env():
    """The environment of a browser playing through a private PipeWire with
    a null sink, started once for the run: Firefox's audio context never
    settles its resume() without a sound server."""
    global _sound_server
    if _sound_server is None:
        from test_sound_server import SoundServer  # the desktop tests' own
        folder = tempfile.mkdtemp(prefix="kvelt-web-sound-")
        _sound_server = SoundServer(folder)
    return dict(os.environ, **_sound_server.env)


def tearDownModule():
    if _sound_server is not None:
        for process in reversed(_sound_server.processes):
            if process.poll() is None:
                process.terminate()
                process.wait(10)
        shutil.rmtree(_sound_server.folder, ignore_errors=True)


class WebTestCase(unittest.TestCase):
    engine = None  # set in each engine's copy of the class

    @classmethod
    def setUpClass(cls):
        cls.folder = unpacked_zip()
        cls.server = browser.Server(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def cannot(self, reason, *engines):
        """Skips the test, naming why, in these engines."""
        if self.engine in engines:
            self.skipTest(f"{self.engine}: {reason}")

    def launch(self, width=VIEWPORT[0], height=VIEWPORT[1], ratio=1):
        """A fresh browser of the test's engine with its viewport."""
        try:
            started = ENGINES[self.engine](width, height, ratio,
                                           env=sound_env() if self.engine != "Chromium" else None)
        except NotImplementedError as e:
            self.skipTest(f"{self.engine}: {e}")
        self.browser = started
        self.addCleanup(started.stop)
        return started.page

    def start(self, width=VIEWPORT[0], height=VIEWPORT[1], ratio=1, url=None, touch=False):
        """A fresh browser with the game loaded and its first frame up; with
        `touch`, on a phone's touch screen (Chromium's emulation)."""
        self.page = self.launch(width, height, ratio)
        if touch:
            self.page.phone(width, height)
        self.addCleanup(self.check_no_errors)
        self.page.open(url or self.server.url("watched.html"))
        self.wait_started()
        return self.page

    def wait_started(self):
        self.page.wait_for("typeof Module === 'object' && Module.calledRun === true")
        # Start-up has run and its first frame is on the canvas.
        self.page.wait_for(TWO_FRAMES)
        width, height, ratio = self.page.evaluate("[Module.canvas.width, Module.canvas.height, devicePixelRatio]")
        self.field = field.Field(width, height, 96 * ratio)

    def check_no_errors(self):
        self.assertEqual(self.page.exceptions, [], "exceptions thrown in the page")
        self.assertEqual(self.page.console_errors, [], "errors on the console")
        try:
            errors = self.page.evaluate("window.kveltProbe ? kveltProbe.errors : []")
        except RuntimeError:
            return  # the page went away with the browser
        self.assertEqual(errors, [], "errors in the page")

    def scene(self):
        return self.field.look(self.page.screenshot())

    def ball(self):
        scene = self.scene()
        self.assertEqual(len(scene.balls), 1, "one ball on screen")
        return scene.balls[0]

    def press(self, key, code, virtual_key, seconds=0.1):
        self.page.hold(key, code, virtual_key, seconds)

    def bats(self):
        """Both bats' centres in twips, from one screenshot. The ball passing
        a bat joins it into one shape for a frame or two: then another."""
        for _ in range(5):
            scene = self.scene()
            if scene.left_bat and scene.right_bat:
                return {"left": scene.left_bat.centre_y, "right": scene.right_bat.centre_y}
            time.sleep(0.05)
        self.fail(f"both bats on screen: left {scene.left_bats}, right {scene.right_bats}")

    def assert_moved(self, before, after, moves, what):
        """Each bat moved at least five steps the way `moves` says (-1 up,
        1 down), or stayed put where it says 0."""
        for side, way in moves.items():
            shift = after[side] - before[side]
            if way:
                self.assertGreaterEqual(shift * way, 5 * field.BAT_STEP - BAT_TOLERANCE,
                                        f"{what}: {side} bat moved {shift:.0f} twips")
            else:
                self.assertAlmostEqual(shift, 0, delta=BAT_TOLERANCE, msg=f"{what}: {side} bat stays put")

    def wheel(self, x, y, delta_y):
        """One notch, as the engine's driver or the X server sends it."""
        if self.engine == "WebKit":
            # WebKit's driver sends each notch as a pair, one each way.
            self.page.x_wheel(x, y, delta_y)
        else:
            self.page.wheel(x, y, delta_y)


class Picture(WebTestCase):
    def test_start_up_picture_fills_the_viewport(self):
        page = self.start()
        f = self.field
        shot = page.screenshot()
        screenshot.keep(shot, f"web-start-up-{self.engine}")
        self.assertEqual((shot.width, shot.height), VIEWPORT, "screenshot size")
        self.assertTrue(shot.is_grey(), "every pixel black, grey or white")
        size = page.evaluate("[Module.canvas.width, Module.canvas.height, document.documentElement.scrollWidth,"
                             " document.documentElement.scrollHeight]")
        self.assertEqual(size, [*VIEWPORT, *VIEWPORT], "canvas in device pixels, and nothing to scroll")
        for row in (f.px(f.top), f.px(f.bottom)):
            self.assertEqual(shot.row(row, f.px(400), f.px(f.W - 295)), bytes([field.LINE_GREY]) * (
                f.px(f.W - 295) - f.px(400)), f"field line on row {row}")
        self.assertEqual(shot.row(0), bytes(shot.width), "top row black: no border")
        scene = f.look(shot)
        self.assertEqual(len(scene.balls), 1, "one ball")
        ball = scene.balls[0]
        # Served from the centre of the screen: by the screenshot the first
        # ticks may have moved it a few steps from there.
        moved = math.hypot(ball.left - f.start[0], ball.top - f.start[1])
        fit = field.fit_steps(ball.left - f.start[0], ball.top - f.start[1], BALL_TOLERANCE, field.SERVE_ANGLES)
        self.assertTrue(moved < BALL_TOLERANCE or (fit and fit[1] <= 10),
                        f"ball at the centre of the screen or a few serve steps from it: {moved:.0f} twips, {fit}")
        for bat, left in [(scene.right_bat, f.right_bat_left), (scene.left_bat, f.left_bat_left)]:
            self.assertIsNotNone(bat, "bat on screen")
            self.assertAlmostEqual(bat.bat_top, f.H / 2, delta=BAT_TOLERANCE, msg="bat's top")
            self.assertAlmostEqual(bat.bat_bottom - bat.bat_top, field.START_BAT_HEIGHT, delta=2 * BAT_TOLERANCE,
                                   msg="bat's height")
            self.assertLessEqual(abs(bat.blob.x0 - f.px(left)), 1, "bat's left edge")
        self.assertGreater(len(scene.slider_parts), 0, "sliders drawn")

    def test_a_new_viewport_shows_the_same_field_scaled_to_fit(self):
        page = self.start()
        f = self.field
        # Half as wide: the field, read once at start-up, is drawn at half
        # its size, centred on black, as on a desktop whose screen changed.
        if self.engine == "Chromium":
            page.viewport(640, 720)
        else:
            self.browser.width = 640
            self.browser.fit_viewport()
        page.wait_for("Module.canvas.width === 640")
        time.sleep(0.3)
        shot = page.screenshot()
        screenshot.keep(shot, f"web-resized-{self.engine}")
        grey_rows = [y for y in range(shot.height) if shot.row(y).count(field.LINE_GREY) > 200]
        top = (720 - 360) // 2
        expected = [top + math.floor(f.top * 0.5 / 15), top + math.floor(f.bottom * 0.5 / 15)]
        self.assertEqual(grey_rows, expected, "the field lines, drawn at half size and centred")
        self.assertEqual(shot.red[:top * shot.width].count(0), top * shot.width, "black above the field")

    def test_canvas_in_exact_device_pixels_at_any_ratio(self):
        # CSS sizes that are no whole number of device pixels at 1.5, and odd
        # ones at 2: the canvas must still cover the viewport one canvas
        # pixel to one device pixel, or a field line is spread over two
        # dimmer rows.
        for ratio, width, height in [(1, 853, 479), (1.5, 853, 479), (2, 641, 481)]:
            with self.subTest(ratio=ratio):
                if self.engine == "WebKit" and ratio == 1.5:
                    self.skipTest("WebKit: WebKitGTK scales by whole factors only (GDK_SCALE)")
                self.doCleanups()
                page = self.start(width, height, ratio)
                shot = page.screenshot()
                screenshot.keep(shot, f"web-ratio-{ratio}-{self.engine}")
                device = page.evaluate("[Module.canvas.width, Module.canvas.height]")
                self.assertEqual([shot.width, shot.height], device, "the canvas's size: the viewport's in "
                                 "device pixels, as the screenshot has it")
                f = self.field
                rows = {y: shot.row(y).count(field.LINE_GREY) for y in range(shot.height)}
                lines = [y for y, n in rows.items() if n > shot.width // 3]
                self.assertEqual(lines, [f.px(f.top), f.px(f.bottom)], "each field line one full row of its grey")
                for y in lines:
                    for beside in (y - 1, y + 1):
                        self.assertLess(max(shot.row(beside, f.px(400) + 20, f.px(400) + 200)), 40,
                                        f"nothing of the line on row {beside}")
                # Sharp bats, 100 and 7 CSS pixels: solid white across their middle.
                bats = [b for b in screenshot.blobs(shot.red, shot.width) if b.height > 50 * ratio and
                        b.width < 12 * ratio]
                self.assertEqual(len(bats), 2, f"two bats: {bats}")
                for bat in bats:
                    row = shot.row(bat.y0 + bat.height // 2, bat.x0, bat.x1)
                    self.assertGreaterEqual(row.count(255), bat.width - 2, f"sharp bat: {list(row)}")

    def test_ratio_two_draws_in_device_pixels(self):
        page = self.start(800, 600, ratio=2)
        shot = page.screenshot()
        screenshot.keep(shot, f"web-ratio-2-{self.engine}")
        size = page.evaluate("[Module.canvas.width, Module.canvas.height]")
        self.assertEqual([shot.width, shot.height], size, "canvas in device pixels, as on the screen")
        # Firefox's bars may leave the viewport half a CSS pixel short.
        self.assertLessEqual(abs(size[0] - 1600) + abs(size[1] - 1200), 1, f"canvas size {size}")
        # 1500 twips at 1440 / (96 x 2) twips a pixel: 200 pixels, with solid
        # white inside and a rim at most a pixel wide, as drawn one to one.
        bats = [b for b in screenshot.blobs(shot.red, shot.width) if b.height > 150 and b.width < 30]
        self.assertEqual(len(bats), 2, f"two bats: {bats}")
        for bat in bats:
            self.assertLessEqual(abs(bat.height - 200), 2, f"bat height in device pixels: {bat}")
            self.assertLessEqual(abs(bat.width - 14), 2, f"bat width in device pixels: {bat}")
            middle = bat.y0 + bat.height // 2
            row = shot.row(middle, bat.x0, bat.x1)
            self.assertGreaterEqual(row.count(255), bat.width - 2, f"sharp: solid across its middle {list(row)}")


class Play(WebTestCase):
    def test_ball_moves_by_serve_steps(self):
        self.start()
        f = self.field
        seen = []
        # Past the serve's first tick: a ball still at the centre fits no step.
        time.sleep(0.2)
        for _ in range(3):
            ball = self.ball()
            seen.append(field.fit_steps(ball.left - f.start[0], ball.top - f.start[1], BALL_TOLERANCE,
                                        field.SERVE_ANGLES))
            time.sleep(0.3)
        print(f"\nball: (angle, ticks, miss in twips) {seen}")
        self.assertTrue(all(seen), f"every place a whole number of steps of one serve direction: {seen}")
        self.assertEqual(len({s[0] for s in seen}), 1, "one direction")
        ticks = [s[1] for s in seen]
        self.assertEqual(ticks, sorted(set(ticks)), "the ball goes on moving")

    def test_each_key_moves_only_its_bat(self):
        self.start()
        # key, code, virtual key, the bat it moves and which way (-1 up);
        # a German layout swaps Y and Z, a Russian one has no Latin letters.
        cases = [
            ("ArrowUp", "ArrowUp", 38, "right", -1),
            ("ArrowDown", "ArrowDown", 40, "right", 1),
            ("a", "KeyA", 65, "left", -1),
            ("y", "KeyY", 89, "left", 1),
            ("y", "KeyZ", 89, "left", 1),
            ("z", "KeyY", 90, None, 0),
            ("ф", "KeyA", 65, "left", -1),
            ("н", "KeyY", 89, "left", 1),
        ]
        for key, code, virtual_key, moved, way in cases:
            with self.subTest(key=key, code=code):
                before = self.scene()
                if self.engine != "Chromium" and webdriver.KEY_CODES_US.get(key) != code:
                    # WebDriver sends a key's value at its place on a US
                    # layout: other layouts through the X server's own.
                    self.page.x_layout_key(key, code, 0.2)
                else:
                    self.press(key, code, virtual_key, 0.2)
                time.sleep(0.1)
                after = self.scene()
                for side in ("right", "left"):
                    shift = getattr(after, f"{side}_bat").bat_top - getattr(before, f"{side}_bat").bat_top
                    if side == moved:
                        self.assertGreaterEqual(shift * way, 5 * field.BAT_STEP - BAT_TOLERANCE,
                                                f"{side} bat moved {shift} twips")
                    else:
                        self.assertAlmostEqual(shift, 0, delta=BAT_TOLERANCE, msg=f"{side} bat stays put")
        # The game's keys never scroll the page or reach the browser; other
        # keys do.
        self.assertEqual(self.page.evaluate("[scrollX, scrollY]"), [0, 0], "page scrolled")
        for key, code, taken in [("ArrowUp", "ArrowUp", True), ("PageDown", "PageDown", False)]:
            kept = self.page.evaluate(f"window.dispatchEvent(new KeyboardEvent('keydown', {{key: '{key}', "
                                      f"code: '{code}', cancelable: true}}))")
            self.page.evaluate(f"window.dispatchEvent(new KeyboardEvent('keyup', {{key: '{key}', code: '{code}'}}))")
            self.assertEqual(not kept, taken, f"{key}'s default action stopped")

    def test_slider_click_and_wheel_set_the_ball_interval(self):
        page = self.start()
        f = self.field
        x, y, w, h = f.slider_box("Slider3")
        # A click at the track's right end: 100 ms, ten steps a second.
        page.click(x + w - 2, y + h // 2)
        slow = self.steps_per_second(2)
        # Each wheel notch down takes a fiftieth of the range, here 1 ms, off
        # the interval: 40 notches, 60 ms. Sent apart, so that the browser
        # does not merge them.
        for _ in range(40):
            self.wheel(x + w // 2, y + h // 2, 100)
            time.sleep(0.02)
        fast = self.steps_per_second(2)
        print(f"\nball: {slow:.1f} steps a second after the click, {fast:.1f} after the wheel")
        self.assertAlmostEqual(slow, 10, delta=1.2, msg="steps a second at 100 ms")
        self.assertAlmostEqual(fast, 1000 / 60, delta=2, msg="steps a second at 60 ms")

    def test_slider_drag_sets_a_bat_height(self):
        page = self.start()
        f = self.field
        x, y, w, h = f.slider_box("Slider1")
        # Pressed at the track's left end: the least height, 500 twips.
        page.mouse_press(x + 1, y + h // 2)
        time.sleep(0.1)
        pressed = self.scene().right_bat
        # Dragged past the right end: the field's height.
        for step in range(1, 11):
            page.mouse_move(x + w * step // 10 + 5, y + h // 2, held=True)
        page.mouse_release(x + w + 5, y + h // 2)
        time.sleep(0.1)
        dragged = self.scene().right_bat
        heights = [b.bat_bottom - b.bat_top for b in (pressed, dragged)]
        print(f"\nright bat: {heights[0]:.0f} twips when pressed, {heights[1]:.0f} when dragged")
        self.assertAlmostEqual(heights[0], 500, delta=2 * BAT_TOLERANCE, msg="height at the track's left end")
        self.assertAlmostEqual(heights[1], f.bat_max, delta=2 * BAT_TOLERANCE, msg="height at its right end")

    def steps_per_second(self, seconds):
        """The ball's pace, from its travel between screenshots a few steps
        apart, so that a rebound on the way costs at most a step."""
        travel = 0
        shots = []
        end = time.monotonic() + seconds
        while not shots or time.monotonic() < end:
            shot = self.page.screenshot()
            balls = self.field.look(shot).balls
            if len(balls) == 1:
                shots.append((shot.taken, balls[0]))
            time.sleep(0.15)
        for (_, a), (_, b) in zip(shots, shots[1:]):
            travel += math.hypot(b.left - a.left, b.top - a.top)
        return travel / field.BALL_STEP / (shots[-1][0] - shots[0][0])


class Sound(WebTestCase):
    def test_no_sound_before_the_first_key_then_it_plays(self):
        page = self.start()
        # Longer than any check for a stalled device would wait.
        time.sleep(3)
        probe = page.evaluate("kveltProbe")
        # A context made before the player's first key or click is one the
        # browser holds suspended, with a warning on its console.
        self.assertEqual(probe["made"], 0, "no audio context before the first key")
        self.assertEqual(probe["heard"], 0, "silent before the first key")
        self.press("ArrowUp", "ArrowUp", 38)
        page.wait_for(f"({STATE}) === 'running'", timeout=5)
        # A quiet spell, in which the game lets the context rest; a later
        # sound call must wake it.
        page.wait_for(f"({STATE}) === 'suspended'", timeout=5)
        # The shortest ball interval: serves and wall rebounds come within
        # seconds, each with its pop.
        x, y, w, h = self.field.slider_box("Slider3")
        page.click(x + 1, y + h // 2)
        page.wait_for("kveltProbe.heard > 0", timeout=15)
        probe = page.evaluate("kveltProbe")
        print(f"\nsound: peak {probe['peak']:.2f}, contexts made {probe['made']}, closed {probe['closed']}")
        self.assertEqual((probe["made"], probe["madeBeforeGesture"], probe["closed"]), (1, 0, 0),
                         "one context, made at the first key, never closed")

    def test_sound_starts_with_a_click_too(self):
        page = self.start()
        x, y, w, h = self.field.slider_box("Slider3")
        # The first gesture a click, on the slider: 1 ms, so that pops come.
        page.click(x + 1, y + h // 2)
        page.wait_for("kveltProbe.heard > 0", timeout=15)
        probe = page.evaluate("kveltProbe")
        self.assertEqual((probe["made"], probe["madeBeforeGesture"]), (1, 0), "one context, made at the click")


class Ending(WebTestCase):
    def test_escape_ends_the_game_with_a_notice(self):
        page = self.start()
        self.press("ArrowDown", "ArrowDown", 40)
        page.wait_for("kveltProbe.made === 1", timeout=5)
        self.press("Escape", "Escape", 27)
        text = page.wait_for(MESSAGE, timeout=5)
        self.assertIn("ended", text)
        self.assertIn("reload", text)
        frames = page.evaluate("Module.canvas.style.display")
        self.assertEqual(frames, "none", "the game's canvas is gone")
        self.assertEqual(page.evaluate("kveltProbe.closed"), 1, "the sound ends with the game")
        # The page's keys are the browser's own again.
        handled = page.evaluate("(() => { const e = new KeyboardEvent('keydown', {key: 'ArrowDown', "
                                "code: 'ArrowDown', cancelable: true}); return window.dispatchEvent(e); })()")
        self.assertTrue(handled, "an arrow key no longer taken by the game")


class Touch(WebTestCase):
    def finger_at(self, side, y_twips):
        """A point on the given half of the field, at a height in twips, in
        CSS pixels."""
        x = self.field.W / 4 if side == "left" else self.field.W * 3 / 4
        return self.field.px(x), self.field.px(y_twips)

    TOUCH_ENGINES = "fingers go in through Chromium's touch emulation"

    def test_a_finger_on_each_half_steers_its_bat_and_two_steer_both(self):
        self.cannot(self.TOUCH_ENGINES, "Firefox", "WebKit")
        page = self.start(touch=True)
        bat_height = field.START_BAT_HEIGHT
        for side, other in (("left", "right"), ("right", "left")):
            for way in (-1, 1):
                with self.subTest(side=side, way=way):
                    before = self.bats()
                    # 2000 twips from the bat's centre: it comes 20 steps at
                    # most, and rests once within a quarter of its height.
                    target = before[side] + way * 2000
                    page.touch("touchStart", (1, *self.finger_at(side, target)))
                    time.sleep(0.8)
                    came = self.bats()
                    time.sleep(0.3)
                    rested = self.bats()
                    page.touch("touchEnd")
                    print(f"\n{side} finger {way:+d}: bat centre {came[side]:.0f}, finger {target:.0f}")
                    self.assert_moved(before, came, {side: way, other: 0}, "finger held")
                    self.assertLessEqual(abs(came[side] - target), bat_height / 4 + BAT_TOLERANCE,
                                         "the bat rests within a quarter of its height of the finger")
                    self.assertGreaterEqual(abs(came[side] - target), bat_height / 4 - field.BAT_STEP - BAT_TOLERANCE,
                                            "and stops as soon as it is")
                    self.assert_moved(came, rested, {side: 0, other: 0}, "bat at rest under the finger")
        # One finger on each half at once, above the field and below it.
        before = self.bats()
        left, right = self.finger_at("left", 0), self.finger_at("right", self.field.bottom)
        page.touch("touchStart", (1, *left))
        page.touch("touchStart", (1, *left), (2, *right))
        time.sleep(0.5)
        after = self.bats()
        page.touch("touchEnd", (2, *right))
        page.touch("touchEnd")
        self.assert_moved(before, after, {"left": -1, "right": 1}, "two fingers")
        # A finger that slides keeps its bat, wherever it goes: down the
        # left half and across into the right one.
        before = self.bats()
        page.touch("touchStart", (3, *self.finger_at("left", before["left"])))
        page.touch("touchMove", (3, *self.finger_at("right", self.field.bottom)))
        time.sleep(0.5)
        after = self.bats()
        page.touch("touchEnd")
        self.assert_moved(before, after, {"left": 1, "right": 0}, "a sliding finger")
        self.assertEqual(page.evaluate("[scrollX, scrollY, visualViewport.scale]"), [0, 0, 1],
                         "nothing scrolled or zoomed")

    def test_a_touch_lets_the_sound_start_and_a_finger_works_a_slider(self):
        self.cannot(self.TOUCH_ENGINES, "Firefox", "WebKit")
        page = self.start(touch=True)
        time.sleep(1)
        self.assertEqual(page.evaluate("kveltProbe.made"), 0, "no sound before any touch")
        # A tap on the field.
        point = self.finger_at("left", self.field.H / 2)
        page.touch("touchStart", (1, *point))
        page.touch("touchEnd")
        page.wait_for(f"({STATE}) === 'running'", timeout=5)
        # A finger pressed on the right bat's slider at its left end, the
        # least height, then dragged past its right end, the field's height.
        x, y, w, h = self.field.slider_box("Slider1")
        page.touch("touchStart", (1, x + 1, y + h // 2))
        time.sleep(0.1)
        pressed = self.scene().right_bat
        for step in range(1, 11):
            page.touch("touchMove", (1, x + w * step // 10 + 5, y + h // 2))
        page.touch("touchEnd")
        time.sleep(0.1)
        dragged = self.scene().right_bat
        heights = [b.bat_bottom - b.bat_top for b in (pressed, dragged)]
        print(f"\nright bat: {heights[0]:.0f} twips when pressed, {heights[1]:.0f} when dragged")
        self.assertAlmostEqual(heights[0], 500, delta=2 * BAT_TOLERANCE, msg="height at the track's left end")
        self.assertAlmostEqual(heights[1], self.field.bat_max, delta=2 * BAT_TOLERANCE, msg="height at its right end")
        probe = page.evaluate("kveltProbe")
        self.assertEqual((probe["made"], probe["madeBeforeGesture"]), (1, 0), "one context, made at the tap")

    def test_a_phone_upright_or_sideways_shows_its_field_and_keeps_still(self):
        self.cannot(self.TOUCH_ENGINES, "Firefox", "WebKit")
        for width, height in ((360, 640), (640, 360)):
            with self.subTest(width=width, height=height):
                self.doCleanups()
                page = self.start(width, height, touch=True)
                f = self.field
                shot = page.screenshot()
                screenshot.keep(shot, f"web-phone-{width}x{height}")
                self.assertEqual((shot.width, shot.height), (width, height), "screenshot size")
                grey_rows = [y for y in range(shot.height) if shot.row(y).count(field.LINE_GREY) > width // 2]
                self.assertEqual(grey_rows, [f.px(f.top), f.px(f.bottom)], "the field lines where the rules put them")
                scene = f.look(shot)
                self.assertIsNotNone(scene.left_bat, "left bat")
                self.assertIsNotNone(scene.right_bat, "right bat")
                self.assertGreater(len(scene.slider_parts), 0, "sliders drawn")
                # A finger dragged across the page and a pinch: the page
                # neither scrolls nor zooms.
                page.touch("touchStart", (1, width // 2, height // 2))
                for step in range(1, 6):
                    page.touch("touchMove", (1, width // 2, height // 2 - 30 * step))
                page.touch("touchEnd")
                page.touch("touchStart", (1, width // 2 - 10, height // 2), (2, width // 2 + 10, height // 2))
                for step in range(1, 10):
                    page.touch("touchMove", (1, width // 2 - 10 - 15 * step, height // 2),
                               (2, width // 2 + 10 + 15 * step, height // 2))
                page.touch("touchEnd")
                time.sleep(0.3)
                self.assertEqual(page.evaluate("[scrollX, scrollY, visualViewport.scale, "
                                               "document.getSelection().toString()]"), [0, 0, 1, ""],
                                 "nothing scrolled, zoomed or selected")
                if width < height:
                    self.check_fingers_on_a_turned_phone(width, height)

    def check_fingers_on_a_turned_phone(self, width, height):
        """Turned sideways during the game, the phone shows the field read at
        start-up scaled to fit, centred; a finger still plays the bat of its
        half of that field."""
        page = self.page
        page.phone(height, width)
        page.wait_for(f"Module.canvas.width === {height}")
        time.sleep(0.3)
        fit = width / height
        left = (height - round(width * fit)) // 2
        frame_width = width * fit

        def bats():
            shot = page.screenshot()
            screenshot.keep(shot, "web-phone-turned")
            found = sorted((b for b in screenshot.blobs(shot.red, shot.width) if b.height > 30 and b.width < 8),
                           key=lambda b: b.x0)
            self.assertEqual(len(found), 2, f"two bats on the turned phone: {found}")
            return [(b.y0 + b.y1) / 2 for b in found]

        def fingers(left_y, right_y, seconds):
            a, b = (1, left + frame_width / 4, left_y), (2, left + frame_width * 3 / 4, right_y)
            page.touch("touchStart", a)
            page.touch("touchStart", a, b)
            time.sleep(seconds)
            page.touch("touchEnd")

        # Both bats brought to the middle of the field first, clear of its
        # lines, then one finger above the field and one below it.
        middle = self.field.length((self.field.top + self.field.bottom) / 2) * fit
        fingers(middle, middle, 1.2)
        before = bats()
        fingers(0, width - 1, 0.4)
        after = bats()
        scaled_step = field.BAT_STEP / field.TWIPS_PER_PIXEL * fit
        print(f"\nturned phone: bats' centres from {before} to {after} (pixels)")
        self.assertLessEqual(after[0] - before[0], -5 * scaled_step, "the left bat up")
        self.assertGreaterEqual(after[1] - before[1], 5 * scaled_step, "the right bat down")


class Gamepads(WebTestCase):
    def hold_pad(self, index, button, seconds=0.3):
        self.page.evaluate(f"kveltPads.press({index}, {button})")
        time.sleep(seconds)
        self.page.evaluate(f"kveltPads.press({index}, {button}, false)")
        time.sleep(0.1)

    def test_first_pad_plays_left_second_right_and_a_freed_side_goes_to_the_next(self):
        page = self.start(url=self.server.url("pads.html"))
        # No pad: the page looks for one about once a second, not every pass.
        reads = page.evaluate("kveltPads.reads")
        time.sleep(3)
        idle_reads = page.evaluate("kveltPads.reads") - reads
        self.assertLessEqual(idle_reads, 5, "pads looked for at most once a second while none is there")
        # Plugged in during the game, one after another; each d-pad moves
        # only its own pad's bat, and a third pad moves nothing.
        steps = [
            ("plug", 0, None),
            ("first pad up", 0, PAD_UP, {"left": -1, "right": 0}),
            ("plug", 1, None),
            ("second pad down", 1, PAD_DOWN, {"left": 0, "right": 1}),
            ("first pad down", 0, PAD_DOWN, {"left": 1, "right": 0}),
            ("plug", 2, None),
            ("third pad up", 2, PAD_UP, {"left": 0, "right": 0}),
            ("pull", 0, None),
            ("third pad, now left, up", 2, PAD_UP, {"left": -1, "right": 0}),
            ("second pad up", 1, PAD_UP, {"left": 0, "right": -1}),
        ]
        for what, index, button, *moves in steps:
            if what in ("plug", "pull"):
                if what == "plug":
                    self.assertEqual(page.evaluate("kveltPads.plug()"), index, "pad slot")
                else:
                    page.evaluate(f"kveltPads.pull({index})")
                time.sleep(0.1)
                continue
            with self.subTest(what):
                before = self.bats()
                self.hold_pad(index, button)
                self.assert_moved(before, self.bats(), moves[0], what)
        # While pads are there, they are read at every pass.
        reads = page.evaluate("kveltPads.reads")
        time.sleep(1)
        self.assertGreater(page.evaluate("kveltPads.reads") - reads, 20, "pads read at every pass")
        # Pulled out while its d-pad is held: the bat stops.
        page.evaluate(f"kveltPads.press(1, {PAD_DOWN})")
        time.sleep(0.2)
        page.evaluate("kveltPads.pull(1)")
        time.sleep(0.1)
        before = self.bats()
        time.sleep(0.4)
        self.assert_moved(before, self.bats(), {"left": 0, "right": 0}, "pulled out while held")
        # A pad of another layout is left alone.
        index = page.evaluate("kveltPads.plug('')")
        before = self.bats()
        self.hold_pad(index, PAD_DOWN)
        self.hold_pad(index, PAD_BACK)
        self.assert_moved(before, self.bats(), {"left": 0, "right": 0}, "a pad of no standard layout")

    def test_stick_moves_past_its_dead_zone_and_never_jitters(self):
        page = self.start(url=self.server.url("pads.html"))
        page.evaluate("kveltPads.plug()")
        # The tilt the stick is at before the step, the tilts it then
        # wobbles between, and how the left bat moves meanwhile.
        steps = [
            ("resting a little down", 0, [0.25], 0),
            ("wobbling at the edge of the dead zone", 0, [0.2, 0.45], 0),
            ("eased back from a full tilt, still past the release point", -0.9, [-0.4, -0.35], -1),
            ("back to rest", -0.9, [-0.1, 0.2], 0),
            ("tilted down", 0, [0.9], 1),
        ]
        for what, pre, tilts, way in steps:
            with self.subTest(what):
                page.evaluate(f"kveltPads.tilt(0, 1, {pre})")
                time.sleep(0.1)
                wobble = ",".join(map(str, tilts))
                page.evaluate(f"(() => {{ const t = [{wobble}]; let i = 0; kveltPads.tilt(0, 1, t[0]); "
                              "window.kveltWobble = setInterval(() => kveltPads.tilt(0, 1, t[i++ % t.length]), 7); "
                              "})()")
                before = self.bats()
                time.sleep(0.4)
                after = self.bats()
                page.evaluate("clearInterval(kveltWobble)")
                self.assert_moved(before, after, {"left": way, "right": 0}, what)

    def test_back_ends_the_game_as_escape_does(self):
        page = self.start(url=self.server.url("pads.html"))
        page.evaluate("kveltPads.plug()")
        time.sleep(0.1)
        page.evaluate(f"kveltPads.press(0, {PAD_BACK})")
        self.assertIn("ended", page.wait_for(MESSAGE, timeout=5))
        self.assertEqual(page.evaluate("Module.canvas.style.display"), "none", "the game's canvas is gone")


class HiddenPage(WebTestCase):
    def test_page_back_in_front_goes_on_at_once(self):
        self.cannot("its driver has no way to hold the page's script still as a hidden tab's is", "Firefox",
                    "WebKit")
        page = self.start()
        before = self.ball()
        # Another tab in front, and the page's script held still for three
        # seconds, 75 ticks' worth at 40 ms: a hidden tab gets no animation
        # frames and its timers are held back. (Headless Chromium never
        # reports a tab behind another as hidden, and keeps its timers
        # running; the debugger holds them.)
        other = page.call("Target.createTarget", url="about:blank")["targetId"]
        page.call("Target.activateTarget", targetId=other)
        page.call("Debugger.enable")
        page.call("Debugger.pause")
        time.sleep(3)
        back = time.monotonic()
        page.call("Debugger.resume")
        page.call("Target.closeTarget", targetId=other)
        page.evaluate(TWO_FRAMES)
        answered = time.monotonic() - back
        after = self.ball()
        steps = math.hypot(after.left - before.left, after.top - before.top) / field.BALL_STEP
        print(f"\nback in front: two frames after {answered * 1000:.0f} ms; the ball {steps:.1f} steps on")
        self.assertLess(answered, 0.2, "the page answers within 200 ms")
        self.assertLess(steps, 30, "no burst of replayed ticks")
        time.sleep(0.5)
        later = self.ball()
        self.assertGreater(math.hypot(later.left - after.left, later.top - after.top), 50, "the ball goes on")


class Starting(WebTestCase):
    def test_a_page_that_cannot_start_names_the_file(self):
        # The page with one of its files missing, as a host missing a file
        # serves it, or refused, as a host whose rules forbid it does.
        self.page = self.launch()
        cases = [("missing", "kvelt.wasm"), ("missing", "kvelt.data"), ("missing", "kvelt.js"),
                 ("refused", "kvelt.wasm")]
        for how, name in cases:
            with self.subTest(how=how, file=name):
                folder = os.path.join(self.folder, f"{how}-{name}")
                os.makedirs(folder, exist_ok=True)
                for kept in ("watched.html", "kvelt.js", "kvelt.wasm", "kvelt.data"):
                    if how == "refused" or kept != name:
                        shutil.copy(os.path.join(self.folder, kept), folder)
                with browser.Server(folder, refuse=[name] if how == "refused" else ()) as server:
                    self.page.open(server.url("watched.html"))
                    text = self.page.wait_for(MESSAGE, timeout=15)
                print(f"\n{how} {name}: the page says: {text}")
                self.assertTrue(text.startswith("Kvelt cannot start"), text)
                self.assertIn(name, text, "the file named")

    def test_a_slow_load_shows_it_is_loading(self):
        folder = os.path.join(self.folder, "slow")
        os.makedirs(folder, exist_ok=True)
        for name in ("watched.html", "kvelt.js", "kvelt.wasm", "kvelt.data"):
            shutil.copy(os.path.join(self.folder, name), folder)
        with browser.Server(folder, slow={"kvelt.wasm": 3}) as server:
            self.page = self.launch()
            self.addCleanup(self.check_no_errors)
            began = time.monotonic()
            self.page.open(server.url("watched.html"))
            text = self.page.wait_for(MESSAGE, timeout=3)
            shown = time.monotonic() - began
            print(f"\nafter {shown:.1f} s the page says: {text}")
            self.assertLess(shown, 2.5, "something on the page before the slow file comes")
            self.assertIn("Loading", text)
            self.wait_started()
            self.assertEqual(self.page.evaluate(MESSAGE), "", "the notice gone once the game runs")

    def test_opened_from_disk_says_to_serve_the_folder(self):
        self.page = self.launch()
        self.page.open("file://" + os.path.join(self.folder, "watched.html"))
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            text = self.page.evaluate(MESSAGE)
            if text:
                break
            if self.page.evaluate("typeof Module === 'object' && Module.calledRun === true"):
                # An engine that lets a page from disk read its own folder
                # plays it; nothing to say then.
                self.skipTest(f"{self.engine}: plays the page from disk")
            time.sleep(0.1)
        print(f"\nfrom disk the page says: {text}")
        self.assertIn("from disk", text)
        self.assertIn("python3 -m http.server", text, "the one-line command to serve the folder")
        # The files' own failures, and nothing else: no service worker asked
        # for where there can be none.
        errors = self.page.evaluate("kveltProbe.errors")
        self.assertEqual([e for e in errors if "service" in e.lower()], [], errors)
        # Failures the page has told the player about are its own, not
        # uncaught on the console as a fault of the page.
        self.assertEqual(self.page.exceptions, [], "uncaught in the page")


# A game site's page: taller than its window, the game in an iframe.
SITE = """<!doctype html>
<html><head><meta charset="utf-8"><title>A game site</title></head>
<body style="margin: 0; height: 4000px; background: #123; color: #fff">
<p style="margin: 0; height: 40px">A game site</p>
<iframe id="game" src="watched.html" width="640" height="400" style="border: 0; display: block; margin-left: 40px">
</iframe></body></html>
"""
FRAME = "document.getElementById('game').contentWindow"
PROMPT = (f"(() => {{ const d = {FRAME}.document; return [...d.body.querySelectorAll('*')].some(e => "
          f"/click to play/i.test(e.textContent) && e.children.length === 0 && e.getClientRects().length > 0 && "
          f"getComputedStyle(e).visibility !== 'hidden'); }})()")


class Site(WebTestCase):
    def test_in_a_sites_iframe(self):
        with open(os.path.join(self.folder, "site.html"), "w") as f:
            f.write(SITE)
        self.page = page = self.launch()
        self.addCleanup(self.check_no_errors)
        page.open(self.server.url("site.html"))
        page.wait_for(f"{FRAME}.Module && {FRAME}.Module.calledRun === true")
        page.wait_for(f"{FRAME}.eval({TWO_FRAMES!r})")
        ratio = page.evaluate("devicePixelRatio")
        size = page.evaluate(f"[{FRAME}.Module.canvas.width, {FRAME}.Module.canvas.height]")
        game = field.Field(*size, 96 * ratio)
        # The frame's top left corner on the site's page, in CSS pixels.
        x0, y0 = 40, 40
        # Each a subtest, so that one fault does not hide the next.
        with self.subTest("the canvas fills the frame"):
            self.assertEqual(size, [round(640 * ratio), round(400 * ratio)])
        with self.subTest("says to click to play while it has no focus"):
            self.assertTrue(page.evaluate(PROMPT))
        with self.subTest("the wheel steps the slider, and only it"):
            x, y, w, h = game.slider_box("Slider3")
            slider = self.frame_shot(x0, y0, *size)
            for _ in range(5):
                self.wheel(x0 + (x + w // 2) / ratio, y0 + (y + h // 2) / ratio, 100)
                time.sleep(0.05)
            time.sleep(0.3)
            self.assertEqual(page.evaluate("[scrollX, scrollY]"), [0, 0], "the site's page kept still by the wheel")
            moved = self.frame_shot(x0, y0, *size)
            box = [(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w)]
            self.assertNotEqual([slider.red[yy * slider.width + xx] for xx, yy in box],
                                [moved.red[yy * moved.width + xx] for xx, yy in box], "the wheel stepped the slider")
        # Where the wheel did scroll the site, back to where the frame was.
        page.evaluate("scrollTo(0, 0)")
        page.click(x0 + 320, y0 + 200)
        with self.subTest("a click gives it the keyboard"):
            page.wait_for(f"{FRAME}.document.hasFocus()", timeout=5)
            page.wait_for(f"!({PROMPT})", timeout=5)
        with self.subTest("its keys reach the game and keep the site's page still"):
            before = self.frame_scene(game, x0, y0)
            self.press("ArrowUp", "ArrowUp", 38, 0.3)
            time.sleep(0.1)
            after = self.frame_scene(game, x0, y0)
            # In a frame this short the bat starts on the lower line: up it goes.
            self.assertGreater(before.right_bat.bat_top - after.right_bat.bat_top,
                               5 * field.BAT_STEP - BAT_TOLERANCE, "the key reached the game")
            self.assertEqual(page.evaluate("[scrollX, scrollY]"), [0, 0], "the site's page kept still by the keys")
        with self.subTest("a finger on the game moves nothing around it"):
            if self.engine != "Chromium":
                self.skipTest(f"{self.engine}: touch is driven in Chromium only, through its touch emulation")
            # On the site's own text the same swipe scrolls it: the swipe works.
            page.swipe(20, 400, -200)
            time.sleep(0.5)
            control = page.evaluate("scrollY")
            page.evaluate("scrollTo(0, 0)")
            page.swipe(x0 + 320, y0 + 300, -200)
            time.sleep(0.5)
            self.assertEqual((control > 0, page.evaluate("[scrollX, scrollY]")), (True, [0, 0]),
                             "the site scrolled by a swipe on its text, not by one on the game")

    def frame_shot(self, x0, y0, width, height):
        """The frame's part of a screenshot of the site's page."""
        shot = self.page.screenshot()
        ratio = self.page.evaluate("devicePixelRatio")
        left, top = round(x0 * ratio), round(y0 * ratio)
        planes = [b"".join(plane[(top + y) * shot.width + left:(top + y) * shot.width + left + width]
                           for y in range(height)) for plane in (shot.red, shot.green, shot.blue)]
        return screenshot.Shot(width, height, *planes, shot.taken)

    def frame_scene(self, game, x0, y0):
        return game.look(self.frame_shot(x0, y0, game.width_px, game.height_px))


class Offline(WebTestCase):
    def test_a_second_visit_plays_with_no_network(self):
        folder = tempfile.mkdtemp(prefix="kvelt-web-offline-")
        self.addCleanup(shutil.rmtree, folder, True)
        with zipfile.ZipFile(zip_path()) as z:
            z.extractall(folder)
        server = browser.Server(folder)
        self.addCleanup(server.stop)
        self.page = page = self.launch()
        self.addCleanup(self.check_no_errors)
        # The folder's own address, as a site links to it.
        page.open(server.url(""))
        self.wait_started()
        kept = page.wait_for("navigator.serviceWorker.ready.then(r => caches.keys()).then(k => k.length > 0 && "
                             "caches.open(k[0]).then(c => c.keys()).then(r => r.length))", timeout=15)
        print(f"\n{kept} files kept for offline play")
        server.stop()
        page.open(server.url(""))
        self.wait_started()
        self.assertEqual(page.evaluate(MESSAGE), "", "nothing said in place of the game")
        self.assertEqual(len(self.ball_and_bats()), 3, "the game on screen with no network")

    def ball_and_bats(self):
        scene = self.scene()
        return scene.balls + scene.right_bats + scene.left_bats

    def test_no_worker_where_none_is_allowed(self):
        # A frame sandboxed without its own origin gets no service worker,
        # and may not even ask for one; nor may it read the site's files
        # (they are another origin's to it), so the game cannot start
        # there: the page must say so in plain words, not break.
        with open(os.path.join(self.folder, "sandboxed.html"), "w") as f:
            f.write(SITE.replace('<iframe id="game"', '<iframe id="game" sandbox="allow-scripts"'))
        self.page = page = self.launch()
        page.open(self.server.url("sandboxed.html"))
        deadline = time.monotonic() + 15
        text = ""
        while not text and time.monotonic() < deadline:
            time.sleep(0.1)
            with contextlib.suppress(RuntimeError):  # the frame's document not there yet
                text = page.evaluate_in_frame(MESSAGE)
        print(f"\nin a sandboxed frame the page says: {text}")
        self.assertIn("sandbox", text)
        self.assertIn("allow-same-origin", text)

class Zip(unittest.TestCase):
    def test_the_page_is_index_html(self):
        with zipfile.ZipFile(zip_path()) as z:
            names = z.namelist()
        self.assertIn("index.html", names, "game sites open the zip's index.html")


def make_engine_classes():
    """Each test class once per engine, named for it."""
    wanted = os.environ.get("KVELT_WEB_ENGINES")
    engines = wanted.split(",") if wanted else list(ENGINES)
    for base in WebTestCase.__subclasses__():
        for engine in engines:
            name = f"{base.__name__}{engine}"
            globals()[name] = type(name, (base,), {"engine": engine, "__module__": __name__})
        del globals()[base.__name__]


make_engine_classes()

# SPDX-License-Identifier: MIT
"""The browser build in headless Chromium, unpacked from its zip and served
on 127.0.0.1: the picture, the ball, the keys, a slider, the sound, Escape,
a device pixel ratio of 2 and a page that comes back to the front."""

import math
import os
import shutil
import tempfile
import time
import unittest
import zipfile

import browser
import field
import screenshot

VIEWPORT = (1280, 720)
BAT_TOLERANCE = 20  # twips: a bat's top and bottom edges are anti-aliased
BALL_TOLERANCE = 12  # twips: within a pixel, measured from coverage

# Watches the page's sound from inside it, as a player's ears would from
# outside: every audio context made and closed, each starting suspended as a
# player's browser starts a page's sound until the first key or click, and
# an analyser fed with whatever reaches the speakers.
SOUND_PROBE = """
(() => {
  const probe = window.kveltProbe = {made: 0, closed: 0, peak: 0, heard: 0};
  const Base = window.AudioContext;
  class Watched extends Base {
    constructor(...args) {
      super(...args);
      probe.made++;
      this.suspend();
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

STATE = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"


def unpacked_zip():
    path = os.environ.get("KVELT_WEB_ZIP")
    if not path:
        zips = [n for n in os.listdir("build-web") if n.endswith("-web.zip")] if os.path.isdir("build-web") else []
        if len(zips) != 1:
            raise RuntimeError(f"expected one zip in build-web, found {zips}; run script/web")
        path = os.path.join("build-web", zips[0])
    folder = tempfile.mkdtemp(prefix="kvelt-web-")
    with zipfile.ZipFile(path) as z:
        z.extractall(folder)
    return folder


class WebTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = unpacked_zip()
        cls.server = browser.Server(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def start(self, width=VIEWPORT[0], height=VIEWPORT[1], ratio=1, before_load=None):
        """A fresh browser with the game loaded and its first frame up."""
        self.chromium = browser.Browser(width, height)
        self.addCleanup(self.chromium.stop)
        self.page = self.chromium.page()
        self.addCleanup(self.page.close)
        self.addCleanup(self.check_no_exceptions)
        self.page.open(self.server.url("kvelt.html"), width, height, ratio, before_load)
        self.page.wait_for("typeof Module === 'object' && Module.calledRun === true")
        # Start-up has run and its first frame is on the canvas.
        self.page.wait_for("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")
        self.field = field.Field(round(width * ratio), round(height * ratio), 96 * ratio)
        return self.page

    def check_no_exceptions(self):
        self.assertEqual(self.page.exceptions, [], "exceptions thrown in the page")
        self.assertEqual(self.page.console_errors, [], "errors on the console")

    def scene(self):
        return self.field.look(self.page.screenshot())

    def ball(self):
        scene = self.scene()
        self.assertEqual(len(scene.balls), 1, "one ball on screen")
        return scene.balls[0]

    def press(self, key, code, virtual_key, seconds=0.1):
        self.page.hold(key, code, virtual_key, seconds)


class Picture(WebTestCase):
    def test_start_up_picture_fills_the_viewport(self):
        page = self.start()
        f = self.field
        shot = page.screenshot()
        screenshot.keep(shot, "web-start-up")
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
        self.assertTrue(moved < BALL_TOLERANCE or (fit and fit[1] <= 6),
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
        page.call("Emulation.setDeviceMetricsOverride", width=640, height=720, deviceScaleFactor=1, mobile=False)
        page.wait_for("Module.canvas.width === 640")
        time.sleep(0.3)
        shot = page.screenshot()
        screenshot.keep(shot, "web-resized")
        grey_rows = [y for y in range(shot.height) if shot.row(y).count(field.LINE_GREY) > 200]
        top = (720 - 360) // 2
        expected = [top + math.floor(f.top * 0.5 / 15), top + math.floor(f.bottom * 0.5 / 15)]
        self.assertEqual(grey_rows, expected, "the field lines, drawn at half size and centred")
        self.assertEqual(shot.red[:top * shot.width].count(0), top * shot.width, "black above the field")

    def test_ratio_two_draws_in_device_pixels(self):
        page = self.start(800, 600, ratio=2)
        shot = page.screenshot()
        screenshot.keep(shot, "web-ratio-2")
        self.assertEqual((shot.width, shot.height), (1600, 1200), "screenshot in device pixels")
        self.assertEqual(page.evaluate("[Module.canvas.width, Module.canvas.height]"), [1600, 1200], "canvas size")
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
            page.mouse("mouseWheel", x + w // 2, y + h // 2, deltaX=0, deltaY=100)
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
        page.mouse("mouseMoved", x + 1, y + h // 2)
        page.mouse("mousePressed", x + 1, y + h // 2, buttons=1, button="left", clickCount=1)
        time.sleep(0.1)
        pressed = self.scene().right_bat
        # Dragged past the right end: the field's height.
        for step in range(1, 11):
            page.mouse("mouseMoved", x + w * step // 10 + 5, y + h // 2, buttons=1)
        page.mouse("mouseReleased", x + w + 5, y + h // 2, button="left", clickCount=1)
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
    def test_sound_waits_for_the_first_key_then_plays(self):
        page = self.start(before_load=SOUND_PROBE)
        # Longer than any check for a stalled device would wait.
        time.sleep(4)
        probe = page.evaluate("kveltProbe")
        self.assertEqual(page.evaluate(STATE), "suspended", "sound suspended before any key")
        self.assertEqual((probe["made"], probe["closed"]), (1, 0), "one audio context, never closed")
        self.assertEqual(probe["heard"], 0, "silent before the first key")
        self.press("ArrowUp", "ArrowUp", 38)
        page.wait_for(f"({STATE}) === 'running'", timeout=2)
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
        self.assertEqual((probe["made"], probe["closed"]), (1, 0), "still the one context")


class Ending(WebTestCase):
    def test_escape_ends_the_game_with_a_notice(self):
        page = self.start(before_load=SOUND_PROBE)
        self.press("Escape", "Escape", 27)
        page.wait_for("document.getElementById('message').style.display === 'block'", timeout=2)
        text = page.evaluate("document.getElementById('message').textContent")
        self.assertIn("ended", text)
        self.assertIn("reload", text)
        frames = page.evaluate("Module.canvas.style.display")
        self.assertEqual(frames, "none", "the game's canvas is gone")
        self.assertEqual(page.evaluate("kveltProbe.closed"), 1, "the sound ends with the game")
        # The page's keys are the browser's own again.
        handled = page.evaluate("(() => { const e = new KeyboardEvent('keydown', {key: 'ArrowDown', "
                                "code: 'ArrowDown', cancelable: true}); return window.dispatchEvent(e); })()")
        self.assertTrue(handled, "an arrow key no longer taken by the game")


    def test_a_page_that_cannot_start_says_why(self):
        # The page without its WebAssembly, as a host missing a file serves it.
        broken = os.path.join(self.folder, "broken")
        os.makedirs(broken, exist_ok=True)
        for name in ("kvelt.html", "kvelt.js", "kvelt.data"):
            shutil.copy(os.path.join(self.folder, name), broken)
        self.chromium = browser.Browser(*VIEWPORT)
        self.addCleanup(self.chromium.stop)
        page = self.chromium.page()
        self.addCleanup(page.close)
        page.open(self.server.url("broken/kvelt.html"), *VIEWPORT)
        page.wait_for("document.getElementById('message').style.display === 'block'", timeout=10)
        text = page.evaluate("document.getElementById('message').textContent")
        print(f"\nthe page says: {text}")
        self.assertTrue(text.startswith("Kvelt cannot start: "), text)


class HiddenPage(WebTestCase):
    def test_page_back_in_front_goes_on_at_once(self):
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
        page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))")
        answered = time.monotonic() - back
        after = self.ball()
        steps = math.hypot(after.left - before.left, after.top - before.top) / field.BALL_STEP
        print(f"\nback in front: two frames after {answered * 1000:.0f} ms; the ball {steps:.1f} steps on")
        self.assertLess(answered, 0.2, "the page answers within 200 ms")
        self.assertLess(steps, 30, "no burst of replayed ticks")
        time.sleep(0.5)
        later = self.ball()
        self.assertGreater(math.hypot(later.left - after.left, later.top - after.top), 50, "the ball goes on")


if __name__ == "__main__":
    unittest.main()

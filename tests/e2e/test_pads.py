# SPDX-License-Identifier: MIT
"""Gamepads: each plays a bat through the game's own keys, attached and
pulled out while the game runs, as SDL presents them (through the stand-in's
virtual joysticks here)."""

import time
import unittest

import field
import kvelt
import stand_in
from stand_in import AXIS_LEFT_Y, BUTTON_BACK, BUTTON_DPAD_DOWN, BUTTON_DPAD_UP

BAT_TOLERANCE = 15  # twips, a pixel
HELD = 0.4  # seconds: 20 bat ticks, 2000 twips
MOVED = 1000  # twips: at least half of that, whatever the machine's load


class Pads(kvelt.GameTestCase):
    SCREEN = (1024, 768)

    def setUp(self):
        super().setUp()
        self.f = field.Field(*self.SCREEN)
        self.pads = stand_in.StandIn()
        self.addCleanup(self.pads.close)
        self.game = self.start_game(env=self.pads.env())
        self.game.wait_window()

    def tops(self):
        scene = self.f.look(self.server.screenshot())
        self.assertTrue(scene.left_bat and scene.right_bat, "both bats on screen")
        return {"left": scene.left_bat.bat_top, "right": scene.right_bat.bat_top}

    def moves(self, press, release=(), seconds=HELD, settle=0.0):
        """How far each bat's top moves while the pads are held as `press`
        says, from `settle` seconds after that for `seconds`, then let go as
        `release` says; checks that neither bat moves once they are let go."""
        if not settle:
            before = self.tops()
        for command in press:
            self.pads.send(command)
        if settle:
            time.sleep(settle)
            before = self.tops()
        time.sleep(seconds)
        for command in release:
            self.pads.send(command)
        time.sleep(0.1)
        after = self.tops()
        time.sleep(0.2)
        later = self.tops()
        for side in after:
            self.assertAlmostEqual(later[side], after[side], delta=BAT_TOLERANCE,
                                   msg=f"{side} bat at rest once {list(press)} is let go")
        return {side: after[side] - before[side] for side in after}

    def assert_moves(self, moved, side, direction, what):
        other = "right" if side == "left" else "left"
        print(f"\n{what}: left bat {moved['left']:+.0f}, right bat {moved['right']:+.0f} twips")
        self.assertGreater(moved[side] * direction, MOVED, f"{what}: the {side} bat moves {direction:+d}")
        self.assertAlmostEqual(moved[other], 0, delta=BAT_TOLERANCE, msg=f"{what}: the {other} bat stays")

    def button(self, pad, button, seconds=HELD):
        return self.moves([f"button {pad} {button} 1"], [f"button {pad} {button} 0"], seconds)

    def test_pads_take_sides_as_they_come_and_go(self):
        self.pads.send("attach first")
        time.sleep(0.2)
        self.assert_moves(self.button("first", BUTTON_DPAD_UP), "left", -1, "first pad's d-pad up")
        self.pads.send("attach second")
        time.sleep(0.2)
        self.assert_moves(self.moves([f"axis second {AXIS_LEFT_Y} 32767"], [f"axis second {AXIS_LEFT_Y} 0"]),
                          "right", 1, "second pad's stick down")
        # The keyboard plays on beside the pads.
        self.assert_moves(self.keys("y"), "left", 1, "Y on the keyboard")

        self.pads.send("detach first")
        # A pad SDL has no mapping for takes no side.
        self.pads.send("attach-unmapped odd")
        time.sleep(0.2)
        self.assert_moves(self.button("second", BUTTON_DPAD_UP), "right", -1, "second pad keeps its side")
        self.pads.send("attach third")
        time.sleep(0.2)
        self.assert_moves(self.button("third", BUTTON_DPAD_DOWN), "left", 1, "third pad on the freed side")
        self.assert_moves(self.button("second", BUTTON_DPAD_DOWN), "right", 1, "second pad still right")

        ignored = [line for line in self.game.stderr().splitlines() if "odd" in line]
        print(f"\nstderr on the pad without a mapping: {ignored}")
        self.assertEqual(len(ignored), 1, "one line on stderr for the pad without a mapping")
        self.assertIn("no mapping", ignored[0])

        pressed = time.monotonic()
        self.pads.send(f"button third {BUTTON_BACK} 1")
        code = self.game.wait_exit(2)
        print(f"Back: exit code {code} after {(time.monotonic() - pressed) * 1000:.0f} ms")
        self.assertEqual(code, 0, "exit code after the third pad's Back")

    def keys(self, key):
        before = self.tops()
        self.server.keydown(key)
        time.sleep(HELD)
        self.server.keyup(key)
        time.sleep(0.1)
        after = self.tops()
        return {side: after[side] - before[side] for side in after}

    def test_the_stick_holds_a_key_only_past_its_dead_zone(self):
        self.pads.send("attach one")
        time.sleep(0.2)
        axis = f"axis one {AXIS_LEFT_Y}"
        still = {"left": 0, "right": 0}
        # (what, the stick's settings in turn, the left bat's direction)
        cases = [
            ("a little off centre", [6000, -6000], 0),
            ("from rest, short of half way", [-12000], 0),
            ("past half way up", [-20000], -1),
            ("past half way, then back to a third", [-20000, -12000], -1),
            ("fully down", [32767], 1),
            ("back within a quarter", [32767, 6000], 0),
        ]
        for what, values, direction in cases:
            with self.subTest(what):
                self.pads.send(f"{axis} 0")
                time.sleep(0.05)
                # What is measured is what the last setting does, from a few
                # ticks after it; those before it lean the stick on the way.
                for value in values[:-1]:
                    self.pads.send(f"{axis} {value}")
                    time.sleep(0.1)
                moved = self.moves([f"{axis} {values[-1]}"], [f"{axis} 0"], settle=0.06)
                if direction:
                    self.assert_moves(moved, "left", direction, f"stick {values}")
                else:
                    print(f"\nstick {values}: left bat {moved['left']:+.0f} twips")
                    for side in still:
                        self.assertAlmostEqual(moved[side], 0, delta=BAT_TOLERANCE,
                                               msg=f"stick {values}: the {side} bat stays")


if __name__ == "__main__":
    unittest.main()

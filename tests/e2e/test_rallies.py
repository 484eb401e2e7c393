# SPDX-License-Identifier: MIT
"""Rallies: bats held level with the ball send it back, with the bounce effect."""

import statistics
import time
import unittest

import capture
import field
import kvelt

# The bat moves 100 twips a bat tick, far faster than the ball climbs, so
# following the ball from screenshots keeps it level with some zone.
DEADBAND = 200
# Screenshots show a frame up to one refresh old, and the sound reaches the
# capture a buffer or two after the tick that plays it.
SLACK = 0.050


class Sighting:
    def __init__(self, ball, taken, sound_before, sound_after):
        self.ball = ball
        self.taken = taken
        # The capture's length around the screenshot, in seconds of sound.
        self.sound_before = sound_before / capture.FRAME_BYTES / capture.RATE
        self.sound_after = sound_after / capture.FRAME_BYTES / capture.RATE


class Rallies(kvelt.GameTestCase):
    SCREEN = (1024, 768)

    def test_bat_level_with_the_ball_sends_it_back_with_the_bounce(self):
        f = field.Field(*self.SCREEN)
        game = self.start_game(sound="capture")
        game.wait_window()
        held = {"right": None, "left": None}
        sightings = []
        turns = []
        deadline = time.monotonic() + 90
        right = None
        while right is None or len(sightings) < right + 5:
            self.assertLess(time.monotonic(), deadline, f"no rebound from the right bat in 90 s; turns {turns}")
            before = game.capture_bytes()
            shot = self.server.screenshot()
            after = game.capture_bytes()
            scene = f.look(shot)
            ball = scene.ball
            self.steer(held, "right", scene.right_bat, ball, "Up", "Down")
            self.steer(held, "left", scene.left_bat, ball, "a", "y")
            if ball is None or (sightings and abs(ball.left - sightings[-1].ball.left) < 3):
                continue
            sightings.append(Sighting(ball, shot.taken, before, after))
            turn = self.turn(f, sightings)
            if turn:
                turns.append(turn)
                if turn[0] == "right" and right is None:
                    right = turn[1]
        for key in held.values():
            if key:
                self.server.keyup(key)

        # The ball's way back from each bat is a zone's direction.
        for side, i in turns:
            zones = field.RIGHT_BAT_ANGLES if side == "right" else field.LEFT_BAT_ANGLES
            fits = [field.fit_steps(b.ball.left - a.ball.left, b.ball.top - a.ball.top, 3, zones)
                    for a, b in zip(sightings[i + 1:i + 4], sightings[i + 2:i + 5])]
            self.assertTrue(any(fits), f"ball leaves the {side} bat in one of its zones' directions")

        windows = [turn_window(sightings, i) for _side, i in turns]
        heard_until = windows[-1][1] + 0.2
        while game.capture_bytes() < heard_until * capture.RATE * capture.FRAME_BYTES:
            self.assertLess(time.monotonic(), deadline + 10, "sound written up to the last rebound")
            time.sleep(0.05)
        sound = capture.Capture(game.capture_path)
        loud = sound.windows()
        bounces = [w for w in loud if w[2] >= capture.BOUNCE_CROSSINGS_MIN and w[0] <= heard_until]
        pops = [w for w in loud if w[2] <= capture.POP_CROSSINGS_MAX and w[0] <= heard_until]
        print(f"\nrebounds from {[side for side, _ in turns]}, sound windows "
              f"{[(round(a, 3), round(b, 3)) for a, b in windows]} s; bounce heard from "
              f"{[round(w[0], 3) for w in bounces[:1]]} s; pitch: bounce "
              f"{statistics.median(w[2] for w in bounces) if bounces else 0:.0f}, pop "
              f"{statistics.median(w[2] for w in pops) if pops else 0:.0f} crossings/s")
        self.assertTrue(bounces, "the bounce is heard")
        self.assertGreaterEqual(bounces[0][0], windows[0][0], "no bounce before the first rebound")
        for (side, _i), (start, end) in zip(turns, windows):
            self.assertTrue(any(start <= w[0] <= end for w in bounces),
                            f"bounce heard between {start:.3f} s and {end:.3f} s, "
                            f"when the ball turned at the {side} bat")
        self.assertGreater(statistics.median(w[2] for w in bounces),
                           2 * statistics.median(w[2] for w in pops), "the bounce is higher than the pop")

    def steer(self, held, side, bat, ball, up, down):
        """Holds the bat's up or down key while the ball is above or below
        its middle; lets go when they are level."""
        if bat is None or ball is None:
            return
        gap = ball.centre_y - (bat.bat_top + bat.bat_bottom) / 2
        wanted = down if gap > DEADBAND else up if gap < -DEADBAND else None
        if wanted != held[side]:
            if held[side]:
                self.server.keyup(held[side])
            if wanted:
                self.server.keydown(wanted)
            held[side] = wanted

    @staticmethod
    def turn(f, sightings):
        """(side, index) when the ball has just turned back at a bat: it went
        towards the bat from sighting index to the next, and away after."""
        if len(sightings) < 3:
            return None
        a, b, c = (s.ball for s in sightings[-3:])
        towards, away = b.left - a.left, c.left - b.left
        if max(abs(towards), abs(away)) > 2000:
            return None  # a serve
        if towards > 0 > away and b.left + field.BALL_SIZE > f.right_bat_left - 1000:
            return ("right", len(sightings) - 3)
        if towards < 0 < away and b.left < f.left_bat_left + field.BAT_WIDTH + 1000:
            return ("left", len(sightings) - 3)
        return None


def turn_window(sightings, i):
    """When, in seconds of captured sound, the ball met the bat: after the
    frame of sighting i and before that of sighting i + 2."""
    return (sightings[i].sound_before - SLACK, sightings[i + 2].sound_after + SLACK)


if __name__ == "__main__":
    unittest.main()

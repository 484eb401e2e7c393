# SPDX-License-Identifier: MIT
"""The ball on the move: whole steps every ball tick, turned back by the field lines."""

import time
import unittest

import field
import kvelt

TOLERANCE = 3  # twips; the ball is measured to within half a twip
# Just off a limit, well inside the measuring error.
LIMIT_SIDE = 0.01


def fit_from(ball, origin):
    """(angle, ticks) that took the ball from origin, (None, 0) if it has not moved."""
    dx, dy = ball.left - origin[0], ball.top - origin[1]
    if abs(dx) <= TOLERANCE and abs(dy) <= TOLERANCE:
        return None, 0
    fit = field.fit_steps(dx, dy, TOLERANCE, angles=field.SERVE_ANGLES)
    return (fit[0], fit[1]) if fit else (None, None)


def wall_ticks(f, top, step_y, ticks):
    """Where `ticks` ball ticks take the ball's top edge, by the field lines'
    rule: each tick takes its step first, then a ball above the top limit or
    below the bottom one is turned and put back on the limit, and then it
    moves by the step it took. Returns the top edge, the y step it leaves and
    the lines met."""
    met = []
    for _ in range(ticks):
        step = step_y
        if top < f.top_limit:
            met.append("top")
            top, step_y = f.top_limit, abs(step_y)
        if top > f.bottom_limit:
            met.append("bottom")
            top, step_y = f.bottom_limit, -abs(step_y)
        top += step
    return top, step_y, met


class MovingBall(kvelt.GameTestCase):
    SCREEN = (2560, 1440)

    def test_ball_moves_whole_steps_at_the_ball_interval(self):
        # At this size the ball meets nothing for over three seconds, so
        # both screenshots show it on its serve's straight line.
        f = field.Field(*self.SCREEN)
        game = self.start_game()
        game.wait_window()
        first = self.server.screenshot()
        time.sleep(max(0.0, 1.0 - (time.monotonic() - first.taken)))
        second = self.server.screenshot()
        a, b = f.look(first).ball, f.look(second).ball
        self.assertTrue(a and b, "ball on both screenshots")
        angle_a, ticks_a = fit_from(a, f.start)
        angle_b, ticks_b = fit_from(b, f.start)
        self.assertIsNotNone(ticks_b, f"ball at ({b.left:.1f}, {b.top:.1f}) is no whole number of steps "
                                      f"from the start {f.start}")
        self.assertLess(ticks_b, 90, "screenshots taken before the ball could reach a line")
        if angle_a is not None:
            self.assertEqual(angle_a, angle_b, "one direction on both screenshots")
        self.assertIsNotNone(ticks_a, "first screenshot on the same line")
        elapsed = second.taken - first.taken
        rate = (ticks_b - ticks_a) / elapsed
        print(f"\nserved at {angle_b}: {ticks_a} then {ticks_b} ticks, {rate:.1f} ticks/s over {elapsed:.2f} s")
        self.assertTrue(25 * 0.7 <= rate <= 25 * 1.3, f"{rate:.1f} ball ticks a second, expected 25 (every 40 ms)")


class FieldLines(kvelt.GameTestCase):
    # Wide and low: most serves meet both lines before they reach a bat.
    SCREEN = (2560, 768)
    # The top rebound moves the ball on by its old step after putting it
    # back, so its top edge shows at most 92 twips above the limit; the
    # bottom rebound likewise leaves its centre at most 92 below the line.
    OVERSHOOT = 92

    def test_field_lines_turn_the_ball_back(self):
        f = field.Field(*self.SCREEN)
        game = self.start_game()
        game.wait_window()
        verified = {"top": 0, "bottom": 0}
        mismatches = []
        previous = None
        step = None  # (sx, sy) of the latest straight stretch
        started = time.monotonic()
        highest, lowest = float("inf"), float("-inf")
        while True:
            elapsed = time.monotonic() - started
            if elapsed > 60 or (elapsed > 8 and all(verified.values())):
                break
            ball = f.look(self.server.screenshot()).ball
            if ball is None:
                previous = step = None
                continue
            highest, lowest = min(highest, ball.top), max(lowest, ball.centre_y)
            self.assertGreaterEqual(ball.top, f.top_limit - self.OVERSHOOT - TOLERANCE,
                                    "ball's top edge stays below the top line's limit")
            self.assertLessEqual(ball.centre_y, f.bottom + self.OVERSHOOT + TOLERANCE,
                                 "ball's centre stays near the bottom line")
            if previous is not None:
                step = self.follow(f, previous, ball, step, verified, mismatches)
            previous = ball
        print(f"\nrebounds seen: {verified} in {elapsed:.1f} s; ball's top edge from {highest:.0f} "
              f"(limit {f.top_limit}), centre down to {lowest:.0f} (line {f.bottom})")
        self.assertEqual(mismatches, [], "rebounds where the line's rule puts the ball")
        self.assertGreaterEqual(verified["top"], 1, "a rebound from the top line seen")
        self.assertGreaterEqual(verified["bottom"], 1, "a rebound from the bottom line seen")

    def follow(self, f, p, q, step, verified, mismatches):
        """Explains the move from sighting p to q and returns the step the
        ball then has, or None where something other than a line turned it."""
        dx, dy = q.left - p.left, q.top - p.top
        if abs(dx) <= TOLERANCE and abs(dy) <= TOLERANCE:
            return step  # the same frame twice
        if step is not None:
            # A line leaves the x step as it is, so x counts the ticks; a
            # bat may have turned a ball near it, so those moves are left out.
            sx, sy = step
            ticks = round(dx / sx)
            near_bat = (min(p.left, q.left) < f.left_bat_left + 1500
                        or max(p.left, q.left) > f.right_bat_left - 1700)
            if 1 <= ticks <= 40 and abs(dx - ticks * sx) <= TOLERANCE and not near_bat:
                # A ball seen within the measuring tolerance of a limit may
                # lie on it, which does not turn it, or just past it, which
                # does: both readings are tried. Where both explain the move
                # but leave different steps, the step is not known until the
                # next move shows it.
                starts = [p.top] + [start for limit in (f.top_limit, f.bottom_limit)
                                    if abs(p.top - limit) <= TOLERANCE
                                    for start in (limit, limit + LIMIT_SIDE)]
                readings = [wall_ticks(f, start, sy, ticks) for start in starts]
                fitting = [(new_sy, met) for top, new_sy, met in readings if abs(top - q.top) <= TOLERANCE]
                if fitting:
                    for line in set.intersection(*(set(met) for _, met in fitting)):
                        verified[line] += 1
                    steps = {new_sy for new_sy, _ in fitting}
                    return (sx, steps.pop()) if len(steps) == 1 else None
                top, new_sy, met = readings[0]
                if met:
                    mismatches.append(f"from top edge {p.top:.1f} with step {step}, {ticks} ticks meeting "
                                      f"{met}: expected top edge {top:.1f}, saw {q.top:.1f}")
                    return None
        straight = field.fit_steps(dx, dy, TOLERANCE)
        return field.STEPS[straight[0]] if straight else None

if __name__ == "__main__":
    unittest.main()

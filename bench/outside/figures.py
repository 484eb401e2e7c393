# SPDX-License-Identifier: MIT
"""The figures of one run of the outside harness, worked out from the
frames it saw: the ball's pace and lateness, the bat's answer to a key,
CPU, memory and start-up."""

import statistics

from screen import FIELD_BOTTOM, FIELD_TOP, TWIPS

# |stepY| / |stepX| of the directions, and their |stepX| in twips.
STEP_X_BY_SLOPE = ((0.0, 100), (38 / 92, 92), (1.0, 71), (92 / 38, 38))


def step_x(pairs):
    """|stepX| in twips of the direction the frame pairs show, from the
    slope of the moves that are clear of the field lines."""
    slopes = [abs(dy / dx) for dx, dy in pairs if abs(dx) > 0.5]
    if not slopes:
        return None
    slope = statistics.median(slopes)
    return min(STEP_X_BY_SLOPE, key=lambda s: abs(slope - s[0]))[1]


def segments(balls):
    """The ball's frames cut where its horizontal travel turns (a bat) or
    jumps (a serve): within a segment stepX is one, so the travel counts
    ticks exactly. A turn falls between two frames of unknown split, and
    either frame beside it may hold part of both ways, so both go."""
    out, current = [], []
    for at, (x, y) in balls:
        if current and abs(x - current[-1][1]) <= 0.2:
            continue
        if current:
            last_x = current[-1][1]
            if abs(x - last_x) > 400:
                out.append(current)
                current = []
            elif len(current) > 1 and (x - last_x) * (last_x - current[-2][1]) < 0:
                out.append(current[:-1])
                current = []
                continue
        current.append((at, x, y))
    out.append(current)
    result = []
    for seg in out:
        clear = [(b[1] - a[1], b[2] - a[2]) for a, b in zip(seg, seg[1:])
                 if min(a[2], b[2]) > FIELD_TOP + 15 and max(a[2], b[2]) < FIELD_BOTTOM - 15]
        sx = step_x(clear)
        if len(seg) >= 3 and sx:
            sign = 1 if seg[-1][1] > seg[0][1] else -1
            result.append([(at, round((x - seg[0][1]) * TWIPS / (sign * sx))) for at, x, _y in seg])
    return result


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def ball_figures(run):
    interval_ns = run["interval"] * 1_000_000
    balls = [b for b in run["ball"] if run["begin"] <= b[0] <= run["end"]]
    segs = segments(balls)
    if not segs:
        return {}
    ticks = sum(seg[-1][1] - seg[0][1] for seg in segs)
    span = sum(seg[-1][0] - seg[0][0] for seg in segs)
    # The due times' grid: its phase is where the frames' phases begin, past
    # the widest gap between them round the interval, so that the least
    # late frame is on time. Where frames are further apart than the
    # interval their phases spread round it, and lateness is known only to
    # within one interval.
    first = segs[0][0][0]
    phases = sorted({(at - first) % interval_ns for seg in segs for at, _r in seg})
    gaps = [((phases[(i + 1) % len(phases)] - p) % interval_ns or interval_ns, i) for i, p in enumerate(phases)]
    anchor = first + phases[(max(gaps)[1] + 1) % len(phases)]
    # Each segment's first tick number: the latest that leaves no frame of
    # it showing a tick before the tick was due.
    placed = []
    for seg in segs:
        offset = min((at - anchor) // interval_ns - r for at, r in seg)
        placed.append([(at, r + offset) for at, r in seg])
    # Ticks shown in a frame the ball could not be found in (over a bat, or
    # drawn in a frame with another shape beside it) are left out: when
    # they reached the screen is not known.
    blind = run["blind"]
    late = []
    for seg in placed:
        for (a0, k0), (at, k) in zip(seg, seg[1:]):
            if any(a0 < b < at for b in blind):
                continue
            for tick in range(k0 + 1, k + 1):
                late.append((at - anchor - tick * interval_ns) / 1e6)
    figures = {"pace": ticks * interval_ns / span if span else None,
               "frames_per_s": len(balls) * 1e9 / (run["end"] - run["begin"])}
    if late:
        figures.update(due_p50=percentile(late, 50), due_p99=percentile(late, 99), due_max=max(late),
                       ticks_timed=len(late) * interval_ns / (run["end"] - run["begin"]))
    return figures


def key_figures(run):
    bats = run["bat"]
    latencies = []
    for down, up in run["presses"]:
        before = [top for at, top in bats if at < down]
        if not before:
            continue
        moved = [at for at, top in bats if down <= at <= up + 100_000_000 and top != before[-1]]
        if moved:
            latencies.append((moved[0] - down) / 1e6)
    if not latencies:
        return {}
    return {"key_p50": percentile(latencies, 50), "key_p99": percentile(latencies, 99),
            "key_moved": len(latencies) / len(run["presses"])}


def figures(run):
    out = {**ball_figures(run), **key_figures(run)}
    cpu, wall = run["cpu"], run["wall"]
    out["switches_per_s"] = run["switches"] * 1e9 / wall
    out.update(cpu_program=100 * cpu["program"] / wall, cpu_x=100 * cpu["x"] / wall,
               cpu_total=100 * (cpu["program"] + cpu["x"] + cpu["sound"]) / wall,
               rss_mb=run["memory"].get("VmRSS", 0) / 1024, hwm_mb=run["memory"].get("VmHWM", 0) / 1024)
    if cpu["sound"]:
        out["cpu_sound"] = 100 * cpu["sound"] / wall
    if run["interval"] == 40:
        out["first_frame_ms"] = (run["first_frame"] - run["exec"]) / 1e6
        moved = [at for at, (x, _y) in run["ball"] if run["ball"] and abs(x - run["ball"][0][1][0]) > 1]
        if moved:
            out["first_step_ms"] = (moved[0] - run["exec"]) / 1e6
    return out

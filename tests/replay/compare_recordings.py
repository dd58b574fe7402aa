#!/usr/bin/python3
"""Compares two probe recordings control by control.

Usage: compare_recordings.py RECORDED REPLAYED SPEED TOLERANCE_MS [LATE_MS [TIMES]]
Each control (a joystick's axis, POV or button, a key, a mouse button, and
whether a device is plugged) must take the same sequence of values in both; mouse motion and wheel must add up
to the same totals. A recorded value the replayed stream lacks is accepted
only where the replayed stream's recorder may have missed it: its state
lasted, at the replayed times, within a gap line's interval (give or take
TOLERANCE_MS), so that it merged into the read after the gap; or, with
TIMES (the replay's --timing file), it was on the bus shorter than two of
the recorder's read periods, which a busy recorder can go between reads
without a gap line. Any other loss is a difference. The replayed stream's times, counted from its first
change, must match the recorded ones divided by the replay's SPEED within
TOLERANCE_MS, but for devices plugged and unplugged: the probe learns of
those by a notification and a DirectInput listing, up to a second or so
late, each time differently. LATE_MS is how much longer than recorded the
replay said it ran (it falls behind rather than shorten a state): a replayed
change may come up to that much later than its recorded time, besides the
tolerance, and counts as on time there. Prints the timing
error (median and worst, ms) and exits 1 on a difference.
"""
import json
import statistics
import sys


def changes(path):
    """Per control, the (time, value) sequence; motion and wheel totals; the
    gaps in the reads as (from, to)."""
    sequences, totals = {}, {}
    with open(path) as recording:
        lines = [json.loads(line) for line in recording]
    gaps = [(line["t"] - line["seconds"], line["t"]) for line in lines if line.get("event") == "gap"]
    timed = [line for line in lines
             if "t" in line and line["event"] not in ("start", "end", "readFailed", "readOk", "gap")]
    for line in timed:
        event, device = line["event"], (line["kind"], line["index"])
        if event in ("motion", "wheel"):
            for field in ("dx", "dy") if event == "motion" else ("delta",):
                totals[device + (field,)] = totals.get(device + (field,), 0) + line[field]
            continue
        if event == "axis":
            control, value = ("axis", line["axis"]), line["value"]
        elif event == "pov":
            control, value = ("pov", line["pov"]), line["value"]
        elif event in ("buttonDown", "buttonUp"):
            control, value = ("button", line["button"]), int(event == "buttonDown")
        elif event in ("keyDown", "keyUp"):
            control, value = ("key", line["position"]), int(event == "keyDown")
        elif event in ("plugged", "unplugged"):
            # By name: a replug may come back at another index.
            device, control, value = (line["kind"], line["name"]), ("plugged",), int(event == "plugged")
        else:
            continue
        sequences.setdefault(device + control, []).append((line["t"], value))
    return lines[0], sequences, totals, gaps


# The longest a recorder goes between reads without a gap line: two of its
# read periods.
UNSAID_SECONDS = 0.020


def sent_times(path):
    """From a replay's --timing file: when the moment recorded at t went out,
    by t in milliseconds (the recording's times have three decimals)."""
    with open(path) as timing:
        moments = [json.loads(line) for line in timing]
    return {round(moment["t"] * 1000): moment["sent"] for moment in moments}


# What the probe compares a device's first reading with: at rest.
RESTING = {"axis": 0, "pov": -1, "button": 0, "key": 0}


def align(recorded, replayed, rest, lost_in_gap, on_time):
    """Matches each replayed (time, value) with the recorded state it plays,
    leaving out only states lost in a gap. Returns the index of the first
    recorded state lost otherwise (None when there is none) and the matched
    pairs (recorded index, replayed index). lost_in_gap(i): recorded state i
    may have merged away; on_time(i, j): replayed change j came when recorded
    state i would. A state of the value last read needs no gap: after states
    that merged away, a read of it changes nothing (a press lost, its release
    reads as before)."""
    at, seen, pairs = 0, rest, []
    for j in range(len(replayed) + 1):
        value = replayed[j][1] if j < len(replayed) else None
        # Each recorded state of this value that can follow with only lost
        # states skipped; the one on time first.
        candidates, skip = [], at
        while skip < len(recorded):
            if recorded[skip][1] == value:
                candidates.append(skip)
            if recorded[skip][1] != seen and not lost_in_gap(skip):
                break
            skip += 1
        if value is None:
            return (None if skip == len(recorded) else skip), pairs
        if not candidates:
            return skip if skip < len(recorded) else at, pairs
        match = next((i for i in candidates if on_time(i, j)), candidates[0])
        pairs.append((match, j))
        at, seen = match + 1, value
    return None, pairs


def main():
    recorded_path, replayed_path = sys.argv[1], sys.argv[2]
    speed, tolerance = float(sys.argv[3]), float(sys.argv[4])
    late = float(sys.argv[5]) / 1000 if len(sys.argv) > 5 else 0.0
    sent = sent_times(sys.argv[6]) if len(sys.argv) > 6 else None
    head_a, a, totals_a, _ = changes(recorded_path)
    head_b, b, totals_b, gaps_b = changes(replayed_path)
    faults = []
    if head_a["devices"] != head_b["devices"]:
        faults.append("the devices differ: %s against %s" % (head_a["devices"], head_b["devices"]))
    if totals_a != totals_b:
        faults.append("motion or wheel totals differ: %s against %s" % (totals_a, totals_b))
    # A device the recording never plugged or unplugged, but the replay's
    # recorder saw come or go, is another program's (one a test before left
    # for Wine to forget).
    for control in [c for c in b if c[2] == "plugged" and c not in a]:
        del b[control]
    # The replay unplugs what it plugged as it ends, which its recorder may
    # see.
    for control in [c for c in b if c[2] == "plugged"]:
        if b[control][-1][1] == 0 and len(b[control]) == len(a[control]) + 1:
            b[control].pop()
    origin_a = min((s[0][0] for s in a.values()), default=0)
    origin_b = min((s[0][0] for s in b.values()), default=0)
    slack = tolerance / 1000

    def replayed_at(t):
        return origin_b + (t - origin_a) / speed

    errors = []
    for control in sorted(set(a) | set(b), key=str):
        recorded, replayed = a.get(control, []), b.get(control, [])
        # Plugging follows no timing (the probe learns of it up to a second
        # late): its values must all be there.
        timed = control[2] != "plugged"

        def lost_in_gap(i):
            begin = replayed_at(recorded[i][0])
            end = replayed_at(recorded[i + 1][0]) if i + 1 < len(recorded) else begin
            # Played within the gap, as late as the replay may have fallen behind.
            return timed and (any(max(0.0, g0 - slack - begin) <= min(late, g1 + slack - end)
                                  for g0, g1 in gaps_b) or brief_on_bus(i))

        def brief_on_bus(i):
            if sent is None or i + 1 >= len(recorded):
                return False
            went, next_went = (sent.get(round(recorded[k][0] * 1000)) for k in (i, i + 1))
            return went is not None and next_went is not None and next_went - went < UNSAID_SECONDS

        def error(i, j):
            off = replayed[j][0] - replayed_at(recorded[i][0])
            return -off if off < 0 else max(0.0, off - late)

        loss, pairs = align(recorded, replayed, RESTING.get(control[2]), lost_in_gap,
                            lambda i, j: error(i, j) <= slack)
        if loss is not None:
            faults.append("%s: %d values recorded, %d replayed; first difference at %s" % (
                control, len(recorded), len(replayed), loss))
        elif len(pairs) != len(recorded):
            print("%s: %d of %d values merged in a gap of the replay's recording" % (
                control, len(recorded) - len(pairs), len(recorded)))
        if timed:
            errors += [error(i, j) * 1000 for i, j in pairs]
    if errors:
        print("timing error over %d changes: median %.1f ms, worst %.1f ms" % (
            len(errors), statistics.median(errors), max(errors)))
        if max(errors) > tolerance:
            faults.append("a change came %.1f ms off its recorded time (tolerance %.0f ms)" % (max(errors), tolerance))
    else:
        faults.append("no changes to compare")
    for fault in faults:
        print(fault)
    print("round trip: %s" % ("differs" if faults else "same values for every control"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

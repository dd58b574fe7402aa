#!/usr/bin/python3
"""Compares two probe recordings control by control.

Usage: compare_recordings.py RECORDED REPLAYED SPEED TOLERANCE_MS
Each control (a joystick's axis, POV or button, a key, a mouse button, and
whether a device is plugged) must take the same sequence of values in both; mouse motion and wheel must add up
to the same totals. The replayed stream's times, counted from its first
change, must match the recorded ones divided by the replay's SPEED within
TOLERANCE_MS, but for devices plugged and unplugged: the probe learns of
those by a notification and a DirectInput listing, up to a second or so
late, each time differently. Prints the timing
error (median and worst, ms) and exits 1 on a difference.
"""
import json
import statistics
import sys


def changes(path):
    """Per control, the (time, value) sequence; motion and wheel totals."""
    sequences, totals = {}, {}
    with open(path) as recording:
        lines = [json.loads(line) for line in recording]
    timed = [line for line in lines if "t" in line and line["event"] not in ("readFailed", "readOk")]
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
    return lines[0], sequences, totals


def main():
    recorded_path, replayed_path = sys.argv[1], sys.argv[2]
    speed, tolerance = float(sys.argv[3]), float(sys.argv[4])
    head_a, a, totals_a = changes(recorded_path)
    head_b, b, totals_b = changes(replayed_path)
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
    for control in sorted(set(a) | set(b), key=str):
        values_a = [v for _, v in a.get(control, [])]
        values_b = [v for _, v in b.get(control, [])]
        if values_a != values_b:
            faults.append("%s: %d values recorded, %d replayed; first difference at %s" % (
                control, len(values_a), len(values_b),
                next((i for i, (x, y) in enumerate(zip(values_a, values_b)) if x != y),
                     min(len(values_a), len(values_b)))))
    origin_a = min((s[0][0] for s in a.values()), default=0)
    origin_b = min((s[0][0] for s in b.values()), default=0)
    # Each replayed change against the recorded one it plays: the next with
    # the same value, so that a change the second reader merged away shifts
    # nothing after it.
    errors = []
    for control, replayed in b.items():
        if control[2] == "plugged":
            continue
        recorded = a.get(control, [])
        at = 0
        for tb, value in replayed:
            while at < len(recorded) and recorded[at][1] != value:
                at += 1
            if at == len(recorded):
                break
            errors.append(abs((tb - origin_b) - (recorded[at][0] - origin_a) / speed) * 1000)
            at += 1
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

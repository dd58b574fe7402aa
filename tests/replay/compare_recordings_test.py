#!/usr/bin/python3
"""compare_recordings.py on small recordings, each made to show one verdict:
a state the replay's recorder lost where it says it could not look (a gap
line) merges harmlessly; lost anywhere else, or a value never recorded, is a
difference. A replay that said it fell behind may come that much late, and
no later. With the replay's timing file, a state it had on the bus shorter
than two read periods may be lost without a gap line too.

Usage: compare_recordings_test.py COMPARE
"""
import json
import os
import subprocess
import sys
import tempfile

HEAD = {"event": "recording", "devices": [{"kind": "joystick", "index": 0}]}
# The recorded axis and button; the replay's recorder starts 5 s later.
AXIS = [(1.00, 100), (1.05, 200), (1.10, 300), (1.15, 400)]
BUTTON = [(1.00, 1), (1.05, 0), (1.20, 1)]


def recording(axis, button, gaps=(), shift=0.0, late_from=None, late=0.0):
    """late: added to the axis's times from late_from on, as a replay that fell behind there."""
    # The start and end lines carry their time (recordingVersion 3).
    lines = [HEAD, {"t": shift, "event": "start"}, {"t": shift + 2, "event": "end"}]
    for t, value in axis:
        lines.append({"t": t + shift + (late if late_from is not None and t >= late_from else 0), "event": "axis", "kind": "joystick", "index": 0, "axis": "X", "value": value})
    for t, value in button:
        lines.append({"t": t + shift, "event": "buttonDown" if value else "buttonUp", "kind": "joystick",
                      "index": 0, "button": 0})
    for t, seconds in gaps:
        lines.append({"t": t + shift, "event": "gap", "seconds": seconds})
    lines.sort(key=lambda line: line.get("t", -1))
    return "".join(json.dumps(line) + "\n" for line in lines)


def without(sequence, *indices):
    return [item for i, item in enumerate(sequence) if i not in indices]


CASES = [
    ("the same values", AXIS, BUTTON, [], 0),
    ("an axis state lost, no gap", without(AXIS, 1), BUTTON, [], 1),
    ("an axis state lost inside a gap", without(AXIS, 1), BUTTON, [(1.10, 0.07)], 0),
    ("an axis state lost, the gap elsewhere", without(AXIS, 1), BUTTON, [(1.30, 0.07)], 1),
    ("a gap too short for the state", without(AXIS, 1), BUTTON, [(1.08, 0.03)], 1),
    ("the last state lost inside a gap", without(AXIS, 3), BUTTON, [(1.17, 0.03)], 0),
    ("a press lost inside a gap, its release reads as before", AXIS, without(BUTTON, 0, 1),
     [(1.06, 0.07)], 0),
    ("a press lost, no gap", AXIS, without(BUTTON, 0, 1), [], 1),
    ("a value never recorded", AXIS[:2] + [(1.10, 333)] + AXIS[3:], BUTTON, [], 1),
    ("late by what the replay said", AXIS, BUTTON, [], 0, (1.05, 0.2), 250),
    ("later than the replay said", AXIS, BUTTON, [], 1, (1.05, 0.2), 150),
    ("late, said nothing", AXIS, BUTTON, [], 1, (1.05, 0.2), 0),
    ("late, a state lost inside the late gap", without(AXIS, 2), BUTTON, [(1.35, 0.07)], 0, (1.05, 0.2), 250),
]

# The replay's timing file, each moment sent on time but the axis's second
# state, whose end (1.10) went out that many seconds after its start; None:
# the file lacks that end.
def timing(state_seconds):
    sent = {t: t for t, _ in AXIS + BUTTON}
    sent[1.10] = 1.05 + state_seconds if state_seconds is not None else None
    sent = {t: s for t, s in sent.items() if s is not None}
    return "".join(json.dumps({"t": t, "due": t, "sent": sent[t]}) + "\n" for t in sorted(sent))


TIMED_CASES = [
    ("an axis state on the bus 15 ms lost, no gap", without(AXIS, 1), 0.015, 0),
    ("an axis state on the bus 25 ms lost, no gap", without(AXIS, 1), 0.025, 1),
    ("a state lost, its neighbour brief on the bus", without(AXIS, 2), 0.015, 1),
    ("an axis state lost, its end missing from the timing file", without(AXIS, 1), None, 1),
]


def verdict(name, expected, arguments):
    """Runs the comparison; True when it exits as expected."""
    run = subprocess.run([sys.executable] + arguments, capture_output=True, text=True)
    ok = run.returncode == expected
    print("%s: %s (exit %d, expected %d)" % ("ok" if ok else "FAIL", name, run.returncode, expected))
    if not ok:
        print(run.stdout + run.stderr)
    return ok


def main():
    compare = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        recorded = os.path.join(folder, "recorded.jsonl")
        replayed = os.path.join(folder, "replayed.jsonl")
        times = os.path.join(folder, "timing.jsonl")
        with open(recorded, "w") as out:
            out.write(recording(AXIS, BUTTON))
        for name, axis, button, gaps, expected, *behind in CASES:
            (late_from, late), said = behind or ((None, 0.0), 0)
            with open(replayed, "w") as out:
                out.write(recording(axis, button, gaps, 5.0, late_from, late))
            failures += not verdict(name, expected, [compare, recorded, replayed, "1", "10", str(said)])
        for name, axis, state_seconds, expected in TIMED_CASES:
            with open(replayed, "w") as out:
                out.write(recording(axis, BUTTON, (), 5.0))
            with open(times, "w") as out:
                out.write(timing(state_seconds))
            failures += not verdict(name, expected, [compare, recorded, replayed, "1", "10", "0", times])
    print("compare cases: %s" % ("all as expected" if failures == 0 else "%d failed" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

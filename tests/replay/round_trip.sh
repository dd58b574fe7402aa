#!/bin/sh
# round_trip.sh BIN_DIR COMPARE SPEED TOLERANCE_MS [replug]: records the
# demo's pattern on a virtual joystick with keys and mouse input besides (or,
# with replug, a joystick moved, unplugged, plugged back and moved), replays
# the file at SPEED, records the replay and requires the same values for
# every control, each within the tolerance of its recorded time (divided by
# SPEED, and up to 30 ms later: the replay never falls further behind); a value
# may be missing only where the second recording's reads stopped (a gap
# line), which a busy machine causes, or where the replay's timing file says
# its state was on the bus shorter than two of the recorder's read periods
# (a short one recorded, or one cut when the replay was late), which a busy
# recorder can miss without a gap line. Both recordings sample at the probe's 100 reads a second and the
# pattern changes every 15 ms: replayed at full speed, two changes a few ms
# of jitter apart can fall into one read and the first is never seen, so the
# test replays slower. Runs in the fixture's Wine session, which holds the
# devices.
set -u
bin=$1 compare=$2 speed=$3 tolerance=$4 scenario=${5:-pattern}
cd "$bin" || exit 1
scratch=${VOVEVED_ROUND_TRIP_KEEP:-$(mktemp -d)}
pids=""
# Ends each background job by its id, and the program a job of several steps
# is running (its child) with it.
stop() {
    for pid in $pids; do
        children=$(pgrep -P "$pid")
        kill "$pid" $children 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    pids=""
}
cleanup() {
    stop
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    [ -n "${VOVEVED_ROUND_TRIP_KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
fail() {
    echo "round trip: $*" >&2
    exit 1
}

plug() { devices plug --name "Voveved Demo Joystick" | tr -d '\r'; }
id=$(plug) || fail "plug failed"
if [ "$scenario" = replug ]; then
    # Each step seconds after the last: the probe learns of a device that
    # came or went up to some 1.2 s late, and the replay plugs when the
    # recording's probe learnt it, later again.
    seconds=10
    devices set "$id" --axis X 5000 || fail "set failed"
    (sleep 2 && devices set "$id" --axis X -8000 --button 0 down && sleep 1 && devices unplug "$id" &&
        sleep 1.5 && id=$(plug) && sleep 3 && devices set "$id" --axis X 12000 --button 1 down) &
    pids="$!"
else
    seconds=3
    wine voveved-virtual-devices.exe pattern "$id" 60 </dev/null >/dev/null 2>&1 &
    pids="$!"
    # Keys and mouse while the pattern runs, after the recording has started.
    (sleep 1 && devices key press Q && devices mouse move 30 -20 && devices mouse click 0 &&
        devices mouse wheel 120 && devices key down LShift && sleep 0.3 && devices key up LShift) &
    pids="$pids $!"
fi
wine voveved-probe.exe --record "$scratch/recorded.jsonl" --seconds "$seconds" </dev/null >/dev/null ||
    fail "recording failed"
if [ "$scenario" = replug ]; then
    grep -q '"event":"unplugged"' "$scratch/recorded.jsonl" && grep -q '"event":"plugged"' "$scratch/recorded.jsonl" ||
        fail "the recording holds no unplugged and plugged lines: $(cat "$scratch/recorded.jsonl")"
fi
stop
devices unplug all || fail "unplug failed"

# The replay plugs, waits, plays; the second recording starts in the wait.
devices replay "$scratch/recorded.jsonl" --after 4 --speed "$speed" --timing "$scratch/timing.jsonl" \
    >"$scratch/replay.out" 2>&1 &
replay=$!
pids="$replay"
sleep 2
wine voveved-probe.exe --record "$scratch/replayed.jsonl" --seconds "$(python3 -c "print(int(6 + $seconds / $speed))")" </dev/null >/dev/null ||
    fail "recording the replay failed"
wait "$replay" || fail "the replay failed: $(cat "$scratch/replay.out")"
pids=""
# How far the replay fell behind at its end (it says so); its schedule is
# never more than its bound behind, which is all the comparison allows.
late=$(sed -n 's/.*ran \([0-9]*\) ms longer than recorded.*/\1/p' "$scratch/replay.out")
[ -z "$late" ] || echo "the replay ran $late ms longer than recorded"
bound_ms=30
[ "$(devices count | tr -d '\r')" = 0 ] || fail "the replay left a joystick plugged"
# The timing file says when each moment went out: after it was due (its
# sending takes time), in the order played.
python3 - "$scratch/timing.jsonl" <<'PY' || fail "the timing file says what cannot be"
import json, sys
moments = [json.loads(line) for line in open(sys.argv[1])]
early = [m for m in moments if m["sent"] <= m["due"]]
unordered = [b for a, b in zip(moments, moments[1:]) if b["t"] <= a["t"] or b["sent"] < a["sent"]]
if not moments or early or unordered:
    print("%d moments; sent by their due time: %s; out of order: %s" % (len(moments), early[:3], unordered[:3]))
    sys.exit(1)
PY
python3 "$compare" "$scratch/recorded.jsonl" "$scratch/replayed.jsonl" "$speed" "$tolerance" "$bound_ms" \
    "$scratch/timing.jsonl"

#!/bin/sh
# round_trip.sh BIN_DIR COMPARE SPEED TOLERANCE_MS: records the demo's
# pattern on a virtual joystick with keys and mouse input besides, replays
# the file at SPEED, records the replay and requires the same values for
# every control, each within the tolerance of its recorded time (divided by
# SPEED). Both recordings sample at the probe's 100 reads a second and the
# pattern changes every 15 ms: replayed at full speed, two changes a few ms
# of jitter apart can fall into one read and the first is never seen, so the
# test replays slower. Runs in the fixture's Wine session, which holds the
# devices.
set -u
bin=$1 compare=$2 speed=$3 tolerance=$4
cd "$bin" || exit 1
scratch=${VOVEVED_ROUND_TRIP_KEEP:-$(mktemp -d)}
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    [ -n "${VOVEVED_ROUND_TRIP_KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
fail() {
    echo "round trip: $*" >&2
    exit 1
}

id=$(devices plug --name "Voveved Demo Joystick" | tr -d '\r') || fail "plug failed"
devices pattern "$id" 60 >/dev/null 2>&1 &
pids="$!"
# Keys and mouse while the pattern runs, after the recording has started.
(sleep 1 && devices key press Q && devices mouse move 30 -20 && devices mouse click 0 &&
    devices mouse wheel 120 && devices key down LShift && sleep 0.3 && devices key up LShift) &
pids="$pids $!"
wine voveved-probe.exe --record "$scratch/recorded.jsonl" --seconds 3 </dev/null >/dev/null ||
    fail "recording the pattern failed"
for pid in $pids; do kill "$pid" 2>/dev/null; done
pids=""
devices unplug all || fail "unplug failed"

# The replay plugs, waits, plays; the second recording starts in the wait.
devices replay "$scratch/recorded.jsonl" --after 4 --speed "$speed" >"$scratch/replay.out" 2>&1 &
replay=$!
pids="$replay"
sleep 2
wine voveved-probe.exe --record "$scratch/replayed.jsonl" --seconds "$(python3 -c "print(int(4 + 3 / $speed))")" </dev/null >/dev/null ||
    fail "recording the replay failed"
wait "$replay" || fail "the replay failed: $(cat "$scratch/replay.out")"
pids=""
[ "$(devices count | tr -d '\r')" = 0 ] || fail "the replay left a joystick plugged"
python3 "$compare" "$scratch/recorded.jsonl" "$scratch/replayed.jsonl" "$speed" "$tolerance"

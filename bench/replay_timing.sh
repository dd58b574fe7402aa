#!/bin/sh
# replay_timing.sh BIN_DIR: the replay's timing error over a 30 s recording
# of the demo's pattern: recorded with the probe, replayed at its speed while
# the probe records again; each change's time in the second recording,
# counted from its first change, against the first recording's. Needs the
# prefix's Wine session to itself (no tests running in it).
set -u
bin=$1
compare=$(cd "$(dirname "$0")/../tests/replay" && pwd)/compare_recordings.py
cd "$bin" || exit 1
scratch=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
devices hold >/dev/null 2>&1 &
pids=$!
devices install >/dev/null || exit 1
id=$(devices plug --name "Voveved Demo Joystick" | tr -d '\r') || exit 1
devices pattern "$id" 40 >/dev/null 2>&1 &
pattern=$!
pids="$pids $pattern"
wine voveved-probe.exe --record "$scratch/recorded.jsonl" --device joystick:0 --seconds 30 </dev/null >/dev/null || exit 1
kill "$pattern"
devices unplug all >/dev/null
devices replay "$scratch/recorded.jsonl" --after 4 >/dev/null 2>&1 &
replay=$!
sleep 2
wine voveved-probe.exe --record "$scratch/replayed.jsonl" --device joystick:0 --seconds 36 </dev/null >/dev/null || exit 1
wait "$replay"
# At full speed some changes ~10 ms apart merge in the second recording's
# reads; the timing compares the changes both recordings hold.
timing=$(python3 "$compare" "$scratch/recorded.jsonl" "$scratch/replayed.jsonl" 1 1000000 | grep '^timing error')
echo "replay of a 30 s recording, $timing"

#!/bin/sh
# replay_timing.sh BIN_DIR [SECONDS]: the replay's timing error over a
# recording of the demo's pattern (30 s unless SECONDS): recorded with the
# probe, replayed at its speed while the probe records again; each change's
# time in the second recording, counted from its first change, against the
# first recording's. The replay runs twice: on an idle machine, and with a
# CPU hog on every core (targets: median 5 ms and worst 50 ms idle, median
# 10 ms and worst the replay's bound of 30 ms under the hogs; the recorder's
# own reads add up to its 10 ms period to the worst). Needs the prefix's Wine
# session to itself (no tests running in it). Every process it starts is
# ended by its own id on the way out, whichever way that is.
set -u
bin=$1 seconds=${2:-30}
compare=$(cd "$(dirname "$0")/../tests/replay" && pwd)/compare_recordings.py
cd "$bin" || exit 1
scratch=$(mktemp -d)
holder="" pattern="" replay="" hogs=""
stop() {
    [ -z "$1" ] && return
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
stop_hogs() {
    for hog in $hogs; do stop "$hog"; done
    hogs=""
}
cleanup() {
    trap - EXIT INT TERM HUP
    stop "$pattern"
    stop "$replay"
    stop_hogs
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1
    stop "$holder"
    wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
devices() { wine voveved-virtual-devices.exe "$@" </dev/null; }
# Started here, not through devices(), so that $! is the Wine process; with
# no output of its own: a session it starts must not hold the caller's pipe.
wine voveved-virtual-devices.exe hold </dev/null >/dev/null 2>&1 &
holder=$!
devices install >/dev/null || exit 1
id=$(devices plug --name "Voveved Demo Joystick" | tr -d '\r') || exit 1
wine voveved-virtual-devices.exe pattern "$id" $((seconds + 10)) </dev/null >/dev/null 2>&1 &
pattern=$!
wine voveved-probe.exe --record "$scratch/recorded.jsonl" --device joystick:0 --seconds "$seconds" \
    </dev/null >/dev/null || exit 1
stop "$pattern"
pattern=""
devices unplug all >/dev/null
# measure LABEL: the replay and its recording, with the timing error.
measure() {
    rm -f "$scratch/replayed.jsonl"
    wine voveved-virtual-devices.exe replay "$scratch/recorded.jsonl" --after 4 </dev/null >"$scratch/replay.out" 2>&1 &
    replay=$!
    sleep 2
    wine voveved-probe.exe --record "$scratch/replayed.jsonl" --device joystick:0 \
        --seconds $((seconds + 6)) </dev/null >/dev/null || exit 1
    wait "$replay"
    replay=""
    # At full speed some changes ~10 ms apart merge in the second recording's
    # reads; the timing compares the changes both recordings hold.
    timing=$(python3 "$compare" "$scratch/recorded.jsonl" "$scratch/replayed.jsonl" 1 1000000 | grep '^timing error')
    # A replay that fell behind says by how much at its end (never more than
    # its bound); the figures include it.
    late=$(sed -n 's/.*ran \([0-9]*\) ms longer than recorded.*/\1/p' "$scratch/replay.out")
    echo "replay of a $seconds s recording$1, $timing; it ran ${late:-0} ms longer than recorded"
    median=$(echo "$timing" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p')
    worst=$(echo "$timing" | sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p')
    target "median" "$median" "$2"
    target "worst" "$worst" "$3"
}
# target WHAT VALUE BOUND: says whether VALUE (ms) is within BOUND.
missed=0
target() {
    if [ -n "$2" ] && awk "BEGIN { exit !($2 <= $3) }"; then
        echo "target $1 <= $3 ms: met ($2 ms)"
    else
        echo "target $1 <= $3 ms: MISSED (${2:-no figure})"
        missed=1
    fi
}
measure "" 5 50
cores=$(nproc)
for _ in $(seq "$cores"); do
    sh -c 'while :; do :; done' &
    hogs="$hogs $!"
done
measure " with a CPU hog on each of $cores cores" 10 40
stop_hogs
exit "$missed"

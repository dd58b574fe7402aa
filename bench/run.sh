#!/bin/sh
# Runs voveved-bench twice: against Wine's own DirectInput (its keyboard and
# mouse, the cursor, and a virtual HID joystick it plugs, installing the
# tests' bus driver into the prefix when needed), then against the simulated
# one (a joystick); then voveved-thunk-bench, the host thunk's own cost; then
# the replay's timing error over a 30 s recording (bench/replay_timing.sh);
# then voveved-analyse-bench, voveved-probe analyse of a 10-minute recording;
# then an hour at 1 kHz analysed against Python (bench/analyse_hour.sh).
# Builds what it runs first (quietly, as scripts/probe.sh does), and leaves
# no process of its own behind.
# Exit code: 0 when every run measured everything and met every target,
# 1 otherwise (each run still goes ahead), 2 when the build failed.
# Usage: bench/run.sh [build-dir]   (default: build, as scripts/test.sh makes it)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/build.sh" "${1:-build}" voveved-bench voveved-thunk-bench voveved-probe \
    voveved-virtual-devices voveved-analyse-bench voveved-analyse-hour-bench
build=$(cd "${1:-build}" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
cd "$build/bin"
# One Wine session for every run, held from the start by a holder with no
# output of its own, so that the session's processes do not hold the
# caller's pipe; the holder is ended by its id on the way out.
holder=""
cleanup() {
    trap - EXIT INT TERM HUP
    [ -z "$holder" ] && return
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
wine voveved-virtual-devices.exe hold </dev/null >/dev/null 2>&1 &
holder=$!
status=0
WINEDLLOVERRIDES="dinput=b;mscoree,mshtml=" wine voveved-bench.exe || status=1
# A run that ended early leaves its joystick plugged in the held session,
# where the replay's timing would record it as joystick 0.
wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1 || true
echo
WINEDLLOVERRIDES="dinput=n;mscoree,mshtml=" wine voveved-bench.exe || status=1
echo
wine voveved-thunk-bench.exe || status=1
echo
sh "$here/replay_timing.sh" "$build/bin" || status=1
echo
wine voveved-analyse-bench.exe || status=1
echo
sh "$here/analyse_hour.sh" "$build/bin" || status=1
if [ "$status" -eq 0 ]; then
    echo "bench: every target met"
else
    echo "bench: a target was missed or a run failed (see above)"
fi
exit "$status"

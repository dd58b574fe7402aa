#!/bin/sh
# Runs voveved-bench twice: against Wine's own DirectInput (its keyboard and
# mouse, the cursor, and a virtual HID joystick it plugs, installing the
# tests' bus driver into the prefix when needed), then against the simulated
# one (a joystick); then voveved-thunk-bench, the host thunk's own cost; then
# the replay's timing error over a 30 s recording (bench/replay_timing.sh).
# Usage: bench/run.sh [build-dir]   (default: build, as scripts/test.sh makes it)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
[ -d "$WINEPREFIX" ] || wineboot -u >/dev/null 2>&1
cd "$build/bin"
WINEDLLOVERRIDES="dinput=b;mscoree,mshtml=" wine voveved-bench.exe
echo
WINEDLLOVERRIDES="dinput=n;mscoree,mshtml=" wine voveved-bench.exe
echo
wine voveved-thunk-bench.exe
echo
sh "$here/replay_timing.sh" "$build/bin"

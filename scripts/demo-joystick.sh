#!/bin/sh
# A joystick for a machine without one: builds, plugs a virtual HID joystick
# into the build's Wine prefix, drives it through a pattern (the axes sweep,
# the hat turns, one button after another is pressed) and runs the probe's
# live view on it. Ctrl+C ends the view; the joystick is unplugged and the
# processes this script started are ended.
# --replay FILE: plays a recording (voveved-probe --record) instead of the
# pattern, e.g. docs/sample-recording.jsonl.
set -eu
recording=""
if [ "${1:-}" = "--replay" ]; then
    [ -f "${2:-}" ] || {
        echo "usage: $0 [--replay RECORDING]" >&2
        exit 2
    }
    recording=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--replay RECORDING]" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
./scripts/build.sh build voveved-probe voveved-virtual-devices
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="dinput=b;mscoree,mshtml="
cd build/bin

holder="" pattern=""
cleanup() {
    trap - EXIT INT TERM HUP
    [ -z "$pattern" ] || kill "$pattern" 2>/dev/null || true
    wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1 || true
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    # and any holder install started, had this one been slow to hold.
    wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1 || true
}
trap cleanup EXIT
# Ctrl+C ends the view as q does, so the exit code is the probe's (as from
# scripts/probe.sh): the shell, which gets SIGINT too, waits for it. TERM
# and HUP end the demo and report 128 plus the signal.
trap : INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The joystick lives as long as the Wine session: a holder keeps it up.
wine voveved-virtual-devices.exe hold </dev/null >/dev/null 2>&1 &
holder=$!
wine voveved-virtual-devices.exe install
if [ -n "$recording" ]; then
    # The replay plugs, then waits for the view to open the joystick.
    wine voveved-virtual-devices.exe replay "$recording" --after 3 </dev/null >/dev/null &
    pattern=$!
    until [ "$(wine voveved-virtual-devices.exe count </dev/null | tr -d '\r')" != 0 ]; do
        kill -0 "$pattern" 2>/dev/null || exit 2  # the replay named the fault
        sleep 0.2
    done
else
    id=$(wine voveved-virtual-devices.exe plug --name "Voveved Demo Joystick" | tr -d '\r')
    wine voveved-virtual-devices.exe pattern "$id" 86400 </dev/null >/dev/null 2>&1 &
    pattern=$!
fi
# Wine's console assumes a blank terminal when it draws the view.
[ -t 1 ] && printf '\033[H\033[2J'
status=0
wine voveved-probe.exe --watch --device joystick:0 || status=$?
exit "$status"

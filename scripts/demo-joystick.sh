#!/bin/sh
# A joystick for a machine without one: builds, plugs a virtual HID joystick
# into the build's Wine prefix, drives it through a pattern (the axes sweep,
# the hat turns, one button after another is pressed) and runs the probe's
# live view on it. Ctrl+C ends the view, or the demo at any point before it
# (exit code 0); the joystick is unplugged and the processes this script
# started are ended, each by its own id.
# --replay FILE: plays a recording (voveved-probe --record) instead of the
# pattern, e.g. docs/sample-recording.jsonl.
# VOVEVED_BUILD (default build) is the build folder, VOVEVED_WINEPREFIX
# (default its wineprefix) the Wine prefix.
set -eu
usage() {
    echo "usage: $0 [--replay RECORDING]" >&2
    exit 2
}
refuse() {
    echo "demo-joystick: $*" >&2
    exit 2
}
recording=""
if [ "${1:-}" = "--replay" ]; then
    [ $# -eq 2 ] || usage
    [ -e "$2" ] || refuse "no recording $2"
    [ -f "$2" ] && [ -r "$2" ] || refuse "$2 is not a file that can be read"
    # The replay plugs the joysticks its first line lists.
    head -n 1 "$2" | grep -q '"kind" *: *"joystick"' ||
        refuse "$2 holds no joystick (its first line lists the devices recorded): the demo shows joystick 0"
    recording=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
elif [ $# -gt 0 ]; then
    usage
fi
cd "$(dirname "$0")/.."
build=$(mkdir -p "${VOVEVED_BUILD:-build}" && cd "${VOVEVED_BUILD:-build}" && pwd)

holder="" pattern="" interrupted=""
# Ends a background process by its id and waits for it.
stop() {
    [ -z "$1" ] && return
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    trap - EXIT INT TERM HUP
    stop "$pattern"
    [ -z "$holder" ] || wine voveved-virtual-devices.exe unplug all </dev/null >/dev/null 2>&1 || true
    stop "$holder"
    # and any holder install started, had this one been slow to hold.
    [ -z "$holder" ] || wine voveved-virtual-devices.exe end </dev/null >/dev/null 2>&1 || true
}
trap cleanup EXIT
# Ctrl+C ends the view as q does, so the exit code is the probe's (as from
# scripts/probe.sh): the shell, which gets SIGINT too, waits for it. Before
# the view, Ctrl+C ends the demo there, with 0. TERM and HUP end the demo
# and report 128 plus the signal.
trap 'interrupted=yes' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# A step before the view: Ctrl+C meanwhile (which may have ended the step)
# ends the demo with 0; a step that failed on its own, with its code.
step() {
    status=0
    "$@" || status=$?
    [ -z "$interrupted" ] || exit 0
    [ "$status" -eq 0 ] || exit "$status"
}
step ./scripts/build.sh "$build" voveved-probe voveved-virtual-devices
export WINEPREFIX="${VOVEVED_WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="dinput=b;mscoree,mshtml="
cd "$build/bin"

# The joystick lives as long as the Wine session: a holder keeps it up.
wine voveved-virtual-devices.exe hold </dev/null >/dev/null 2>&1 &
holder=$!
step wine voveved-virtual-devices.exe install
if [ -n "$recording" ]; then
    # The replay plugs, then waits for the view to open the joystick.
    wine voveved-virtual-devices.exe replay "$recording" --after 3 </dev/null >/dev/null &
    pattern=$!
    until [ "$(wine voveved-virtual-devices.exe count </dev/null | tr -d '\r')" != 0 ]; do
        [ -z "$interrupted" ] || exit 0
        if ! kill -0 "$pattern" 2>/dev/null; then
            status=0
            wait "$pattern" || status=$?
            pattern=""
            [ "$status" -ne 0 ] || refuse "the replay of $recording ended without a joystick plugged"
            refuse "$recording cannot be replayed (the replay said why above)"
        fi
        sleep 0.2
    done
else
    id=""
    plug() {
        id=$(wine voveved-virtual-devices.exe plug --name "Voveved Demo Joystick" </dev/null) || return
        id=$(printf '%s' "$id" | tr -d '\r')
    }
    step plug
    wine voveved-virtual-devices.exe pattern "$id" 86400 </dev/null >/dev/null 2>&1 &
    pattern=$!
fi
[ -z "$interrupted" ] || exit 0
# Wine's console assumes a blank terminal when it draws the view.
[ -t 1 ] && printf '\033[H\033[2J'
status=0
wine voveved-probe.exe --watch --device joystick:0 || status=$?
exit "$status"

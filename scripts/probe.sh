#!/bin/sh
# Installs what is missing, builds the device probe and the DLL, and runs the
# probe under Wine with Wine's own DirectInput, so that it shows this
# machine's devices (under headless Wine: Wine's keyboard and mouse).
# Arguments go to the probe, e.g. ./scripts/probe.sh --json or --watch; a
# relative --dll is taken from the folder this is called from.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
"$repo/scripts/build.sh" "$build" voveved-probe

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="dinput=b;mscoree,mshtml="

# Wine's console draws the live view on the assumption that the terminal
# starts out blank: what is already on the screen would show through rows
# the view leaves empty, so the screen is cleared first.
case " $* " in
*" --watch "*) [ -t 1 ] && printf '\033[H\033[2J' ;;
esac

# Wine ends a process outright on SIGTERM, but hands SIGINT to it as Ctrl+C:
# passing TERM (and HUP, INT) on as INT lets the probe give the terminal back
# and close the devices. The probe runs in the background for the trap to
# run, with this script's stdin kept (a background job would get /dev/null).
exec 3<&0
wine "$build/bin/voveved-probe.exe" "$@" <&3 3<&- &
probe=$!
exec 3<&-
# A run ended by TERM or HUP still reports it, as 128 plus the signal.
killed=""
trap 'killed=143; kill -INT "$probe" 2>/dev/null || true' TERM
trap 'killed=129; kill -INT "$probe" 2>/dev/null || true' HUP
trap 'kill -INT "$probe" 2>/dev/null || true' INT
status=0
while :; do
    wait "$probe" && status=0 || status=$?
    kill -0 "$probe" 2>/dev/null || break
done
exit "${killed:-$status}"

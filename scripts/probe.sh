#!/bin/sh
# Installs what is missing, builds the device probe and the DLL, and runs the
# probe under Wine with Wine's own DirectInput, so that it shows this
# machine's devices (under headless Wine: Wine's keyboard and mouse).
# Arguments go to the probe, e.g. ./scripts/probe.sh --json or --watch; a
# relative --dll is taken from the folder this is called from.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
log="$build/probe-build.log"

# One line on a terminal while building, erased when done; build output only
# when the build fails. stdout is the probe's alone (--json pipes).
progress() {
    if [ -t 2 ]; then
        printf '\r\033[Kprobe: %s' "$1" >&2
    fi
}
failed() {
    progress ""
    [ -t 2 ] && printf '\r\033[K' >&2
    echo "probe: $1 failed:" >&2
    cat "$log" >&2
    exit 2
}

mkdir -p "$build"
progress "checking packages"
"$repo/scripts/setup.sh" --build >"$log" 2>&1 || failed "scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    progress "configuring"
    cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" \
        >"$log" 2>&1 || failed "configuring"
fi
progress "building"
cmake --build "$build" --target voveved-probe -j"${VOVEVED_BUILD_JOBS:-$(nproc)}" >"$log" 2>&1 ||
    failed "building"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="dinput=b;mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    progress "preparing Wine"
    mkdir -p "$WINEPREFIX"
    wineboot -u >"$log" 2>&1 </dev/null || failed "wineboot"
fi
if [ -t 2 ]; then
    printf '\r\033[K' >&2
fi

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

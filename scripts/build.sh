#!/bin/sh
# Builds the given targets in a build folder and makes its Wine prefix, as
# the scripts that run something under Wine need: installs what building
# needs (scripts/setup.sh --build), configures the folder if it is not yet,
# and creates the prefix on first use. Quiet: build output only when a step
# fails, a progress line on a terminal. stdout stays free for what runs next.
# Usage: scripts/build.sh BUILD_DIR TARGET...
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: scripts/build.sh BUILD_DIR TARGET..." >&2; exit 2; }
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift
log="$build/build.log"

progress() {
    if [ -t 2 ]; then
        printf '\r\033[Kbuild: %s' "$1" >&2
    fi
}
done_progress() {
    if [ -t 2 ]; then
        printf '\r\033[K' >&2
    fi
}
failed() {
    done_progress
    echo "build: $1 failed:" >&2
    cat "$log" >&2
    exit 2
}

progress "checking packages"
"$repo/scripts/setup.sh" --build >"$log" 2>&1 || failed "scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    progress "configuring"
    cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" \
        >"$log" 2>&1 || failed "configuring"
fi
progress "building $*"
cmake --build "$build" --target "$@" -j"${VOVEVED_BUILD_JOBS:-$(nproc)}" >"$log" 2>&1 ||
    failed "building"

# The first run in a build folder creates its prefix, which takes Wine some
# 15 to 20 s: the elapsed seconds show that it is still going.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -u >"$log" 2>&1 </dev/null &
    boot=$!
    seconds=0
    while kill -0 "$boot" 2>/dev/null; do
        progress "creating the Wine prefix (first run only, about 20 s): $seconds s"
        sleep 1
        seconds=$((seconds + 1))
    done
    wait "$boot" || failed "creating the Wine prefix (wineboot)"
fi
done_progress

#!/bin/sh
# Installs what is missing, builds, and runs the device probe under Wine with
# Wine's own DirectInput, so that it shows this machine's devices (under
# headless Wine: Wine's keyboard and mouse). Arguments go to the probe, e.g.
# ./scripts/probe.sh --json or ./scripts/probe.sh --watch.
set -eu
cd "$(dirname "$0")/.."
# Build output goes to stderr: stdout is the probe's alone (--json pipes).
./scripts/setup.sh >&2
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >&2
cmake --build build -j"$(nproc)" >&2
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="dinput=b;mscoree,mshtml="
exec wine build/bin/voveved-probe.exe "$@"

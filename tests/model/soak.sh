#!/bin/sh
# A long randomised run of model_tests, outside CTest and its time limit.
# Builds what it runs first (quietly, as scripts/probe.sh does).
# VOVEVED_SOAK_SECONDS or VOVEVED_SOAK_STEPS set its length (default an
# hour), VOVEVED_SEED its seed (default random; the run prints it).
# Usage: tests/model/soak.sh [build-dir]   (default: build)
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
"$repo/scripts/build.sh" "${1:-build}" model_tests
build=$(cd "${1:-build}" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="dinput=n;mscoree,mshtml="
if [ -z "${VOVEVED_SOAK_SECONDS:-}${VOVEVED_SOAK_STEPS:-}" ]; then
    export VOVEVED_SOAK_SECONDS=3600
fi
VOVEVED_SEED=${VOVEVED_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
export VOVEVED_SEED
cd "$build/bin"
exec wine model_tests.exe --gtest_filter=ModelRuns.*

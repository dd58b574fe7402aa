#!/bin/sh
# A long randomised run of model_tests, outside CTest and its time limit.
# Builds what it runs first (quietly, as scripts/probe.sh does).
# VOVEVED_SOAK_SECONDS or VOVEVED_SOAK_STEPS set its length (default an
# hour), VOVEVED_SEED its seed (default random; the run prints it).
# Usage: tests/model/soak.sh [build-dir]   (default: build)
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
# A bad length is refused here, before building, as the test program would
# (a whole number above 0 of at most 12 digits, one of the two variables).
if [ -n "${VOVEVED_SOAK_SECONDS:-}" ] && [ -n "${VOVEVED_SOAK_STEPS:-}" ]; then
    echo "soak: give VOVEVED_SOAK_SECONDS or VOVEVED_SOAK_STEPS, not both" >&2
    exit 2
fi
for name in VOVEVED_SOAK_SECONDS VOVEVED_SOAK_STEPS; do
    eval "value=\${$name:-}"
    case "$value" in
    "") continue ;;
    *[!0-9]* | ?????????????*) ;;
    *) [ "$value" -eq 0 ] || continue ;;
    esac
    echo "soak: $name needs a whole number above 0 (at most 12 digits), not \"$value\"" >&2
    exit 2
done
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

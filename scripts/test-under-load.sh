#!/bin/sh
# The GCC suite on a machine with every core busy: builds build/ (as
# scripts/test.sh does), starts a CPU hog per core, runs the tests with
# ctest -j at the core count, and ends every hog by its own id, whichever
# way the run ends (Ctrl+C and failures too). A test that fails only here
# depends on the machine being idle. Arguments go to ctest (e.g. -R probe).
# Exit code: ctest's; 2 when the build failed.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build -j"${VOVEVED_BUILD_JOBS:-$(nproc)}" >/dev/null || exit 2
cores=$(nproc)

hogs=""
cleanup() {
    trap - EXIT INT TERM HUP
    for hog in $hogs; do kill "$hog" 2>/dev/null || true; done
    for hog in $hogs; do wait "$hog" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
i=0
while [ "$i" -lt "$cores" ]; do
    # sh -c with one command runs the loop itself: $! is the hog.
    sh -c 'while :; do :; done' &
    hogs="$hogs $!"
    i=$((i + 1))
done
echo "test-under-load: $cores CPU hogs running, ctest -j$cores"
status=0
(cd build && ctest --output-on-failure -j"$cores" "$@") || status=$?
if [ "$status" -eq 0 ]; then
    echo "test-under-load: every test passed with $cores cores busy"
else
    echo "test-under-load: failed with $cores cores busy (see above)"
fi
exit "$status"

#!/bin/sh
# Runs the analysers over src/ and tools/: clang-tidy with the checks of
# .clang-tidy on a clang build's compile commands, and cppcheck. Any finding
# fails; a suppression says its reason where it stands.
# Usage: scripts/analyse.sh BUILD_DIR   (configured with clang-i686.cmake and
# CMAKE_EXPORT_COMPILE_COMMANDS=ON, as scripts/test.sh does)
set -eu
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/analyse.sh BUILD_DIR}
root=$(pwd)
status=0
echo "clang-tidy over src/ and tools/"
run-clang-tidy -p "$build" -quiet -j"$(nproc)" "$root/(src|tools)/.*\.(c|cpp)$" >"$build/clang-tidy.log" 2>&1 || status=1
if [ $status -ne 0 ]; then
    grep -E "(warning|error):" "$build/clang-tidy.log" | sort -u
    echo "clang-tidy: findings above (whole output in $build/clang-tidy.log)"
fi
echo "cppcheck over src/ and tools/"
cppcheck -q --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++17 --platform=win32A -Iinclude -Isrc -Itools/probe src tools || status=1
exit $status

#!/bin/sh
# Installs what is missing, builds the DLL, its tools and tests with GCC and
# with clang (and clang's DLL once more with undefined behaviour trapped),
# runs the analysers, the format check and a 30 s run of the fuzzers (built
# natively: the recording reader's, the motion planner's and the probe's
# argument reader's), and runs the tests under Wine:
# every test on the GCC build; the library's, the binding's and the model's
# rooms, the simulation's own test and the DLL's tables on the clang and trap
# builds, and on clang the Wine room too (its bus driver built by clang).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=${VOVEVED_TEST_JOBS:-4}
second_rooms='^(sim|library|binding|model|dll_tables)$'

cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build -j"$(nproc)"
cmake -S . -B build-clang -DCMAKE_TOOLCHAIN_FILE=cmake/clang-i686.cmake -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build-clang -j"$(nproc)"
cmake -S . -B build-ubsan -DCMAKE_TOOLCHAIN_FILE=cmake/clang-i686.cmake -DVOVEVED_UB_TRAPS=ON
cmake --build build-ubsan -j"$(nproc)"

failed=""
./scripts/analyse.sh build-clang || failed="$failed analysers"
./scripts/check-format.sh || failed="$failed format"
./scripts/fuzz.sh 30 || failed="$failed fuzz"
(cd build && ctest --output-on-failure -j"$jobs") || failed="$failed gcc"
(cd build-clang && ctest --output-on-failure -j"$jobs" -L "$second_rooms|^wine$") || failed="$failed clang"
(cd build-ubsan && ctest --output-on-failure -j"$jobs" -L "$second_rooms") || failed="$failed ub-traps"
if [ -n "$failed" ]; then
    echo "test: failed:$failed"
    exit 1
fi
echo "test: every build and check passed"

#!/bin/sh
# Installs what is missing, builds the DLL and its tests, and runs every test
# under Wine.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"${VOVEVED_TEST_JOBS:-4}"

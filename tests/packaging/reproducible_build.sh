#!/bin/sh
# reproducible_build.sh SOURCE_DIR TOOLCHAIN_FILE: what ships (the DLL and
# its import library, the probe, the virtual devices tool, the bus driver
# and its INF) built twice from the same sources, in two fresh folders of
# different paths, must be the same bytes; prints each file's SHA-256.
set -u
source=$1 toolchain=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
shipped="bin/voveved.dll lib/libvoveved.dll.a bin/voveved-probe.exe bin/voveved-virtual-devices.exe
bin/vovejoy.sys bin/vovejoy.inf"
for build in first second-build; do
    cmake -S "$source" -B "$scratch/$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVOVEVED_TESTS=OFF \
        >"$scratch/$build.log" 2>&1 &&
        cmake --build "$scratch/$build" -j"${VOVEVED_BUILD_JOBS:-4}" >>"$scratch/$build.log" 2>&1 || {
        echo "FAIL: the $build build failed:"
        cat "$scratch/$build.log"
        exit 1
    }
done
differ=""
for file in $shipped; do
    [ -f "$scratch/first/$file" ] || { echo "FAIL: no $file was built"; exit 1; }
    first=$(sha256sum <"$scratch/first/$file" | cut -d' ' -f1)
    second=$(sha256sum <"$scratch/second-build/$file" | cut -d' ' -f1)
    echo "$first  $file"
    [ "$first" = "$second" ] || differ="$differ $file"
done
if [ -n "$differ" ]; then
    for file in $differ; do
        echo "FAIL: $file differs between two builds, at bytes (offset, first, second):"
        cmp -l "$scratch/first/$file" "$scratch/second-build/$file" | head -n 8
    done
    exit 1
fi
echo "reproducible: every shipped file the same from both builds"

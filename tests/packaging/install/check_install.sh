#!/bin/sh
# Installs the build into a scratch prefix and moves it, checks that exactly
# what a user ships is there, then uses nothing but the moved tree: builds the
# examples of its docs and a C++ program with find_package(voveved) and the
# installed toolchain file (and checks that configuring without it says to
# use it), builds the quick start with the pkg-config file, and runs each under
# Wine (started by CTest with Wine's own DirectInput), checking its output.
# Arguments: cmake, build dir, source dir, C compiler, pkg-config, version.
set -eu
cmake=$1 build=$2 source=$3 cc=$4 pkgconfig=$5 version=$6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --prefix "$scratch/installed" >/dev/null
# Nothing may point back at where it was installed.
mv "$scratch/installed" "$scratch/moved"
prefix=$scratch/moved

fail() {
    echo "$*" >&2
    exit 1
}

listing() {
    (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

expected="bin/vovejoy.inf
bin/vovejoy.sys
bin/voveved-probe.exe
bin/voveved-virtual-devices.exe
bin/voveved.dll
include/voveved.h
lib/cmake/voveved/mingw-i686.cmake
lib/cmake/voveved/vovevedConfig.cmake
lib/cmake/voveved/vovevedConfigVersion.cmake
lib/cmake/voveved/vovevedTargets-CONFIG.cmake
lib/cmake/voveved/vovevedTargets.cmake
lib/libvoveved.dll.a
lib/pkgconfig/voveved.pc
lib/voveved.def"
found=$(listing "$prefix" | grep -v '^share/doc/voveved/' \
    | sed 's|vovevedTargets-[a-z]*\.cmake$|vovevedTargets-CONFIG.cmake|')
[ "$found" = "$expected" ] || fail "installed files differ from what ships:
$found"
[ "$(listing "$prefix/share/doc/voveved")" = "$(listing "$source/docs")" ] \
    || fail "share/doc/voveved differs from docs/"

# Runs a built program under Wine and checks that its output has each line.
run() {
    program=$1
    shift
    output=$(cd "$(dirname "$program")" && wine "$(basename "$program")" 2>&1) \
        || fail "$program failed:
$output"
    # The C runtime ends lines with CR LF.
    output=$(printf '%s\n' "$output" | tr -d '\r')
    for line in "$@"; do
        echo "$output" | grep -qxF "$line" || fail "$program did not print \"$line\":
$output"
    done
}

# The virtual devices' command finds its driver in the moved tree (the
# bus is up already, from the tests' fixture) and plugs and unplugs there.
devices() {
    (cd "$prefix/bin" && wine voveved-virtual-devices.exe "$@" </dev/null 2>&1 | tr -d '\r')
}
output=$(devices install) || fail "voveved-virtual-devices install failed in the installed tree: $output"
id=$(devices plug --name "Installed Stick" --axes X,Y --buttons 4 --hats 0) || fail "plug failed in the installed tree: $id"
devices unplug "$id" >/dev/null || fail "unplug $id failed in the installed tree"

# Configures and builds a project with only the moved tree's package and
# toolchain file. Arguments: the source folder, the build folder, what it is.
build_with_package() {
    "$cmake" -S "$1" -B "$2" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/voveved/mingw-i686.cmake" \
        -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/configure.log" 2>&1 \
        || fail "configuring $3 failed: $(cat "$scratch/configure.log")"
    "$cmake" --build "$2" >"$scratch/build.log" 2>&1 \
        || fail "building $3 failed: $(cat "$scratch/build.log")"
}

examples=$prefix/share/doc/voveved/examples
build_with_package "$examples" "$scratch/examples" "the examples"
run "$scratch/examples/quickstart.exe" 'keyboard 0: "Wine Keyboard", 511 keys' closed
run "$scratch/examples/run_time_binding.exe" 'closeObject(0, 0) -> 0 kInputOk' \
    'unloaded, nothing registered'

# A C++ program built the same way runs with only voveved.dll beside it, and
# takes the host stand-in from the package.
build_with_package "$source/tests/packaging/install/cxx" "$scratch/cxx" "the C++ consumer"
run "$scratch/cxx/listing.exe" 'keyboard "Wine Keyboard"' 'c++: closed'

# Without the toolchain file the package says to use it.
mkdir "$scratch/untooled"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(untooled NONE)\nfind_package(voveved 1 CONFIG REQUIRED)\n' \
    >"$scratch/untooled/CMakeLists.txt"
if "$cmake" -S "$scratch/untooled" -B "$scratch/untooled/build" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$scratch/configure.log" 2>&1; then
    fail "configuring without the toolchain file worked"
fi
tr '\n' ' ' <"$scratch/configure.log" | sed 's/  */ /g' | grep -qF "CMAKE_TOOLCHAIN_FILE=$prefix/lib/cmake/voveved/mingw-i686.cmake" \
    || fail "configuring without the toolchain file did not name it: $(cat "$scratch/configure.log")"

export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
[ "$("$pkgconfig" --modversion voveved)" = "$version" ] || fail "voveved.pc has another version"
mkdir "$scratch/pkg-config"
# shellcheck disable=SC2046 # the flags are words
"$cc" "$examples/quickstart.c" "$("$pkgconfig" --variable=host_stand_in voveved)" \
    $("$pkgconfig" --cflags --libs voveved) \
    -o "$scratch/pkg-config/quickstart.exe" || fail "building with voveved.pc failed"
cp "$prefix/bin/voveved.dll" "$scratch/pkg-config/"
run "$scratch/pkg-config/quickstart.exe" closed

echo "install tree, find_package and pkg-config builds: ok"

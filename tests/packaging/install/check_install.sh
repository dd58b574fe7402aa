#!/bin/sh
# Installs the build into a scratch prefix and moves it, checks that exactly
# what a user ships is there, then uses nothing but the moved tree: runs its
# probe, plugs a joystick with its virtual devices, builds the examples of its
# docs and a C++ program with find_package(voveved) and the installed
# toolchain file (and checks that configuring without it says to use it),
# builds the quick start with the pkg-config file, and runs each under Wine
# (started by CTest with Wine's own DirectInput), checking its output.
# With "archive" last, the tree is the release archive instead: made by cpack,
# unpacked into a fresh folder, its README and SHA256SUMS checked, and used
# in a fresh Wine prefix, as a user who downloads it would.
# Arguments: cmake, build dir, source dir, C compiler, pkg-config, version
# [archive].
set -eu
cmake=$1 build=$2 source=$3 cc=$4 pkgconfig=$5 version=$6 from=${7:-install}
scratch=$(mktemp -d)

fail() {
    echo "$*" >&2
    exit 1
}

if [ "$from" = archive ]; then
    # The prefix's session (the holder "install" starts) ends before its
    # folder goes.
    export WINEPREFIX="$scratch/wineprefix"
    prefix=""
    trap '[ -z "$prefix" ] || wine "$prefix/bin/voveved-virtual-devices.exe" end >/dev/null 2>&1 </dev/null
          wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$scratch"' EXIT
    cpack=$(dirname "$cmake")/cpack
    (cd "$scratch" && "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/pack") \
        >"$scratch/cpack.log" 2>&1 || fail "cpack failed: $(cat "$scratch/cpack.log")"
    zip=$scratch/pack/voveved-$version-win32.zip
    [ -f "$zip" ] || fail "cpack made no $(basename "$zip"): $(ls "$scratch/pack")"
    mkdir "$scratch/unpacked"
    (cd "$scratch/unpacked" && "$cmake" -E tar xf "$zip") || fail "unpacking $(basename "$zip") failed"
    [ "$(ls "$scratch/unpacked")" = "voveved-$version-win32" ] \
        || fail "the archive holds more than its one folder: $(ls "$scratch/unpacked")"
    prefix=$scratch/unpacked/voveved-$version-win32
    (cd "$prefix" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
    [ "$(cut -d' ' -f3- "$prefix/SHA256SUMS")" = "$(cd "$prefix" && find . -type f ! -name SHA256SUMS \
        | sed 's|^\./||' | LC_ALL=C sort)" ] || fail "SHA256SUMS does not list every other file"
    grep -qF "voveved $version for 32-bit Windows" "$prefix/README.txt" || fail "README.txt names no version"
    extra="README.txt
SHA256SUMS"
else
    trap 'rm -rf "$scratch"' EXIT
    "$cmake" --install "$build" --prefix "$scratch/installed" >/dev/null
    # Nothing may point back at where it was installed.
    mv "$scratch/installed" "$scratch/moved"
    prefix=$scratch/moved
    extra=""
fi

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
[ -z "$extra" ] || expected=$(printf '%s\n%s\n' "$extra" "$expected" | LC_ALL=C sort)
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

probe=$(cd "$prefix/bin" && wine voveved-probe.exe </dev/null 2>&1) \
    || fail "the probe failed in the tree: $probe"
echo "$probe" | grep -qxF "result: every call worked" || fail "the probe did not work in the tree: $probe"

# The virtual devices' command finds its driver in the moved tree (the
# bus is up already, from the tests' fixture, or installed into the fresh
# prefix here) and plugs and unplugs there.
devices() {
    (cd "$prefix/bin" && wine voveved-virtual-devices.exe "$@" </dev/null 2>&1 | tr -d '\r')
}
# The holder install may start keeps its standard error: a file, not a pipe.
(cd "$prefix/bin" && wine voveved-virtual-devices.exe install </dev/null >"$scratch/install.log" 2>&1) \
    || fail "voveved-virtual-devices install failed in the installed tree: $(cat "$scratch/install.log")"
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

echo "$from tree, find_package and pkg-config builds: ok"

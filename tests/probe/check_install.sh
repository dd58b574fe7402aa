#!/bin/sh
# Installs the build into a scratch prefix, checks that exactly what a user
# ships is there, and links a C caller against the installed header and
# import library. Arguments: cmake, build dir, C compiler, objdump.
set -eu
cmake=$1 build=$2 cc=$3 objdump=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected="bin/voveved-probe.exe
bin/voveved.dll
include/voveved.h
lib/libvoveved.dll.a
lib/voveved.def"
found=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$found" != "$expected" ]; then
    echo "installed files differ from what ships:" >&2
    echo "$found" >&2
    exit 1
fi

cat >"$prefix/caller.c" <<'C'
#include "voveved.h"
int main(void) {
    char name[kProductNameSize];
    int32_t keys;
    inputSystemSetup();
    return getKeyInfo(0, &keys, name) == kInputOk ? closeAllDevice() : 1;
}
C
"$cc" -Wall -Werror -I"$prefix/include" "$prefix/caller.c" -L"$prefix/lib" -lvoveved \
    -o "$prefix/caller.exe"
imports=$("$objdump" -p "$prefix/caller.exe")
for name in voveved.dll inputSystemSetup getKeyInfo closeAllDevice; do
    if ! echo "$imports" | grep -q "$name"; then
        echo "the C caller does not import $name" >&2
        exit 1
    fi
done
echo "install layout and C caller: ok"

#!/bin/sh
# Installs what building and testing needs on a fresh Debian 12 machine.
# Run as root; packages that are already there are left alone.
# Usage: scripts/setup.sh [--build]   (--build: only what building and
# running the probe needs, without the packages only the tests use)
set -eu

packages="g++-mingw-w64-i686 wine wine32:i386 cmake googletest nlohmann-json3-dev"
case "${1:-}" in
    --build) ;;
    "") packages="$packages pkgconf python3-jsonschema tmux clang lld clang-tidy cppcheck clang-format libclang-rt-14-dev chromium" ;;
    *) echo "usage: scripts/setup.sh [--build]" >&2; exit 2 ;;
esac

need=""
for pkg in $packages; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        need="$need $pkg"
    fi
done

if [ -z "$need" ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages:$need (run this script as root)" >&2
    exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends $need

#!/bin/sh
# soak_length_test.sh: a bad soak length is refused by tests/model/soak.sh
# with one line naming the variable, exit code 2, before anything is built.
set -u
soak=$(cd "$(dirname "$0")" && pwd)/soak.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
check() {
    env "$@" sh "$soak" "$scratch/build" >"$scratch/out" 2>&1
    status=$?
    if [ "$status" -ne 2 ] || [ "$(wc -l <"$scratch/out")" -ne 1 ] ||
        ! grep -q '^soak: .*VOVEVED_SOAK_' "$scratch/out" || [ -e "$scratch/build" ]; then
        echo "FAIL: $*: exit $status: $(cat "$scratch/out")"
        exit 1
    fi
}
for value in abc 0 000 -5 1.5 ' 5' 1234567890123; do
    check VOVEVED_SOAK_SECONDS="$value"
    check VOVEVED_SOAK_STEPS="$value"
done
check VOVEVED_SOAK_SECONDS=5 VOVEVED_SOAK_STEPS=5
echo "soak: every bad length refused"
